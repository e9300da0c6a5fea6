/*
 * Lays out a barcode in module units and draws it with cairo. Componer picks each quiet zone as
 * the widest of the record's, the standard's and the option's. For a linear symbol it also adds
 * the bar height and, where asked and supported, the human-readable text: one digit per EAN group
 * with longer guard bars, or one centred Code 128 line shrunk to fit. Medidas turns the layout
 * into output units and rounds up for crisp output. Dibujar applies the rotation and paints the
 * background. It then fills every dark module as one path and draws the text pieces last.
 */
#include "internal/Escena.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "internal/Letras.h"

namespace ovrin::render::detalle {

namespace {

// Narrowest quiet zones each symbology's standard allows, in modules.
// columns: type, left, right, above and below (matrix symbols only)
struct ZonaMinima {
    std::string_view tipo;
    int izquierda, derecha, vertical;
};
// Types are matched exactly; an unlisted or empty type keeps zero minimums, so only the record's
// and the option's margins count.
constexpr std::array<ZonaMinima, 6> kZonasMinimas{{
    {"EAN13", 11, 7, 0},
    {"EAN8", 7, 7, 0},
    {"CODE128", 10, 10, 0},
    {"EAN128", 10, 10, 0},
    {"QR", 4, 4, 4},
    {"DATAMATRIX", 1, 1, 1},
}};

// Human-readable text: font size in modules, and how far the EAN guard bars
// reach below the others.
constexpr double kEm = 9;
constexpr double kExtensionGuardas = 5;
// The gap, in modules, between the foot of the bars and the top of the digits' ink.
constexpr double kHuecoTexto = 0.5;

// EAN layouts. columns: modules, guard bar ranges [from, to), the first
// module of each half's digits, digits per half (seven modules each).
struct DisposicionEan {
    int modulos;
    std::array<std::pair<int, int>, 3> guardas;
    int mitadIzquierda, mitadDerecha, digitos;
};
// 95 modules: the left digits span 3 + 6×7 = 45 up to the centre guard, and the right ones span 50
// + 42 = 92 up to the end guard.
constexpr DisposicionEan kEan13{95, {{{0, 3}, {45, 50}, {92, 95}}}, 3, 50, 6};
// 67 modules: 3 + 4×7 = 31 and 36 + 28 = 64 meet the centre and end guards.
constexpr DisposicionEan kEan8{67, {{{0, 3}, {31, 36}, {64, 67}}}, 3, 36, 4};

bool SoloDigitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The absolute size is in device units, so Componer passes modules and Dibujar passes modules
// times u.
RefFuente Fuente(const std::string& familia, double tamano) {
    RefFuente d(pango_font_description_from_string(""));
    pango_font_description_set_family(d.get(), familia.c_str());
    pango_font_description_set_absolute_size(d.get(), tamano * PANGO_SCALE);
    return d;
}

struct Medida {
    double ancho = 0, alto = 0;  // logical box
    double tintaArriba = 0;      // top of the ink of digits within the box
};

// Height and ink top come from the ten digits whatever the text is, so every text gets the same
// vertical metrics; only the width comes from the text itself.
Medida Medir(PangoContext* contexto, const std::string& familia, double em, const std::string& texto) {
    RefG<PangoLayout> l(pango_layout_new(contexto));
    RefFuente d = Fuente(familia, em);
    pango_layout_set_font_description(l.get(), d.get());
    pango_layout_set_text(l.get(), "0123456789", -1);
    PangoRectangle tinta, logico;
    pango_layout_get_extents(l.get(), &tinta, &logico);
    Medida m;
    // The distance from the top of the logical box down to the top of the digits' ink.
    m.tintaArriba = static_cast<double>(tinta.y - logico.y) / PANGO_SCALE;
    m.alto = static_cast<double>(logico.height) / PANGO_SCALE;
    pango_layout_set_text(l.get(), texto.c_str(), static_cast<int>(texto.size()));
    pango_layout_get_extents(l.get(), nullptr, &logico);
    m.ancho = static_cast<double>(logico.width) / PANGO_SCALE;
    return m;
}

}  // namespace

Escena Componer(const Simbolo& s, const OpcionesBarcode& o, PangoContext* contexto, double altoBarras) {
    ZonaMinima minima{"", 0, 0, 0};
    for (const auto& z : kZonasMinimas)
        if (z.tipo == s.tipo) minima = z;
    Escena e;
    // For example, an EAN-13 record asking for 0 with option 0 gets 11 modules left and 7 right.
    const double izq = std::max({s.margenIzquierdo, minima.izquierda, o.margen});
    const double der = std::max({s.margenDerecho, minima.derecha, o.margen});
    // Linear symbols take only the option's margin above and below.
    const double arriba = s.lineal ? o.margen : std::max({s.margenArriba, minima.vertical, o.margen});
    const double abajo = s.lineal ? o.margen : std::max({s.margenAbajo, minima.vertical, o.margen});
    e.x0 = izq;
    e.y0 = arriba;
    e.ancho = izq + s.columnas + der;
    if (!s.lineal) {
        e.alto = arriba + s.filas + abajo;
        return e;
    }
    // A positive bar height from the caller overrides the option's.
    e.altoBarras = altoBarras > 0 ? altoBarras : o.altoBarras;
    const double pie = e.y0 + e.altoBarras;
    e.alto = pie + abajo;

    const DisposicionEan* ean = nullptr;
    // The EAN layout applies only when module count, text length and all-digit text match.
    // Otherwise an EAN record gets no text, since it is not Code 128 either.
    if (s.tipo == "EAN13" && s.columnas == kEan13.modulos && s.texto.size() == 13 && SoloDigitos(s.texto)) ean = &kEan13;
    if (s.tipo == "EAN8" && s.columnas == kEan8.modulos && s.texto.size() == 8 && SoloDigitos(s.texto)) ean = &kEan8;
    const bool code128 = s.tipo == "CODE128" || s.tipo == "EAN128";
    const std::string texto = TextoParaPango(s.texto);
    // With the text turned off, an unsupported type, empty text or no pango context, the layout
    // holds bars only.
    if (!o.texto.value_or(s.mostrarTexto) || (!ean && !code128) || texto.empty() || !contexto) return e;

    e.em = kEm;
    Medida m = Medir(contexto, o.fuente, e.em, texto);
    if (ean) {
        for (const auto& g : ean->guardas) e.guardas.push_back(g);
        e.extension = kExtensionGuardas;
        std::size_t d = 0;
        // EAN-13 carries its first digit left of the start guard, in the
        // quiet zone; each other digit sits under its own seven modules.
        if (ean == &kEan13) e.piezas.push_back({texto.substr(d++, 1), e.x0 - 4});
        for (int mitad : {ean->mitadIzquierda, ean->mitadDerecha})
            for (int i = 0; i < ean->digitos; ++i) e.piezas.push_back({texto.substr(d++, 1), e.x0 + mitad + 7 * i + 3.5});
    } else {
        // A text wider than the whole image shrinks to fit it.
        if (m.ancho > e.ancho) {
            // The size is scaled down in proportion and the text measured again, since height and
            // ink top shrink with it.
            e.em *= e.ancho / m.ancho;
            m = Medir(contexto, o.fuente, e.em, texto);
        }
        // The text is centred on the symbol itself, not on the image with its quiet zones.
        e.piezas.push_back({texto, e.x0 + s.columnas / 2.0});
    }
    // yTexto is the top of the logical box, set so the ink starts kHuecoTexto below the bars.
    e.yTexto = pie + kHuecoTexto - m.tintaArriba;
    // The image grows to hold the text and the bottom margin below it.
    e.alto = std::max(e.alto, e.yTexto + m.alto + abajo);
    return e;
}

std::pair<double, double> Medidas(const Escena& e, double u, bool nitido) {
    if (!nitido) return {e.ancho * u, e.alto * u};
    // The small epsilon keeps float noise from adding a pixel, e.g. 452.0000000001 stays 452.
    return {std::ceil(e.ancho * u - 1e-9), std::ceil(e.alto * u - 1e-9)};
}

void Dibujar(cairo_t* cr, const Simbolo& s, const Escena& e, const OpcionesBarcode& o, double u, bool nitido) {
    const auto [ancho, alto] = Medidas(e, u, nitido);
    cairo_save(cr);
    // Each rotation is followed by a translation that brings the picture back into positive
    // coordinates; any other value draws unrotated.
    switch (o.rotacion) {
        case 90:
            cairo_translate(cr, alto, 0);
            cairo_rotate(cr, M_PI / 2);
            break;
        case 180:
            cairo_translate(cr, ancho, alto);
            cairo_rotate(cr, M_PI);
            break;
        case 270:
            cairo_translate(cr, 0, ancho);
            cairo_rotate(cr, 3 * M_PI / 2);
            break;
        default: break;
    }
    // A fully transparent background is not painted at all.
    if (o.fondo.a > 0) {
        cairo_set_source_rgba(cr, o.fondo.r, o.fondo.g, o.fondo.b, o.fondo.a);
        cairo_rectangle(cr, 0, 0, ancho, alto);
        cairo_fill(cr);
    }
    // Only what falls inside the clip is added: a huge image is drawn a tile
    // at a time.
    double cx1, cy1, cx2, cy2;
    // The extents are read after the rotation, so they are in the same space as the modules.
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    // When crisp, each edge is rounded on its own and widths come from rounded edges, so
    // neighbouring modules share pixel edges exactly.
    auto coord = [&](double modulos) { return nitido ? std::round(modulos * u) : modulos * u; };
    auto rect = [&](double x, double y, double w, double h) {
        const double x1 = coord(x), y1 = coord(y);
        // Rectangles wholly outside the clip are skipped.
        if (x1 > cx2 || y1 > cy2 || coord(x + w) < cx1 || coord(y + h) < cy1) return;
        cairo_rectangle(cr, x1, y1, coord(x + w) - x1, coord(y + h) - y1);
    };
    if (nitido) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // One path for every module, filled once: no seams between neighbours.
    if (s.lineal) {
        ParaCadaBarra(s, e, [&](int inicio, int ancho, double alto) { rect(e.x0 + inicio, e.y0, ancho, alto); });
    } else {
        // Runs of dark modules in a row become one rectangle each.
        for (int y = 0; y < s.filas; ++y)
            for (int x = 0; x < s.columnas;) {
                if (!s.Oscuro(x, y)) {
                    ++x;
                    continue;
                }
                const int inicio = x;
                while (x < s.columnas && s.Oscuro(x, y)) ++x;
                rect(e.x0 + inicio, e.y0 + y, x - inicio, 1);
            }
    }
    cairo_set_source_rgba(cr, o.frente.r, o.frente.g, o.frente.b, o.frente.a);
    cairo_fill(cr);
    // Antialiasing is restored before the text is drawn, since it is never meant to be
    // pixel-snapped.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

    if (e.em > 0 && !e.piezas.empty()) {
        OpcionesSinHinting(cr);
        RefG<PangoLayout> l(pango_cairo_create_layout(cr));
        // Glyph positions stay unrounded so the text scales exactly with u.
        pango_context_set_round_glyph_positions(pango_layout_get_context(l.get()), FALSE);
        pango_layout_context_changed(l.get());
        RefFuente d = Fuente(o.fuente, e.em * u);
        pango_layout_set_font_description(l.get(), d.get());
        for (const PiezaTexto& p : e.piezas) {
            pango_layout_set_text(l.get(), p.texto.c_str(), static_cast<int>(p.texto.size()));
            PangoRectangle logico;
            pango_layout_get_extents(l.get(), nullptr, &logico);
            const double w = static_cast<double>(logico.width) / PANGO_SCALE;
            // Each piece is centred on its position, with yTexto as the top of its layout.
            cairo_move_to(cr, p.centro * u - w / 2, e.yTexto * u);
            pango_cairo_show_layout(cr, l.get());
        }
    }
    // Restoring undoes the rotation and the source colour for the caller.
    cairo_restore(cr);
}

}  // namespace ovrin::render::detalle
