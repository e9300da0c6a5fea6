// The options form for QR Code: versions 1 to 40 at every level, mixed
// segments, ECI, and the failures of bad options.
#include <gtest/gtest.h>

#include <zint.h>

#include <string>
#include <vector>

#include "barcode/Lector.h"
#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/QrCode.h"
#include "values/Ayudantes.h"
#include "values/ValorHash.h"

namespace ovrin {
namespace {

using barras::NivelQr;

// Index n is both cast to NivelQr and passed to zint as n + 1, so the letters must stay in the
// order L, M, Q, H.
constexpr char kNiveles[] = {'L', 'M', 'Q', 'H'};

// Builds a new TBarcodeUtil for each call and passes the content, the type name and the option
// text, all as text values.
Valor Qr(std::string_view contenido, std::string_view opciones) {
    return Crear<TBarcodeUtil>()->CrearConOpciones(Valor::Texto(contenido), Valor::Texto("QR"), Valor::Texto(opciones));
}

// A result with no "error" key gives the empty string, which is why the tests check success as
// equality with "".
std::string ErrorDe(const Valor& r) {
    const Valor* e = HashBuscar(r, "error");
    return e ? ValorAString(*e) : std::string();
}

// A result with no "matriz" key gives no rows, so a failed symbol shows up as a size of 0.
std::vector<std::string> Filas(const Valor& r) {
    const Valor* m = HashBuscar(r, "matriz");
    return m ? prueba::FilasDe(*m) : std::vector<std::string>();
}

// A symbol of version v has 4v + 17 rows, so 21 rows give version 1 and 177 rows give 40. With no
// matrix the result is (0 - 17) / 4 = -4.
int VersionDe(const Valor& r) { return (static_cast<int>(Filas(r).size()) - 17) / 4; }

// Bytes that only byte mode can hold, so a version's byte capacity is exact.
std::string BytesAltos(std::size_t n, unsigned semilla) {
    std::string s = prueba::BytesDePrueba(n, semilla);
    // Setting the top bit makes every byte 0x80 or above, which is outside the numeric and
    // alphanumeric sets. The seed still varies the low seven bits.
    for (char& c : s) c = static_cast<char>(static_cast<unsigned char>(c) | 0x80u);
    return s;
}

TEST(QrOpciones, EveryVersionAndLevelHoldsItsFullByteCapacityAndReadsBack) {
    // At full capacity every codeword of every block carries data, so a wrong
    // block or capacity row makes the symbol unreadable or one byte short.
    for (int n = 0; n < 4; ++n) {
        const auto nivel = static_cast<NivelQr>(n);
        for (int v = 1; v <= 40; ++v) {
            // The width of the character count field depends on the version, so it is looked up
            // per version.
            const int cuenta = barras::QrBitsCuenta(barras::ModoQr::Bytes, v);
            // The data bits, minus the 4-bit mode indicator and the count field, are rounded down
            // to whole bytes. For example, 19 data codewords with an 8-bit count give (152 - 4 -
            // 8) / 8 = 17.
            const std::size_t bytes = (8 * barras::QrCapacidadDatos(v, nivel) - 4 - cuenta) / 8;
            // The seed v * 4 + n is different for each version and level pair, so no two symbols
            // carry the same bytes.
            const std::string contenido = BytesAltos(bytes, static_cast<unsigned>(v * 4 + n));
            const std::string opciones = std::string("ecc=") + kNiveles[n] + ";version=" + std::to_string(v);
            const Valor r = Qr(contenido, opciones);
            ASSERT_EQ(ErrorDe(r), "") << opciones;
            // The row count must be exactly 4v + 17, which proves that the requested version was
            // used and not a larger one.
            ASSERT_EQ(Filas(r).size(), static_cast<std::size_t>(4 * v + 17)) << opciones;
            const prueba::Lectura l = prueba::LeerMatriz(Filas(r), 4, ZXing::BarcodeFormat::QRCode);
            ASSERT_TRUE(l.valida) << opciones;
            EXPECT_EQ(l.bytes, contenido) << opciones;
            // One byte more does not fit that version, and moves to the next.
            EXPECT_NE(ErrorDe(Qr(contenido + "\xC0", opciones)), "") << opciones;
            if (v < 40) {
                // Without a version option the encoder picks the version itself. The smallest
                // version that holds one more byte must be v + 1.
                EXPECT_EQ(VersionDe(Qr(contenido + "\xC0", std::string("ecc=") + kNiveles[n])), v + 1);
            }
        }
    }
}

TEST(QrOpciones, PublishedCapacitiesOfEachMode) {
    // ISO/IEC 18004 Table 7: characters of one mode that versions 1 and 40 hold.
    struct Caso {
        char nivel;
        int version, numericos, alfanumericos, bytes;
    };
    // Each string repeats a single character so it stays in one mode: '7' is numeric, 'K' is
    // alphanumeric, and lowercase 'k' needs byte mode. One character more must then fail at the
    // same version.
    const Caso casos[] = {
        {'L', 1, 41, 25, 17},         {'M', 1, 34, 20, 14},         {'Q', 1, 27, 16, 11},
        {'H', 1, 17, 10, 7},          {'L', 40, 7089, 4296, 2953},  {'M', 40, 5596, 3391, 2331},
        {'Q', 40, 3993, 2420, 1663},  {'H', 40, 3057, 1852, 1273},  {'M', 10, 513, 311, 213},
    };
    for (const Caso& c : casos) {
        const std::string o = std::string("ecc=") + c.nivel + ";version=" + std::to_string(c.version);
        const std::string cifras(static_cast<std::size_t>(c.numericos), '7');
        const std::string alfa(static_cast<std::size_t>(c.alfanumericos), 'K');
        const std::string bytes(static_cast<std::size_t>(c.bytes), 'k');
        EXPECT_EQ(ErrorDe(Qr(cifras, o)), "") << o;
        EXPECT_EQ(ErrorDe(Qr(alfa, o)), "") << o;
        EXPECT_EQ(ErrorDe(Qr(bytes, o)), "") << o;
        EXPECT_NE(ErrorDe(Qr(cifras + "7", o)), "") << o;
        EXPECT_NE(ErrorDe(Qr(alfa + "K", o)), "") << o;
        EXPECT_NE(ErrorDe(Qr(bytes + "k", o)), "") << o;
    }
}

TEST(QrOpciones, MixedSegmentsReadBack) {
    // The contents mix digits, uppercase, lowercase, punctuation and newlines. Only the level is
    // given, so the encoder chooses both the segments and the version.
    const std::string contenidos[] = {
        "HELLO WORLD 0123456789012345 hello",
        "BCD\n002\n1\nSCT\nBPOTBEB1\nRed Cross\nBE72000000001616\nEUR1.00\n\n\nUrgency fund\n",
        "0000000000000000000000000000000000000000000000000000abcdefABCDEF",
        "a1b2c3d4e5f6g7h8i9j0" + std::string(300, '5') + "XYZ:/+-.$%*",
    };
    for (const std::string& c : contenidos)
        for (const char n : kNiveles) {
            const Valor r = Qr(c, std::string("ecc=") + n);
            ASSERT_EQ(ErrorDe(r), "");
            const prueba::Lectura l = prueba::LeerMatriz(Filas(r), 4, ZXing::BarcodeFormat::QRCode);
            ASSERT_TRUE(l.valida) << c << " " << n;
            EXPECT_EQ(l.bytes, c) << n;
        }
}

TEST(QrOpciones, NoLargerThanZintMakesIt) {
    const std::string contenidos[] = {
        "https://example.org/factura/2024-0001",
        "BCD\n002\n1\nSCT\nBPOTBEB1\nRed Cross of Belgium\nBE72000000001616\nEUR1.00\n\n\nUrgency fund\n",
        std::string(500, '9'),
        "ABC123" + std::string(60, '4') + "def" + std::string(40, 'Q'),
        prueba::BytesDePrueba(900, 5),
        std::string(1200, 'Z') + "0123456789",
    };
    for (const std::string& c : contenidos)
        for (int n = 0; n < 4; ++n) {
            const Valor r = Qr(c, std::string("ecc=") + kNiveles[n]);
            ASSERT_EQ(ErrorDe(r), "");
            // The level goes to zint as n + 1, so L is 1 and H is 4. zint must produce a symbol,
            // or the comparison that follows means nothing.
            const prueba::TamanoZint z = prueba::TamanoSegunZint(BARCODE_QRCODE, c, n + 1);
            ASSERT_GT(z.filas, 0);
            // Only the row count is compared, so an equal size passes and only a larger symbol
            // than zint's fails.
            EXPECT_LE(static_cast<int>(Filas(r).size()), z.filas) << c.substr(0, 20) << " " << kNiveles[n];
        }
}

TEST(QrOpciones, EciMarksUtf8) {
    const std::string c = "Zahlung an Müller – 12,50 €";
    // "eci" is given as a flag with no value.
    const Valor r = Qr(c, "eci;ecc=M");
    ASSERT_EQ(ErrorDe(r), "");
    const prueba::Lectura l = prueba::LeerMatriz(Filas(r), 4, ZXing::BarcodeFormat::QRCode);
    ASSERT_TRUE(l.valida);
    EXPECT_EQ(l.texto, c);
    // The stream opens with the ECI header: 0111, then designator 26.
    barras::QrPeticion p;
    p.eci = true;
    long bits = 0;
    const auto segmentos = barras::QrSegmentar(c, 0, p, bits);
    // The buffer is zero-filled and sized to the largest symbol's total codewords.
    std::uint8_t datos[barras::kQrPalabrasTotalesMaximas] = {};
    barras::QrEscribirSegmentos(c, segmentos, 3, p, datos);
    // The header 0111 followed by 26 as the eight bits 00011010 gives 0x71 as the first byte and
    // 0xA as the top nibble of the second byte.
    EXPECT_EQ(datos[0], 0x71);
    EXPECT_EQ(datos[1] >> 4, 0xA);
}

TEST(QrOpciones, OptionsAsRecordOrText) {
    Valor registro = Valor::NuevoHash();
    // The key in capitals, the lowercase level and the type name "qr code" must give the same
    // symbol as text options with spaces around keys, values and separators. Version 5 gives 4 * 5
    // + 17 = 37 rows.
    registro.ComoHash().Asignar("ECC", Valor::Texto("q"));
    registro.ComoHash().Asignar("version", Valor::Entero(5));
    const Valor r = Crear<TBarcodeUtil>()->CrearConOpciones(Valor::Texto("abc"), Valor::Texto("qr code"), registro);
    EXPECT_EQ(Filas(r).size(), 37u);
    EXPECT_EQ(Filas(r), Filas(Qr("abc", " ecc = Q ; version=5 ")));
    // No options: the full ranges, so 272 bytes now fit (version 11).
    const Valor largo = Crear<TBarcodeUtil>()->CrearConOpciones(Valor::Texto(std::string(272, 'x')), Valor::Texto("QR"));
    // 61 rows is 4 * 11 + 17, so the 272 bytes land in version 11.
    EXPECT_EQ(Filas(largo).size(), 61u);
    // Crear, which takes no options, rejects the same 272 bytes.
    EXPECT_EQ(ErrorDe(Crear<TBarcodeUtil>()->Crear(Valor::Texto(std::string(272, 'x')), Valor::Texto("QR"))),
              "QR admite hasta 271 bytes en esta version.");
}

TEST(QrOpciones, BadOptionsGiveTheFailureRecord) {
    // Each failure is compared by its full message text, so changing any wording in the messages
    // breaks this table.
    const struct {
        std::string contenido, opciones, error;
    } casos[] = {
        {"abc", "ecc=X", "Nivel de correccion QR desconocido: \"X\" (L, M, Q o H)."},
        {"abc", "version=41", "Version QR no valida: \"41\" (1 a 40)."},
        {"abc", "version=0", "Version QR no valida: \"0\" (1 a 40)."},
        {std::string(30, 'a'), "version=1;ecc=H", "El contenido no cabe en la version QR 1 con nivel H."},
        {std::string(3000, 'a'), "", "Contenido QR demasiado largo para el nivel L (version 40)."},
        {"abc", "colour=red", "Opcion de codigo de barras desconocida: \"colour\"."},
        {"abc", "size=16x48", "La opcion size no se aplica a QR."},
        {"", "ecc=M", "Contenido de codigo de barras vacio."},
    };
    for (const auto& c : casos) {
        const Valor r = Qr(c.contenido, c.opciones);
        EXPECT_EQ(ErrorDe(r), c.error) << c.opciones;
        // On every failure the result also leaves "barcodeTipo" empty.
        EXPECT_EQ(ValorAString(HashGet(r, Valor::Texto("barcodeTipo"))), "");
    }
    // An integer is neither a record nor a text, so it is refused as a whole before any option is
    // read.
    const Valor numero = Crear<TBarcodeUtil>()->CrearConOpciones(Valor::Texto("a"), Valor::Texto("QR"), Valor::Entero(3));
    EXPECT_EQ(ErrorDe(numero), "Opciones de codigo de barras no validas: se espera un registro o un texto.");
}

}  // namespace
}  // namespace ovrin
