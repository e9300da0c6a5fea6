/*
 * Checks that the installed headers and library work from outside the build: a hash lookup that
 * ignores key case, then a QR Code written as SVG. Exit 0 on success; 1, 2 or 3 names the step
 * that failed.
 */
#include <ovrin/barcode/TBarcodeUtil.h>
#include <ovrin/render/DibujoBarcode.h>
#include <ovrin/values/Ayudantes.h>
#include <ovrin/values/ValorHash.h>

#include <sstream>

int main() {
    ovrin::Valor h = ovrin::Valor::NuevoHash();
    h.ComoHash().Asignar("TOTAL", ovrin::Valor::Entero(100));
    // The key was stored as "TOTAL" and is looked up as "total", so this passes only if hash keys
    // match regardless of case.
    if (ovrin::ValorAString(ovrin::HashGet(h, ovrin::Valor::Texto("total"))) != "100") return 1;
    // A QR Code drawn as SVG through the installed renderer.
    ovrin::TBarcodeUtil util;
    auto simbolo = ovrin::render::SimboloDe(util.Crear(ovrin::Valor::Texto("ovrin"), ovrin::Valor::Texto("QR")));
    std::ostringstream svg;
    std::string error;
    if (!simbolo || !ovrin::render::EscribirImagen(*simbolo, {}, ovrin::render::FormatoImagen::Svg, svg, error)) return 2;
    return svg.str().find("<svg") != std::string::npos ? 0 : 3;
}
