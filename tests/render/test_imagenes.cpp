// Barcode records drawn as PNG and PDF and read back by an independent
// decoder: every symbology, the drawing options, the human-readable text and
// the pixel snapping of small symbols.
#include <gtest/gtest.h>

#include <ZXing/ReadBarcode.h>

#include <fstream>
#include <set>
#include <sstream>

#include "DibujoBarcode.h"
#include "LecturaImagen.h"
#include "barcode/TBarcodeUtil.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::render {
namespace {

using prueba::ImagenGris;
using ZXing::BarcodeFormat;

// Builds a record with TBarcodeUtil, using the options only when some are given, then converts it.
// A failure is reported as a non-fatal expectation with its reason, and a default Simbolo is
// returned so the test can go on.
Simbolo SimboloDeTipo(const std::string& tipo, const std::string& contenido, const std::string& opciones = "") {
    TBarcodeUtil util;
    const Valor r = opciones.empty() ? util.Crear(Valor::Texto(contenido), Valor::Texto(tipo))
                                     : util.CrearConOpciones(Valor::Texto(contenido), Valor::Texto(tipo),
                                                             Valor::Texto(opciones));
    std::string motivo;
    auto s = SimboloDe(r, &motivo);
    EXPECT_TRUE(s) << tipo << " " << contenido << ": " << motivo;
    return s ? *s : Simbolo{};
}

// A failed write is reported without stopping the test, and whatever reached the stream is
// returned.
std::string Imagen(const Simbolo& s, const OpcionesBarcode& o, FormatoImagen f) {
    std::ostringstream salida;
    std::string error;
    EXPECT_TRUE(EscribirImagen(s, o, f, salida, error)) << error;
    return salida.str();
}

// The image as a scanner sees it: a PNG as it is, a PDF rasterised.
ImagenGris Ver(const std::string& bytes, FormatoImagen f) {
    if (f == FormatoImagen::Png) return prueba::PngGris(bytes);
    prueba::CarpetaTemporal t;
    // The temporary stream is flushed and closed at the end of this statement, before pdftoppm
    // reads the file.
    std::ofstream(t / "s.pdf", std::ios::binary) << bytes;
    // Rasterised at 200 ppi. An empty image is returned when there is not exactly one page, and
    // Decodificar finds nothing in it.
    auto paginas = prueba::PaginasPdf(t / "s.pdf", 200);
    EXPECT_EQ(paginas.size(), 1u);
    return paginas.empty() ? ImagenGris{} : paginas[0];
}

struct Caso {
    const char* tipo;
    std::string contenido;
    const char* opciones;
    BarcodeFormat formato;
    std::string leido;          // what the reader gives back
    const char* identificador;  // symbology identifier, "" not checked
};

// The EAN inputs leave out the check digit, and the reader returns it appended, so 12 digits read
// back as 13. With the "gs1" option, the bracketed application identifiers read back without their
// brackets.
const Caso kCasos[] = {
    {"EAN13", "400638133393", "", BarcodeFormat::EAN13, "4006381333931", "]E0"},
    {"EAN8", "9638507", "", BarcodeFormat::EAN8, "96385074", "]E4"},
    {"CODE128", "Ovrin A-12345 b", "", BarcodeFormat::Code128, "Ovrin A-12345 b", "]C0"},
    // FNC1 first marks GS1-128; the reader reports it in the identifier.
    {"GS1-128", "0101234567890128", "", BarcodeFormat::Code128, "0101234567890128", "]C1"},
    {"GS1-128", "(01)09501101530003(17)261231(10)ABC", "gs1", BarcodeFormat::Code128,
     "01095011015300031726123110ABC", "]C1"},
    {"QR", "Hola, mundo 123", "", BarcodeFormat::QRCode, "Hola, mundo 123", ""},
    {"QR", std::string(300, 'q'), "ecc=H", BarcodeFormat::QRCode, std::string(300, 'q'), ""},
    {"DATAMATRIX", "ABC-123 xyz", "", BarcodeFormat::DataMatrix, "ABC-123 xyz", ""},
    {"DATAMATRIX", "LOTE 2024/77", "size=12x36", BarcodeFormat::DataMatrix, "LOTE 2024/77", ""},
};

// Every case is drawn in both formats at 3 per module, and each must give back exactly one symbol
// with the expected text.
TEST(Imagenes, CadaSimbologiaSeLeeEnPngYPdf) {
    for (FormatoImagen f : {FormatoImagen::Png, FormatoImagen::Pdf}) {
        for (const Caso& c : kCasos) {
            SCOPED_TRACE(std::string(c.tipo) + " " + c.contenido.substr(0, 40) +
                         (f == FormatoImagen::Png ? " PNG" : " PDF"));
            const Simbolo s = SimboloDeTipo(c.tipo, c.contenido, c.opciones);
            OpcionesBarcode o;
            o.modulo = 3;
            const auto r = prueba::Decodificar(Ver(Imagen(s, o, f), f), c.formato);
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].text(), c.leido);
            if (*c.identificador) {
                EXPECT_EQ(r[0].symbologyIdentifier(), c.identificador);
            }
        }
    }
}

TEST(Imagenes, OpcionesDeDibujo) {
    struct Opcion {
        const char* nombre;
        OpcionesBarcode o;
    };
    std::vector<Opcion> opciones;
    // Each option starts from a 2-module default and changes only what its lambda sets, so a
    // failure points at that one option.
    auto agregar = [&](const char* nombre, auto cambio) {
        OpcionesBarcode o;
        o.modulo = 2;
        cambio(o);
        opciones.push_back({nombre, o});
    };
    agregar("rotate 90", [](OpcionesBarcode& o) { o.rotacion = 90; });
    agregar("rotate 180", [](OpcionesBarcode& o) { o.rotacion = 180; });
    agregar("rotate 270", [](OpcionesBarcode& o) { o.rotacion = 270; });
    agregar("colours", [](OpcionesBarcode& o) {
        // LeerColor accepts a colour with or without '#' and, as the next option shows, eight
        // digits that carry alpha; the dereference assumes these parse.
        o.frente = *LeerColor("#1a237e");
        o.fondo = *LeerColor("fff59d");
    });
    agregar("transparent background", [](OpcionesBarcode& o) { o.fondo = *LeerColor("#ffffff00"); });
    agregar("millimetres at 300 ppi", [](OpcionesBarcode& o) {
        o.unidad = Unidad::Milimetro;
        o.modulo = 0.33;
        o.ppp = 300;
    });
    agregar("short bars, wide margin", [](OpcionesBarcode& o) {
        o.altoBarras = 12;
        o.margen = 20;
    });
    for (const char* tipo : {"EAN13", "QR"}) {
        // The same digits serve both types: EAN-13 reads them back with a check digit added, QR
        // exactly as given.
        const Simbolo s = SimboloDeTipo(tipo, "400638133393");
        for (const Opcion& op : opciones) {
            SCOPED_TRACE(std::string(tipo) + ", " + op.nombre);
            const std::string png = Imagen(s, op.o, FormatoImagen::Png);
            const ImagenGris img = prueba::PngGris(png);
            // TamanoImagen must predict the size of the PNG actually written, for every option.
            const Tamano t = TamanoImagen(s, op.o, FormatoImagen::Png);
            EXPECT_EQ(img.ancho, t.ancho);
            EXPECT_EQ(img.alto, t.alto);
            const auto r = prueba::Decodificar(img, std::string(tipo) == "QR" ? BarcodeFormat::QRCode : BarcodeFormat::EAN13);
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].text(), std::string(tipo) == "QR" ? "400638133393" : "4006381333931");
        }
    }
    // The sides swap under a quarter turn.
    const Simbolo s = SimboloDeTipo("CODE128", "ABC");
    OpcionesBarcode recto, girado;
    girado.rotacion = 90;
    // SVG is used here because only the computed sizes are compared and no image is drawn.
    const Tamano a = TamanoImagen(s, recto, FormatoImagen::Svg), b = TamanoImagen(s, girado, FormatoImagen::Svg);
    EXPECT_EQ(a.ancho, b.alto);
    EXPECT_EQ(a.alto, b.ancho);
}

// Every pixel of the symbol is the foreground or the background, never a
// blend, however small the module asked for.
TEST(Imagenes, ModulosSobrePixelesEnteros) {
    for (double mm : {0.19, 0.25, 0.33, 0.5}) {
        for (const char* tipo : {"EAN13", "QR", "DATAMATRIX"}) {
            SCOPED_TRACE(std::string(tipo) + " " + std::to_string(mm) + " mm");
            const Simbolo s = SimboloDeTipo(tipo, "400638133393");
            OpcionesBarcode o;
            o.unidad = Unidad::Milimetro;
            o.modulo = mm;
            o.ppp = 300;
            // The text is turned off, since smoothed digits would add grey pixels that the
            // two-tone check below rejects.
            o.texto = false;
            const ImagenGris img = prueba::PngGris(Imagen(s, o, FormatoImagen::Png));
            std::set<int> tonos(img.pixeles.begin(), img.pixeles.end());
            EXPECT_EQ(tonos, (std::set<int>{0, 255}));
            // At 300 ppi no size here is a whole number of pixels.
            const int u = static_cast<int>(std::lround(mm / 25.4 * 300));
            EXPECT_EQ(img.ancho % u, 0);
            const auto r = prueba::Decodificar(img, BarcodeFormat::EAN13 | BarcodeFormat::QRCode | BarcodeFormat::DataMatrix);
            ASSERT_EQ(r.size(), 1u);
        }
    }
}

// EAN digits in the standard layout: the first EAN-13 digit left of the
// start guard, the guard bars reaching down between the digit groups.
TEST(Imagenes, TextoLegibleDeEan) {
    const Simbolo s = SimboloDeTipo("EAN13", "400638133393");
    OpcionesBarcode o;
    o.modulo = 3;
    const ImagenGris img = prueba::PngGris(Imagen(s, o, FormatoImagen::Png));
    OpcionesBarcode sinTexto = o;
    sinTexto.texto = false;
    // Without text, the height is only the 50-module bars at 3 pixels, so 150. With text, the
    // image must be more than 5 modules taller.
    EXPECT_EQ(TamanoImagen(s, sinTexto, FormatoImagen::Png).alto, 50 * 3);
    ASSERT_GT(img.alto, 50 * 3 + 5 * 3);
    // Samples one pixel inside the module's column, at a height given in modules; 50.5 gives pixel
    // row 151.
    auto oscuro = [&](int modulo, double fila) {
        return img.En(modulo * 3 + 1, static_cast<int>(fila * 3)) < 128;
    };
    // Modules 0 (start guard) and 3 (the first digit's last... first dark
    // module of "0" in set A is module 6) just below the ordinary bars.
    const int x0 = 11;
    // Row 52 lies below where ordinary bars stop at 50, so only the guard bars can be dark there.
    // The 95 modules run from 0 to 94.
    EXPECT_TRUE(oscuro(x0 + 0, 52));
    EXPECT_TRUE(oscuro(x0 + 46, 52));  // centre guard
    EXPECT_TRUE(oscuro(x0 + 94, 52));  // end guard
    int tintaBajoBarras = 0;
    // Between the start and centre guards, at half a module below the bars, every module must be
    // light.
    for (int m = x0 + 3; m < x0 + 45; ++m) tintaBajoBarras += oscuro(m, 50.5);
    EXPECT_EQ(tintaBajoBarras, 0) << "ordinary bars end where the guard bars go on";
    // The leading "4" is drawn in the left quiet zone, under the bars.
    int tintaIzquierda = 0, tintaArriba = 0;
    // Ink in the left 33 pixels is counted separately above and below the bar height. The digit
    // must lie entirely below it.
    for (int y = 0; y < img.alto; ++y)
        for (int x = 0; x < x0 * 3; ++x)
            if (img.En(x, y) < 128) (y < 50 * 3 ? tintaArriba : tintaIzquierda)++;
    EXPECT_GT(tintaIzquierda, 10);
    EXPECT_EQ(tintaArriba, 0);
    EXPECT_EQ(prueba::Decodificar(img, BarcodeFormat::EAN13).size(), 1u);
}

TEST(Imagenes, ZonasDeSilencioMinimas) {
    // A record made by hand that asks for no quiet zone still gets the one
    // its symbology needs.
    TBarcodeUtil util;
    Valor qr = util.Crear(Valor::Texto("abc"), Valor::Texto("QR"));
    qr.ComoHash().Asignar("margenModulos", Valor::Entero(0));
    Valor ean = util.Crear(Valor::Texto("400638133393"), Valor::Texto("EAN13"));
    ean.ComoHash().Asignar("margenIzquierdoModulos", Valor::Entero(2));
    ean.ComoHash().Asignar("margenDerechoModulos", Valor::Entero(0));
    OpcionesBarcode o;
    o.modulo = 1;
    // Asked-for margins below the minimum are raised. QR becomes 21 modules plus 4 on each side.
    // EAN becomes 11 left and 7 right around 95, so 113.
    EXPECT_EQ(TamanoImagen(*SimboloDe(qr), o, FormatoImagen::Png).ancho, 21 + 2 * 4);
    EXPECT_EQ(TamanoImagen(*SimboloDe(ean), o, FormatoImagen::Png).ancho, 11 + 95 + 7);
    // A 15-module margin is larger than every minimum here, and it is used on both sides of both
    // symbols.
    o.margen = 15;
    EXPECT_EQ(TamanoImagen(*SimboloDe(qr), o, FormatoImagen::Png).ancho, 21 + 2 * 15);
    EXPECT_EQ(TamanoImagen(*SimboloDe(ean), o, FormatoImagen::Png).ancho, 15 + 95 + 15);
}

Valor Registro(std::initializer_list<std::pair<const char*, Valor>> claves) {
    Valor r = Valor::NuevoHash();
    for (const auto& [k, v] : claves) r.ComoHash().Asignar(k, v);
    return r;
}

Valor Filas(std::initializer_list<const char*> filas) {
    Valor a = Valor::NuevoArray();
    for (const char* f : filas) a.ComoArray().Agregar(Valor::Texto(f));
    return a;
}

TEST(Imagenes, RegistrosQueNoSonUnSimbolo) {
    const Valor t = Valor::Texto("1101"), uno = Valor::Entero(1);
    // In order: no bits, a digit other than 0 or 1, a negative margin, a fractional margin, no
    // right margin, rows of unequal length, no rows, a margin given as text, and a value that is
    // not a hash.
    const Valor malos[] = {
        Registro({{"bits", Valor::Texto("")}, {"margenIzquierdoModulos", uno}, {"margenDerechoModulos", uno}}),
        Registro({{"bits", Valor::Texto("1021")}, {"margenIzquierdoModulos", uno}, {"margenDerechoModulos", uno}}),
        Registro({{"bits", t}, {"margenIzquierdoModulos", Valor::Entero(-1)}, {"margenDerechoModulos", uno}}),
        Registro({{"bits", t}, {"margenIzquierdoModulos", Valor::Flotante(1.5, 1)}, {"margenDerechoModulos", uno}}),
        Registro({{"bits", t}, {"margenIzquierdoModulos", uno}}),
        Registro({{"matriz", Filas({"10", "0"})}, {"margenModulos", uno}}),
        Registro({{"matriz", Filas({})}, {"margenModulos", uno}}),
        Registro({{"matriz", Filas({"1"})}, {"margenModulos", Valor::Texto("4")}}),
        Valor::NuevoArray(),
    };
    // Each one must be refused with a reason that is not empty.
    for (const Valor& r : malos) {
        std::string motivo;
        EXPECT_FALSE(SimboloDe(r, &motivo));
        EXPECT_NE(motivo, "");
    }
    // A well-formed record by hand: its margins kept apart from its modules.
    auto s = SimboloDe(Registro({{"bits", t}, {"margenIzquierdoModulos", Valor::Entero(2)}, {"margenDerechoModulos", uno}}));
    ASSERT_TRUE(s);
    // The columns count only the 4 bits; the margins are held apart.
    EXPECT_EQ(s->columnas, 4);
    EXPECT_EQ(s->margenIzquierdo, 2);
    const std::string dibujo = Terminal(*s);
    // The first line shows the 2 margin columns as spaces, each 1 as a full block and each 0 as a
    // space, then the 1-column right margin.
    EXPECT_EQ(dibujo.substr(0, dibujo.find('\n') + 1), "  \u2588\u2588 \u2588 \n");
}

TEST(Imagenes, EntradasMalas) {
    std::string motivo;
    TBarcodeUtil util;
    // A record that TBarcodeUtil builds for a type the renderer does not draw gives this exact
    // reason.
    EXPECT_FALSE(SimboloDe(util.Crear(Valor::Texto("x"), Valor::Texto("PDF417")), &motivo));
    EXPECT_EQ(motivo, "Tipo de codigo de barras no soportado.");
    EXPECT_FALSE(SimboloDe(Valor::Texto("x"), &motivo));
    EXPECT_NE(motivo, "");

    const Simbolo s = SimboloDeTipo("QR", "abc");
    std::ostringstream salida;
    std::string error;
    OpcionesBarcode o;
    o.rotacion = 45;
    EXPECT_FALSE(EscribirImagen(s, o, FormatoImagen::Png, salida, error));
    EXPECT_EQ(error, "the rotation must be 0, 90, 180 or 270 degrees");
    o = {};
    // QR "abc" is 21 modules plus 4 of quiet zone on each side, so 29. At 10000 pixels a module
    // that makes 290000 pixels, which is refused before anything is written.
    o.modulo = 10000;
    EXPECT_FALSE(EscribirImagen(s, o, FormatoImagen::Png, salida, error));
    EXPECT_EQ(error.rfind("the image would be 290000 x 290000 pixels", 0), 0u) << error;
    EXPECT_EQ(salida.str(), "");

    // A stream that fails is a failure, not a short file taken for whole.
    std::ofstream cerrado;
    for (FormatoImagen f : {FormatoImagen::Png, FormatoImagen::Svg, FormatoImagen::Pdf})
        EXPECT_FALSE(EscribirImagen(s, {}, f, cerrado, error));
}

TEST(Imagenes, TerminalNormalEInvertido) {
    // An empty hash has neither bits nor a matrix.
    auto s = SimboloDe(Valor::NuevoHash());
    EXPECT_FALSE(s);
    TBarcodeUtil util;
    Valor r = util.Crear(Valor::Texto("abc"), Valor::Texto("QR"));
    // A 2 x 2 matrix with a one-module margin, by hand.
    auto filas = Crear<ValorArray>();
    filas->Agregar(Valor::Texto("10"));
    filas->Agregar(Valor::Texto("01"));
    // The QR matrix is replaced by a 2 x 2 one, and with a 1-module margin the grid becomes 4 x 4.
    r.ComoHash().Asignar("matriz", Valor::Array(filas));
    r.ComoHash().Asignar("margenModulos", Valor::Entero(1));
    s = SimboloDe(r);
    ASSERT_TRUE(s);
    // Each character holds two rows: a lower half block when only the lower module is dark, an
    // upper half block when only the upper one is. The first line pairs the margin row with "10",
    // the second pairs "01" with the bottom margin.
    EXPECT_EQ(Terminal(*s), " \u2584  \n  \u2580 \n");
    // Inverted, light modules are drawn as ink, so the margins become full blocks and the half
    // blocks flip.
    EXPECT_EQ(Terminal(*s, true), "\u2588\u2580\u2588\u2588\n\u2588\u2588\u2584\u2588\n");
}

}  // namespace
}  // namespace ovrin::render
