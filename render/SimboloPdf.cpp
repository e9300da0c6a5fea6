/*
 * Draws a barcode symbol's scene into the report's PDF: the background rectangle if it has any
 * alpha, then the dark modules, then the human-readable text. A linear symbol becomes one
 * rectangle per bar run, filled together as one shape. A matrix symbol becomes a one-bit mask
 * built by Bits and stretched over the symbol's area. Every scene coordinate is in modules, times
 * `u`, offset by the top-left corner `x`, `y`.
 */
#include "internal/SimboloPdf.h"

#include <algorithm>
#include <vector>

#include "internal/Glifos.h"
#include "internal/Letras.h"

namespace ovrin::render::detalle {

namespace {

// The dark modules, one bit each, rows padded to whole bytes, high bit first.
std::vector<std::uint8_t> Bits(const Simbolo& s) {
    // Bytes per row, rounded up: 21 columns give 3 bytes, and the last byte's low 3 bits stay 0.
    const std::size_t fila = (static_cast<std::size_t>(s.columnas) + 7) / 8;
    const auto columnas = static_cast<std::size_t>(s.columnas);
    std::vector<std::uint8_t> b(fila * static_cast<std::size_t>(s.filas), 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(s.filas); ++y) {
        const std::uint8_t* m = s.modulos.data() + y * columnas;
        std::uint8_t* d = b.data() + y * fila;
        // Eight modules a byte, the first in the high bit.
        for (std::size_t x = 0; x < columnas; x += 8) {
            unsigned byte = 0;
            const std::size_t hasta = std::min(columnas - x, std::size_t{8});
            // Module x+k lands in bit 7-k, so the row's first module is the high bit.
            for (std::size_t k = 0; k < hasta; ++k) byte |= (m[x + k] != 0 ? 0x80u : 0u) >> k;
            d[x / 8] = static_cast<std::uint8_t>(byte);
        }
    }
    return b;
}

}  // namespace

void DibujarSimboloPdf(DocumentoPdf& doc, const Simbolo& s, const Escena& e, const OpcionesBarcode& o, double u,
                       double x, double y, PangoContext* contexto) {
    // A symbol whose module vector is shorter than columns times rows is skipped, so Bits never
    // reads past it.
    if (s.columnas <= 0 || s.filas <= 0 || s.modulos.size() < static_cast<std::size_t>(s.columnas) * s.filas) return;
    if (o.fondo.a > 0) doc.Rectangulo({x, y, e.ancho * u, e.alto * u}, &o.fondo, nullptr, 0);
    if (s.lineal) {
        std::vector<Rect> barras;
        ParaCadaBarra(s, e, [&](int inicio, int ancho, double alto) {
            barras.push_back({x + (e.x0 + inicio) * u, y + e.y0 * u, ancho * u, alto * u});
        });
        doc.Rellenar(barras, o.frente);
    } else {
        doc.Mascara(Bits(s), s.columnas, s.filas, {x + e.x0 * u, y + e.y0 * u, s.columnas * u, s.filas * u}, o.frente);
    }
    // Text is drawn only with a font size, some pieces and a pango context to shape them.
    if (e.em <= 0 || e.piezas.empty() || !contexto) return;
    RefFuente d(pango_font_description_from_string(""));
    pango_font_description_set_family(d.get(), o.fuente.c_str());
    pango_font_description_set_absolute_size(d.get(), e.em * u * PANGO_SCALE);
    RefG<PangoLayout> l(pango_layout_new(contexto));
    pango_layout_set_font_description(l.get(), d.get());
    for (const PiezaTexto& p : e.piezas) {
        pango_layout_set_text(l.get(), p.texto.c_str(), static_cast<int>(p.texto.size()));
        const TextoCompuesto t(l.get());
        // Each piece is centred on its `centro`: its left edge is the centre minus half the shaped
        // width.
        t.Mostrar(doc, x + p.centro * u - t.Ancho() / 2, y + e.yTexto * u, o.frente, nullptr);
    }
}

}  // namespace ovrin::render::detalle
