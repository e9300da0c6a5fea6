/*
 * Tests the QR Code builder behind ZELTOQRMATRIX and its internals. The public part checks that
 * the side follows the byte count up to 271 bytes, and that longer content gives no rows while
 * non-text content counts as empty. It also checks the mask choice, both format copies, the
 * finders, timing and version information, and that symbols read back. The internal part checks
 * the Reed-Solomon generator and table-driven check codewords against the shift register, in both
 * the QR and Data Matrix fields. It further covers data codewords, block interleaving, mask
 * inversion, and the penalty score against a plain reference on built and random matrices of one
 * to three words per row.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "barcode/Lector.h"
#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/QrCode.h"
#include "barcode/internal/ReedSolomon.h"
#include "values/ValorArray.h"

namespace ovrin {
namespace {

using barras::QrFilas;
using barras::QrSimbolo;

// Returns the rows of the matrix as strings of '0' and '1', empty when the builder returns no
// rows.
std::vector<std::string> Qr(std::string_view bytes) { return prueba::FilasDe(ZELTOQRMATRIX(Valor::Texto(bytes))); }

// The 15 format bits read from the copy around the top-left finder, or from
// the copy split between the other two finders.
unsigned FormatoLeido(const std::vector<std::string>& m, bool segundaCopia) {
    const int n = static_cast<int>(m.size());
    auto bit = [&](int fila, int columna) { return m[fila][columna] == '1' ? 1u : 0u; };
    unsigned bits = 0;
    for (int i = 0; i < 15; ++i) {
        unsigned b;
        if (!segundaCopia) {
            // The first copy runs down column 8 from row 0, skipping row 6, then along row 8
            // leftwards from column 8, skipping column 6: bit 9 is at column 5 and bit 14 at
            // column 0.
            if (i <= 5) b = bit(i, 8);
            else if (i == 6) b = bit(7, 8);
            else if (i == 7) b = bit(8, 8);
            else if (i == 8) b = bit(8, 7);
            else b = bit(8, 14 - i);
        } else {
            // In the second copy, bits 0 to 7 run along row 8 from the right edge leftwards, and
            // bits 8 to 14 run down column 8 from row n - 7 to the bottom.
            b = i < 8 ? bit(8, n - 1 - i) : bit(n - 15 + i, 8);
        }
        bits |= b << i;
    }
    // After XORing with 0x5412, level and mask are in the top five bits, which the test reads with
    // >> 10.
    return bits ^ 0x5412u;
}

TEST(QrCode, VersionFollowsTheByteCount) {
    struct Caso {
        std::size_t bytes;
        int lado;
    };
    // Sides grow by 4 per version. Each pair, such as 17 and 18 bytes, sits on both sides of a
    // boundary, and 271 bytes is the last length that fits at side 57.
    const Caso casos[] = {{0, 21},   {1, 21},   {17, 21},  {18, 25},  {32, 25},  {33, 29},  {53, 29},
                          {54, 33},  {106, 37}, {107, 41}, {154, 45}, {155, 49}, {192, 49}, {193, 53},
                          {230, 53}, {231, 57}, {271, 57}};
    for (const Caso& c : casos) {
        const std::vector<std::string> m = Qr(std::string(c.bytes, 'x'));
        ASSERT_EQ(static_cast<int>(m.size()), c.lado) << c.bytes << " bytes";
        // Every row must be as long as the matrix is tall.
        for (const std::string& fila : m) ASSERT_EQ(static_cast<int>(fila.size()), c.lado);
    }
}

TEST(QrCode, MoreThan271BytesGiveNoRows) {
    // Too much content gives an empty array instead of an error hash, whatever the bytes.
    const Valor m = ZELTOQRMATRIX(Valor::Texto(std::string(272, 'x')));
    ASSERT_TRUE(m.EsArray());
    EXPECT_TRUE(m.ComoArray().Vacio());
    EXPECT_TRUE(ZELTOQRMATRIX(Valor::Texto(std::string(5000, '\xff'))).ComoArray().Vacio());
}

TEST(QrCode, NonTextContentCountsAsNoBytes) {
    // An integer or null value is built as if it were empty text, not converted to digits.
    EXPECT_EQ(prueba::FilasDe(ZELTOQRMATRIX(Valor::Entero(12345))), Qr(""));
    EXPECT_EQ(prueba::FilasDe(ZELTOQRMATRIX(Valor())), Qr(""));
}

TEST(QrCode, MaskChosenByPenalty) {
    QrSimbolo s;
    // QrCodificar fills the symbol with its side and the mask it chose. Both contents fit side 21
    // but get different masks.
    ASSERT_TRUE(barras::QrCodificar("abc", s));
    EXPECT_EQ(s.lado, 21);
    EXPECT_EQ(s.mascara, 0);
    ASSERT_TRUE(barras::QrCodificar("HELLO WORLD", s));
    EXPECT_EQ(s.lado, 21);
    EXPECT_EQ(s.mascara, 3);
}

TEST(QrCode, BothFormatCopiesNameLevelLAndTheChosenMask) {
    for (const std::size_t n : {3u, 11u, 40u, 154u, 271u}) {
        const std::string bytes = prueba::BytesDePrueba(n, static_cast<unsigned>(n));
        QrSimbolo s;
        ASSERT_TRUE(barras::QrCodificar(bytes, s));
        const std::vector<std::string> m = Qr(bytes);
        // With level L first, the top five bits are level then mask; for example, mask 3 gives 8 +
        // 3 = 11.
        const unsigned esperado = 8u + static_cast<unsigned>(s.mascara);  // level L = 01
        EXPECT_EQ(FormatoLeido(m, false) >> 10, esperado) << n;
        EXPECT_EQ(FormatoLeido(m, true) >> 10, esperado) << n;
        // The module at row side - 8, column 8 must be dark in every version.
        EXPECT_EQ(m[s.lado - 8][8], '1') << "dark module";
    }
}

TEST(QrCode, FindersAndTiming) {
    for (const std::size_t n : {1u, 30u, 271u}) {
        const std::vector<std::string> m = Qr(std::string(n, 'q'));
        const std::size_t lado = m.size();
        EXPECT_EQ(m[0].substr(0, 7), "1111111");
        EXPECT_EQ(m[0].substr(lado - 7), "1111111");
        EXPECT_EQ(m[lado - 1].substr(0, 7), "1111111");
        // Row 2 of the finder is 1011101, followed by its light separator column.
        EXPECT_EQ(m[2].substr(0, 8), "10111010");  // finder row, then its separator
        // Between the finders, row 6 and column 6 alternate, dark at even positions: index 8 is
        // dark and index 9 is light.
        for (std::size_t c = 8; c < lado - 8; ++c) {
            EXPECT_EQ(m[6][c], c % 2 == 0 ? '1' : '0') << "row 6, column " << c;
            EXPECT_EQ(m[c][6], c % 2 == 0 ? '1' : '0') << "column 6, row " << c;
        }
    }
}

TEST(QrCode, VersionInformationFromVersion7) {
    // The 18-bit version words of ISO/IEC 18004 Annex D.
    const struct {
        std::size_t bytes;
        unsigned palabra;
    } casos[] = {{154, 0x07C94}, {192, 0x085BC}, {230, 0x09A99}, {271, 0x0A4D3}};
    // The cases run from 154 bytes (side 45, the first side with these blocks) up to 271 bytes
    // (side 57).
    for (const auto& c : casos) {
        const std::vector<std::string> m = Qr(std::string(c.bytes, '7'));
        const int n = static_cast<int>(m.size());
        unsigned arriba = 0, abajo = 0;
        for (int i = 0; i < 18; ++i) {
            // Bit i lies at row i / 3 and column n - 11 + i % 3 in the top-right block, and at the
            // transposed place in the bottom-left one; bit 4, for example, is at row 1, column n -
            // 10.
            arriba |= (m[i / 3][n - 11 + i % 3] == '1' ? 1u : 0u) << i;
            abajo |= (m[n - 11 + i % 3][i / 3] == '1' ? 1u : 0u) << i;
        }
        EXPECT_EQ(arriba, c.palabra) << c.bytes;
        EXPECT_EQ(abajo, c.palabra) << c.bytes;
    }
}

TEST(QrCode, Versions1To6CarryDataWhereVersion7HasVersionInformation) {
    // Different contents of the same length must differ somewhere in those
    // corner blocks when they hold data.
    bool difieren = false;
    const std::vector<std::string> a = Qr(std::string(134, 'a'));
    const std::vector<std::string> b = Qr(std::string(134, 'b'));
    const int n = static_cast<int>(a.size());
    // 134 bytes give side 41, the largest side without version information, so these blocks hold
    // data.
    ASSERT_EQ(n, 41);
    for (int i = 0; i < 18; ++i)
        difieren = difieren || a[i / 3][n - 11 + i % 3] != b[i / 3][n - 11 + i % 3];
    EXPECT_TRUE(difieren);
}

TEST(QrCode, ReadBackAcrossVersions1To10) {
    // Lengths on both sides of several version boundaries, each with its own test bytes seeded
    // from the length.
    for (const std::size_t n : {1u, 17u, 18u, 32u, 33u, 53u, 78u, 106u, 134u, 154u, 155u, 192u, 230u, 231u, 271u}) {
        const std::string bytes = prueba::BytesDePrueba(n, 7 * static_cast<unsigned>(n));
        const prueba::Lectura l = prueba::LeerMatriz(Qr(bytes), 4, ZXing::BarcodeFormat::QRCode);
        ASSERT_TRUE(l.valida) << n << " bytes";
        EXPECT_EQ(l.bytes, bytes) << n << " bytes";
    }
}

TEST(QrCode, ReadBackTextAndEveryByteValue) {
    std::string todos;
    for (int b = 0; b < 256; ++b) todos.push_back(static_cast<char>(b));
    // All 256 byte values, multi-byte UTF-8 text and the empty string must each come back byte for
    // byte.
    for (const std::string& bytes : {std::string("abc"), std::string("HELLO WORLD"), std::string("Año 2024 – €"),
                                     todos, std::string("")}) {
        const prueba::Lectura l = prueba::LeerMatriz(Qr(bytes), 4, ZXing::BarcodeFormat::QRCode);
        ASSERT_TRUE(l.valida) << bytes;
        EXPECT_EQ(l.bytes, bytes);
    }
}

// --- Internals -----------------------------------------------------------------

TEST(QrCodeInterno, GeneratorPolynomialOfSevenCheckCodewords) {
    // ISO/IEC 18004 Annex A: exponents of the 7-codeword generator.
    std::uint8_t g[7];
    // Degree 7 with root 0. g holds seven coefficients, compared by their logarithms in the field.
    barras::GeneradorRS(barras::kCampoQr, 7, 0, g);
    const int exponentes[7] = {87, 229, 146, 149, 238, 102, 21};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(barras::kCampoQr.log[g[i]], exponentes[i]) << i;
}

// The product tables against the plain shift register, in both fields, for
// every generator degree and for data of no byte up to longer than a block.
TEST(QrCodeInterno, CheckCodewordsFromProductTablesMatchTheShiftRegister) {
    std::mt19937 azar(11);
    // Each field comes with its generator root, 0 for QR and 1 for Data Matrix, and with the
    // accessor to its product tables for a given degree.
    struct Campo {
        const barras::CampoGalois& campo;
        int raiz;
        const barras::ProductosRS& (*productos)(int);
    };
    const Campo campos[] = {{barras::kCampoQr, 0, &barras::ProductosQr},
                            {barras::kCampoDataMatrix, 1, &barras::ProductosDataMatrix}};
    // Every generator degree from 1 to kGradoMaximoRS is checked in each field.
    for (const Campo& c : campos)
        for (int e = 1; e <= barras::kGradoMaximoRS; ++e) {
            std::vector<std::uint8_t> g(static_cast<std::size_t>(e));
            barras::GeneradorRS(c.campo, e, c.raiz, g.data());
            // Empty data, one byte, 17 bytes and 255 bytes, so that the tables also handle no
            // input and a full block.
            for (const int n : {0, 1, 17, 255}) {
                std::vector<std::uint8_t> datos(static_cast<std::size_t>(n));
                for (auto& b : datos) b = static_cast<std::uint8_t>(azar());
                std::vector<std::uint8_t> esperado(static_cast<std::size_t>(e)), obtenido(static_cast<std::size_t>(e));
                barras::RestoRS(c.campo, datos.data(), n, g.data(), e, esperado.data());
                // The tables and the plain register must give the same e check codewords.
                c.productos(e).Resto(datos.data(), n, obtenido.data());
                ASSERT_EQ(obtenido, esperado) << "raiz " << c.raiz << ", " << e << " de control, " << n << " datos";
            }
        }
}

TEST(QrCodeInterno, DataCodewordsOfAVersion1Symbol) {
    std::uint8_t datos[barras::kQrDatosMaximos] = {};
    // For version 1, QrCodificarDatos returns 19, the count of data codewords, and fills all of
    // them, padding included.
    ASSERT_EQ(barras::QrCodificarDatos("abc", 1, datos), 19);
    // 0100 | 00000011 | 'a' 'b' 'c' | 0000 | pads
    const std::uint8_t esperado[19] = {0x40, 0x36, 0x16, 0x26, 0x30, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
                                       0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    for (int i = 0; i < 19; ++i) EXPECT_EQ(datos[i], esperado[i]) << i;
}

TEST(QrCodeInterno, InterleavingTakesBlocksInTurn) {
    // Version 10: two blocks of 68 data codewords, then two of 69.
    std::uint8_t datos[barras::kQrDatosMaximos];
    for (int i = 0; i < barras::kQrDatosMaximos; ++i) datos[i] = static_cast<std::uint8_t>(i);
    std::uint8_t palabras[barras::kQrPalabrasMaximas];
    // Version 10 has 346 codewords in all, data and check together.
    ASSERT_EQ(barras::QrCorregirEIntercalar(datos, 10, palabras), 346);
    // The first round takes codeword 0 of each block. The blocks start at data index 0, 68, 136
    // and 136 + 69 = 205.
    EXPECT_EQ(palabras[0], 0);
    EXPECT_EQ(palabras[1], 68);
    EXPECT_EQ(palabras[2], 136);
    EXPECT_EQ(palabras[3], 205);
    EXPECT_EQ(palabras[4], 1);
    // The last data round has only the two longer blocks.
    EXPECT_EQ(palabras[4 * 68], 204);
    EXPECT_EQ(palabras[4 * 68 + 1], 273 % 256);
}

TEST(QrCodeInterno, MaskAppliedTwiceRestoresTheMatrix) {
    QrSimbolo s;
    ASSERT_TRUE(barras::QrCodificar("mask", s));
    // Only funcion is used. modulos just receives the drawn patterns for version 1, the version
    // that "mask" fits in.
    QrFilas funcion{};
    QrFilas modulos{};
    barras::QrDibujarPatrones(modulos, funcion, 1);
    for (int m = 0; m < 8; ++m) {
        QrFilas copia = s.modulos;
        barras::zelto_qr_mask(copia, funcion, s.lado, m);
        // Every mask changes at least one module of this symbol.
        EXPECT_NE(copia, s.modulos) << m;
        // Function modules are left as they were.
        for (int r = 0; r < s.lado; ++r) EXPECT_EQ(copia[r] & funcion[r], s.modulos[r] & funcion[r]);
        barras::zelto_qr_mask(copia, funcion, s.lado, m);
        EXPECT_EQ(copia, s.modulos) << m;
    }
}

// The penalty rules applied module by module, as plainly as they read.
template <class Filas>
long PenalizacionReferencia(const Filas& m, int n) {
    // Each rule reads one module at a time, so the reference shares no word-level shortcuts with
    // QrPenalizacion.
    auto modulo = [&](int r, int c) { return barras::QrModuloDe(m, r, c); };
    // Swapping row and column lets the same loops score columns as they score rows.
    auto at = [&](int r, int c, bool columnas) { return columnas ? modulo(c, r) : modulo(r, c); };
    long total = 0;
    for (const bool columnas : {false, true})
        for (int r = 0; r < n; ++r) {
            int c = 0;
            while (c < n) {
                int fin = c;
                while (fin < n && at(r, fin, columnas) == at(r, c, columnas)) ++fin;
                // A run of five or more modules of one colour scores 3, plus 1 per module beyond
                // five; a run of 7, for example, scores 5.
                if (fin - c >= 5) total += 3 + (fin - c - 5);
                c = fin;
            }
            const int p1[11] = {1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0};
            const int p2[11] = {0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1};
            // Only windows of eleven modules lying fully inside the line are tried, and each
            // pattern found scores 40.
            for (int j = 0; j + 11 <= n; ++j) {
                bool a = true, b = true;
                for (int k = 0; k < 11; ++k) {
                    a = a && at(r, j + k, columnas) == (p1[k] == 1);
                    b = b && at(r, j + k, columnas) == (p2[k] == 1);
                }
                total += 40 * (a + b);
            }
        }
    for (int r = 0; r + 1 < n; ++r)
        for (int c = 0; c + 1 < n; ++c) {
            const bool v = modulo(r, c);
            // Every 2x2 block of one colour scores 3, with overlapping blocks each counted.
            if (modulo(r, c + 1) == v && modulo(r + 1, c) == v && modulo(r + 1, c + 1) == v) total += 3;
        }
    long oscuros = 0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) oscuros += modulo(r, c);
    const long t = static_cast<long>(n) * n;
    // The balance term adds 10 for each whole 5 percent away from half dark. All light at side 21
    // gives 4410 / 441 = 10, and so 100.
    return total + 10 * (std::labs(20 * oscuros - 10 * t) / t);
}

QrFilas DesdeTexto(const std::vector<std::string>& filas) {
    // Column c sets bit c of the row's 64-bit word, so column 0 is the lowest bit and rows can be
    // at most 64 columns wide.
    QrFilas m{};
    for (std::size_t r = 0; r < filas.size(); ++r)
        for (std::size_t c = 0; c < filas[r].size(); ++c)
            if (filas[r][c] == '1') m[r] |= std::uint64_t{1} << c;
    return m;
}

TEST(QrCodeInterno, PenaltyAgreesWithTheRulesReadPlainly) {
    // All light: 42 runs of 21 (19 each), 400 blocks, balance 100.
    EXPECT_EQ(barras::QrPenalizacion(QrFilas{}, 21), 42 * 19 + 400 * 3 + 100);

    // A finder-like sequence counts only when all eleven modules lie inside.
    std::vector<std::string> f(21, std::string(21, '0'));
    f[0] = "101110100000000000000";  // counts: four light follow
    f[2] = "101110110000000000000";  // does not: nothing light before it
    f[4] = "000000001001011101000";  // does not: three light after it, then the edge
    f[6] = "000000000000001011101";  // counts: four light precede
    const QrFilas m = DesdeTexto(f);
    // The reference scores the planted rows the same way, so any disagreement shows in one number.
    EXPECT_EQ(barras::QrPenalizacion(m, 21), PenalizacionReferencia(m, 21));

    for (const std::size_t n : {5u, 60u, 200u, 271u}) {
        QrSimbolo s;
        // Real symbols of several versions are scored both ways too.
        ASSERT_TRUE(barras::QrCodificar(prueba::BytesDePrueba(n, 3), s));
        EXPECT_EQ(barras::QrPenalizacion(s.modulos, s.lado), PenalizacionReferencia(s.modulos, s.lado)) << n;
    }
}

// Random matrices of one, two and three words per row, light or dark
// enough to make long runs, with finder-like sequences planted along rows
// and columns, on both sides of the word boundaries.
template <class Filas>
void CompararPenalizacionAlAzar(int lado, std::mt19937& azar) {
    // The number of words per row for this row type, shown in the failure message.
    constexpr int kW = barras::kPalabrasFila<Filas>;
    for (const unsigned densidad : {10u, 50u, 90u}) {
        Filas m{};
        // Column c goes to bit c & 63 of word c >> 6; column 70, for example, is bit 6 of word 1.
        auto poner = [&](int r, int c, bool oscuro) {
            const std::uint64_t bit = std::uint64_t{1} << (c & 63);
            std::uint64_t& w = barras::Palabra(m[r], c >> 6);
            w = oscuro ? (w | bit) : (w & ~bit);
        };
        // densidad is the percent chance of a dark module; 10 and 90 make long runs of one colour.
        for (int r = 0; r < lado; ++r)
            for (int c = 0; c < lado; ++c) poner(r, c, azar() % 100 < densidad);
        const std::string patrones[] = {"10111010000", "00001011101"};
        // Three plantings go along random rows, then three down random columns. inicio stays below
        // lado - 10, so all eleven modules fit, and plantings may overlap each other.
        for (int k = 0; k < 6; ++k) {
            const std::string& p = patrones[k % 2];
            const int fijo = static_cast<int>(azar() % static_cast<unsigned>(lado));
            const int inicio = static_cast<int>(azar() % static_cast<unsigned>(lado - 10));
            for (int i = 0; i < 11; ++i) {
                if (k < 3) poner(fijo, inicio + i, p[i] == '1');
                else poner(inicio + i, fijo, p[i] == '1');
            }
        }
        EXPECT_EQ(barras::QrPenalizacion(m, lado), PenalizacionReferencia(m, lado))
            << "lado " << lado << ", " << kW << " palabras, densidad " << densidad;
    }
}

TEST(QrCodeInterno, PenaltyOfRandomMatricesOfEveryRowWidth) {
    std::mt19937 azar(7);
    // Each row type gets sides that fit it: up to 64 columns for one word, up to 128 for two, and
    // 177 for three.
    for (const int lado : {21, 25, 57, 61}) CompararPenalizacionAlAzar<barras::QrFilas>(lado, azar);
    for (const int lado : {65, 69, 101, 125}) CompararPenalizacionAlAzar<barras::QrFilas2>(lado, azar);
    for (const int lado : {129, 149, 177}) CompararPenalizacionAlAzar<barras::QrFilas3>(lado, azar);
}

}  // namespace
}  // namespace ovrin
