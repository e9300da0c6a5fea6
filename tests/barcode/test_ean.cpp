/*
 * Checks EAN-13 and EAN-8 in TBarcodeUtil: the check digit functions, the module strings built
 * from the number sets and guards, and Crear, which appends or verifies the check digit and
 * reports the quiet zones in modules. The fixture gives each test a fresh utility and a Campo
 * reader that tells a missing or non-text field apart from empty text. Failures must give one
 * fixed message and an empty type. Every symbol built must read back through the linear reader
 * with the margins that Crear reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "barcode/Lector.h"
#include "barcode/TBarcodeUtil.h"
#include "values/Ayudantes.h"
#include "values/ValorHash.h"

namespace ovrin {
namespace {

// Number sets A, B (G) and C of the digits used below, and the guards.
const std::string GUARDA = "101", CENTRO = "01010";
// Set C is set A with each module inverted, and set B is set C reversed: A0 0001101, C0 1110010,
// B0 0100111.
const std::string A0 = "0001101", A3 = "0111101", A6 = "0101111", A9 = "0001011", A8 = "0110111";
const std::string B0 = "0100111", B6 = "0000101", B8 = "0001001", B1 = "0110011";
const std::string C0 = "1110010", C5 = "1001110", C1 = "1100110", C3 = "1000010", C4 = "1011100", C7 = "1000100", C9 = "1110100";

class Ean : public ::testing::Test {
protected:
    Ref<TBarcodeUtil> util = ovrin::Crear<TBarcodeUtil>();

    std::string Campo(const Valor& r, std::string_view clave) {
        const Valor* v = r.ComoHash().Buscar(clave);
        return v && v->EsTexto() ? std::string(v->ComoTexto()) : std::string("<none>");
    }
};

TEST_F(Ean, CheckDigits) {
    struct Caso {
        std::string digitos;
        int control;
    };
    // A thirteenth digit does not change the result: 4006381333931 gives the same 1 as its first
    // twelve. With weights 1 and 3 from the left, 400638133393 sums 4+0+0+18+3+24+1+9+3+9+9+9 =
    // 89, and 10 minus 9 gives 1.
    const Caso ean13[] = {{"400638133393", 1}, {"590123412345", 7}, {"978020137962", 4},
                          {"000000000000", 0}, {"999999999999", 4}, {"4006381333931", 1}};
    for (const Caso& c : ean13) EXPECT_EQ(util->DigitoControlEAN13(c.digitos), c.control) << c.digitos;
    // EAN-8 likewise takes seven digits or eight, and the eighth does not change the result.
    const Caso ean8[] = {{"9638507", 4}, {"5512345", 7}, {"7351353", 7}, {"0000000", 0}, {"96385074", 4}};
    for (const Caso& c : ean8) EXPECT_EQ(util->DigitoControlEAN8(c.digitos), c.control) << c.digitos;
}

TEST_F(Ean, Ean13ModulesFromTheParityOfTheLeadingDigit) {
    // Leading 4: parity L G L L G G over 0 0 6 3 8 1; right half in set C.
    const std::string esperado = GUARDA + A0 + B0 + A6 + A3 + B8 + B1 + CENTRO + C3 + C3 + C3 + C9 + C3 + C1 + GUARDA;
    const std::string bits = util->Ean13Bits("4006381333931");
    EXPECT_EQ(bits, esperado);
    // 3 guard + 42 + 5 centre + 42 + 3 guard = 95 modules, so the centre starts at position 45.
    EXPECT_EQ(bits.size(), 95u);
    EXPECT_EQ(bits.substr(45, 5), CENTRO);
    // Leading 0 is all set A: the symbol of a UPC-A code.
    EXPECT_EQ(util->Ean13Bits("0000000000000").substr(3, 42), A0 + A0 + A0 + A0 + A0 + A0);
    // Ean13Bits needs all 13 digits; twelve give an empty string instead of a computed check.
    EXPECT_EQ(util->Ean13Bits("400638133393"), "");
}

TEST_F(Ean, Ean8Modules) {
    // 3 + 28 + 5 + 28 + 3 = 67 modules, which Crear's bits must also have below.
    const std::string esperado = GUARDA + A9 + A6 + A3 + A8 + CENTRO + C5 + C0 + C7 + C4 + GUARDA;
    EXPECT_EQ(util->Ean8Bits("96385074"), esperado);
    EXPECT_EQ(util->Ean8Bits("9638507"), "");
}

TEST_F(Ean, CheckDigitAppendedOrVerified) {
    // Type names are matched loosely: "ean-13", "EAN13" and "ean8" all work.
    const Valor r13 = util->Crear(Valor::Texto("400638133393"), Valor::Texto("ean-13"));
    EXPECT_EQ(Campo(r13, "barcodeTipo"), "EAN13");
    EXPECT_EQ(Campo(r13, "texto"), "4006381333931");
    EXPECT_EQ(Campo(r13, "bits"), util->Ean13Bits("4006381333931"));
    // EAN-13 reports 11 modules of left margin and 7 of right, while EAN-8 reports 7 on each side.
    // These are the values ReadBack passes to the reader.
    EXPECT_EQ(r13.ComoHash().Obtener("margenIzquierdoModulos").ComoEntero(), 11);
    EXPECT_EQ(r13.ComoHash().Obtener("margenDerechoModulos").ComoEntero(), 7);

    // Thirteen digits with a correct check are kept as given.
    EXPECT_EQ(Campo(util->Crear(Valor::Texto("4006381333931"), Valor::Texto("EAN13")), "texto"), "4006381333931");

    const Valor r8 = util->Crear(Valor::Texto("9638507"), Valor::Texto("ean8"));
    EXPECT_EQ(Campo(r8, "texto"), "96385074");
    EXPECT_EQ(Campo(r8, "bits").size(), 67u);
    EXPECT_EQ(r8.ComoHash().Obtener("margenIzquierdoModulos").ComoEntero(), 7);
    EXPECT_EQ(r8.ComoHash().Obtener("margenDerechoModulos").ComoEntero(), 7);

    // A number has no leading zero to keep.
    EXPECT_EQ(Campo(util->Crear(Valor::Entero(400638133393), Valor::Texto("EAN13")), "texto"), "4006381333931");
    // The integer 12345678901 yields 11 digits, one short, so it fails the length rule.
    EXPECT_EQ(Campo(util->Crear(Valor::Entero(12345678901), Valor::Texto("EAN13")), "error"),
              "EAN-13 debe contener 12 o 13 digitos.");
}

TEST_F(Ean, Failures) {
    struct Caso {
        Valor contenido;
        std::string tipo;
        std::string error;
    };
    // A null value fails like empty text. A leading space, the letter O in place of a zero, and
    // bytes that are not ASCII digits are neither stripped nor mapped; they fail with the same
    // length message as a wrong count.
    const Caso casos[] = {
        {Valor::Texto("4006381333932"), "EAN13", "Digito de control EAN-13 no valido."},
        {Valor::Texto(""), "EAN13", "EAN-13 debe contener 12 o 13 digitos."},
        {Valor(), "EAN13", "EAN-13 debe contener 12 o 13 digitos."},
        {Valor::Texto(" 400638133393"), "EAN13", "EAN-13 debe contener 12 o 13 digitos."},
        {Valor::Texto("40063813339"), "EAN13", "EAN-13 debe contener 12 o 13 digitos."},
        {Valor::Texto("40063813339A"), "EAN13", "EAN-13 debe contener 12 o 13 digitos."},
        {Valor::Texto("40063813339312"), "EAN13", "EAN-13 debe contener 12 o 13 digitos."},
        {Valor::Texto("96385075"), "EAN8", "Digito de control EAN-8 no valido."},
        {Valor::Texto(""), "EAN8", "EAN-8 debe contener 7 u 8 digitos."},
        {Valor::Texto("963850"), "EAN8", "EAN-8 debe contener 7 u 8 digitos."},
        {Valor::Texto("96385O7"), "EAN8", "EAN-8 debe contener 7 u 8 digitos."},
        {Valor::Texto("\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4"), "EAN8", "EAN-8 debe contener 7 u 8 digitos."},
    };
    // Every case must give exactly its message, whatever the content type.
    for (const Caso& c : casos) {
        const Valor r = util->Crear(c.contenido, Valor::Texto(c.tipo));
        EXPECT_EQ(Campo(r, "error"), c.error) << ValorAString(c.contenido);
        EXPECT_EQ(Campo(r, "barcodeTipo"), "");
    }
}

TEST_F(Ean, ReadBack) {
    for (const std::string d : {"400638133393", "590123412345", "978020137962", "000000000000", "123456789012"}) {
        const Valor r = util->CrearEAN13(d);
        // The bits are read with margins of 11 and 7 for EAN-13. The digits read must equal texto
        // with its appended check digit.
        const prueba::Lectura l = prueba::LeerLineal(Campo(r, "bits"), 11, 7, ZXing::BarcodeFormat::EAN13);
        ASSERT_TRUE(l.valida) << d;
        EXPECT_EQ(l.bytes, Campo(r, "texto"));
    }
    for (const std::string d : {"9638507", "5512345", "7351353", "0000000", "1234567"}) {
        const Valor r = util->CrearEAN8(d);
        const prueba::Lectura l = prueba::LeerLineal(Campo(r, "bits"), 7, 7, ZXing::BarcodeFormat::EAN8);
        ASSERT_TRUE(l.valida) << d;
        EXPECT_EQ(l.bytes, Campo(r, "texto"));
    }
}

}  // namespace
}  // namespace ovrin
