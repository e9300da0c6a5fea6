// The report PDF writer on its own: numbers and text strings, TrueType
// subsets read back by FreeType, and whole documents read back by poppler
// (pdfinfo for the structure, pdffonts for the embedded fonts, pdftotext for
// the text, pdftoppm for the ink).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "LecturaImagen.h"
#include "internal/DocumentoPdf.h"
#include "internal/FuenteTtf.h"
#include "internal/Glifos.h"
#include "internal/Pdf.h"

namespace ovrin::render::detalle {
namespace {

using prueba::CarpetaTemporal;
using prueba::Comillas;

// What a command prints on both streams.
std::string Ejecutar(const std::string& orden) {
    std::string r;
    FILE* f = popen((orden + " 2>&1").c_str(), "r");
    if (!f) return r;
    char buf[8192];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) r.append(buf, n);
    pclose(f);
    return r;
}

std::string Leer(const std::string& fichero) {
    std::ifstream f(fichero, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(EscritorPdf, Numeros) {
    const struct {
        double v;
        int decimales;
        const char* esperado;
    } kCasos[] = {
        {0, 3, "0"},          {1, 3, "1"},           {12.5, 3, "12.5"},
        {-3.25, 3, "-3.25"},  {2.0004, 3, "2"},      {0.0006, 3, "0.001"},
        {-0.0001, 3, "0"},    {595.2756, 2, "595.28"}, {1234.56, 0, "1235"},
        {std::numeric_limits<double>::quiet_NaN(), 3, "0"},
        {std::numeric_limits<double>::infinity(), 3, "0"},
    };
    for (const auto& c : kCasos) {
        std::string s;
        Numero(s, c.v, c.decimales);
        EXPECT_EQ(s, c.esperado) << c.v;
    }
}

TEST(EscritorPdf, TextosEnUtf16) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } kCasos[] = {
        {"Año", u"Año"},
        {"€ \xF0\x9F\x98\x80", u"€ \U0001F600"},  // an emoji becomes a surrogate pair
        {"a\xFF" "b", u"a\uFFFDb"},              // a byte that starts nothing
        {"\xC3", u"\uFFFD"},                     // a sequence cut short
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},   // an overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},   // a surrogate
    };
    for (const auto& c : kCasos) EXPECT_EQ(Utf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(CadenaTexto("Añ"), "<FEFF004100F1>");
}

// The file of an installed font, as fontconfig names it.
std::string ArchivoDeFuente(const std::string& familia) {
    std::string f = Ejecutar("fc-match -f '%{file}' " + Comillas(familia));
    while (!f.empty() && (f.back() == '\n' || f.back() == ' ')) f.pop_back();
    return f;
}

struct FreeType {
    FT_Library lib = nullptr;
    FreeType() { FT_Init_FreeType(&lib); }
    ~FreeType() { FT_Done_FreeType(lib); }
};

// Points of a glyph's outline as FreeType loads it (0 for an empty glyph),
// or -1 when it cannot be loaded.
int Puntos(FT_Face cara, FT_UInt glifo) {
    if (FT_Load_Glyph(cara, glifo, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return -1;
    return cara->glyph->outline.n_points;
}

TEST(FuenteTtf, SubconjuntoLeidoPorFreeType) {
    const std::string datos = Leer(ArchivoDeFuente("DejaVu Sans"));
    ASSERT_GT(datos.size(), 1000u);
    std::string motivo;
    auto ttf = FuenteTtf::Leer(datos, 0, motivo);
    ASSERT_TRUE(ttf) << motivo;
    ASSERT_TRUE(ttf->TrueType());

    FreeType ft;
    FT_Face original = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(ft.lib, reinterpret_cast<const FT_Byte*>(datos.data()),
                                 static_cast<FT_Long>(datos.size()), 0, &original), 0);
    const FT_UInt e = FT_Get_Char_Index(original, U'é'), a = FT_Get_Char_Index(original, U'A');
    ASSERT_NE(e, 0u);
    // 'é' is built of other glyphs here: the subset must bring them along.
    ASSERT_EQ(FT_Load_Glyph(original, e, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE), 0);
    ASSERT_EQ(original->glyph->format, FT_GLYPH_FORMAT_COMPOSITE);
    const int puntosE = Puntos(original, e);
    ASSERT_GT(puntosE, 0);
    ASSERT_GT(Puntos(original, a), 0);

    std::vector<std::uint8_t> usados(ttf->NumeroGlifos(), 0);
    usados[e] = 1;
    const std::string sub = ttf->Subconjunto(usados);
    ASSERT_FALSE(sub.empty());
    EXPECT_LT(sub.size(), datos.size() / 4);
    FT_Face cara = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(ft.lib, reinterpret_cast<const FT_Byte*>(sub.data()), static_cast<FT_Long>(sub.size()),
                                 0, &cara), 0);
    EXPECT_EQ(cara->num_glyphs, original->num_glyphs);
    EXPECT_EQ(cara->units_per_EM, original->units_per_EM);
    EXPECT_EQ(Puntos(cara, e), puntosE) << "the used glyph or its parts are missing";
    EXPECT_EQ(Puntos(cara, a), 0) << "an unused glyph kept its outline";
    EXPECT_GT(Puntos(cara, 0), 0) << "glyph 0 is always kept";
    FT_Done_Face(cara);

    // The subset is itself a font this reader accepts, with the same glyphs.
    auto otra = FuenteTtf::Leer(sub, 0, motivo);
    ASSERT_TRUE(otra) << motivo;
    EXPECT_EQ(otra->NumeroGlifos(), ttf->NumeroGlifos());
    FT_Done_Face(original);
}

TEST(FuenteTtf, DatosMalformados) {
    const std::string bien = Leer(ArchivoDeFuente("DejaVu Sans"));
    ASSERT_GT(bien.size(), 1000u);
    std::string coleccion("ttcf\0\1\0\0\0\0\0\1\0\0\0\x10", 16);
    const struct {
        const char* caso;
        std::string datos;
        unsigned indice;
    } kCasos[] = {
        {"empty", "", 0},
        {"not a font", "no es una fuente, solo texto", 0},
        {"cut in the directory", bien.substr(0, 40), 0},
        {"cut in the tables", bien.substr(0, 2000), 0},
        {"a face the collection lacks", coleccion, 3},
        {"a collection pointing at itself", coleccion, 0},
    };
    for (const auto& c : kCasos) {
        std::string motivo;
        EXPECT_FALSE(FuenteTtf::Leer(c.datos, c.indice, motivo)) << c.caso;
        EXPECT_FALSE(motivo.empty()) << c.caso;
    }
    // Glyph locations out of order or past the glyph data: readable, but
    // no subset.
    std::string motivo;
    auto ttf = FuenteTtf::Leer(bien, 0, motivo);
    ASSERT_TRUE(ttf);
    std::string danada = ttf->Entera();
    const std::size_t loca = danada.find("loca");
    ASSERT_NE(loca, std::string::npos);
    const auto desde = static_cast<std::size_t>(static_cast<unsigned char>(danada[loca + 8])) << 24 |
                       static_cast<std::size_t>(static_cast<unsigned char>(danada[loca + 9])) << 16 |
                       static_cast<std::size_t>(static_cast<unsigned char>(danada[loca + 10])) << 8 |
                       static_cast<std::size_t>(static_cast<unsigned char>(danada[loca + 11]));
    // Huge offsets, then one that goes backwards.
    for (std::size_t i = desde; i < desde + 64; ++i) danada[i] = '\xFF';
    for (std::size_t i = desde + 64; i < desde + 68; ++i) danada[i] = '\0';
    auto mala = FuenteTtf::Leer(danada, 0, motivo);
    ASSERT_TRUE(mala) << motivo;
    EXPECT_EQ(mala->Subconjunto(std::vector<std::uint8_t>(mala->NumeroGlifos(), 1)), "");
}

// A text laid out by pango in the given font, shown at (x, y).
void Escribir(DocumentoPdf& doc, PangoContext* contexto, const char* fuente, const std::string& texto, double x,
              double y, const Color& color = kNegro) {
    RefFuente d(pango_font_description_from_string(fuente));
    RefG<PangoLayout> l(pango_layout_new(contexto));
    pango_layout_set_font_description(l.get(), d.get());
    pango_layout_set_text(l.get(), texto.data(), static_cast<int>(texto.size()));
    TextoCompuesto(l.get()).Mostrar(doc, x, y, color, nullptr);
}

// Two pages: texts in three faces (one right to left, one with a character
// no font has), shapes with and without alpha, a clipped text and a one-bit
// image.
void Documento(std::ostream& salida) {
    RefG<PangoContext> contexto = CrearContexto();
    DocumentoPdf doc(salida, 300, 200, "Título «prueba»");
    doc.NuevaPagina();
    Escribir(doc, contexto.get(), "DejaVu Sans 12", "Zoë Müller pagó 1.316,61 €", 20, 20);
    Escribir(doc, contexto.get(), "DejaVu Sans Bold 12", "Negrita", 20, 50, Color{0.2, 0.4, 0.6, 1});
    Escribir(doc, contexto.get(), "DejaVu Sans 12", "שלום עולם", 20, 80);
    // A private-use character no font has: drawn as glyph 0, its neighbours
    // still text.
    Escribir(doc, contexto.get(), "DejaVu Sans 12", "antes \uE000 después", 20, 110);
    const Color gris{0.5, 0.5, 0.5, 0.5};
    doc.Rectangulo({150, 20, 40, 20}, &gris, &kNegro, 1);
    doc.Linea(150, 60, 250, 60, kNegro, 2);
    doc.NuevaPagina();
    doc.Guardar();
    doc.Recortar({20, 20, 30, 30});
    Escribir(doc, contexto.get(), "DejaVu Sans Mono 10", "recortado", 20, 20);
    doc.Restaurar();
    // A 2 x 2 checkerboard, 40 points a module.
    doc.Mascara({0x80, 0x40}, 2, 2, {100, 100, 80, 80}, kNegro);
    doc.Terminar();
}

TEST(DocumentoPdf, LeidoPorPoppler) {
    CarpetaTemporal t;
    const std::string pdf = t / "d.pdf";
    {
        std::ofstream f(pdf, std::ios::binary);
        Documento(f);
        ASSERT_TRUE(f.good());
    }
    const std::string info = "\n" + Ejecutar("pdfinfo " + Comillas(pdf));
    // pdfinfo's value for `nombre`, its padding left out.
    auto campo = [&](const std::string& nombre) {
        const auto p = info.find("\n" + nombre + ":");
        if (p == std::string::npos) return std::string();
        const auto desde = info.find_first_not_of(' ', p + nombre.size() + 2);
        return info.substr(desde, info.find('\n', desde) - desde);
    };
    EXPECT_EQ(campo("Pages"), "2") << info;
    EXPECT_EQ(campo("Title"), "Título «prueba»") << info;
    EXPECT_EQ(campo("Creator"), "ovrin") << info;
    EXPECT_EQ(info.find("CreationDate"), std::string::npos) << info;
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;

    // Every face embedded as a subset with its text map.
    const std::string fuentes = Ejecutar("pdffonts " + Comillas(pdf));
    std::istringstream filas(fuentes);
    int embebidas = 0;
    for (std::string l; std::getline(filas, l);) {
        if (l.find("DejaVu") == std::string::npos) continue;
        ++embebidas;
        EXPECT_EQ(l[6], '+') << "not a subset: " << l;
        EXPECT_NE(l.find("CID TrueType"), std::string::npos) << l;
        EXPECT_NE(l.find("Identity-H"), std::string::npos) << l;
        EXPECT_NE(l.find("yes yes yes"), std::string::npos) << "embedded, subset, ToUnicode: " << l;
    }
    EXPECT_EQ(embebidas, 3) << fuentes;

    const std::string texto = Ejecutar("pdftotext -layout " + Comillas(pdf) + " -");
    for (const char* palabra : {"Zoë Müller pagó 1.316,61 €", "Negrita", "שלום", "עולם", "antes", "después", "recortado"})
        EXPECT_NE(texto.find(palabra), std::string::npos) << palabra << " in:\n" << texto;

    const auto paginas = prueba::PaginasPdf(pdf, 72);
    ASSERT_EQ(paginas.size(), 2u);
    auto tinta = [](const prueba::ImagenGris& img, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += img.En(x, y) < 128;
        return n;
    };
    EXPECT_GT(tinta(paginas[0], 20, 20, 200, 40), 100) << "text";
    EXPECT_GT(tinta(paginas[0], 150, 58, 250, 62), 150) << "line";
    // The clipped text stops at the clip; the image's dark modules are
    // top-left and bottom-right, sharp.
    EXPECT_GT(tinta(paginas[1], 20, 20, 50, 50), 20);
    EXPECT_EQ(tinta(paginas[1], 52, 18, 120, 50), 0);
    EXPECT_EQ(tinta(paginas[1], 102, 102, 138, 138), 36 * 36);
    EXPECT_EQ(tinta(paginas[1], 142, 102, 178, 138), 0);
    EXPECT_EQ(tinta(paginas[1], 142, 142, 178, 178), 36 * 36);
}

TEST(DocumentoPdf, MismosBytesYTablaDeReferencias) {
    std::ostringstream a, b;
    Documento(a);
    Documento(b);
    const std::string pdf = a.str();
    EXPECT_EQ(pdf, b.str()) << "the same document twice must give the same bytes";
    // Every in-use entry of the cross-reference table points at its object.
    const std::size_t xref = std::stoul(pdf.substr(pdf.rfind("startxref") + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    std::istringstream s(pdf.substr(xref + 5));
    int primero = 0, n = 0;
    s >> primero >> n;
    ASSERT_EQ(primero, 0);
    for (int i = 0; i < n; ++i) {
        std::string desplazamiento, generacion, uso;
        s >> desplazamiento >> generacion >> uso;
        if (uso != "n") continue;
        const std::string cabecera = std::to_string(i) + " 0 obj";
        EXPECT_EQ(pdf.compare(std::stoul(desplazamiento), cabecera.size(), cabecera), 0) << "object " << i;
    }
}

// More pages than the writer's thread holds waiting, each with glyphs for it
// to write: finished, every page is there in order; dropped half-way (no
// Terminar), the pages still queued are let go without touching the fonts.
TEST(DocumentoPdf, MasPaginasQueLaColaTerminadoOAbandonado) {
    constexpr int kPaginas = 40;
    RefG<PangoContext> contexto = CrearContexto();
    CarpetaTemporal t;
    const std::string pdf = t / "muchas.pdf";
    {
        std::ofstream f(pdf, std::ios::binary);
        DocumentoPdf doc(f, 200, 100, "");
        for (int i = 1; i <= kPaginas; ++i) {
            doc.NuevaPagina();
            Escribir(doc, contexto.get(), "DejaVu Sans 12", "pagina " + std::to_string(i), 10, 10);
        }
        doc.Terminar();
        ASSERT_TRUE(doc.Bien());
    }
    const std::string info = Ejecutar("pdfinfo " + Comillas(pdf));
    const auto p = info.find("Pages:");
    ASSERT_NE(p, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(p + 6)), kPaginas) << info;
    const std::string texto = Ejecutar("pdftotext " + Comillas(pdf) + " -");
    ASSERT_NE(texto.find("pagina 1\n"), std::string::npos) << texto;
    EXPECT_LT(texto.find("pagina 1\n"), texto.find("pagina 39")) << texto;
    EXPECT_LT(texto.find("pagina 39"), texto.find("pagina 40")) << texto;

    std::ostringstream abandonado;
    {
        DocumentoPdf doc(abandonado, 200, 100, "");
        for (int i = 1; i <= kPaginas; ++i) {
            doc.NuevaPagina();
            Escribir(doc, contexto.get(), "DejaVu Sans 12", "pagina " + std::to_string(i), 10, 10);
        }
    }
    EXPECT_EQ(abandonado.str().rfind("%PDF-1.5", 0), 0u) << abandonado.str().substr(0, 100);
    EXPECT_EQ(abandonado.str().find("%%EOF"), std::string::npos);
}

// The embedded font program is kept between documents of the process only
// for the same glyphs: a second document of the same face with other
// characters must carry its own. Drawn at 72 points, a dash is a flat bar
// at mid-height, where a missing glyph's box would reach far above it.
TEST(DocumentoPdf, ProgramaDeFuenteGuardadoSoloParaLosMismosGlifos) {
    RefG<PangoContext> contexto = CrearContexto();
    CarpetaTemporal t;
    const auto documento = [&](const std::string& nombre, const std::string& texto) {
        const std::string pdf = t / nombre;
        std::ofstream f(pdf, std::ios::binary);
        DocumentoPdf doc(f, 300, 120, "");
        doc.NuevaPagina();
        Escribir(doc, contexto.get(), "DejaVu Sans 72", texto, 10, 10);
        doc.Terminar();
        return pdf;
    };
    documento("barras.pdf", "IIII");
    documento("barras-otra-vez.pdf", "IIII");
    const auto paginas = prueba::PaginasPdf(documento("guiones.pdf", "----"), 72);
    ASSERT_EQ(paginas.size(), 1u);
    const prueba::ImagenGris& img = paginas[0];
    std::vector<int> filas(static_cast<std::size_t>(img.alto), 0);
    for (int y = 0; y < img.alto; ++y)
        for (int x = 0; x < img.ancho; ++x) filas[static_cast<std::size_t>(y)] += img.En(x, y) < 128;
    int conTinta = 0, primera = -1, ultima = -1;
    for (int y = 0; y < img.alto; ++y)
        if (filas[static_cast<std::size_t>(y)] > 0) {
            ++conTinta;
            if (primera < 0) primera = y;
            ultima = y;
        }
    ASSERT_GT(conTinta, 0) << "the dashes were not drawn";
    // Four dashes: wide, and a few points high.
    EXPECT_GT(*std::max_element(filas.begin(), filas.end()), 50);
    EXPECT_LT(ultima - primera, 15) << "rows " << primera << " to " << ultima;
}

TEST(DocumentoPdf, FlujoQueFalla) {
    std::ostringstream s;
    s.setstate(std::ios::badbit);
    RefG<PangoContext> contexto = CrearContexto();
    DocumentoPdf doc(s, 100, 100, "");
    doc.NuevaPagina();
    Escribir(doc, contexto.get(), "DejaVu Sans 12", "nada", 10, 10);
    doc.Terminar();
    EXPECT_FALSE(doc.Bien());
}

}  // namespace
}  // namespace ovrin::render::detalle
