// The PDF output's page layout on small definitions with no data: boxes,
// alignment, wrapping and clipping, the character grid, drawings, UTF-8.
// Words are found with pdftotext; ink is looked for on the page rasterised at
// 72 pixels per inch, where a pixel is a point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "Definicion.h"
#include "Ejecutor.h"
#include "LecturaImagen.h"
#include "SalidaPdf.h"

namespace ovrin::render {
namespace {

constexpr double kPt = 72 / 25.4;

struct Palabra {
    std::string texto;
    double x0, y0, x1, y1;
};

double Atributo(const std::string& l, const std::string& n) {
    const auto p = l.find(n + "=\"");
    return p == std::string::npos ? 0 : std::stod(l.substr(p + n.size() + 2));
}

std::vector<Palabra> Palabras(const std::string& pdf) {
    std::vector<Palabra> r;
    FILE* f = popen(("pdftotext -bbox " + prueba::Comillas(pdf) + " -").c_str(), "r");
    if (!f) return r;
    std::string todo;
    char buf[8192];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) todo.append(buf, n);
    pclose(f);
    std::istringstream s(todo);
    for (std::string l; std::getline(s, l);)
        if (l.find("<word ") != std::string::npos) {
            const auto a = l.find('>') + 1;
            r.push_back({l.substr(a, l.rfind("</word>") - a), Atributo(l, "xMin"), Atributo(l, "yMin"),
                         Atributo(l, "xMax"), Atributo(l, "yMax")});
        }
    return r;
}

// A report header of the given fields on an A5 page with 10 mm margins and
// 40 lines, run with no data and printed.
struct Impreso {
    std::vector<Palabra> palabras;
    prueba::ImagenGris pagina;
    std::vector<std::string> avisos;
};

Impreso Imprimir(const std::string& bandas) {
    const std::string json = R"({"page": {"size": "A5", "margins": 10, "lines": 40, "columns": 64},
                                 "bands": {"reportHeader": {"height": 20, )" + bandas + "}}}";
    const informe::Definicion d = informe::LeerDefinicionTexto(json, "t.json", "");
    prueba::CarpetaTemporal t;
    Impreso r;
    {
        std::ofstream f(t / "t.pdf", std::ios::binary);
        auto pdf = CrearSalidaPdf(f, d);
        r.avisos = pdf->Avisos();
        const auto resumen = informe::EjecutarInforme(d, {}, *pdf);
        EXPECT_TRUE(resumen.fallos.empty());
        EXPECT_TRUE(f.good());
    }
    r.palabras = Palabras(t / "t.pdf");
    auto paginas = prueba::PaginasPdf(t / "t.pdf", 72);
    EXPECT_EQ(paginas.size(), 1u);
    if (!paginas.empty()) r.pagina = paginas[0];
    return r;
}

// Dark pixels in a rectangle given in millimetres from the page's corner.
int Tinta(const prueba::ImagenGris& img, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * kPt); y < std::min<int>(img.alto, static_cast<int>(y1 * kPt)); ++y)
        for (int x = static_cast<int>(x0 * kPt); x < std::min<int>(img.ancho, static_cast<int>(x1 * kPt)); ++x)
            n += img.En(x, y) < 128;
    return n;
}

TEST(SalidaPdf, CajasAlineacionYRejilla) {
    const Impreso p = Imprimir(R"("fields": [
        {"text": "izquierda", "box": {"x": 0, "y": 0, "width": 60, "height": 6}},
        {"text": "derecha", "box": {"x": 0, "y": 10, "width": 60, "height": 6}, "align": "right"},
        {"text": "centro", "box": {"x": 0, "y": 20, "width": 60, "height": 6}, "align": "center"},
        {"text": "abajo", "box": {"x": 70, "y": 0, "width": 40, "height": 20}, "valign": "bottom"},
        {"text": "Zoë Müller · ñandú", "box": {"x": 0, "y": 30}},
        {"text": "Precio 12 € — חדש", "box": {"x": 0, "y": 36}},
        {"text": "rejilla", "row": 12, "column": 32}])");
    auto buscar = [&](const std::string& t) {
        for (const auto& w : p.palabras)
            if (w.texto == t) return w;
        ADD_FAILURE() << "no word " << t;
        return Palabra{"", -1000, -1000, -1000, -1000};
    };
    // Band origin: the 10 mm margins; 40 lines share 190 mm, 4.75 mm each.
    const double x0 = 10 * kPt, y0 = 10 * kPt;
    EXPECT_NEAR(buscar("izquierda").x0, x0, 1.5);
    EXPECT_NEAR(buscar("derecha").x1, x0 + 60 * kPt, 1.5);
    const Palabra centro = buscar("centro");
    EXPECT_NEAR((centro.x0 + centro.x1) / 2, x0 + 30 * kPt, 1.5);
    const Palabra abajo = buscar("abajo");
    EXPECT_NEAR(abajo.x0, x0 + 70 * kPt, 1.5);
    EXPECT_GT(abajo.y0, y0 + 14 * kPt);
    EXPECT_LT(abajo.y1, y0 + 20.5 * kPt);
    // UTF-8 shaped and kept as text: Latin letters straight through
    // harfbuzz, other scripts through a pango layout.
    for (const char* t : {"Zoë", "Müller", "ñandú"}) EXPECT_NEAR(buscar(t).y0, y0 + 30 * kPt, 3) << t;
    for (const char* t : {"Precio", "€"}) EXPECT_NEAR(buscar(t).y0, y0 + 36 * kPt, 3) << t;
    // The grid: 64 columns across 128 mm are 2 mm each.
    const Palabra rejilla = buscar("rejilla");
    EXPECT_NEAR(rejilla.x0, x0 + 32 * 2 * kPt, 1.5);
    EXPECT_NEAR(rejilla.y0, y0 + 12 * 4.75 * kPt, 3);
    EXPECT_TRUE(p.avisos.empty());
}

TEST(SalidaPdf, AjusteRecorteYDibujos) {
    const std::string largo =
        "Un texto bastante largo que no cabe en una sola linea de la caja y debe repartirse en varias o cortarse";
    const Impreso p = Imprimir(R"("lines": [{"x1": 0, "y1": 80, "x2": 100, "y2": 80, "width": 1}],
        "boxes": [{"x": 0, "y": 85, "width": 20, "height": 10, "lineWidth": 0, "fill": "#000000"}],
        "fields": [
        {"text": ")" + largo + R"(", "box": {"x": 0, "y": 0, "width": 40, "height": 14}, "wrap": true},
        {"text": ")" + largo + R"(", "box": {"x": 0, "y": 40, "width": 40, "height": 6}}])");
    // Wrapped: several lines inside the box's width, none below its foot.
    std::set<int> filas;
    for (const auto& w : p.palabras) {
        if (w.y0 > 30 * kPt) continue;
        filas.insert(static_cast<int>(w.y0));
        EXPECT_LE(w.x1, (10 + 40) * kPt + 1) << w.texto;
    }
    EXPECT_GE(filas.size(), 2u);
    EXPECT_EQ(Tinta(p.pagina, 10, 10 + 14.5, 60, 10 + 30), 0) << "wrapped text below its box";
    // Clipped: ink up to the box's edge and none beyond it.
    EXPECT_GT(Tinta(p.pagina, 10, 50, 10 + 40, 56), 0);
    EXPECT_EQ(Tinta(p.pagina, 10 + 40.5, 48, 140, 58), 0) << "clipped text beyond its box";
    // The line and the filled box.
    EXPECT_GT(Tinta(p.pagina, 10, 10 + 79.5, 10 + 100, 10 + 80.5), 80 * 2);
    EXPECT_GT(Tinta(p.pagina, 11, 10 + 86, 10 + 19, 10 + 94), 18 * 18);
}

TEST(SalidaPdf, FuenteQueNoExiste) {
    const Impreso p = Imprimir(R"("fields": [
        {"text": "a", "box": {"x": 0, "y": 0}, "font": {"family": "Ovrin Sin Fuente"}},
        {"text": "b", "box": {"x": 0, "y": 10}, "font": {"family": "Ovrin Sin Fuente", "bold": true}},
        {"text": "c", "box": {"x": 0, "y": 20}, "font": {"family": "sans-serif"}}])");
    ASSERT_EQ(p.avisos.size(), 1u);
    EXPECT_EQ(p.avisos[0].rfind("font \"Ovrin Sin Fuente\" is not installed; \"", 0), 0u) << p.avisos[0];
    EXPECT_EQ(p.palabras.size(), 3u);
}

}  // namespace
}  // namespace ovrin::render
