// A text shaped once by pango and kept as cairo glyph runs with their
// clusters, so that showing it again is one cairo call per run: no layout
// walk, no renderer set-up. Right-to-left runs and glyphs the font lacks keep
// the pango layout and go through pango each time.
#pragma once

#include <hb.h>
#include <pango/pangocairo.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Color.h"
#include "internal/Letras.h"

namespace ovrin::render::detalle {

// Glyphs gathered from many texts by font and colour and shown with one
// cairo call for each pair when the page is done: a PDF page then records a
// handful of operations instead of one per cell. Texts of one style keep the
// order they were set in.
class LoteGlifos {
public:
    LoteGlifos() = default;
    LoteGlifos(const LoteGlifos&) = delete;
    LoteGlifos& operator=(const LoteGlifos&) = delete;
    ~LoteGlifos();

    void Agregar(cairo_scaled_font_t* fuente, const Color& color, const cairo_glyph_t* glifos, std::size_t n, double x,
                 double y, std::string_view texto, const cairo_text_cluster_t* grupos, std::size_t nGrupos);
    // Shows what was gathered.
    void Vaciar(cairo_t* cr);

private:
    struct Estilo {
        cairo_scaled_font_t* fuente = nullptr;  // referenced
        Color color;
        std::vector<cairo_glyph_t> glifos;
        std::string texto;
        std::vector<cairo_text_cluster_t> grupos;
    };
    // A few styles a page; kept from page to page so their buffers are reused.
    std::vector<Estilo> estilos_;
};

class TextoCompuesto {
public:
    explicit TextoCompuesto(RefG<PangoLayout> layout);
    // One run already shaped: glyphs from the text's top-left corner.
    TextoCompuesto(cairo_scaled_font_t* fuente, std::vector<cairo_glyph_t> glifos, std::string texto,
                   std::vector<cairo_text_cluster_t> grupos, double ancho, double alto);
    TextoCompuesto(TextoCompuesto&&) noexcept = default;
    TextoCompuesto& operator=(TextoCompuesto&&) = delete;
    ~TextoCompuesto();

    // Logical extents, in the layout's units.
    double Ancho() const noexcept { return ancho_; }
    double Alto() const noexcept { return alto_; }

    // Shows the text with its top-left corner at (x, y): through `lote`
    // when given (later), or now.
    void Mostrar(cairo_t* cr, double x, double y, const Color& color, LoteGlifos* lote) const;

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

// One line of text in one font shaped with harfbuzz straight away, the way
// pango shapes it, without a layout: a layout costs ten times as much, and
// most texts of a report are digits and words of a single font. Texts that
// need more (a character the font lacks, one outside the left-to-right
// alphabetic scripts) are left to pango.
class FormadorDirecto {
public:
    // Checks itself against a pango layout of a sample text and stays off
    // when they disagree.
    FormadorDirecto(PangoContext* contexto, const PangoFontDescription* fuente);
    FormadorDirecto(const FormadorDirecto&) = delete;
    FormadorDirecto& operator=(const FormadorDirecto&) = delete;
    ~FormadorDirecto();

    // false when the text is for pango.
    bool Formar(std::string_view texto, std::optional<TextoCompuesto>& destino) const;

private:
    RefG<PangoFont> fuente_;
    hb_font_t* hb_ = nullptr;           // owned by the font
    cairo_scaled_font_t* cairo_ = nullptr;  // owned by the font
    hb_buffer_t* buffer_ = nullptr;
    double ascenso_ = 0, alto_ = 0;     // points
    bool activo_ = false;
};

}  // namespace ovrin::render::detalle
