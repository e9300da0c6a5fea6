// A PDF document drawn page by page, in points from each page's top-left
// corner with y growing downwards (as cairo and the report layout measure).
// Each page is compressed and written out as soon as the next one starts;
// what stays in memory is the page numbers and the fonts' glyph sets.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Color.h"
#include "internal/FuentesPdf.h"
#include "internal/Pdf.h"

namespace ovrin::render::detalle {

// A rectangle on the page, in points from its top-left corner.
struct Rect {
    double x = 0, y = 0, ancho = 0, alto = 0;
};

// A glyph of a shaped text: its number in the font, where its origin lies,
// and the text of its cluster (bytes from `desde` in the text it was shaped
// from; 0 bytes for all but the cluster's first glyph).
struct GlifoPdf {
    std::uint32_t id = 0;
    std::uint32_t desde = 0, bytes = 0;
    double x = 0, y = 0;
};

class DocumentoPdf {
public:
    // Pages of `ancho` x `alto` points; `titulo` (UTF-8) goes in the
    // document information, with no date, so that the same run gives the
    // same bytes. `salida` must outlive the document.
    DocumentoPdf(std::ostream& salida, double ancho, double alto, std::string_view titulo);
    DocumentoPdf(const DocumentoPdf&) = delete;
    DocumentoPdf& operator=(const DocumentoPdf&) = delete;
    // Without Terminar, the file is left incomplete.
    ~DocumentoPdf();

    // Ends the page being drawn, if any, and starts another.
    void NuevaPagina();
    // Ends the last page (a document with none gets one blank page), then
    // writes the fonts and the document's closing parts. Once only.
    void Terminar();
    // false once writing failed.
    bool Bien() const noexcept { return pdf_.Bien(); }

    // Fills and/or strokes a rectangle (either colour may be null).
    void Rectangulo(const Rect& r, const Color* relleno, const Color* trazo, double grosor);
    void Linea(double x1, double y1, double x2, double y2, const Color& color, double grosor);
    // Many rectangles filled as one shape: no seams between neighbours.
    void Rellenar(const std::vector<Rect>& rs, const Color& color);
    // A one-bit image, rows of `ancho` bits packed from the high bit and
    // padded to whole bytes, 1 painted in `color`, stretched over `r`
    // without smoothing.
    void Mascara(const std::vector<std::uint8_t>& bits, int ancho, int alto, const Rect& r, const Color& color);
    // Glyphs of one font placed on the page; `texto` holds their clusters'
    // text. A font that cannot be used draws nothing. Both are taken over.
    void Glifos(cairo_scaled_font_t* fuente, const Color& color, std::vector<GlifoPdf>&& glifos,
                std::string&& texto);

    void Guardar();
    void Restaurar();
    // Narrows drawing to `r` until the matching Restaurar.
    void Recortar(const Rect& r);

private:
    // What the content stream has set, so that repeats are left out;
    // colour components below 0 mean not set.
    struct Estado {
        Color relleno{-1, -1, -1, -1}, trazo{-1, -1, -1, -1};
        double grosor = -1;
        double alfa = 1;
    };

    EscritorPdf pdf_;
    FuentesPdf fuentes_;
    double ancho_, alto_;
    int paginas_ = 0, info_ = 0, catalogo_ = 0;
    std::vector<int> hojas_;  // page objects, in order
    std::string contenido_;   // the page being drawn
    bool abierta_ = false, terminado_ = false;
    Estado estado_;
    std::vector<Estado> pila_;
    // Glyphs of the page being drawn, turned into text operators where they
    // belong in its content by the writer's thread: on a page of figures
    // that is most of the work of writing it.
    struct PiezaGlifos {
        std::size_t donde = 0;  // offset in contenido_
        FuentePdf* fuente = nullptr;
        double matriz[4] = {1, 0, 0, 1};  // the text matrix's a, b, c, d
        std::vector<GlifoPdf> glifos;
        std::string texto;
    };
    std::vector<PiezaGlifos> piezas_;
    class ContenidoConGlifos;
    static void EscribirGlifos(std::string& s, const PiezaGlifos& p);
    // Resources of the page being drawn; alpha states for the whole
    // document, by alpha.
    std::vector<const FuentePdf*> fuentesPagina_;
    std::vector<int> imagenesPagina_;  // objects, named /I<object>
    std::map<double, int> alfas_;
    std::vector<int> alfasPagina_;

    void TerminarPagina();
    void Num(double v) {
        Numero(contenido_, v);
        contenido_ += ' ';
    }
    void Caja(const Rect& r);
    void Alfa(double a);
    void ColorRelleno(const Color& c);
    void ColorTrazo(const Color& c);
    // Sets the fill or stroke colour `actual` by the grey or RGB operator.
    void PonerColor(const Color& c, Color& actual, const char* gris, const char* rgb);
    void Grosor(double g);
};

}  // namespace ovrin::render::detalle
