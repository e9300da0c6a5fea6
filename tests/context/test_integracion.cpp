// The context with the real evaluator: the accumulator plan shapes the
// context relies on, and a few detail records end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/FakeEvaluador.h"
#include "context/TContextoEjecucion.h"
#include "context/internal/PlanRuntime.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "values/Conversiones.h"

namespace ovrin::prueba {
namespace {

using namespace contexto;

// Builds the one-key definition record that both "hUserVars" and "hAcumVars" entries take, e.g.
// {"formula": "TOTAL * 2"}.
Valor Acumulador(std::string_view formula) { return Hash({{"formula", T(formula)}}); }

// Fixture pairing the real evaluator with a fake connector: the connector supplies TOTAL = 100,
// the options declare the user variable DOBLE and five accumulators, and tests drive records
// through Linea and read results through Plan and Acum.
struct Factura {
    Ref<FakeConector> conector = Crear<FakeConector>();
    Ref<TEvaluadorFormulas> evaluador = Crear<TEvaluadorFormulas>();
    Valor opciones;
    Ref<TContextoEjecucion> ctx;

    Factura() {
        // The evaluator is created before the context that receives it, and the destructor ends
        // them in reverse order, so the context is ended while its evaluator is still live.
        evaluador->Create();
        conector->variables = Hash({{"TOTAL", N(100)}, {"OMEMQUERY.tipodoc", T("VALOR OBSOLETO")}});
        // The plan-shape test reads the plans in this declaration order: 1 IMPORTE, 2 IMPORTE_A, 3
        // UNIDADES_A, 4 DESCONTADO, 5 CON_USUARIO. IMPORTE_A and UNIDADES_A share one condition,
        // and CON_USUARIO names the user variable DOBLE by its plain name.
        opciones = Hash({
            {"hUserVars", Hash({{"DOBLE", Acumulador("TOTAL * 2")}})},
            {"hAcumVars", Hash({{"IMPORTE", Acumulador("LINEAS.IMPORTE")},
                                    {"IMPORTE_A", Acumulador("IIF(LINEAS.TIPO == 'A', LINEAS.IMPORTE, 0)")},
                                    {"UNIDADES_A", Acumulador("IIF(LINEAS.TIPO == 'A', LINEAS.CANTIDAD, 0)")},
                                    {"DESCONTADO", Acumulador("IIF(LINEAS.DESCUENTO > 0 .OR. LINEAS.CANTIDAD > 5, "
                                                              "LINEAS.IMPORTE, 0)")},
                                    {"CON_USUARIO", Acumulador("DOBLE")}})},
        });
        ctx = Crear<TContextoEjecucion>(conector, evaluador, opciones);
        ctx->Create();
    }
    ~Factura() {
        ctx->End();
        evaluador->End();
    }

    // Indexed from 1, as the tests use it: IMPORTE is plan 1.
    const ValorArray& Plan(std::int64_t i) { return ctx->aAccumulatorRuntimePlans->En(i).ComoArray(); }

    // Runs one detail record through push, accumulate and pop; the amount is given as text, e.g.
    // "10.50", and converted by TextoANumero. With evaluarAntes false nothing is evaluated between
    // push and accumulate.
    void Linea(std::string_view tipo, std::string_view importe, std::int64_t cantidad, std::int64_t descuento,
               bool evaluarAntes) {
        ctx->PushRegistroDetalle(Hash({{"LINEAS.TIPO", T(tipo)},
                                           {"LINEAS.IMPORTE", TextoANumero(importe)},
                                           {"LINEAS.CANTIDAD", N(cantidad)},
                                           {"LINEAS.DESCUENTO", N(descuento)}}),
                                 N(0), N(3), Valor(), Valor());
        if (evaluarAntes) ctx->EvaluarFormula(T("LINEAS.TIPO"));
        ctx->AcumularDetalle();
        ctx->PopRegistroDetalle();
    }

    // Reads the accumulator table rather than the variable set, so an accumulator that never
    // received a value reads as nil, not 0.
    Valor Acum(std::string_view nombre) {
        const Valor* v = ctx->GetAcumuladores().ComoHash().Buscar(nombre);
        return v ? *v : Valor();
    }
};

// Plan 1 has no condition. Plans 2 and 3 are IIF forms with 0 in the false branch, so a false
// condition adds nothing, and sharing one condition they share one key. Plan 4 joins two tests
// with .OR. and gets a key of its own.
TEST(ContextoIntegracion, AccumulatorPlanShapes) {
    Factura f;
    // Fields: 1 name, 2 formula, 3 plan, 4 condition key, 5 conditional,
    // 6 plan usable, 7 simple plan, 8 simple usable, 9 false adds nothing.
    EXPECT_TRUE(CampoDe(f.Plan(1), kPlanUsable).ComoLogico());
    EXPECT_FALSE(CampoDe(f.Plan(1), kCondicional).ComoLogico());
    for (std::int64_t i : {2, 3}) {
        EXPECT_TRUE(CampoDe(f.Plan(i), kCondicional).ComoLogico());
        EXPECT_TRUE(CampoDe(f.Plan(i), kSimpleUsable).ComoLogico());
        EXPECT_TRUE(CampoDe(f.Plan(i), kFalsoNoSuma).ComoLogico());
    }
    EXPECT_EQ(CampoDe(f.Plan(2), kClaveCondicion).ComoTexto(), CampoDe(f.Plan(3), kClaveCondicion).ComoTexto());
    EXPECT_TRUE(CampoDe(f.Plan(4), kCondicional).ComoLogico());
    EXPECT_FALSE(CampoDe(f.Plan(4), kSimpleUsable).ComoLogico());  // ".OR." has no simple form
    EXPECT_NE(CampoDe(f.Plan(4), kClaveCondicion).ComoTexto(), CampoDe(f.Plan(2), kClaveCondicion).ComoTexto());
    // The key is written into the plan the evaluator keeps in its cache.
    EXPECT_TRUE(f.evaluador->CompileFormulaPlan(T("IIF(LINEAS.TIPO == 'A', LINEAS.IMPORTE, 0)"))
                    .ComoHash()
                    .Contiene("_conditionKey"));
}

TEST(ContextoIntegracion, DetailRecordsAccumulate) {
    Factura f;
    f.Linea("A", "10.50", 2, 0, true);
    f.Linea("S", "4.25", 6, 0, true);
    f.Linea("A", "1.00", 1, 3, true);
    EXPECT_DOUBLE_EQ(f.Acum("SUM.IMPORTE").ComoDoble(), 15.75);
    EXPECT_DOUBLE_EQ(f.Acum("SUM.IMPORTE_A").ComoDoble(), 11.5);
    EXPECT_EQ(f.Acum("SUM.UNIDADES_A").ComoEntero(), 3);
    EXPECT_DOUBLE_EQ(f.Acum("SUM.DESCONTADO").ComoDoble(), 5.25);
    EXPECT_EQ(f.Acum("SUM.CON_USUARIO").ComoEntero(), 600);
    // The accumulated sum is also reachable from a formula as the variable SUM.IMPORTE.
    EXPECT_EQ(ValorAString(f.ctx->EvaluarFormula(T("SUM.IMPORTE"))), "15.75");
}

// The first line leaves SUM.CON_USUARIO absent, so only the second line counts and the total is
// one DOBLE, 200, not 400.
TEST(ContextoIntegracion, UserVariableByPlainNameNeedsTheFullSet) {
    Factura f;
    f.Linea("A", "1.00", 1, 0, false);  // the set is invalid: the lighter one has only "VAR.DOBLE"
    EXPECT_TRUE(f.Acum("SUM.CON_USUARIO").EsNil());
    f.Linea("A", "1.00", 1, 0, true);
    EXPECT_EQ(f.Acum("SUM.CON_USUARIO").ComoEntero(), 200);
}

TEST(ContextoIntegracion, ConditionWithTemporaryStateAndFailedFormula) {
    Factura f;
    f.ctx->SetEstadoPagina(N(5), N(5));
    // With both page values at 5, LastPage() holds; the override passed here makes it false for
    // this call only, as the plain call on the next line shows.
    EXPECT_FALSE(f.ctx->CumpleCondicionConEstado(T("LastPage()"), Hash({{"lLastPageDisponible", Valor::Logico(false)}})));
    EXPECT_TRUE(f.ctx->CumpleCondicion(T("LastPage()")));
    // An unknown name gives an error record instead of raising: lError is set, "valor" carries the
    // same text as cError, and one warning naming the formula and the error is added.
    const Valor r = f.ctx->EvaluarFormulaConEstado(T("CAMPO_QUE_NO_EXISTE"));
    EXPECT_TRUE(r.ComoHash().Obtener("lError").ComoLogico());
    EXPECT_EQ(r.ComoHash().Obtener("cError").ComoTexto(), r.ComoHash().Obtener("valor").ComoTexto());
    ASSERT_EQ(f.ctx->GetAvisos().ComoArray().Tamano(), 1u);
    EXPECT_EQ(f.ctx->GetAvisos().ComoArray().En(1).ComoTexto(),
              std::string("Error de formula: CAMPO_QUE_NO_EXISTE -> ") +
                  std::string(r.ComoHash().Obtener("cError").ComoTexto()));
}

// User variables are evaluated again at every detail record, over a set
// that is reused from record to record: each must give, record after record,
// what it gives in a set assembled for that record alone, whichever user
// variables its formula names, directly, through "VAR." or in another case.
TEST(ContextoIntegracion, UserVariablesRecordAfterRecordAsInAFreshContext) {
    using Usuarios = std::vector<std::pair<const char*, const char*>>;
    const std::vector<Usuarios> casos = {
        {{"A", "LINEA.X * 2"}, {"B", "A + 1"}, {"C", "Upper(LINEA.T) + Str(B)"}},  // earlier names only
        {{"A", "B + 1"}, {"B", "LINEA.X"}},                                       // a later one
        {{"A", "A + 1"}},                                                          // itself
        {{"A", "b * 2"}, {"B", "LINEA.X"}},                                       // a later one, in another case
        {{"A", "VAR.C"}, {"B", "LINEA.X"}, {"C", "B"}},                            // a later one, through "VAR."
        {{"LINEA.X", "99"}, {"D", "LINEA.X + 1"}, {"E", "  "}},                   // a name the record has; blank
    };
    // Renders each declared name as its kind code plus printed value, or "-" when absent, so the
    // comparison catches a wrong kind, a wrong value and a missing entry alike.
    auto valores = [](const Usuarios& usuarios, TContextoEjecucion& ctx) {
        const Valor vars = ctx.GetVariables();
        std::string r;
        for (const auto& [nombre, formula] : usuarios) {
            const Valor* v = vars.ComoHash().Buscar(std::string_view(nombre));
            r += std::string(nombre) + "=" + (v ? std::string(1, v->Codigo()) + ValorAString(*v) : "-") + "; ";
        }
        return r;
    };
    // Record i gives LINEA.X = i and LINEA.T = "t" followed by i, so every record changes what the
    // formulas read.
    auto registro = [](int i) { return Hash({{"LINEA.X", N(i)}, {"LINEA.T", T("t" + std::to_string(i))}}); };
    for (const Usuarios& usuarios : casos) {
        Valor definiciones = Valor::NuevoHash();
        for (const auto& [nombre, formula] : usuarios) definiciones.ComoHash().Asignar(nombre, Acumulador(formula));
        // A context built from nothing but the definitions, with its own evaluator, so no state
        // from earlier records can reach it.
        auto nuevo = [&] {
            auto ev = Crear<TEvaluadorFormulas>();
            ev->Create();
            auto ctx = Crear<TContextoEjecucion>(Crear<FakeConector>(), ev, Hash({{"hUserVars", definiciones}}));
            ctx->Create();
            return ctx;
        };
        // ctx is kept across records 1 to 4 and pops each before the next; solo is rebuilt for
        // every record and is the reference ctx must match.
        auto ctx = nuevo();
        for (int i = 1; i <= 4; ++i) {
            auto solo = nuevo();
            solo->PushRegistroDetalle(registro(i), N(i), N(4), Valor(), Valor());
            ctx->PushRegistroDetalle(registro(i), N(i), N(4), Valor(), Valor());
            EXPECT_EQ(valores(usuarios, *ctx), valores(usuarios, *solo)) << usuarios[0].second << " record " << i;
            ctx->PopRegistroDetalle();
        }
    }
}

}  // namespace
}  // namespace ovrin::prueba
