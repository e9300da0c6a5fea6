#include "internal/SimboloPdf.h"

#include <vector>

#include "internal/Glifos.h"
#include "internal/Letras.h"

namespace ovrin::render::detalle {

namespace {

// The dark modules, one bit each, rows padded to whole bytes, high bit first.
std::vector<std::uint8_t> Bits(const Simbolo& s) {
    const std::size_t fila = (static_cast<std::size_t>(s.columnas) + 7) / 8;
    std::vector<std::uint8_t> b(fila * static_cast<std::size_t>(s.filas), 0);
    for (int y = 0; y < s.filas; ++y)
        for (int x = 0; x < s.columnas; ++x)
            if (s.Oscuro(x, y))
                b[static_cast<std::size_t>(y) * fila + static_cast<std::size_t>(x / 8)] |=
                    static_cast<std::uint8_t>(0x80u >> (x % 8));
    return b;
}

}  // namespace

void DibujarSimboloPdf(DocumentoPdf& doc, const Simbolo& s, const Escena& e, const OpcionesBarcode& o, double u,
                       double x, double y, PangoContext* contexto) {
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
    if (e.em <= 0 || e.piezas.empty() || !contexto) return;
    RefFuente d(pango_font_description_from_string(""));
    pango_font_description_set_family(d.get(), o.fuente.c_str());
    pango_font_description_set_absolute_size(d.get(), e.em * u * PANGO_SCALE);
    RefG<PangoLayout> l(pango_layout_new(contexto));
    pango_layout_set_font_description(l.get(), d.get());
    for (const PiezaTexto& p : e.piezas) {
        pango_layout_set_text(l.get(), p.texto.c_str(), static_cast<int>(p.texto.size()));
        const TextoCompuesto t(l.get());
        t.Mostrar(doc, x + p.centro * u - t.Ancho() / 2, y + e.yTexto * u, o.frente, nullptr);
    }
}

}  // namespace ovrin::render::detalle
