// A text shaped once by pango or harfbuzz and kept as glyph runs with the
// text of their clusters, so that showing it again copies glyphs: no layout
// walk, no shaping. Every layout becomes runs, right-to-left ones and glyphs
// the font lacks (drawn as its glyph 0) included.
#pragma once

#include <hb.h>
#include <pango/pangocairo.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Color.h"
#include "internal/DocumentoPdf.h"
#include "internal/Letras.h"

namespace ovrin::render::detalle {

// Glyphs gathered from many texts by font and colour and drawn with one
// text object for each pair when the page is done: a page then holds a
// handful of font and colour changes instead of some for every cell. Texts
// of one style keep the order they were set in.
class LoteGlifos {
public:
    LoteGlifos() = default;
    LoteGlifos(const LoteGlifos&) = delete;
    LoteGlifos& operator=(const LoteGlifos&) = delete;
    ~LoteGlifos();

    // Glyphs placed from (x, y); their `desde` counts in `texto`.
    void Agregar(cairo_scaled_font_t* fuente, const Color& color, const GlifoPdf* glifos, std::size_t n, double x,
                 double y, std::string_view texto);
    // Draws what was gathered.
    void Vaciar(DocumentoPdf& doc);

private:
    struct Estilo {
        cairo_scaled_font_t* fuente = nullptr;  // referenced
        Color color;
        std::vector<GlifoPdf> glifos;
        std::string texto;
    };
    // A few styles a page; kept from page to page so their buffers are reused.
    std::vector<Estilo> estilos_;
};

class TextoCompuesto {
public:
    // The layout's runs, taken now; the layout is not kept.
    explicit TextoCompuesto(PangoLayout* layout);
    // One run already shaped: glyphs from the text's top-left corner.
    TextoCompuesto(cairo_scaled_font_t* fuente, std::vector<GlifoPdf> glifos, std::string texto, double ancho,
                   double alto);
    TextoCompuesto(TextoCompuesto&&) noexcept = default;
    TextoCompuesto& operator=(TextoCompuesto&&) = delete;
    ~TextoCompuesto();

    // Logical extents, in the layout's units.
    double Ancho() const noexcept { return ancho_; }
    double Alto() const noexcept { return alto_; }

    // Shows the text with its top-left corner at (x, y): through `lote`
    // when given (later), or now.
    void Mostrar(DocumentoPdf& doc, double x, double y, const Color& color, LoteGlifos* lote) const;

private:
    struct Tramo {
        cairo_scaled_font_t* fuente = nullptr;  // referenced
        std::vector<GlifoPdf> glifos;           // from the text's top-left corner
        std::string texto;
    };

    std::vector<Tramo> tramos_;
    double ancho_ = 0, alto_ = 0;

    void Tomar(PangoLayout* l);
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
