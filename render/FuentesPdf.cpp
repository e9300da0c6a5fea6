#include "internal/FuentesPdf.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <deque>
#include <mutex>

namespace ovrin::render::detalle {

namespace {

// Font descriptor flags.
constexpr int kFlagFija = 1;
constexpr int kFlagSimbolica = 4;  // glyphs outside the standard Latin set
constexpr int kFlagCursiva = 64;
// ToUnicode entries per bfchar block: the most a CMap reader must accept.
constexpr std::size_t kEntradasBloque = 100;
// The largest face a document embeds; past it a file is surely damaged.
constexpr FT_ULong kArchivoMaximo = 64u << 20;
// Embedded programs kept for later documents.
constexpr std::size_t kProgramasGuardados = 16;
// Faces kept read for later documents; a process that has seen more starts
// again (documents under way keep theirs).
constexpr std::size_t kCarasGuardadas = 64;

constexpr char kHex[] = "0123456789ABCDEF";

void Hex16(std::string& s, std::uint32_t v) {
    for (int d = 12; d >= 0; d -= 4) s += kHex[(v >> d) & 0xF];
}

// Names in a PDF name token: letters, digits and a few marks.
std::string NombreLimpio(const char* n) {
    std::string r;
    for (const char* p = n ? n : ""; *p; ++p)
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '-' || *p == '_')
            r += *p;
    return r.empty() ? "Font" : r;
}

// Six capitals tagging a subset, from its glyph set: the same glyphs give
// the same name, so the output is reproducible.
std::string Etiqueta6(const std::vector<std::uint8_t>& marcas) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t g = 0; g < marcas.size(); ++g)
        if (marcas[g]) h = (h ^ g) * 1099511628211ull;
    std::string t;
    for (int i = 0; i < 6; ++i, h /= 26) t += static_cast<char>('A' + h % 26);
    return t;
}

// A face's program as embedded: its subset (or the whole CFF file),
// deflated, and its length before.
struct Programa {
    std::string desinflado;
    std::size_t largo = 0;
};

// Documents made one after another in a process mostly use the same glyphs
// of the same faces: the last few programs are kept, so that the subset is
// neither cut nor compressed again.
std::shared_ptr<const Programa> ProgramaDe(const std::shared_ptr<const CaraPdf>& cara,
                                           const std::vector<std::uint8_t>& marcas, bool trueType) {
    struct Guardado {
        std::shared_ptr<const CaraPdf> cara;  // held, so that its address is not reused
        std::vector<bool> usados;
        std::shared_ptr<const Programa> programa;
    };
    static std::mutex m;
    static std::deque<Guardado> guardados;
    std::vector<bool> usados;
    if (trueType) {
        usados.resize(marcas.size());
        for (std::size_t g = 0; g < marcas.size(); ++g) usados[g] = marcas[g] != 0;
    }
    {
        std::lock_guard<std::mutex> l(m);
        for (const Guardado& g : guardados)
            if (g.cara == cara && g.usados == usados) return g.programa;
    }
    auto p = std::make_shared<Programa>();
    const std::string archivo = trueType ? cara->archivo->Subconjunto(marcas) : cara->archivo->Entera();
    if (archivo.empty()) return nullptr;
    p->largo = archivo.size();
    p->desinflado = Desinflar(archivo);
    if (p->desinflado.empty()) return nullptr;
    std::lock_guard<std::mutex> l(m);
    if (guardados.size() >= kProgramasGuardados) guardados.pop_front();
    guardados.push_back({cara, std::move(usados), p});
    return p;
}

}  // namespace

FuentesPdf::~FuentesPdf() {
    for (auto& [f, u] : usos_) cairo_scaled_font_destroy(f);
    for (auto& [c, f] : caras_) cairo_font_face_destroy(c);
}

const UsoFuente* FuentesPdf::De(cairo_scaled_font_t* f) {
    if (auto i = usos_.find(f); i != usos_.end()) return i->second.fuente ? &i->second : nullptr;
    UsoFuente u;
    cairo_font_face_t* cara = cairo_scaled_font_get_font_face(f);
    auto i = caras_.find(cara);
    if (i == caras_.end()) {
        std::unique_ptr<FuentePdf> nueva = Cargar(f);
        if (nueva) {
            nueva->objeto = pdf_.Reservar();
            nueva->recurso = 'F';
            Entero(nueva->recurso, static_cast<std::int64_t>(orden_.size()));
            orden_.push_back(nueva.get());
        }
        i = caras_.emplace(cairo_font_face_reference(cara), std::move(nueva)).first;
    }
    u.fuente = i->second.get();
    cairo_matrix_t m;
    cairo_scaled_font_get_font_matrix(f, &m);
    u.matriz[0] = m.xx;
    u.matriz[1] = m.yx;
    u.matriz[2] = m.xy;
    u.matriz[3] = m.yy;
    // Kept referenced: a pointer freed and reused would find the wrong face.
    const UsoFuente& r = usos_.emplace(cairo_scaled_font_reference(f), u).first->second;
    return r.fuente ? &r : nullptr;
}

std::unique_ptr<FuentePdf> FuentesPdf::Cargar(cairo_scaled_font_t* f) {
    // Faces stay referenced by the cache, so a face pointer found there is
    // the same face and not a new one at a freed address.
    static std::mutex m;
    static std::unordered_map<cairo_font_face_t*, std::shared_ptr<const CaraPdf>> caras;
    cairo_font_face_t* clave = cairo_scaled_font_get_font_face(f);
    std::shared_ptr<const CaraPdf> cara;
    {
        std::lock_guard<std::mutex> l(m);
        if (auto i = caras.find(clave); i != caras.end()) cara = i->second;
    }
    if (!cara) {
        cara = LeerCara(f);
        if (!cara) return nullptr;
        std::lock_guard<std::mutex> l(m);
        if (caras.size() >= kCarasGuardadas) {
            for (auto& [c, d] : caras) cairo_font_face_destroy(c);
            caras.clear();
        }
        if (caras.emplace(clave, cara).second) cairo_font_face_reference(clave);
    }
    auto r = std::make_unique<FuentePdf>();
    r->cara = cara;
    r->marcas.assign(cara->anchos.size(), 0);
    return r;
}

std::shared_ptr<const CaraPdf> FuentesPdf::LeerCara(cairo_scaled_font_t* f) {
    FT_Face cara = cairo_ft_scaled_font_lock_face(f);
    if (!cara) return nullptr;
    auto r = std::make_shared<CaraPdf>();
    const double unidades = cara->units_per_EM > 0 ? cara->units_per_EM : 1000;
    const double escala = 1000 / unidades;
    const auto glifos = static_cast<std::size_t>(std::max<FT_Long>(cara->num_glyphs, 1));
    r->anchos.resize(glifos);
    for (std::size_t g = 0; g < glifos; ++g) {
        FT_Fixed a = 0;
        if (FT_Get_Advance(cara, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE, &a) == 0)
            r->anchos[g] = static_cast<double>(a) * escala;
    }
    r->postscript = NombreLimpio(FT_Get_Postscript_Name(cara));
    r->ascenso = cara->ascender * escala;
    r->descenso = cara->descender * escala;
    r->caja[0] = static_cast<double>(cara->bbox.xMin) * escala;
    r->caja[1] = static_cast<double>(cara->bbox.yMin) * escala;
    r->caja[2] = static_cast<double>(cara->bbox.xMax) * escala;
    r->caja[3] = static_cast<double>(cara->bbox.yMax) * escala;
    r->mayusculas = r->ascenso;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(cara, FT_SFNT_OS2)); os2 && os2->version >= 2 && os2->sCapHeight > 0)
        r->mayusculas = os2->sCapHeight * escala;
    if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(cara, FT_SFNT_POST)))
        r->angulo = static_cast<double>(post->italicAngle) / 65536.0;
    r->fija = FT_IS_FIXED_WIDTH(cara);
    r->cursiva = (cara->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // The whole file, as FreeType has it; a collection's face is taken out
    // by its number.
    FT_ULong largo = 0;
    if (FT_IS_SFNT(cara) && FT_Load_Sfnt_Table(cara, 0, 0, nullptr, &largo) == 0 && largo > 0 &&
        largo <= kArchivoMaximo) {
        std::string datos(largo, '\0');
        if (FT_Load_Sfnt_Table(cara, 0, 0, reinterpret_cast<FT_Byte*>(datos.data()), &largo) == 0) {
            std::string motivo;
            r->archivo = FuenteTtf::Leer(std::move(datos), static_cast<unsigned>(cara->face_index & 0xFFFF), motivo);
        }
    }
    cairo_ft_scaled_font_unlock_face(f);
    return r;
}

void FuentesPdf::Escribir() {
    for (const FuentePdf* f : orden_) EscribirUna(*f);
}

void FuentesPdf::EscribirUna(const FuentePdf& f) {
    const CaraPdf& c = *f.cara;
    const bool trueType = !c.archivo || c.archivo->TrueType();
    const std::shared_ptr<const Programa> archivo = c.archivo ? ProgramaDe(f.cara, f.marcas, trueType) : nullptr;
    // Only a subset carries the tag; a font embedded whole or not at all
    // keeps its own name.
    const std::string nombre = (trueType && archivo ? Etiqueta6(f.marcas) + "+" : "") + c.postscript;
    const int cid = pdf_.Reservar(), descriptor = pdf_.Reservar(), mapa = pdf_.Reservar();
    const int programa = archivo ? pdf_.Reservar() : 0;

    std::string s = "<< /Type /Font /Subtype /Type0 /BaseFont /" + nombre + " /Encoding /Identity-H /DescendantFonts [";
    Entero(s, cid);
    s += " 0 R] /ToUnicode ";
    Entero(s, mapa);
    s += " 0 R >>";
    pdf_.Objeto(f.objeto, s);

    s = "<< /Type /Font /Subtype /";
    s += trueType ? "CIDFontType2" : "CIDFontType0";
    s += " /BaseFont /" + nombre +
         " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
    Entero(s, descriptor);
    s += " 0 R";
    if (trueType) s += " /CIDToGIDMap /Identity";
    s += " /W [";
    // Runs of consecutive used glyphs share one start number.
    for (std::size_t g = 0; g < f.marcas.size();) {
        if (!f.marcas[g]) {
            ++g;
            continue;
        }
        Entero(s, static_cast<std::int64_t>(g));
        s += " [";
        for (; g < f.marcas.size() && f.marcas[g]; ++g) {
            Numero(s, c.anchos[g]);
            s += ' ';
        }
        s += "] ";
    }
    s += "] >>";
    pdf_.Objeto(cid, s);

    s = "<< /Type /FontDescriptor /FontName /" + nombre + " /Flags ";
    Entero(s, kFlagSimbolica | (c.fija ? kFlagFija : 0) | (c.cursiva ? kFlagCursiva : 0));
    s += " /FontBBox [";
    for (double v : c.caja) {
        Numero(s, v, 0);
        s += ' ';
    }
    s += "] /ItalicAngle ";
    Numero(s, c.angulo, 2);
    s += " /Ascent ";
    Numero(s, c.ascenso, 0);
    s += " /Descent ";
    Numero(s, c.descenso, 0);
    s += " /CapHeight ";
    Numero(s, c.mayusculas, 0);
    s += " /StemV 80";
    if (programa) {
        s += trueType ? " /FontFile2 " : " /FontFile3 ";
        Entero(s, programa);
        s += " 0 R";
    }
    s += " >>";
    pdf_.Objeto(descriptor, s);

    if (programa) {
        std::string d = trueType ? " /Length1 " : " /Subtype /OpenType";
        if (trueType) Entero(d, static_cast<std::int64_t>(archivo->largo));
        d += " /Filter /FlateDecode";
        pdf_.Flujo(programa, std::move(d), archivo->desinflado, false);
    }

    s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (auto i = f.textos.begin(); i != f.textos.end();) {
        const std::size_t n = std::min<std::size_t>(kEntradasBloque, static_cast<std::size_t>(std::distance(i, f.textos.end())));
        Entero(s, static_cast<std::int64_t>(n));
        s += " beginbfchar\n";
        for (std::size_t k = 0; k < n; ++k, ++i) {
            s += '<';
            Hex16(s, i->first);
            s += "> <";
            for (char16_t u : i->second) Hex16(s, u);
            s += ">\n";
        }
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    pdf_.Flujo(mapa, "", std::move(s));
}

}  // namespace ovrin::render::detalle
