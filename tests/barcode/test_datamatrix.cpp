/*
 * Tests the Data Matrix encoder stage by stage. It covers codeword encodation and padding in
 * DmCodificar, the choice of square size, placement of codewords in the mapping matrix by
 * DmColocar and zelto_dm_utah, and assembly with finder and clock patterns by DmEnsamblar. It also
 * checks the per-size painting of DmPintar against placement plus assembly, and ends with whole
 * symbols from ZELTODATAMATRIX read back by zxing-cpp. The helpers Dm and Palabras turn a result
 * into rows of "1"/"0" text and into its data plus correction codewords.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "barcode/Lector.h"
#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/DataMatrix.h"
#include "values/ValorArray.h"

namespace ovrin {
namespace {

using barras::DmSimbolo;

// An empty vector means the content fitted no size.
std::vector<std::string> Dm(std::string_view bytes) {
    return prueba::FilasDe(ZELTODATAMATRIX(Valor::Texto(bytes)));
}

// Takes the first datos + correccion entries, the codewords that belong to the chosen size.
std::vector<int> Palabras(const DmSimbolo& s) {
    return std::vector<int>(s.palabras.begin(), s.palabras.begin() + s.tamano.datos + s.tamano.correccion);
}

// "123456" packs into three digit-pair codewords. 10x10 holds three data codewords, and eight
// codewords in all with correction.
TEST(DataMatrix, WorkedExampleOf123456) {
    DmSimbolo s;
    ASSERT_TRUE(barras::DmCodificar("123456", s));
    EXPECT_EQ(s.tamano.lado, 10);
    EXPECT_EQ(Palabras(s), (std::vector<int>{142, 164, 186, 114, 25, 5, 88, 102}));
}

TEST(DataMatrix, Encodation) {
    struct Caso {
        std::string bytes;
        std::vector<int> datos;  // before padding
    };
    // A digit pair becomes 130 plus its value (12 gives 142), and any other ASCII byte its value
    // plus 1 ('A' 65 gives 66), a lone last digit included ('5' gives 54). In "a1b23", b splits 1
    // from 23, so only 23 pairs (153).
    const Caso casos[] = {
        {"A", {66}},
        {"12345", {142, 164, 54}},  // pairs from the left, the last digit alone
        {"a1b23", {98, 50, 99, 153}},
        {"\xE9", {235, 106}},  // above 127: upper shift, then byte - 127
        {"\x80\xFF", {235, 1, 235, 128}},
        {"", {}},
    };
    for (const Caso& c : casos) {
        DmSimbolo s;
        ASSERT_TRUE(barras::DmCodificar(c.bytes, s)) << c.bytes;
        ASSERT_EQ(s.cuentaDatos, static_cast<int>(c.datos.size())) << c.bytes;
        EXPECT_EQ(std::vector<int>(s.palabras.begin(), s.palabras.begin() + s.cuentaDatos), c.datos) << c.bytes;
    }
}

// For "A": 66, then the first pad 129, then at position 3 (149 * 3) mod 253 + 130 = 324, minus 254
// gives 70. Positions count from 1.
TEST(DataMatrix, PaddingIsRandomisedAfterTheFirst) {
    DmSimbolo s;
    ASSERT_TRUE(barras::DmCodificar("A", s));
    EXPECT_EQ(s.tamano.lado, 10);
    EXPECT_EQ(std::vector<int>(s.palabras.begin(), s.palabras.begin() + 3), (std::vector<int>{66, 129, 70}));
    // Six codewords in a 14x14 symbol (8 data codewords): position 8 gives
    // (149 * 8) mod 253 + 130 = 310, minus 254.
    ASSERT_TRUE(barras::DmCodificar("ABCDEF", s));
    EXPECT_EQ(s.tamano.lado, 14);
    EXPECT_EQ(s.palabras[6], 129);
    EXPECT_EQ(s.palabras[7], 56);
}

TEST(DataMatrix, SmallestSquareSizeThatHoldsTheCodewords) {
    struct Caso {
        int codewords;
        int lado;
    };
    // Each 'x' is one codeword, and each pair of cases sits on either side of a size limit: 3
    // still fits 10x10, 4 needs 12x12, and 144 is the most 44x44 holds.
    const Caso casos[] = {{0, 10},  {3, 10},  {4, 12},  {5, 12},  {8, 14},   {12, 16},  {13, 18},
                          {22, 20}, {30, 22}, {36, 24}, {44, 26}, {45, 32},  {62, 32},  {63, 36},
                          {86, 36}, {87, 40}, {114, 40}, {115, 44}, {144, 44}};
    for (const Caso& c : casos) {
        const std::vector<std::string> m = Dm(std::string(static_cast<std::size_t>(c.codewords), 'x'));
        ASSERT_EQ(static_cast<int>(m.size()), c.lado) << c.codewords;
        for (const std::string& fila : m) ASSERT_EQ(static_cast<int>(fila.size()), c.lado);
    }
}

// Letters cost one codeword each, digits one per pair (288 sevens give 144), and bytes above 127
// two each (72 give 144). One more in each case passes 144 and gives no rows.
TEST(DataMatrix, MoreThan144CodewordsGiveNoRows) {
    EXPECT_EQ(Dm(std::string(144, 'A')).size(), 44u);
    EXPECT_TRUE(Dm(std::string(145, 'A')).empty());
    EXPECT_EQ(Dm(std::string(288, '7')).size(), 44u);
    EXPECT_TRUE(Dm(std::string(289, '7')).empty());
    EXPECT_EQ(Dm(std::string(72, '\xC0')).size(), 44u);  // two codewords each
    EXPECT_TRUE(Dm(std::string(73, '\xC0')).empty());
    EXPECT_TRUE(Dm(std::string(100000, 'A')).empty());
}

TEST(DataMatrix, NonTextContentCountsAsNoBytes) {
    // A non-text value encodes like empty content.
    EXPECT_EQ(prueba::FilasDe(ZELTODATAMATRIX(Valor::Entero(7))), Dm(""));
}

TEST(DataMatrix, FinderAndClockOfEveryRegion) {
    // 32x32: 2x2 regions of 14 modules, each framed by 16.
    const std::vector<std::string> m = Dm(std::string(50, 'r'));
    ASSERT_EQ(m.size(), 32u);
    for (const int banda : {0, 16}) {
        EXPECT_EQ(m[banda + 15], std::string(32, '1')) << "bottom of band " << banda;
        // Each region's top row alternates starting dark, its bottom row and left column are
        // solid, and its right column is dark on odd rows.
        for (int c = 0; c < 32; ++c) EXPECT_EQ(m[banda][c], c % 2 == 0 ? '1' : '0') << banda << "," << c;
        for (int f = 1; f < 15; ++f)
            for (const int region : {0, 16}) {
                EXPECT_EQ(m[banda + f][region], '1');
                EXPECT_EQ(m[banda + f][region + 15], f % 2 == 1 ? '1' : '0');
            }
    }
}

TEST(DataMatrix, PlacementFillsEveryMappingCell) {
    for (const int filas : {8, 10, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40}) {
        // The array is sized for the largest mapping and viewed as filas * filas cells. All-ones
        // codewords mark every cell they reach.
        std::array<std::int8_t, barras::kDmMapeoMaximo * barras::kDmMapeoMaximo> mapa{};
        const auto vista = std::span<std::int8_t>(mapa.data(), static_cast<std::size_t>(filas * filas));
        std::array<std::uint8_t, 200> palabras{};
        palabras.fill(0xFF);
        barras::DmColocar(vista, filas, filas, palabras);
        // Only the two light cells of the fixed bottom-right corner may stay
        // unset, where the codewords leave four modules over.
        for (int i = 0; i < filas * filas; ++i) {
            // These are cells (filas - 1, filas - 2) and (filas - 2, filas - 1).
            const bool esquina = i == filas * filas - 2 || i == (filas - 1) * filas - 1;
            if (!esquina) {
                ASSERT_NE(vista[static_cast<std::size_t>(i)], barras::kDmSinAsignar) << filas << ": " << i;
            }
        }
    }
}

TEST(DataMatrix, UtahShapeWrapsAroundTheEdges) {
    constexpr int kLado = 8;
    std::array<std::int8_t, kLado * kLado> mapa;
    mapa.fill(barras::kDmSinAsignar);
    const std::array<std::uint8_t, 1> palabra{0b10110001};
    // Anchored at (0, 0): rows -2 and -1 wrap to the bottom, columns -2 and -1
    // to the right edge.
    barras::zelto_dm_utah(mapa, kLado, kLado, palabra, 0, 0, 0);
    auto celda = [&](int f, int c) { return static_cast<int>(mapa[static_cast<std::size_t>(f * kLado + c)]); };
    // With 8 rows and columns, 4 - (8 + 4) mod 8 = 0: wrapping moves along
    // one axis only.
    EXPECT_EQ(celda(6, 6), 1);  // bit 8, from (-2, -2)
    EXPECT_EQ(celda(6, 7), 0);  // bit 7, from (-2, -1)
    EXPECT_EQ(celda(7, 0), 0);  // bit 4, from (-1, 0)
    EXPECT_EQ(celda(0, 6), 0);  // bit 3, from (0, -2)
    EXPECT_EQ(celda(0, 0), 1);  // bit 1
    int asignadas = 0;
    for (const std::int8_t c : mapa) asignadas += c != barras::kDmSinAsignar;
    // Eight bits fill eight cells, so no two bits land on the same cell.
    EXPECT_EQ(asignadas, 8);
}

// The map of each square size paints what placement and assembly make of
// the same codewords, the fixed corner and the cells left empty included.
TEST(DataMatrix, SizeMapsPaintWhatPlacementAndAssemblyMake) {
    // A fixed seed makes the random codewords the same on every run.
    std::mt19937 azar(5);
    for (const barras::DmForma& f : barras::kDmFormas) {
        if (f.filas != f.columnas) continue;
        const int n = barras::PalabrasTotales(f);
        std::vector<std::uint8_t> palabras(static_cast<std::size_t>(n));
        for (auto& p : palabras) p = static_cast<std::uint8_t>(azar());
        // The mapping side is the region size times the number of regions, e.g. 14 * 2 = 28 for
        // 32x32.
        const int mapeo = f.regionFilas * barras::RegionesVerticales(f);
        std::vector<std::int8_t> mapa(static_cast<std::size_t>(mapeo * mapeo));
        barras::DmColocar(mapa, mapeo, mapeo, palabras);
        std::string esperado(static_cast<std::size_t>(f.filas * f.filas), '?');
        // Assembly adds the finder and clock frames around the mapping, giving the expected image
        // of the whole symbol.
        barras::DmEnsamblar(mapa, barras::DmTamano{f.filas, f.datos, f.correccion, f.regionFilas}, esperado.data());
        std::string pintado(esperado.size(), '?');
        barras::DmPintar(f, palabras.data(), pintado.data());
        EXPECT_EQ(pintado, esperado) << f.filas << "x" << f.columnas;
    }
}

// The capacities are the data codewords of each square size, from 10x10 (3) to 44x44 (144).
TEST(DataMatrix, ReadBackEverySize) {
    // One content per size, filling it exactly; letters, digit pairs and
    // bytes above 127 mixed.
    for (const int capacidad : {3, 5, 8, 12, 18, 22, 30, 36, 44, 62, 86, 114, 144}) {
        std::string bytes;
        int codewords = 0;
        for (int i = 0; codewords < capacidad; ++i) {
            // A byte above 127 is added only when both of its codewords still fit, so the count
            // never passes the capacity.
            if (i % 7 == 3 && codewords + 2 <= capacidad) {
                bytes.push_back(static_cast<char>(0x80 + (i * 37) % 128));
                codewords += 2;
            } else if (i % 5 == 1) {
                // Always a two-digit number, one digit pair and so one codeword.
                bytes += std::to_string(10 + i % 90);
                codewords += 1;
            } else {
                bytes.push_back(static_cast<char>('A' + i % 26));
                codewords += 1;
            }
        }
        const std::vector<std::string> m = Dm(bytes);
        ASSERT_FALSE(m.empty()) << capacidad;
        // A quiet zone of 1 module, the margin that Crear also gives Data Matrix records.
        const prueba::Lectura l = prueba::LeerMatriz(m, 1, ZXing::BarcodeFormat::DataMatrix);
        ASSERT_TRUE(l.valida) << m.size() << "x" << m.size();
        EXPECT_EQ(l.bytes, bytes) << m.size() << "x" << m.size();
    }
}

TEST(DataMatrix, ReadBackAssortedContents) {
    for (const std::string& bytes :
         {std::string("123456"), std::string("A"), std::string("Hello, World!"), std::string("0123456789012"),
          std::string("Año € ü"), prueba::BytesDePrueba(60, 5)}) {
        const prueba::Lectura l = prueba::LeerMatriz(Dm(bytes), 1, ZXing::BarcodeFormat::DataMatrix);
        ASSERT_TRUE(l.valida) << bytes;
        EXPECT_EQ(l.bytes, bytes);
    }
}

}  // namespace
}  // namespace ovrin
