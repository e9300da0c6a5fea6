// The fonts of one PDF document: every font face its texts are shaped in,
// found from the cairo scaled font pango chose, with the glyphs the pages
// used and the text each glyph stands for. Written once the last page is
// done: a Type0 font with Identity-H encoding over a CID font whose glyph
// numbers are the font's own, a width for each used glyph, and a ToUnicode
// map so that the text can be copied and searched.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "internal/FuenteTtf.h"
#include "internal/Pdf.h"

namespace ovrin::render::detalle {

// What a face gives every document that embeds it, read once from its
// file and then shared: documents made one after another in a process
// (a server printing report after report) do not read the font again.
struct CaraPdf {
    std::string postscript;
    // TrueType faces are embedded as a subset, CFF ones whole; a face whose
    // file cannot be read is named and not embedded (viewers substitute).
    std::optional<FuenteTtf> archivo;
    std::vector<double> anchos;  // advance of each glyph, thousandths of an em
    double ascenso = 0, descenso = 0, mayusculas = 0, angulo = 0;
    double caja[4] = {0, 0, 0, 0};
    bool fija = false, cursiva = false;
};

// One embedded face in one document.
struct FuentePdf {
    int objeto = 0;       // the Type0 font, reserved when first seen
    std::string recurso;  // its name in page resources: "F0", "F1"...
    std::shared_ptr<const CaraPdf> cara;
    // By glyph: kUsado once drawn, kConTexto once its text is known.
    std::vector<std::uint8_t> marcas;
    std::map<std::uint32_t, std::u16string> textos;
    int pagina = -1;  // the last page that listed it in its resources

    static constexpr std::uint8_t kUsado = 1, kConTexto = 2;

    // A glyph number as drawn: one past the font becomes glyph 0.
    std::uint32_t Glifo(std::uint32_t id) const noexcept { return id < marcas.size() ? id : 0; }
    double Ancho(std::uint32_t glifo) const noexcept { return glifo < cara->anchos.size() ? cara->anchos[glifo] : 0; }
    // Marks `glifo` used; `texto` (empty for a glyph that is not the first
    // of its cluster) becomes its text unless it has one already. Glyph 0
    // stands for any missing character and gets none.
    void Usar(std::uint32_t glifo, std::string_view texto) {
        std::uint8_t& m = marcas[glifo];
        if ((m & kConTexto) || (m && texto.empty())) return;
        m |= kUsado;
        if (texto.empty() || glifo == 0) return;
        textos.emplace(glifo, Utf16(texto));
        m |= kConTexto;
    }
};

// A scaled font as the page draws it: its face and its font matrix
// (xx, yx, xy, yy), in points.
struct UsoFuente {
    FuentePdf* fuente = nullptr;
    double matriz[4] = {1, 0, 0, 1};
};

class FuentesPdf {
public:
    explicit FuentesPdf(EscritorPdf& pdf) : pdf_(pdf) {}
    FuentesPdf(const FuentesPdf&) = delete;
    FuentesPdf& operator=(const FuentesPdf&) = delete;
    ~FuentesPdf();

    // nullptr for a font cairo does not back with FreeType (none that pango
    // makes): its text is left out.
    const UsoFuente* De(cairo_scaled_font_t* f);

    // Writes every font's objects; after the last page.
    void Escribir();

private:
    EscritorPdf& pdf_;
    std::unordered_map<cairo_scaled_font_t*, UsoFuente> usos_;         // scaled fonts referenced
    std::unordered_map<cairo_font_face_t*, std::unique_ptr<FuentePdf>> caras_;  // faces referenced
    std::vector<FuentePdf*> orden_;                                    // as first seen

    std::unique_ptr<FuentePdf> Cargar(cairo_scaled_font_t* f);
    static std::shared_ptr<const CaraPdf> LeerCara(cairo_scaled_font_t* f);
    void EscribirUna(const FuentePdf& f);
};

}  // namespace ovrin::render::detalle
