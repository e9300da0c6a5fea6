// A barcode's scene drawn on a report page of the PDF writer: the same
// picture Dibujar makes with cairo for the image files.
#pragma once

#include <pango/pango.h>

#include "DibujoBarcode.h"
#include "internal/DocumentoPdf.h"
#include "internal/Escena.h"

namespace ovrin::render::detalle {

// Draws the scene unrotated (report fields are never turned) with its
// top-left corner at (x, y), one module `u` points wide: a linear symbol's
// bars as one filled shape, a matrix symbol as a one-bit image, the
// human-readable text shaped by pango in `contexto` as text that can be
// copied.
void DibujarSimboloPdf(DocumentoPdf& doc, const Simbolo& s, const Escena& e, const OpcionesBarcode& o, double u,
                       double x, double y, PangoContext* contexto);

}  // namespace ovrin::render::detalle
