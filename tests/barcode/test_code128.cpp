#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode/Lector.h"
#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/Code128.h"
#include "values/ValorHash.h"

namespace ovrin {
namespace {

constexpr int kCodeC = 99, kCodeB = 100, kFnc1 = 102, kStartB = 104, kStartC = 105, kStop = 106;

class Code128 : public ::testing::Test {
protected:
    Ref<TBarcodeUtil> util = ovrin::Crear<TBarcodeUtil>();

    std::string Bits(std::string_view t, bool gs1 = false) { return util->Code128Bits(t, Valor::Logico(gs1)); }

    // Reads the module string back into symbol values through the symbol
    // table (whose widths the round trips below check against a reader).
    std::vector<int> Valores(const std::string& bits) {
        std::vector<int> valores;
        std::size_t i = 0;
        while (i < bits.size()) {
            const std::size_t largo = bits.size() - i == 13 ? 13 : 11;
            const std::string simbolo = bits.substr(i, largo);
            int encontrado = -1;
            for (int v = 0; v < 107; ++v)
                if (util->PatternBits(barras::kCode128Anchos[static_cast<std::size_t>(v)]) == simbolo) encontrado = v;
            valores.push_back(encontrado);
            i += largo;
        }
        return valores;
    }
};

TEST_F(Code128, ValueSequences) {
    struct Caso {
        std::string texto;
        bool gs1;
        std::vector<int> valores;
    };
    const Caso casos[] = {
        // (104 + 33 + 2*34 + 3*35) mod 103 = 1
        {"ABC", false, {kStartB, 33, 34, 35, 1, kStop}},
        // four digits start in set C: (105 + 12 + 2*34) mod 103 = 82
        {"1234", false, {kStartC, 12, 34, 82, kStop}},
        // a lone digit left in set C goes back to B: (105+12+68+300+84) mod 103 = 54
        {"12345", false, {kStartC, 12, 34, kCodeB, 21, 54, kStop}},
        // an odd run keeps its first digit in B: (104+33+34+297+92+225) mod 103 = 64
        {"A12345", false, {kStartB, 33, 17, kCodeC, 23, 45, 64, kStop}},
        // three digits do not switch: (104+33+68+51+72+95) mod 103 = 11
        {"AB123", false, {kStartB, 33, 34, 17, 18, 19, 11, kStop}},
        // a run of four inside the text: (104+33+2*99+3*12+4*34+5*100+6*34) mod 103 = 78
        {"A1234B", false, {kStartB, 33, kCodeC, 12, 34, kCodeB, 34, 78, kStop}},
        // GS1: FNC1 after the start, counted like any value
        // (105+102+1*2+1*3+23*4+45*5+67*6+89*7+1*8+28*9) mod 103 = 63
        {"0101234567890128", true, {kStartC, kFnc1, 1, 1, 23, 45, 67, 89, 1, 28, 63, kStop}},
        // the group separator becomes FNC1 in set C and in set B:
        // (105+102+2*12+3*34+4*102+5*56+6*78+7*102+8*100+9*65) mod 103 = 86
        {"1234\x1d" "5678\x1d" "a", true, {kStartC, kFnc1, 12, 34, kFnc1, 56, 78, kFnc1, kCodeB, 65, 86, kStop}},
    };
    for (const Caso& c : casos) {
        const std::string bits = Bits(c.texto, c.gs1);
        EXPECT_EQ(Valores(bits), c.valores) << c.texto;
        EXPECT_EQ(bits.size(), 11 * (c.valores.size() - 1) + 13) << c.texto;
    }
    EXPECT_EQ(Bits("ABC").substr(0, 11), "11010010000");  // Start B, widths 211214
}

TEST_F(Code128, UnencodableBytes) {
    for (const std::string t : {"tab\there", "del\x7f", "gs\x1d", "\xc3\xb1", "\n"}) {
        EXPECT_EQ(Bits(t, false), "") << t;
        const bool separador = t == "gs\x1d";
        EXPECT_EQ(Bits(t, true).empty(), !separador) << t;
    }
    // Only the logical true is the GS1 flag.
    EXPECT_EQ(util->Code128Bits("gs\x1d", Valor::Entero(1)), "");
    EXPECT_EQ(util->Code128Bits("gs\x1d", Valor::Texto(".T.")), "");
}

TEST_F(Code128, DigitRunAndPatternBits) {
    EXPECT_EQ(util->DigitRun("ab1234c", 3), 4);
    EXPECT_EQ(util->DigitRun("ab1234c", 5), 2);
    EXPECT_EQ(util->DigitRun("ab1234c", 1), 0);
    EXPECT_EQ(util->DigitRun("123", 4), 0);
    EXPECT_EQ(util->DigitRun("123", 0), 0);
    EXPECT_EQ(util->DigitRun("123", -5), 0);
    EXPECT_EQ(util->PatternBits("211214"), "11010010000");
    EXPECT_EQ(util->PatternBits("2331112"), "1100011101011");
    EXPECT_EQ(util->PatternBits(""), "");
}

TEST_F(Code128, ResultRecords) {
    const Valor r = util->CrearCode128("A-1", Valor::Logico(false));
    const ValorHash& h = r.ComoHash();
    EXPECT_EQ(h.Obtener("barcodeTipo").ComoTexto(), "CODE128");
    EXPECT_EQ(h.Obtener("texto").ComoTexto(), "A-1");
    EXPECT_EQ(h.Obtener("bits").ComoTexto(), Bits("A-1"));
    EXPECT_EQ(h.Obtener("margenIzquierdoModulos").ComoEntero(), 10);
    EXPECT_EQ(h.Obtener("margenDerechoModulos").ComoEntero(), 10);
    EXPECT_EQ(util->CrearCode128("(01)123", Valor::Logico(true)).ComoHash().Obtener("barcodeTipo").ComoTexto(),
              "EAN128");

    struct Caso {
        std::string texto;
        bool gs1;
        std::string error;
    };
    const Caso fallos[] = {
        {"", false, "Contenido de codigo de barras vacio."},
        {"", true, "Contenido de codigo de barras vacio."},
        {"a\x1d" "b", false, "CODE128 admite caracteres ASCII imprimibles."},
        {"a\tb", true, "EAN128 admite ASCII imprimible y separadores GS."},
        {"caf\xc3\xa9", false, "CODE128 admite caracteres ASCII imprimibles."},
        {"x\x7f", true, "EAN128 admite ASCII imprimible y separadores GS."},
    };
    for (const Caso& c : fallos) {
        const Valor f = util->CrearCode128(c.texto, Valor::Logico(c.gs1));
        EXPECT_EQ(f.ComoHash().Obtener("error").ComoTexto(), c.error) << c.texto;
    }
}

TEST_F(Code128, ReadBack) {
    std::string imprimibles;
    for (char c = 32; c < 127; ++c) imprimibles.push_back(c);
    std::string pares;
    // Appended piece by piece: g++ 12 at -O3 warns falsely on "0" + text.
    for (int i = 0; i < 100; ++i) {
        if (i < 10) pares.push_back('0');
        pares += std::to_string(i);
    }
    for (const std::string& t : {std::string("ABC"), std::string("1234"), std::string("12345"), std::string("A12345"),
                                 std::string("AB123"), std::string("x"), std::string("7"), imprimibles, pares,
                                 std::string("Invoice 2024-000123 (12 items)")}) {
        const prueba::Lectura l = prueba::LeerLineal(Bits(t), 10, 10, ZXing::BarcodeFormat::Code128);
        ASSERT_TRUE(l.valida) << t;
        EXPECT_EQ(l.bytes, t);
    }
}

TEST_F(Code128, ReadBackGs1) {
    // A reader reports FNC1 in first position through the symbology
    // identifier and a later FNC1 as the group separator.
    for (const std::string t : {"0101234567890128", "(01)12345678901231", "10ABC\x1d" "2112345"}) {
        const prueba::Lectura l = prueba::LeerLineal(Bits(t, true), 10, 10, ZXing::BarcodeFormat::Code128);
        ASSERT_TRUE(l.valida) << t;
        EXPECT_EQ(l.identificador, "]C1");
        EXPECT_EQ(l.bytes, t);
    }
}

}  // namespace
}  // namespace ovrin
