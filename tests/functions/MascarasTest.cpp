/*
 * Tests Transform, which formats a value by a picture mask, and hTransformPlanCache, which keeps
 * one parsed plan per trimmed mask text. A shared table of cases is run by name, then run again,
 * comparing a long-lived instance against fresh ones to show that cached plans answer as newly
 * built ones do. Other tests inspect the cache keys, the five fields of each plan record, and the
 * helpers Transform relies on: decimal counting, template extraction, width padding and thousands
 * grouping.
 */
#include <gtest/gtest.h>

#include "functions/TFuncFormulas.h"
#include "functions/Ayuda.h"

namespace ovrin {
namespace {

using namespace prueba;

// One row gives a value, the mask text and the exact text Transform must return.
struct CasoMascara {
    Valor valor;
    std::string mascara;
    std::string esperado;
};

const std::vector<CasoMascara> kCasos = {
    {I(10), "@E 99", "10"},
    {N("1234567.891"), "@E 999.999.999,99", "  1.234.567,89"},
    {N("1234.5"), "9,999.99", "1,234.50"},
    {N("-1234.5"), "9,999.99", "-1,234.50"},
    {N("-1234.5"), "@E 9.999,99", "-1.234,50"},
    {N("12.5"), "@E 999,99", " 12,50"},
    {N("12.5"), "@e 999,99", " 12,50"},
    {I(7), "999", "  7"},
    {N("2.5"), "99", " 3"},
    {N("8.45"), "9.9", "8.5"},
    {I(0), "@E 9.999,99", "    0,00"},
    {N("-0.4"), "99", " 0"},
    // The last separator of either kind is the decimal mark.
    {I(1234567), "9,999,999", "1234567.000"},
    // A mask never truncates.
    {N("123456.789"), "99.99", "123456.79"},
    {I(10000000000000), "99", "************"},
    {I(10000000000000), "9,999.99", "10,000,000,000,000.00"},
    {I(1000), "@E 999.999", "1000,000"},
    // Results around and beyond the short buffers: same layout.
    {N("12345678901.5"), "@E 999.999.999.999,99", " 12.345.678.901,50"},
    {N("1234567890123.45"), "9,999.99", "1,234,567,890,123.45"},
    {N("-1234567890123.45"), "@E 9.999,99", "-1.234.567.890.123,45"},
    {I(7), std::string(120, '9'), std::string(119, ' ') + "7"},
    // Other picture codes stay in the template and count toward its width.
    {N("12.5"), "@R 99.99", "   12.50"},
    // Numeric texts go through the plain text-to-number reading.
    {T("12.5"), "99.9", "12.5"},
    {T(" 1,5"), "99.99", " 1.00"},
    {T("abc"), "999", "abc"},
    {L(true), "999", "1"},
    {I(5), "", "5"},
    {I(5), "   ", "5"},
    {N("2.50"), "", "2.50"},
    // Date masks, and the number path when the value is no date.
    {T("15/01/24"), "99/99/9999", "15/01/2024"},
    {I(20240115), "99/99/99", "15/01/24"},
    {T("20240115"), " 99/99/9999 ", "15/01/2024"},
    {Valor::Fecha(FechaDesdePartes(2024, 1, 5)), "99/99/99", "05/01/24"},
    {I(5), "99/99/99", "       5"},
    {T("x"), "99/99/9999", "x"},
};

// Each case runs through Ejecutar by name, and a failure shows the value and the mask.
TEST(Mascaras, TransformTable) {
    auto f = Crear<TFuncFormulas>();
    for (const CasoMascara& c : kCasos) {
        EXPECT_TRUE(Mismo(T(c.esperado), f->Ejecutar(T("Transform"), Lista({c.valor, T(c.mascara)}))))
            << Describir(c.valor) << " with \"" << c.mascara << "\"";
    }
}

// In the second round every plan is read from the shared cache. Each fresh instance starts with an
// empty cache and builds its plan anew.
TEST(Mascaras, CachedPlansAnswerAsFreshOnes) {
    auto compartida = Crear<TFuncFormulas>();
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        for (const CasoMascara& c : kCasos) {
            auto nueva = Crear<TFuncFormulas>();
            EXPECT_TRUE(Mismo(nueva->Transform(c.valor, T(c.mascara)), compartida->Transform(c.valor, T(c.mascara))))
                << c.mascara;
        }
    }
}

// A missing or NIL mask, or a NIL value, gives the error text.
TEST(Mascaras, NilValueOrMaskFails) {
    auto f = Crear<TFuncFormulas>();
    const Valor error = T("[Funcion Transform no valida]");
    EXPECT_TRUE(Mismo(error, f->Transform(I(5))));
    EXPECT_TRUE(Mismo(error, f->Transform(NIL, T("99"))));
    EXPECT_TRUE(Mismo(error, f->Ejecutar(T("TRANSFORM"), Lista({I(5), NIL}))));
    // Failed calls store no plan, so the cache is still empty here.
    EXPECT_TRUE(f->hTransformPlanCache->Vacio());
    // A mask of another kind is read through its text form.
    EXPECT_TRUE(Mismo(T("  7"), f->Transform(I(7), I(999))));
}

// The cache key is the mask text trimmed of spaces, so " 99 " reuses the plan for "99".
TEST(Mascaras, OnePlanPerTrimmedMaskText) {
    auto f = Crear<TFuncFormulas>();
    ValorHash& cache = *f->hTransformPlanCache;
    f->Transform(I(5), T("99"));
    ASSERT_EQ(cache.Tamano(), 1u);
    const Valor primero = *cache.Buscar("99");
    f->Transform(I(6), T("99"));
    f->Transform(I(7), T(" 99 "));
    EXPECT_EQ(cache.Tamano(), 1u);
    // MismaInstancia shows that the stored record itself was returned, not an equal copy.
    EXPECT_TRUE(cache.Buscar("99")->MismaInstancia(primero));  // reused, not rebuilt
    f->Transform(I(5), T("@E 99"));
    f->Transform(I(5), T("@e 99"));  // case counts in the key
    f->Transform(I(5), T(""));       // an empty mask needs no plan
    // "@E 99" and "@e 99" add two keys, while the empty mask adds none: 1 + 2 = 3. Entries keep
    // insertion order, as indexes 1 and 2 show.
    EXPECT_EQ(cache.Tamano(), 3u);
    EXPECT_EQ(cache.Entradas()[1].first.ComoTexto(), "@E 99");
    EXPECT_EQ(cache.Entradas()[2].first.ComoTexto(), "@e 99");
}

TEST(Mascaras, PlanRecords) {
    auto f = Crear<TFuncFormulas>();
    f->Transform(I(1), T(" @E 999.999,99 "));
    f->Transform(I(1), T("9,999"));
    f->Transform(I(1), T("99/99/9999"));
    struct Esperado {
        std::string clave, cMask;
        std::int64_t nDecimals;
        std::string cDecimal, cThousands;
        bool lDateMask;
    };
    // cMask is the template without @E and spaces. nDecimals counts the characters after the last
    // separator, so 9,999 has 3, and cDecimal is then ".". A date mask has 0 decimals and its flag
    // set.
    for (const Esperado& e : {Esperado{"@E 999.999,99", "999.999,99", 2, ",", ".", false},
                              Esperado{"9,999", "9,999", 3, ".", "", false},
                              Esperado{"99/99/9999", "99/99/9999", 0, ".", "", true}}) {
        const Valor* plan = f->hTransformPlanCache->Buscar(e.clave);
        ASSERT_NE(plan, nullptr) << e.clave;
        const Valor registro = *plan;
        ASSERT_EQ(registro.ComoHash().Tamano(), 5u);
        EXPECT_TRUE(Mismo(T(e.cMask), HashGet(registro, T("cMask")))) << e.clave;
        EXPECT_TRUE(Mismo(I(e.nDecimals), HashGet(registro, T("nDecimals")))) << e.clave;
        EXPECT_TRUE(Mismo(T(e.cDecimal), HashGet(registro, T("cDecimal")))) << e.clave;
        EXPECT_TRUE(Mismo(T(e.cThousands), HashGet(registro, T("cThousands")))) << e.clave;
        EXPECT_TRUE(Mismo(L(e.lDateMask), HashGet(registro, T("lDateMask")))) << e.clave;
    }
}

TEST(Mascaras, AnalysisOperations) {
    auto f = Crear<TFuncFormulas>();
    const std::vector<std::pair<std::string, std::int64_t>> decimales = {
        {"999.999,99", 2}, {"99.9", 1}, {"9,999", 3}, {"999", 0}, {"9.9#0x", 3}, {"9.", 0}, {"", 0}};
    for (const auto& [plantilla, n] : decimales)
        EXPECT_TRUE(Mismo(I(n), f->ContarDecimalesMascara(T(plantilla)))) << plantilla;
    // A thousands separator is only present when a separator other than the last, decimal one
    // appears: 9,999 has only the decimal comma.
    EXPECT_TRUE(Mismo(L(true), f->MascaraUsaMiles(T("9,999.99"))));
    EXPECT_TRUE(Mismo(L(false), f->MascaraUsaMiles(T("9,999"))));
    // Only an @E code in either case is removed, along with spaces. Other codes such as @R stay,
    // and @E alone leaves empty text.
    EXPECT_TRUE(Mismo(T("99,9"), f->ExtraerPlantillaNumericaTransform(T(" @e  99,9 "))));
    EXPECT_TRUE(Mismo(T("@R 99"), f->ExtraerPlantillaNumericaTransform(T("@R 99"))));
    EXPECT_TRUE(Mismo(T(""), f->ExtraerPlantillaNumericaTransform(T("@E"))));
    // Padding goes on the left to the mask's width, and longer text is returned uncut.
    EXPECT_TRUE(Mismo(T("  5"), f->AjustarAnchoMascaraNumerica(T("5"), T("999"))));
    EXPECT_TRUE(Mismo(T("12345"), f->AjustarAnchoMascaraNumerica(T("12345"), T("99"))));
    // Integer digits are grouped in threes from the decimal mark, which is given as the second
    // argument, with the separator given as the third. Sign and decimals are kept, and "" and "-"
    // pass unchanged.
    const std::vector<std::pair<std::string, std::string>> miles = {
        {"-1234567.89", "-1,234,567.89"}, {"123", "123"}, {"+1234", "+1,234"}, {"123456", "123,456"},
        {"1234.5678", "1,234.5678"},      {"", ""},       {"-", "-"},
    };
    for (const auto& [texto, esperado] : miles)
        EXPECT_TRUE(Mismo(T(esperado), f->AplicarSeparadorMiles(T(texto), T("."), T(",")))) << texto;
    EXPECT_TRUE(Mismo(T("1.234,5"), f->AplicarSeparadorMiles(T("1234,5"), T(","), T("."))));
}

}  // namespace
}  // namespace ovrin
