// Variables, user variables with their cache, and named constants.
#include <gtest/gtest.h>

#include "Ayuda.h"

namespace ovrin {
namespace {

using namespace prueba;

// Each test gets its own evaluator and a fresh `vars` hash, so changes a test makes to either
// never carry over to another test.
class Variables : public ::testing::Test {
protected:
    Ref<TEvaluadorFormulas> ev = Crear<TEvaluadorFormulas>();
    // Plain variables, a user variable (VAR.), accumulators (SUM.), a blank user variable, and the
    // names CRLF, YES and TRUE. Those three also name constants, and the cases below show the
    // constant wins.
    Valor vars = Hash({{"TOTAL", N(100)},
                       {"OMEMQUERY.IVA", N(10)},
                       {"VAR.DOBLE_TOTAL", T("TOTAL * 2")},
                       {"SUM.LINEAS", N(7)},
                       {"SUM.FORMULA", T("1 + 1")},
                       {"VAR.VACIA", T("  ")},
                       {"PLANO", T("TOTAL * 2")},
                       {"CRLF", T("variable")},
                       {"YES", T("variable")},
                       {"TRUE", T("variable")}});
};

// Plain names match ignoring case and outer spaces. A stored text becomes a formula only behind an
// upper-case VAR. or SUM. prefix: "var.doble_total" and PLANO answer their raw text, while
// "VAR.doble_total" and SUM.FORMULA are evaluated. "@NAME" reaches both VAR. and SUM. entries. An
// unknown name answers an error text, and "null" answers nil.
TEST_F(Variables, NombresYConstantes) {
    struct Caso {
        std::string_view formula, esperado;
    } casos[] = {
        {"TOTAL", "N:100"},
        {"omemquery.iva", "N:10"},
        {" OMEMQUERY.IVA ", "N:10"},
        {"VAR.DOBLE_TOTAL", "N:200"},
        {"@DOBLE_TOTAL", "N:200"},
        {"@LINEAS", "N:7"},
        {"SUM.FORMULA", "N:2"},
        {"var.doble_total", "C:TOTAL * 2"},
        {"VAR.doble_total", "N:200"},
        {"PLANO", "C:TOTAL * 2"},
        {"VAR.VACIA", "C:"},
        {"crlf", "C:\r\n"},
        {"CRLF", "C:\r\n"},
        {"YES", "L:true"},
        {"TRUE", "L:true"},
        {"qz.color.red", "C:#ff0000"},
        {"QZ.COLOR.LightYellow", "C:#ffffe0"},
        {"QZ.COLOR.PURPLE", "C:[Constante QZ.Color no soportada: QZ.COLOR.PURPLE]"},
        {"qz.color.purple", "C:[Constante QZ.Color no soportada: qz.color.purple]"},
        {"NADA", "C:[Variable no encontrada: NADA]"},
        {"null", "U:"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Mostrar(ev->Evaluar(T(c.formula), vars)), c.esperado) << c.formula;
    }
    // Numbers and raw texts leave no cache entry, and "@DOBLE_TOTAL" reuses the VAR.DOBLE_TOTAL
    // entry rather than adding its own.
    EXPECT_EQ(ev->hResolvedVariableCache->Tamano(), 3u);  // VAR.DOBLE_TOTAL, SUM.FORMULA, VAR.doble_total
    // A blank user variable answers empty text and is not cached.
    EXPECT_FALSE(ev->hResolvedVariableCache->Contiene("VAR.VACIA"));
}

// QZCOLORCONSTANTS builds a new 16-entry hash on each call, ordered by name. EsConstante trims
// spaces before matching.
TEST_F(Variables, TablaDeColores) {
    Valor colores = QZCOLORCONSTANTS();
    ASSERT_EQ(colores.ComoHash().Tamano(), 16u);
    EXPECT_EQ(ValorAString(colores.ComoHash().Entradas().front().first), "QZ.COLOR.ALICEBLUE");
    EXPECT_EQ(ValorAString(HashGet(colores, T("QZ.COLOR.DARKGREY"))), "#a9a9a9");
    EXPECT_FALSE(colores.MismaInstancia(QZCOLORCONSTANTS()));
    EXPECT_EQ(ev->hConstantes->Tamano(), 20u);
    EXPECT_TRUE(ev->EsConstante(T(" null ")));
    EXPECT_TRUE(ev->ValorConstante(T("null")).EsNil());
    EXPECT_FALSE(ev->EsConstante(T("TOTAL")));
}

// Once cached, a user variable's value outlives changes to its text and even a different variables
// hash. The trace runs 200, 200, 200, then 300 after ClearResolvedVariableCache, 400 after
// SetOpciones and 500 after SetEstadoEjecucion, so each of these three calls empties the cache.
TEST_F(Variables, LaCacheDeVariablesResueltasManda) {
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.DOBLE_TOTAL"), vars)), "N:200");
    vars.ComoHash().Asignar("VAR.DOBLE_TOTAL", T("TOTAL * 3"));
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.DOBLE_TOTAL"), vars)), "N:200");
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.DOBLE_TOTAL"), Hash({{"VAR.DOBLE_TOTAL", T("1")}}))), "N:200");
    ev->ClearResolvedVariableCache();
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.DOBLE_TOTAL"), vars)), "N:300");
    vars.ComoHash().Asignar("VAR.DOBLE_TOTAL", T("TOTAL * 4"));
    ev->SetOpciones(Hash({}));
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.DOBLE_TOTAL"), vars)), "N:400");
    vars.ComoHash().Asignar("VAR.DOBLE_TOTAL", T("TOTAL * 5"));
    ev->SetEstadoEjecucion(Hash({}));
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.DOBLE_TOTAL"), vars)), "N:500");
}

// The error text is cached like any value. Only the first resolution sets cLastError, so the
// second leaves it empty. As a condition, the error text does not hold.
TEST_F(Variables, UnErrorSeGuardaYSoloLoMarcaLaPrimeraVez) {
    vars.ComoHash().Asignar("VAR.MALA", T("NO_EXISTE"));
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.MALA"), vars)), "C:[Variable no encontrada: NO_EXISTE]");
    EXPECT_EQ(ev->cLastError, "[Variable no encontrada: NO_EXISTE]");
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.MALA"), vars)), "C:[Variable no encontrada: NO_EXISTE]");
    EXPECT_EQ(ev->cLastError, "");
    EXPECT_FALSE(ev->CumpleCondicion(T("VAR.MALA"), vars));
}

// Without detection, the inner VAR.A is read as raw text, and "+ 1" appends to it, giving "VAR.A +
// 11". With detection, the inner reference yields a marker text that is then concatenated with 1,
// and cLastError stays empty.
TEST_F(Variables, ReferenciasCirculares) {
    Valor circular = Hash({{"VAR.A", T("VAR.A + 1")}, {"VAR.X", T("VAR.Y")}, {"VAR.Y", T("VAR.X")}});
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.A"), circular)), "C:VAR.A + 11");
    ev->ClearResolvedVariableCache();
    ev->SetOpciones(Hash({{"detectarCircularidad", L(true)}}));
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.A"), circular)), "C:[Referencia circular: VAR.A]1");
    EXPECT_EQ(ev->cLastError, "");
    // A refers to B refers to A: one round, then B is cached with the text.
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.X"), circular)), "C:[Referencia circular: VAR.X]");
    EXPECT_EQ(Mostrar(HashGet(Valor::Hash(ev->hResolvedVariableCache), T("VAR.Y"))), "C:[Referencia circular: VAR.X]");
    // Nothing is left marked as being resolved once the cycle unwinds.
    EXPECT_EQ(ev->hVariablesResolviendo->Tamano(), 0u);
    // The option is found in any case, and only a logical true counts.
    ev->SetOpciones(Hash({{"DETECTARCIRCULARIDAD", L(true)}}));
    // SetOpciones also empties the cache, so VAR.A is resolved afresh under the new option.
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.A"), circular)), "C:[Referencia circular: VAR.A]1");
    ev->SetOpciones(Hash({{"detectarCircularidad", T("yes")}}));
    EXPECT_EQ(Mostrar(ev->Evaluar(T("VAR.A"), circular)), "C:VAR.A + 11");
}

// ValorVariable answers nil for an unknown name instead of an error text. ResolveVariableValue
// evaluates a text only for a VAR. name and returns a SUM. number as it is. VariableNoEncontrada
// keeps the name untrimmed. A parenthesised argument is evaluated as a formula.
TEST_F(Variables, OperacionesDirectas) {
    EXPECT_EQ(Mostrar(ev->ValorVariable(T("total"), vars)), "N:100");
    EXPECT_EQ(Mostrar(ev->ValorVariable(T("NADA"), vars)), "U:");
    EXPECT_EQ(Mostrar(ev->ResolveVariableValue(T("VAR.Q"), T("2 + 2"), Valor())), "N:4");
    EXPECT_EQ(Mostrar(ev->ResolveVariableValue(T("Q"), T("2 + 2"), Valor())), "C:2 + 2");
    EXPECT_EQ(Mostrar(ev->ResolveVariableValue(T("SUM.Q"), N(3), Valor())), "N:3");
    EXPECT_EQ(Mostrar(ev->VariableNoEncontrada(T(" x "))), "C:[Variable no encontrada:  x ]");
    EXPECT_EQ(Mostrar(ev->ResolverArgumentoFuncion(T("(omemquery.iva)"), vars)), "N:10");
}

}  // namespace
}  // namespace ovrin
