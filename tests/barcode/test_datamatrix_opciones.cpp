// The options form for Data Matrix (every size, every encodation) and the
// GS1 element strings in the three GS1 symbologies.
#include <gtest/gtest.h>

#include <zint.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "barcode/Lector.h"
#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/DataMatrix.h"
#include "barcode/internal/Gs1.h"
#include "barcode/internal/QrCode.h"
#include "values/Ayudantes.h"
#include "values/ValorHash.h"

namespace ovrin {
namespace {

// Builds a symbol through CrearConOpciones, passing content first, then type, then the options
// string, all as text values. Every test here goes through it and inspects the hash it returns.
Valor Con(std::string_view tipo, std::string_view contenido, std::string_view opciones) {
    return Crear<TBarcodeUtil>()->CrearConOpciones(Valor::Texto(contenido), Valor::Texto(tipo), Valor::Texto(opciones));
}

// An empty string means the result has no "error" entry, which the searches below take to mean
// that the content fits.
std::string ErrorDe(const Valor& r) {
    const Valor* e = HashBuscar(r, "error");
    return e ? ValorAString(*e) : std::string();
}

// A result with an error has no "matriz" entry, so the rows come back empty instead of failing.
std::vector<std::string> Filas(const Valor& r) {
    const Valor* m = HashBuscar(r, "matriz");
    return m ? prueba::FilasDe(*m) : std::vector<std::string>();
}

// Every Data Matrix read in this file passes 2 to the reader, along with the rows and the format.
prueba::Lectura LeerDm(const Valor& r) { return prueba::LeerMatriz(Filas(r), 2, ZXing::BarcodeFormat::DataMatrix); }

struct Tamano {
    int filas, columnas;
};
// Twenty-four square sizes followed by six rectangular ones, always rows first. The tests turn
// each one into a "size=RxC" option.
constexpr Tamano kTamanos[] = {
    {10, 10},   {12, 12},   {14, 14},   {16, 16},   {18, 18}, {20, 20}, {22, 22}, {24, 24}, {26, 26}, {32, 32},
    {36, 36},   {40, 40},   {44, 44},   {48, 48},   {52, 52}, {64, 64}, {72, 72}, {80, 80}, {88, 88}, {96, 96},
    {104, 104}, {120, 120}, {132, 132}, {144, 144}, {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36}, {16, 48},
};

TEST(DataMatrixOpciones, EverySizeFilledNearlyFullReadsBack) {
    // Mixed content (words, digits, lower case, punctuation) so that several
    // encodations meet in one symbol; the longest prefix that fits the size.
    const std::string base = "INVOICE 2024-0001 Total 1234.50 EUR; ref=abc/XYZ*42>7 ";
    // Each size is filled on its own, starting again from an empty content.
    for (const Tamano& t : kTamanos) {
        const std::string opciones = "size=" + std::to_string(t.filas) + "x" + std::to_string(t.columnas);
        std::string contenido;
        // Tries the content plus its next character, taken cyclically from base so that the
        // content is base repeated. It stops at the first character that makes the build fail, so
        // the content is the longest such prefix that fits. Each character costs one build.
        while (ErrorDe(Con("DATAMATRIX", contenido + base[contenido.size() % base.size()], opciones)).empty())
            contenido.push_back(base[contenido.size() % base.size()]);
        // If not even the first character fits, the loop leaves the content empty and the size is
        // reported.
        ASSERT_FALSE(contenido.empty()) << opciones;
        const Valor r = Con("DATAMATRIX", contenido, opciones);
        const std::vector<std::string> f = Filas(r);
        // The requested size is kept exactly: as many rows as asked for, and a first row as wide
        // as the columns.
        ASSERT_EQ(f.size(), static_cast<std::size_t>(t.filas)) << opciones;
        ASSERT_EQ(f[0].size(), static_cast<std::size_t>(t.columnas)) << opciones;
        const prueba::Lectura l = LeerDm(r);
        // The length goes into the message so that a failure shows how full the symbol was.
        ASSERT_TRUE(l.valida) << opciones << " " << contenido.size();
        EXPECT_EQ(l.bytes, contenido) << opciones;
    }
}

// Every size read back in each encodation, filled as far as the size takes
// content that favours it; where a size is too small for an encodation to
// pay for its latch, the search keeps ASCII and that pair is not counted.
TEST(DataMatrixOpciones, EverySizeReadsBackInEachEncodationThatFillsIt) {
    std::string altos;
    // Because 37 is odd, i*37 mod 128 takes 64 different values for i from 0 to 63. This gives 64
    // distinct bytes from 0x80 up; for example, i = 1 gives 0xA5.
    for (int i = 0; i < 64; ++i) altos.push_back(static_cast<char>(0x80 + (i * 37) % 128));
    // Each row pairs an encodation with the latch codeword expected among the codewords when it is
    // used, and with an alphabet that favours it.
    const struct {
        const char* nombre;
        std::uint8_t latch;  // 0: ASCII only
        std::string alfabeto;
    } modos[] = {
        {"ASCII", 0, "0123456789"},
        {"C40", 230, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"Text", 239, "abcdefghijklmnopqrstuvwxyz"},
        {"X12", 238, "A*B>C\r"},
        {"EDIFACT", 240, "@[]^;<=?"},
        {"Base 256", 231, altos},
    };
    for (const auto& m : modos)
        for (const Tamano& t : kTamanos) {
            const std::string opciones = "size=" + std::to_string(t.filas) + "x" + std::to_string(t.columnas);
            // Builds n characters cycling through the mode's alphabet; for X12, n = 8 gives
            // "A*B>C\rA*".
            auto contenido = [&](std::size_t n) {
                std::string c(n, ' ');
                for (std::size_t i = 0; i < n; ++i) c[i] = m.alfabeto[i % m.alfabeto.size()];
                return c;
            };
            // The longest content that fits: bisection over its length.
            std::size_t cabe = 0, noCabe = 4000;
            // The search keeps cabe fitting and noCabe not fitting, taking length 0 as fitting and
            // 4000 as too long, and assumes that once a length fails every longer one fails too.
            // It ends with noCabe == cabe + 1 after about twelve builds.
            while (noCabe - cabe > 1) {
                const std::size_t medio = (cabe + noCabe) / 2;
                (ErrorDe(Con("DATAMATRIX", contenido(medio), opciones)).empty() ? cabe : noCabe) = medio;
            }
            const std::string c = contenido(cabe);
            int unlatch = -1;
            // The encoder is called directly, outside GS1, to see which encodation it picked for
            // this content. The unlatch out value is not checked here.
            const std::vector<std::uint8_t> palabras = barras::DmEncodar(c, false, unlatch);
            // ASCII counts as used when no codeword reaches 230. Every other mode counts when its
            // latch codeword appears anywhere.
            const bool usado =
                m.latch == 0 ? std::all_of(palabras.begin(), palabras.end(), [](std::uint8_t p) { return p < 230; })
                             : std::find(palabras.begin(), palabras.end(), m.latch) != palabras.end();
            // DmFormaDe is dereferenced without a check, so each size in kTamanos must be known to
            // it.
            if (!usado) {
                // Only the sizes of 8 data codewords or fewer are too small.
                EXPECT_LE(barras::DmFormaDe(t.filas, t.columnas)->datos, 8) << m.nombre << " " << opciones;
                continue;
            }
            // Only pairs where the mode was really used are built and read back, byte for byte.
            const prueba::Lectura l = LeerDm(Con("DATAMATRIX", c, opciones));
            ASSERT_TRUE(l.valida) << m.nombre << " " << opciones << " " << c.size();
            EXPECT_EQ(l.bytes, c) << m.nombre << " " << opciones;
        }
}

// For each content, checks the encodation the encoder settles on, then builds with empty options
// so that the size is picked automatically, and reads the bytes back.
TEST(DataMatrixOpciones, EachEncodationIsChosenWhereItIsShortestAndReadsBack) {
    std::string altos;
    // Forty distinct bytes of 0x80 and above, by the same odd-multiplier reasoning as in the test
    // before.
    for (int i = 0; i < 40; ++i) altos.push_back(static_cast<char>(0x80 + (i * 37) % 128));
    const struct {
        std::string contenido;
        std::uint8_t latch;  // 0: ASCII only
    } casos[] = {
        {"12345678901234567890", 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJ", 230},        // C40
        {"abcdefghijklmnopqrstuvwxyz abcdefghij", 239},        // Text
        {"A*B>C*D>E*F>G*H>I*J>K*L>M*N>O*P>\rQ*R>", 238},       // X12
        {"@@@@[[[[]]]]^^^^;;;;<<<<====@[]^;<=@", 240},         // EDIFACT
        {altos, 231},                                          // Base 256
        {std::string(300, '\xE9'), 231},                       // Base 256 with a two-byte length
        {"Order 12345: 40 x WIDGET-A, 3 x gadget_b; paid 99.95 EUR \xC3\xA9t\xC3\xA9", 0xFF},
    };
    for (const auto& c : casos) {
        int unlatch = -1;
        // The same direct encoder call as above, with GS1 off.
        const std::vector<std::uint8_t> palabras = barras::DmEncodar(c.contenido, false, unlatch);
        // ASCII only: each codeword stays below 230, so no latch appears.
        if (c.latch == 0) {
            for (const std::uint8_t p : palabras) EXPECT_LT(p, 230) << c.contenido;
        } else if (c.latch != 0xFF) {
            EXPECT_NE(std::find(palabras.begin(), palabras.end(), c.latch), palabras.end()) << c.contenido;
        }
        const Valor r = Con("DATAMATRIX", c.contenido, "");
        const prueba::Lectura l = LeerDm(r);
        ASSERT_TRUE(l.valida) << c.contenido;
        EXPECT_EQ(l.bytes, c.contenido);
    }
}

// The shortcut for short contents and for digits gives what the full
// search gives: contents of 0 to 12 bytes, each over a few characters drawn
// from letters of both cases, digits, the X12 and EDIFACT punctuation,
// space, the GS1 separator and a byte above 127 (so that runs one mode
// favours come up), with and without GS1; digit strings of every length to
// 300.
TEST(DataMatrixOpciones, ShortcutAgreesWithTheFullSearch) {
    // Eighteen characters in all; the separator and the high byte are appended as chars after the
    // literal.
    const std::string alfabeto = std::string("AZaz09*>\r @[^;.x") + '\x1D' + '\xE9';
    // A fixed seed keeps the 4000 random cases the same on every run.
    std::mt19937 azar(3);
    // The trailing true asks DmEncodar for the full search, and both the codewords and the unlatch
    // out value must agree. Both unlatch values start at 0, so a call that leaves unlatch
    // untouched still agrees.
    auto comparar = [](const std::string& c, bool gs1) {
        int unlatch = 0, unlatchCompleta = 0;
        const std::vector<std::uint8_t> palabras = barras::DmEncodar(c, gs1, unlatch);
        const std::vector<std::uint8_t> completa = barras::DmEncodar(c, gs1, unlatchCompleta, true);
        EXPECT_EQ(palabras, completa) << c << (gs1 ? " (gs1)" : "");
        EXPECT_EQ(unlatch, unlatchCompleta) << c;
    };
    for (int i = 0; i < 4000; ++i) {
        // First, one to four characters are drawn, possibly repeated. The content of 0 to 12 bytes
        // then uses only those, which makes runs; the letters "*>", for example, give content made
        // only of X12 punctuation.
        std::string letras(1 + azar() % 4, ' ');
        for (char& l : letras) l = alfabeto[azar() % alfabeto.size()];
        std::string c(azar() % 13, ' ');
        for (char& b : c) b = letras[azar() % letras.size()];
        // Odd rounds use GS1 and even rounds do not.
        comparar(c, i % 2 == 1);
    }
    // Covers every length from 0 to 300, including the empty string, with GS1 on odd lengths.
    for (std::size_t n = 0; n <= 300; ++n) {
        std::string c(n, '0');
        for (char& b : c) b = static_cast<char>('0' + azar() % 10);
        comparar(c, n % 2 == 1);
    }
}

// Each content, built with no options, must take no more modules in all than zint's Data Matrix
// for the same bytes, and must read back.
TEST(DataMatrixOpciones, NoLargerThanZintMakesIt) {
    const std::string contenidos[] = {
        "123456",
        "A",
        "https://example.org/factura/2024-0001",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
        "abcdefghijklmnopqrstuvwxyz 0123456789 abcdefghijklmnopqrstuvwxyz",
        std::string(144, 'A'),
        std::string(500, '7'),
        "DE-12345 BERLIN; Lieferschein 889911/2024 *EILT*",
        prueba::BytesDePrueba(700, 9),
        std::string(1500, 'x') + "END",
    };
    for (const std::string& c : contenidos) {
        const Valor r = Con("DATAMATRIX", c, "");
        // Asserting no error first keeps f non-empty, since f[0] is read below.
        ASSERT_EQ(ErrorDe(r), "") << c.substr(0, 20);
        const std::vector<std::string> f = Filas(r);
        const prueba::TamanoZint z = prueba::TamanoSegunZint(BARCODE_DATAMATRIX, c);
        // A zero row count from zint would make the area bound meaningless, so it stops the case.
        ASSERT_GT(z.filas, 0) << c.substr(0, 20);
        // Areas are compared instead of sides, so a rectangular choice on either side still passes
        // when it is no larger.
        EXPECT_LE(f.size() * f[0].size(), static_cast<std::size_t>(z.filas * z.columnas)) << c.substr(0, 20);
        EXPECT_TRUE(LeerDm(r).valida) << c.substr(0, 20);
    }
}

TEST(DataMatrixOpciones, BadSizesAndContents) {
    // 11x11 is not in the size list.
    EXPECT_EQ(ErrorDe(Con("DATAMATRIX", "abc", "size=11x11")), "Tamano Data Matrix no valido: 11x11.");
    // Rows come first: 18x8 is rejected, though 8x18 is accepted below.
    EXPECT_EQ(ErrorDe(Con("DATAMATRIX", "abc", "size=18x8")), "Tamano Data Matrix no valido: 18x8.");
    // A value that is not of the form "RxC" is quoted back together with the expected form.
    EXPECT_EQ(ErrorDe(Con("DATAMATRIX", "abc", "size=big")), "Tamano Data Matrix no valido: \"big\" (filas x columnas).");
    // A single number is taken as a square, as the 10x10 in the message shows; twelve letters do
    // not fit in it.
    EXPECT_EQ(ErrorDe(Con("DATAMATRIX", "abcdefghijkl", "size=10")), "El contenido no cabe en el tamano Data Matrix 10x10.");
    // 1600 test bytes with no size given exceed the largest size the automatic choice takes.
    EXPECT_EQ(ErrorDe(Con("DATAMATRIX", prueba::BytesDePrueba(1600, 2), "")), "Contenido Data Matrix demasiado largo.");
    // ecc is rejected for Data Matrix instead of being ignored.
    EXPECT_EQ(ErrorDe(Con("DATAMATRIX", "abc", "ecc=M")), "La opcion ecc no se aplica a DATAMATRIX.");
    // Square sizes beyond 44x44 and rectangular ones come only with options.
    EXPECT_EQ(Filas(Con("DATAMATRIX", std::string(145, 'a'), "")).size(), 40u);
    // With empty options, 145 lower case letters fit in a 40-row symbol. Crear, which takes no
    // options, reports the same letters as too long.
    EXPECT_EQ(ErrorDe(Crear<TBarcodeUtil>()->Crear(Valor::Texto(std::string(145, 'a')), Valor::Texto("DATAMATRIX"))),
              "Contenido Data Matrix demasiado largo.");
    // A rectangular size is built when asked for, here with 8 rows.
    EXPECT_EQ(Filas(Con("DATAMATRIX", "ABC", "size=8x18")).size(), 8u);
}

// --- GS1 element strings --------------------------------------------------------

constexpr std::string_view kGs1 = "(01)09501101530003(17)261231(10)ABC123(21)XYZ";
// The parentheses are dropped, and one group separator follows (10), the only field here of open
// length. The literal is split because "\x1D21" would read as a single hex escape.
const std::string kGs1Datos = "01095011015300031726123110ABC123\x1D" "21XYZ";

TEST(Gs1, ElementStringsDecodeWithTheSymbologyIdentifierAndSeparators) {
    std::string datos;
    // Gs1Analizar returns an empty message on success and writes the data string to datos.
    ASSERT_EQ(barras::Gs1Analizar(kGs1, datos), "");
    EXPECT_EQ(datos, kGs1Datos);

    // With the "gs1" option, each symbology's reader reports its GS1 symbology identifier and the
    // data with separators, the same string for all three.
    const prueba::Lectura dm = LeerDm(Con("DATAMATRIX", kGs1, "gs1"));
    ASSERT_TRUE(dm.valida);
    EXPECT_EQ(dm.identificador, "]d2");
    EXPECT_EQ(dm.texto, kGs1Datos);

    // QR takes its error correction level in the same options string, separated by ";".
    const Valor qr = Con("QR", kGs1, "gs1;ecc=M");
    const prueba::Lectura q = prueba::LeerMatriz(Filas(qr), 4, ZXing::BarcodeFormat::QRCode);
    ASSERT_TRUE(q.valida);
    EXPECT_EQ(q.identificador, "]Q3");
    EXPECT_EQ(q.texto, kGs1Datos);

    // Both type names, with "gs1", give the EAN128 type, keep the text with parentheses for
    // printing, and encode the data string.
    for (const std::string_view tipo : {"GS1-128", "CODE128"}) {
        const Valor lineal = Con(tipo, kGs1, "gs1");
        EXPECT_EQ(ValorAString(HashGet(lineal, Valor::Texto("barcodeTipo"))), "EAN128");
        EXPECT_EQ(ValorAString(HashGet(lineal, Valor::Texto("texto"))), kGs1);
        const prueba::Lectura c = prueba::LeerLineal(ValorAString(HashGet(lineal, Valor::Texto("bits"))), 10, 10,
                                                     ZXing::BarcodeFormat::Code128);
        ASSERT_TRUE(c.valida);
        EXPECT_EQ(c.identificador, "]C1");
        EXPECT_EQ(c.texto, kGs1Datos);
    }
    // A literal "%" in a GS1 QR Code is doubled inside an alphanumeric
    // segment, the separator is one "%": 13 bytes, 15 characters. (The
    // reader at hand cuts its text at a doubled "%", so the count is checked
    // on the stream.)
    barras::QrPeticion p;
    p.gs1 = true;
    long bits = 0;
    // Thirteen bytes: each literal "%" becomes "%%" and the separator becomes "%", giving 15
    // characters. The literal is split to end the hex escape.
    const auto segmentos = barras::QrSegmentar("10AB%CD\x1D" "2112%", 0, p, bits);
    ASSERT_EQ(segmentos.size(), 1u);
    EXPECT_EQ(segmentos[0].modo, barras::ModoQr::Alfanumerico);
    // Fifteen characters pack as seven pairs of 11 bits and one single character of 6 bits, after
    // two 4-bit fields and a 9-bit count.
    EXPECT_EQ(bits, 4 + 4 + 9 + 7 * 11 + 6);
}

// No separator is added after the last field, as the cases ending in (10)X and (254)1 show.
TEST(Gs1, SeparatorsOnlyAfterFieldsOfOpenLength) {
    const struct {
        std::string_view elementos, datos;
    } casos[] = {
        {"(00)106141412345678908", "00106141412345678908"},
        {"(10)A1(01)09501101530003", "10A1\x1D" "0109501101530003"},
        {"(3103)000189(15)210630", "3103000189" "15210630"},
        {"(422)724(10)X", "422724\x1D" "10X"},                 // fixed length, yet not predefined
        {"(8006)095011015300030102", "8006095011015300030102"},
        {"(414)9501101530003(254)1", "4149501101530003" "2541"},
    };
    for (const auto& c : casos) {
        std::string datos;
        EXPECT_EQ(barras::Gs1Analizar(c.elementos, datos), "") << c.elementos;
        EXPECT_EQ(datos, c.datos) << c.elementos;
    }
}

// Each fault is checked at the parser and through three symbologies with "gs1", which must pass
// the same message through unchanged.
TEST(Gs1, FaultsNameTheAi) {
    const struct {
        std::string_view elementos, error;
    } casos[] = {
        {"(999)1", "GS1: el AI (999) no existe."},
        {"(01)09501101530004", "GS1: digito de control no valido en el AI (01): se esperaba 3."},
        {"(00)106141412345678907", "GS1: digito de control no valido en el AI (00): se esperaba 8."},
        {"(414)9501101530002", "GS1: digito de control no valido en el AI (414): se esperaba 3."},
        {"(10)ABCDEFGHIJKLMNOPQRSTU", "GS1: el valor del AI (10) supera 20 caracteres."},
        {"(01)0950110153000", "GS1: el AI (01) requiere 14 digitos."},
        {"(17)2612A1", "GS1: el AI (17) admite solo digitos."},
        {"(17)261331", "GS1: fecha no valida en el AI (17)."},
        {"(10)", "GS1: el AI (10) no tiene valor."},
        {"(10)AB~", "GS1: caracter no valido en el AI (10): \"~\"."},
        {"01095011015300031", "GS1: el contenido debe empezar por un AI entre parentesis, como \"(01)\"."},
        {"(0109501101530003", "GS1: falta \")\" tras \"(0109501101530003\"."},
        {"(1)X", "GS1: el AI (1) no existe."},
    };
    for (const auto& c : casos) {
        std::string datos;
        EXPECT_EQ(barras::Gs1Analizar(c.elementos, datos), c.error) << c.elementos;
        // Each type is built with the "gs1" option, so the parser's message is what reaches the
        // result.
        for (const std::string_view tipo : {"GS1-128", "DATAMATRIX", "QR"})
            EXPECT_EQ(ErrorDe(Con(tipo, c.elementos, "gs1")), c.error) << tipo;
    }
    // Without the option the old reading stands: parentheses are data.
    EXPECT_EQ(ErrorDe(Crear<TBarcodeUtil>()->Crear(Valor::Texto("(999)1"), Valor::Texto("GS1-128"))), "");
}

}  // namespace
}  // namespace ovrin
