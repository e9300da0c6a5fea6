/*
 * Sets up Pango and cairo so that text is measured and drawn in points with no hinting or glyph
 * rounding, finds out when a requested font family list is served by some other family, and turns
 * arbitrary bytes into text Pango accepts. CrearContexto gives the context that later measurement
 * and the substitution check use. OpcionesSinHinting applies the same font options to a drawing
 * context so that drawn glyphs match the measured ones. The helpers in the unnamed namespace
 * normalise family names before they are compared.
 */
#include "internal/Letras.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace ovrin::render::detalle {

namespace {

// Lowers bytes one at a time through unsigned char, so that bytes of 0x80 and above reach tolower
// as non-negative values.
std::string Minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Only spaces and tabs are trimmed; an input made only of them gives an empty string, which the
// caller skips.
std::string Recortado(std::string_view s) {
    const auto i = s.find_first_not_of(" \t");
    if (i == std::string_view::npos) return "";
    const auto f = s.find_last_not_of(" \t");
    return std::string(s.substr(i, f - i + 1));
}

// The names fontconfig maps to whatever it has; asking for them is never a
// missing font.
bool Generica(const std::string& familia) {
    // Compared exactly, after the caller has trimmed and lowercased the name, so " Sans-Serif "
    // matches "sans-serif".
    static const char* const kGenericas[] = {"sans",  "sans-serif", "serif",  "monospace", "mono",
                                             "system-ui", "cursive", "fantasy"};
    return std::any_of(std::begin(kGenericas), std::end(kGenericas),
                       [&](const char* g) { return familia == g; });
}

}  // namespace

RefG<PangoContext> CrearContexto() {
    PangoFontMap* mapa = pango_cairo_font_map_get_default();
    RefG<PangoContext> c(pango_font_map_create_context(mapa));
    // A resolution of 72 makes one Pango point one device unit, so font sizes given in points are
    // scene units directly.
    pango_cairo_context_set_resolution(c.get(), 72);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(c.get(), o);
    cairo_font_options_destroy(o);
    // Unrounded glyph positions keep the laid-out widths proportional to the size, which scaled
    // drawing relies on.
    pango_context_set_round_glyph_positions(c.get(), FALSE);
    return c;
}

void OpcionesSinHinting(cairo_t* cr) {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

// Walks the comma list: a generic name anywhere ends the check with no warning, so "Foo, sans"
// never warns even if Foo is absent. An empty list also gives nullopt. Otherwise the whole list is
// loaded as one family string, and the family actually used is compared, lowercased, with each
// requested name; a match means no substitution.
std::optional<std::string> FamiliaSustituta(PangoContext* contexto, const std::string& familias) {
    std::vector<std::string> pedidas;
    std::string_view resto = familias;
    while (true) {
        const auto coma = resto.find(',');
        std::string f = Minusculas(Recortado(resto.substr(0, coma)));
        if (!f.empty()) {
            if (Generica(f)) return std::nullopt;
            pedidas.push_back(std::move(f));
        }
        if (coma == std::string_view::npos) break;
        resto.remove_prefix(coma + 1);
    }
    if (pedidas.empty()) return std::nullopt;
    RefFuente d(pango_font_description_from_string(""));
    pango_font_description_set_family(d.get(), familias.c_str());
    pango_font_description_set_absolute_size(d.get(), 10 * PANGO_SCALE);
    RefG<PangoFont> fuente(pango_context_load_font(contexto, d.get()));
    // The text returned here becomes the substitute's name in the caller's warning.
    if (!fuente) return std::string("no font at all");
    RefFuente usada(pango_font_describe(fuente.get()));
    const char* nombre = pango_font_description_get_family(usada.get());
    // A null family becomes "", which matches no requested name, since empty names were never
    // added, so it is returned as the substitute.
    const std::string real = nombre ? nombre : "";
    if (std::find(pedidas.begin(), pedidas.end(), Minusculas(real)) != pedidas.end()) return std::nullopt;
    return real;
}

// ASCII controls other than newline and tab are dropped, as is DEL; a tab becomes a space.
// Multi-byte sequences are kept only when valid. For example, a lone 0xC3 as the last byte gives a
// length clipped to 1 and becomes U+FFFD.
std::string TextoParaPango(std::string_view t) {
    std::string r;
    r.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c < 0x80) {
            if ((c >= 0x20 && c != 0x7F) || c == '\n' || c == '\t') r += static_cast<char>(c == '\t' ? ' ' : c);
            ++i;
            continue;
        }
        // One sequence at a time; a byte that starts no valid one becomes
        // U+FFFD and the next byte is tried afresh.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(g_utf8_skip[c]), t.size() - i);
        if (n > 1 && g_utf8_validate(t.data() + i, static_cast<gssize>(n), nullptr)) {
            r.append(t.data() + i, n);
            i += n;
        } else {
            r += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return r;
}

}  // namespace ovrin::render::detalle
