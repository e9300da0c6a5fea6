/*
 * Checks TBarcodeUtil's public entry points: normalising type names, the key order of result
 * records, the error text of each kind of failure, and that each supported type's record decodes
 * back to its content through zxing-cpp. Crear returns a hash record whose keys depend on the
 * outcome: "bits" with two margins for linear types, "matriz" with one margin for matrix types,
 * "error" on failure. Comprobar must give the same error text without building the symbol, or
 * empty text when Crear succeeds. The fixture helpers list a record's keys in stored order and
 * fetch its error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode/Lector.h"
#include "barcode/TBarcodeUtil.h"
#include "values/Ayudantes.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {
namespace {

class BarcodeUtil : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so each test gets its own instance.
    Ref<TBarcodeUtil> util = ovrin::Crear<TBarcodeUtil>();

    static std::vector<std::string> Claves(const Valor& r) {
        std::vector<std::string> claves;
        for (const auto& [clave, valor] : r.ComoHash().Entradas()) claves.emplace_back(clave.ComoTexto());
        return claves;
    }
    static std::string Error(const Valor& r) {
        const Valor* e = r.ComoHash().Buscar("error");
        return e ? std::string(e->ComoTexto()) : std::string("<none>");
    }
};

TEST_F(BarcodeUtil, TypeNames) {
    struct Caso {
        Valor nombre;
        std::string canonico;
    };
    // The cases expect case, spaces, hyphens and underscores to be ignored, and "gs1-128" and
    // "EAN128" to share one name. Unknown names, empty text, null and non-text values all give an
    // empty name.
    const Caso casos[] = {
        {Valor::Texto("ean-13"), "EAN13"},     {Valor::Texto("EAN 8"), "EAN8"},
        {Valor::Texto("Code 128"), "CODE128"}, {Valor::Texto("gs1-128"), "EAN128"},
        {Valor::Texto("EAN128"), "EAN128"},    {Valor::Texto("Data Matrix"), "DATAMATRIX"},
        {Valor::Texto("qr_code"), "QR"},       {Valor::Texto("QR-Code"), "QR"},
        {Valor::Texto("QR Code"), "QR"},       {Valor::Texto(" qr "), "QR"},
        {Valor::Texto("PDF417"), ""},          {Valor::Texto("EAN"), ""},
        {Valor::Texto("QRC"), ""},             {Valor::Texto(""), ""},
        {Valor(), ""},                         {Valor::Entero(128), ""},
        {Valor::Texto("d\xc3\xa1tamatrix"), ""},  // a non-ASCII letter is dropped, not folded
    };
    // Streaming the input names the failing case, since the loop otherwise hides which entry
    // failed.
    for (const Caso& c : casos) EXPECT_EQ(util->NormalizarTipo(c.nombre), c.canonico) << ValorAString(c.nombre);
}

TEST_F(BarcodeUtil, RecordShapesKeepTheirKeyOrder) {
    // Keys are compared as an ordered list, so changing the order in which the record is filled
    // breaks this test.
    const Valor lineal = util->Crear(Valor::Texto("ABC"), Valor::Texto("code128"));
    EXPECT_EQ(Claves(lineal), (std::vector<std::string>{"tipo", "barcodeTipo", "texto", "bits",
                                                         "margenIzquierdoModulos", "margenDerechoModulos",
                                                         "mostrarTexto"}));
    EXPECT_EQ(lineal.ComoHash().Obtener("tipo").ComoTexto(), "barcode");
    EXPECT_TRUE(lineal.ComoHash().Obtener("mostrarTexto").ComoLogico());

    const Valor matriz = util->Crear(Valor::Texto("ABC"), Valor::Texto("QR"));
    EXPECT_EQ(Claves(matriz),
              (std::vector<std::string>{"tipo", "barcodeTipo", "texto", "matriz", "margenModulos", "mostrarTexto"}));

    // On failure barcodeTipo and texto are both empty, even though a content was passed.
    const Valor fallo = util->Crear(Valor::Texto("ABC"), Valor::Texto("PDF417"));
    EXPECT_EQ(Claves(fallo), (std::vector<std::string>{"tipo", "barcodeTipo", "texto", "error"}));
    EXPECT_EQ(fallo.ComoHash().Obtener("tipo").ComoTexto(), "barcode");
    EXPECT_EQ(fallo.ComoHash().Obtener("barcodeTipo").ComoTexto(), "");
    EXPECT_EQ(fallo.ComoHash().Obtener("texto").ComoTexto(), "");
}

TEST_F(BarcodeUtil, Failures) {
    struct Caso {
        Valor contenido;
        Valor tipo;
        std::string error;
    };
    // The type is checked before the content: an empty content with an empty type reports an
    // unsupported type, not an empty content. Null and logical false both count as empty content.
    // The long cases sit one past the limits of 144 Data Matrix characters and 271 QR bytes.
    const Caso casos[] = {
        {Valor::Texto("123"), Valor::Texto("PDF417"), "Tipo de codigo de barras no soportado."},
        {Valor::Texto("123"), Valor(), "Tipo de codigo de barras no soportado."},
        {Valor::Texto(""), Valor::Texto(""), "Tipo de codigo de barras no soportado."},
        {Valor::Texto(""), Valor::Texto("QR"), "Contenido de codigo de barras vacio."},
        {Valor(), Valor::Texto("Data Matrix"), "Contenido de codigo de barras vacio."},
        {Valor::Logico(false), Valor::Texto("code128"), "Contenido de codigo de barras vacio."},
        {Valor::Texto(""), Valor::Texto("gs1-128"), "Contenido de codigo de barras vacio."},
        {Valor::Texto("\x01"), Valor::Texto("CODE128"), "CODE128 admite caracteres ASCII imprimibles."},
        {Valor::Texto("\x01"), Valor::Texto("EAN128"), "EAN128 admite ASCII imprimible y separadores GS."},
        {Valor::Texto(std::string(145, 'A')), Valor::Texto("DATAMATRIX"), "Contenido Data Matrix demasiado largo."},
        {Valor::Texto(std::string(272, 'A')), Valor::Texto("QR"), "QR admite hasta 271 bytes en esta version."},
    };
    for (const Caso& c : casos) {
        // Only the first 20 characters of the content are printed, which keeps the 272-character
        // case readable.
        EXPECT_EQ(Error(util->Crear(c.contenido, c.tipo)), c.error)
            << ValorAString(c.contenido).substr(0, 20) << " / " << ValorAString(c.tipo);
        // The check without the symbol fails alike.
        EXPECT_EQ(util->Comprobar(c.contenido, c.tipo), c.error)
            << ValorAString(c.contenido).substr(0, 20) << " / " << ValorAString(c.tipo);
    }
}

TEST_F(BarcodeUtil, MatrixResults) {
    // QR records carry a margin of 4 modules, and the 25 rows must each be 25 long, a square
    // symbol.
    const Valor qr = util->Crear(Valor::Texto("https://example.org/x?y=1"), Valor::Texto("QR Code"));
    const ValorHash& h = qr.ComoHash();
    EXPECT_EQ(h.Obtener("barcodeTipo").ComoTexto(), "QR");
    EXPECT_EQ(h.Obtener("texto").ComoTexto(), "https://example.org/x?y=1");
    EXPECT_EQ(h.Obtener("margenModulos").ComoEntero(), 4);
    const std::vector<std::string> filas = prueba::FilasDe(h.Obtener("matriz"));
    ASSERT_EQ(filas.size(), 25u);
    for (const std::string& f : filas) EXPECT_EQ(f.size(), filas.size());

    // An integer content becomes its decimal text, with a margin of 1, and the matrix must equal
    // what ZELTODATAMATRIX gives for that text directly.
    const Valor dm = util->Crear(Valor::Entero(123456), Valor::Texto("datamatrix"));
    EXPECT_EQ(dm.ComoHash().Obtener("texto").ComoTexto(), "123456");
    EXPECT_EQ(dm.ComoHash().Obtener("margenModulos").ComoEntero(), 1);
    EXPECT_EQ(prueba::FilasDe(dm.ComoHash().Obtener("matriz")), prueba::FilasDe(ZELTODATAMATRIX(Valor::Texto("123456"))));
}

TEST_F(BarcodeUtil, EveryTypeReadsBackThroughCrear) {
    struct Caso {
        std::string contenido;
        std::string tipo;
        ZXing::BarcodeFormat formato;
        std::string leido;
    };
    // The EAN inputs read back with one more digit at the end, the check digit the encoder adds.
    // GS1-128 is read as Code 128 and gives its input bytes back. The euro sign is compared as its
    // three UTF-8 bytes.
    const Caso casos[] = {
        {"590123412345", "EAN-13", ZXing::BarcodeFormat::EAN13, "5901234123457"},
        {"5512345", "EAN-8", ZXing::BarcodeFormat::EAN8, "55123457"},
        {"Lote A-17/2024", "Code 128", ZXing::BarcodeFormat::Code128, "Lote A-17/2024"},
        {"0101234567890128", "GS1-128", ZXing::BarcodeFormat::Code128, "0101234567890128"},
        {"Pedido 4711 \xe2\x82\xac", "QR", ZXing::BarcodeFormat::QRCode, "Pedido 4711 \xe2\x82\xac"},
        {"Pedido 4711 \xe2\x82\xac", "Data Matrix", ZXing::BarcodeFormat::DataMatrix, "Pedido 4711 \xe2\x82\xac"},
    };
    for (const Caso& c : casos) {
        const Valor r = util->Crear(Valor::Texto(c.contenido), Valor::Texto(c.tipo));
        const ValorHash& h = r.ComoHash();
        ASSERT_EQ(h.Buscar("error"), nullptr) << c.tipo;
        prueba::Lectura l;
        // The presence of "bits" selects the linear reader; otherwise the record must hold
        // "matriz".
        if (const Valor* bits = h.Buscar("bits"))
            l = prueba::LeerLineal(bits->ComoTexto(), static_cast<int>(h.Obtener("margenIzquierdoModulos").ComoEntero()),
                                   static_cast<int>(h.Obtener("margenDerechoModulos").ComoEntero()), c.formato);
        else
            l = prueba::LeerMatriz(prueba::FilasDe(h.Obtener("matriz")),
                                   static_cast<int>(h.Obtener("margenModulos").ComoEntero()), c.formato);
        ASSERT_TRUE(l.valida) << c.tipo;
        EXPECT_EQ(l.bytes, c.leido) << c.tipo;
    }
}

TEST_F(BarcodeUtil, ArbitraryBytesGiveARecordOrAnError) {
    // Every length around the capacity limits, random bytes: each call answers
    // a well-formed record (square matrix, whole Code 128 symbols) or a
    // failure, never anything else.
    for (const char* tipo : {"QR", "qr code", "DATAMATRIX", "CODE128", "EAN128", "EAN13", "EAN8"}) {
        // Visits 0 to 20, then 27 to 139 by 7, 146 to 150, 157 to 262 by 7, and 269 to 299.
        for (std::size_t n = 0; n < 300; n += (n < 20 || (n > 140 && n < 150) || n > 265 ? 1 : 7)) {
            // A seed of n + 11 gives each length its own bytes, and the same bytes on every run.
            const Valor contenido = Valor::Texto(prueba::BytesDePrueba(n, static_cast<unsigned>(n) + 11));
            const Valor r = util->Crear(contenido, Valor::Texto(tipo));
            const ValorHash& h = r.ComoHash();
            // Checking without drawing agrees with drawing, failure or not.
            EXPECT_EQ(util->Comprobar(contenido, Valor::Texto(tipo)), h.Buscar("error") ? Error(r) : "")
                << tipo << " " << n;
            if (h.Buscar("error")) continue;
            if (const Valor* bits = h.Buscar("bits")) {
                // A Code 128 module string is made of 11-module symbols and a 13-module stop, so
                // its length minus 13 must divide by 11.
                EXPECT_EQ((bits->ComoTexto().size() - 13) % 11, 0u) << tipo << " " << n;
            } else {
                const std::vector<std::string> filas = prueba::FilasDe(h.Obtener("matriz"));
                ASSERT_FALSE(filas.empty()) << tipo << " " << n;
                for (const std::string& f : filas) ASSERT_EQ(f.size(), filas.size()) << tipo << " " << n;
            }
        }
    }
}

TEST_F(BarcodeUtil, ValorAStringIsTheSharedConversion) {
    EXPECT_EQ(util->ValorAString(Valor()), "");
    EXPECT_EQ(util->ValorAString(Valor::Entero(42)), "42");
    EXPECT_EQ(util->ValorAString(Valor::Logico(true)), "1");
    // Logical false converts to empty text and true to "1", and text keeps its spaces.
    EXPECT_EQ(util->ValorAString(Valor::Logico(false)), "");
    EXPECT_EQ(util->ValorAString(Valor::Texto(" a ")), " a ");
}

TEST_F(BarcodeUtil, TextHelpers) {
    EXPECT_TRUE(util->EsDigitos("0123456789"));
    // Empty text is not digits, and neither a space nor a sign counts as one.
    EXPECT_FALSE(util->EsDigitos(""));
    EXPECT_FALSE(util->EsDigitos("12 3"));
    EXPECT_FALSE(util->EsDigitos("-1"));
    // Only ASCII letters and digits are kept; the two-byte ñ is dropped whole.
    EXPECT_EQ(util->SoloLetrasNumerosAscii("Qr_-Code 9\xc3\xb1!"), "QrCode9");
}

}  // namespace
}  // namespace ovrin
