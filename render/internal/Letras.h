// Text through pango, the same on every surface: a context with unhinted
// metrics at 72 units per inch (one unit is one point), font families checked
// against what is installed, and texts made valid UTF-8.
#pragma once

#include <pango/pangocairo.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ovrin::render::detalle {

struct LiberarGObject {
    void operator()(void* p) const noexcept { g_object_unref(p); }
};
template <class T>
using RefG = std::unique_ptr<T, LiberarGObject>;

struct LiberarFuente {
    void operator()(PangoFontDescription* d) const noexcept { pango_font_description_free(d); }
};
using RefFuente = std::unique_ptr<PangoFontDescription, LiberarFuente>;

// A context over the default cairo font map. Layouts made from it measure
// the same whether they are later shown on a PDF, an SVG or an image.
RefG<PangoContext> CrearContexto();

// The font options that go with it, for a cairo context that shows its
// layouts (hinting would move glyphs away from the measured positions).
void OpcionesSinHinting(cairo_t* cr);

// The family pango really uses for `familias` (a family or a comma list)
// when none of them is installed; nullopt when one is, or when the name is
// a generic one ("sans-serif", "monospace"...).
std::optional<std::string> FamiliaSustituta(PangoContext* contexto, const std::string& familias);

// The text as pango accepts it: broken UTF-8 sequences become U+FFFD and
// control characters other than line ends are left out.
std::string TextoParaPango(std::string_view texto);

}  // namespace ovrin::render::detalle
