// A text shaped once by pango and kept as cairo glyph runs with their
// clusters, so that showing it again is one cairo call per run: no layout
// walk, no renderer set-up. Right-to-left runs and glyphs the font lacks keep
// the pango layout and go through pango each time.
#pragma once

#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "internal/Letras.h"

namespace ovrin::render::detalle {

class TextoCompuesto {
public:
    explicit TextoCompuesto(RefG<PangoLayout> layout);
    TextoCompuesto(TextoCompuesto&&) noexcept = default;
    TextoCompuesto& operator=(TextoCompuesto&&) = delete;
    ~TextoCompuesto();

    // Logical extents, in the layout's units.
    double Ancho() const noexcept { return ancho_; }
    double Alto() const noexcept { return alto_; }

    // Shows the text with its top-left corner at (x, y) in the current source.
    void Mostrar(cairo_t* cr, double x, double y) const;

private:
    struct Tramo {
        cairo_scaled_font_t* fuente = nullptr;  // referenced
        std::vector<cairo_glyph_t> glifos;      // from the text's top-left corner
        std::string texto;
        std::vector<cairo_text_cluster_t> grupos;
    };

    RefG<PangoLayout> layout_;  // kept only when the runs could not be taken
    std::vector<Tramo> tramos_;
    double ancho_ = 0, alto_ = 0;

    bool Tomar(PangoLayout* l);
    void Soltar() noexcept;
};

}  // namespace ovrin::render::detalle
