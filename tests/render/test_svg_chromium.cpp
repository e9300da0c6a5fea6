// An SVG image opened the way people open one: in a browser (headless
// Chromium), whose screenshot is decoded. The text under an EAN symbol is
// drawn as glyph outlines, which the browser must show too.
#include <gtest/gtest.h>

#include <ZXing/ReadBarcode.h>

#include <fstream>

#include "DibujoBarcode.h"
#include "LecturaImagen.h"
#include "barcode/TBarcodeUtil.h"

namespace ovrin::render {
namespace {

TEST(SvgEnNavegador, CapturaDeChromiumSeLee) {
    struct Caso {
        const char* tipo;
        const char* contenido;
        int rotacion;
        ZXing::BarcodeFormat formato;
        const char* leido;
    };
    const Caso casos[] = {
        {"EAN13", "400638133393", 0, ZXing::BarcodeFormat::EAN13, "4006381333931"},
        {"QR", "https://ovrin.example/f/A-000001", 90, ZXing::BarcodeFormat::QRCode, "https://ovrin.example/f/A-000001"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        TBarcodeUtil util;
        const auto s = SimboloDe(util.Crear(Valor::Texto(c.contenido), Valor::Texto(c.tipo)));
        ASSERT_TRUE(s);
        OpcionesBarcode o;
        o.modulo = 3;
        o.rotacion = c.rotacion;
        o.frente = *LeerColor("#102a43");
        prueba::CarpetaTemporal t;
        {
            std::ofstream svg(t / "s.svg", std::ios::binary);
            std::string error;
            ASSERT_TRUE(EscribirImagen(*s, o, FormatoImagen::Svg, svg, error)) << error;
        }
        const Tamano tam = TamanoImagen(*s, o, FormatoImagen::Svg);
        // A window well larger than the image (a small one loses rows to the
        // browser's own minimum sizes); the page around it is white.
        const std::string orden = std::string(OVRIN_CHROMIUM) +
                                  " --headless --no-sandbox --disable-gpu --hide-scrollbars --force-device-scale-factor=1"
                                  " --user-data-dir=" + prueba::Comillas(t / "perfil") +
                                  " --window-size=" + std::to_string(static_cast<int>(tam.ancho) + 400) + "," +
                                  std::to_string(static_cast<int>(tam.alto) + 400) +
                                  " --screenshot=" + prueba::Comillas(t / "captura.png") + " " +
                                  prueba::Comillas("file://" + (t / "s.svg")) + " > /dev/null 2>&1";
        ASSERT_EQ(prueba::Orden(orden), 0);
        const prueba::ImagenGris img = prueba::PngGrisDeFichero(t / "captura.png");
        ASSERT_GT(img.ancho, 0);
        const auto r = prueba::Decodificar(img, c.formato);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].text(), c.leido);
    }
}

}  // namespace
}  // namespace ovrin::render
