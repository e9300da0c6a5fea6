// Accumulators: amounts, resets, runtime plans, shared conditions, truth of
// conditions and the lighter variable set.
#include <gtest/gtest.h>

#include <stdexcept>

#include "context/FakeEvaluador.h"
#include "context/TContextoEjecucion.h"
#include "context/internal/PlanRuntime.h"
#include "values/Conversiones.h"

namespace ovrin::prueba {
namespace {

using namespace contexto;

// An accumulator description holds only a "formula" key, whose text is what the evaluator's maps
// are keyed by.
Valor Acumulador(std::string_view formula) { return Hash({{"formula", T(formula)}}); }

// The options record is kept so a test can change it after construction and call Create again to
// have it read. The context also writes back into it.
struct Fixture {
    Ref<FakeConector> conector = Crear<FakeConector>();
    Ref<FakeEvaluador> evaluador;
    Valor opciones;
    Ref<TContextoEjecucion> ctx;

    // Create runs here, so the runtime plans are ready before the test body starts.
    explicit Fixture(Valor acumVars, Ref<FakeEvaluador> e = Crear<FakeEvaluador>()) : evaluador(std::move(e)) {
        opciones = Hash({{"hAcumVars", std::move(acumVars)}});
        ctx = Crear<TContextoEjecucion>(conector, evaluador, opciones);
        ctx->Create();
    }

    // Pushes one detail record, accumulates once and pops it, so each call is exactly one record's
    // contribution.
    void Registro1(Valor campos) {
        ctx->PushRegistroDetalle(std::move(campos), N(0), N(1), Valor(), Valor());
        ctx->AcumularDetalle();
        ctx->PopRegistroDetalle();
    }

    // Gives null when the accumulator has no entry yet, which is what tests check for "adds
    // nothing".
    const Valor* Acum(std::string_view nombre) { return ctx->GetAcumuladores().ComoHash().Buscar(nombre); }
};

TEST(ContextoAcumuladores, PlainPlanAccumulatesEachCall) {
    auto e = Crear<FakeEvaluador>();
    e->planes["LINEAS_FACTURA.TOTAL_LINEA"] = NodoVariable("LINEAS_FACTURA.TOTAL_LINEA");
    Fixture f(Hash({{"TOTAL_LINEAS", Acumulador("LINEAS_FACTURA.TOTAL_LINEA")}}), e);
    EXPECT_TRUE(CampoDe(f.ctx->aAccumulatorRuntimePlans->En(1).ComoArray(), kPlanUsable).ComoLogico());
    // The handler is installed after preparation and returns text that could not be added. A
    // correct sum therefore proves that the plan was used.
    e->manejadores["LINEAS_FACTURA.TOTAL_LINEA"] = [](FakeEvaluador&, const ValorHash&) { return T("no por el plan"); };
    // The variable set shows 0 for the sum while the accumulator record has no entry at all.
    EXPECT_EQ(f.ctx->GetVariables().ComoHash().Obtener("SUM.TOTAL_LINEAS").ComoEntero(), 0);
    EXPECT_EQ(f.Acum("SUM.TOTAL_LINEAS"), nullptr);

    f.ctx->PushRegistroDetalle(Hash({{"LINEAS_FACTURA.TOTAL_LINEA", TextoANumero("20.5")}}), N(0), N(1),
                               Valor(), Valor());
    f.ctx->AcumularDetalle();
    EXPECT_DOUBLE_EQ(f.Acum("SUM.TOTAL_LINEAS")->ComoDoble(), 20.5);
    // Accumulating twice on the same pushed record adds twice: 20.5 + 20.5 = 41.
    f.ctx->AcumularDetalle();
    EXPECT_DOUBLE_EQ(f.Acum("SUM.TOTAL_LINEAS")->ComoDoble(), 41);
    EXPECT_EQ(f.ctx->GetVariables().ComoHash().Obtener("SUM.TOTAL_LINEAS").ComoDoble(), 41);
}

TEST(ContextoAcumuladores, AmountsAreReadFromTheirTextForm) {
    struct Caso {
        Valor monto;
        bool creaEntrada;
        double valor;
    };
    // "12abc" adds its leading 12. "abc", "0", an error text, a logical and nil create no entry,
    // while the number 0 does create one. A float shown with 2 decimals adds 0.33, not 1/3.
    const Caso casos[] = {
        {T("12"), true, 12},
        {T("12abc"), true, 12},
        {T("abc"), false, 0},
        {T("0"), false, 0},
        {T("[Variable no encontrada: X]"), false, 0},
        {N(0), true, 0},
        {Valor::Flotante(1.0 / 3.0, 2), true, 0.33},  // the decimals it displays
        {Valor::Logico(true), false, 0},
        {Valor(), false, 0},
    };
    for (const Caso& c : casos) {
        Fixture f(Hash({{"A", Acumulador("MONTO")}}));
        f.Registro1(Hash({{"MONTO", c.monto}}));
        const Valor* a = f.Acum("SUM.A");
        ASSERT_EQ(a != nullptr, c.creaEntrada) << ValorAString(c.monto);
        if (a) {
            EXPECT_DOUBLE_EQ(a->ComoDoble(), c.valor);
        }
    }
}

// Accumulators of one record that add the same number in another form each
// read back their own text form.
TEST(ContextoAcumuladores, EachAmountIsReadInItsOwnForm) {
    const double tercio = 1.0 / 3.0;
    Fixture f(Hash({{"A", Acumulador("MONTO")}, {"B", Acumulador("MONTO")}, {"C", Acumulador("OTRO")},
                    {"D", Acumulador("ENTERO")}, {"E", Acumulador("MONTO")}}));
    // A, B and E read MONTO, which is shown with 2 decimals, so each gets 0.33. C reads the same
    // third shown with 4 decimals and gets 0.3333.
    f.Registro1(Hash({{"MONTO", Valor::Flotante(tercio, 2)}, {"OTRO", Valor::Flotante(tercio, 4)}, {"ENTERO", N(5)}}));
    EXPECT_EQ(ValorAString(*f.Acum("SUM.A")), "0.33");
    EXPECT_EQ(ValorAString(*f.Acum("SUM.B")), "0.33");
    EXPECT_EQ(ValorAString(*f.Acum("SUM.C")), "0.3333");
    EXPECT_EQ(ValorAString(*f.Acum("SUM.D")), "5");
    EXPECT_EQ(ValorAString(*f.Acum("SUM.E")), "0.33");
}

TEST(ContextoAcumuladores, DecimalSumsStayExact) {
    Fixture f(Hash({{"A", Acumulador("MONTO")}}));
    // Adding the double 0.1 ten times gives 0.9999999999999999, so an exact 1.0 shows the sum is
    // kept in decimal.
    for (int i = 0; i < 10; ++i) f.Registro1(Hash({{"MONTO", TextoANumero("0.1")}}));
    EXPECT_EQ(f.Acum("SUM.A")->ComoDoble(), 1.0);
    EXPECT_EQ(ValorAString(*f.Acum("SUM.A")), "1");
}

TEST(ContextoAcumuladores, FailedFormulaAddsNothingAndTheRunGoesOn) {
    // NO_EXISTE makes the fake return its error text. A gets no entry, and B, evaluated after it,
    // still adds its 4.
    Fixture f(Hash({{"A", Acumulador("NO_EXISTE")}, {"B", Acumulador("MONTO")}}));
    f.Registro1(Hash({{"MONTO", N(4)}}));
    EXPECT_EQ(f.Acum("SUM.A"), nullptr);
    EXPECT_EQ(f.Acum("SUM.B")->ComoEntero(), 4);
}

TEST(ContextoAcumuladores, SelectiveResetNames) {
    Fixture f(Hash({{"TOTAL_LINEAS", Acumulador("MONTO")}}));
    f.Registro1(Hash({{"MONTO", N(7)}}));
    f.ctx->ResetAcumuladoresSeleccionados(Lista({T("TOTAL_LINEAS")}));
    EXPECT_EQ(f.Acum("SUM.TOTAL_LINEAS")->ComoEntero(), 0);
    f.Registro1(Hash({{"MONTO", N(7)}}));
    // The bare name and the name with "SUM." both reset the same entry.
    f.ctx->ResetAcumuladoresSeleccionados(Lista({T("SUM.TOTAL_LINEAS")}));
    EXPECT_EQ(f.Acum("SUM.TOTAL_LINEAS")->ComoEntero(), 0);

    // Lowercase "sum." is not taken as the prefix and creates "SUM.sum.TOTAL_LINEAS". "", 3 and
    // nil are skipped. "  " creates "SUM.  ". That makes 3 entries in all.
    f.ctx->ResetAcumuladoresSeleccionados(Lista({T("sum.TOTAL_LINEAS"), T(""), N(3), Valor(), T("  ")}));
    EXPECT_EQ(f.Acum("SUM.sum.TOTAL_LINEAS")->ComoEntero(), 0);
    EXPECT_EQ(f.Acum("SUM.  ")->ComoEntero(), 0);
    EXPECT_EQ(f.ctx->GetAcumuladores().ComoHash().Tamano(), 3u);

    const Valor antes = f.ctx->GetVariables();
    // A text instead of an array changes nothing, so the variable set keeps the same instance.
    f.ctx->ResetAcumuladoresSeleccionados(T("TOTAL_LINEAS"));  // not an array: nothing at all
    EXPECT_TRUE(f.ctx->GetVariables().MismaInstancia(antes));
}

// Each accumulator keeps adding to its own entry when the host takes entries
// out of the accumulator record, or puts them back in another order.
TEST(ContextoAcumuladores, EntriesMovedByTheHostStillGetTheirOwnAmounts) {
    Fixture f(Hash({{"A", Acumulador("UNO")}, {"B", Acumulador("DIEZ")}}));
    const Valor campos = Hash({{"UNO", N(1)}, {"DIEZ", N(10)}});
    // Two records give A = 2 and B = 20.
    f.Registro1(campos);
    f.Registro1(campos);  // the entries exist now, and were found where they stand
    ValorHash& acumuladores = f.ctx->GetAcumuladores().ComoHash();
    acumuladores.Borrar("SUM.A");  // B now stands where A stood
    // A is created again with 1 while B goes on to 30.
    f.Registro1(campos);
    ASSERT_NE(f.Acum("SUM.A"), nullptr);
    EXPECT_EQ(f.Acum("SUM.A")->ComoEntero(), 1);
    EXPECT_EQ(f.Acum("SUM.B")->ComoEntero(), 30);
    const Valor a = *f.Acum("SUM.A");
    acumuladores.Borrar("SUM.A");
    acumuladores.Borrar("SUM.B");
    acumuladores.Asignar("SUM.B", N(100));
    // The entries are put back in swapped order, with B set to 100.
    acumuladores.Asignar("SUM.A", a);
    f.Registro1(campos);
    f.Registro1(campos);
    // Two more records give A 1 → 3 and B 100 → 120, so each amount still goes to its own name.
    EXPECT_EQ(f.Acum("SUM.A")->ComoEntero(), 3);
    EXPECT_EQ(f.Acum("SUM.B")->ComoEntero(), 120);
}

TEST(ContextoAcumuladores, FirstFullResetIsSkippedWhenAsked) {
    Fixture f(Hash({}));
    f.opciones.ComoHash().Asignar("lOmitirResetInicialAcumuladores", Valor::Logico(true));
    f.opciones.ComoHash().Asignar("hAcumuladoresIniciales", Hash({{"SUM.TOTAL_LINEAS", N(5)}}));
    // Create is called again so that the options set after construction are read.
    f.ctx->Create();
    f.ctx->ResetAcumuladores();
    // The first full reset keeps the initial value of 5 and sets the flag in the options record to
    // false, so the second reset empties the accumulators.
    EXPECT_EQ(f.Acum("SUM.TOTAL_LINEAS")->ComoEntero(), 5);
    EXPECT_FALSE(f.opciones.ComoHash().Obtener("lOmitirResetInicialAcumuladores").ComoLogico());
    f.ctx->ResetAcumuladores();
    EXPECT_TRUE(f.ctx->GetAcumuladores().ComoHash().Vacio());

    // Only the logical true skips.
    f.opciones.ComoHash().Asignar("lOmitirResetInicialAcumuladores", N(1));
    // This creates "SUM.X", which the following full reset must remove, since the number 1 does
    // not count as true.
    f.ctx->ResetAcumuladoresSeleccionados(Lista({T("X")}));
    f.ctx->ResetAcumuladores();
    EXPECT_TRUE(f.ctx->GetAcumuladores().ComoHash().Vacio());
}

// «IF(OMEMQUERY.TIPODOC == 'A', LINEAS_FACTURA.TOTAL_LINEA, 0)» as the fake's plan.
Valor PlanPorTipo(std::string_view tipo, Valor falso = NodoValor(N(0))) {
    return NodoSi(NodoComparacion(NodoVariable("OMEMQUERY.TIPODOC"), "==", NodoValor(T(tipo))),
                  NodoVariable("LINEAS_FACTURA.TOTAL_LINEA"), std::move(falso));
}

// A detail record with the document type and a whole-number line total.
Valor Linea(std::string_view tipo, std::int64_t total) {
    return Hash({{"OMEMQUERY.TIPODOC", T(tipo)}, {"LINEAS_FACTURA.TOTAL_LINEA", N(total)}});
}

TEST(ContextoAcumuladores, SimpleShapeFalseIsZeroLeavesNoEntry) {
    auto e = Crear<FakeEvaluador>();
    e->planes["IF_A"] = PlanPorTipo("A");
    Fixture f(Hash({{"SOLO_A", Acumulador("IF_A")}}), e);
    const ValorArray& plan = f.ctx->aAccumulatorRuntimePlans->En(1).ComoArray();
    // The plan is marked conditional, usable in the simple form, and its false branch adds
    // nothing. A "B" record therefore leaves no entry.
    EXPECT_TRUE(CampoDe(plan, kCondicional).ComoLogico());
    EXPECT_TRUE(CampoDe(plan, kSimpleUsable).ComoLogico());
    EXPECT_TRUE(CampoDe(plan, kFalsoNoSuma).ComoLogico());

    f.Registro1(Linea("B", 10));
    EXPECT_EQ(f.Acum("SUM.SOLO_A"), nullptr);
    f.Registro1(Linea("A", 10));
    EXPECT_EQ(f.Acum("SUM.SOLO_A")->ComoEntero(), 10);
}

TEST(ContextoAcumuladores, SimpleShapeWithOtherFalseBranchIsEvaluated) {
    auto e = Crear<FakeEvaluador>();
    e->planes["IF_A"] = PlanPorTipo("A", NodoValor(N(1)));
    Fixture f(Hash({{"A_O_UNO", Acumulador("IF_A")}}), e);
    // The false branch is 1, not 0, so a "B" record adds 1.
    f.Registro1(Linea("B", 10));
    EXPECT_EQ(f.Acum("SUM.A_O_UNO")->ComoEntero(), 1);
}

TEST(ContextoAcumuladores, SharedConditionIsEvaluatedOncePerCall) {
    for (bool simple : {true, false}) {
        auto e = Crear<FakeEvaluador>();
        // Two plan trees, built separately, with the same condition.
        e->planes["IF_A_TOTAL"] = PlanPorTipo("A");
        // X and Y are separate trees with the same condition. Z compares against "B" instead.
        e->planes["IF_A_UNO"] = PlanPorTipo("A", NodoValor(N(1)));
        e->planes["IF_B"] = PlanPorTipo("B");
        if (!simple) e->retirados.insert(IEvaluador::Operacion::CompileSimpleAccumulatorPlan);
        Fixture f(Hash({{"X", Acumulador("IF_A_TOTAL")}, {"Y", Acumulador("IF_A_UNO")}, {"Z", Acumulador("IF_B")}}),
                  e);
        const auto clave = [&](int i) {
            return std::string(CampoDe(f.ctx->aAccumulatorRuntimePlans->En(i).ComoArray(), kClaveCondicion).ComoTexto());
        };
        EXPECT_EQ(clave(1), clave(2));
        EXPECT_NE(clave(1), clave(3));
        // The key is written into the plan record kept in the fake's map, which shows the context
        // stores it in that same record.
        EXPECT_EQ(ValorAString(e->planes["IF_A_TOTAL"].ComoHash().Obtener("_conditionKey")), clave(1));

        f.Registro1(Linea("A", 10));
        // Three accumulators but only two distinct conditions give 2 evaluations. In the general
        // path this counts the comparison nodes.
        EXPECT_EQ(simple ? e->condicionesSimples : e->nodosCondicion, 2) << "simple " << simple;
        EXPECT_EQ(f.Acum("SUM.X")->ComoEntero(), 10);
        EXPECT_EQ(f.Acum("SUM.Y")->ComoEntero(), 10);
        if (simple) {
            EXPECT_EQ(f.Acum("SUM.Z"), nullptr);
        } else {
            // Without the simple form, Z's false branch is evaluated and its 0 creates the entry.
            EXPECT_EQ(f.Acum("SUM.Z")->ComoEntero(), 0);  // the general path adds the false branch's 0
        }
        f.Registro1(Linea("B", 10));
        EXPECT_EQ(simple ? e->condicionesSimples : e->nodosCondicion, 4);
        // Y gets 10 from the "A" record and then its false 1 from the "B" record.
        EXPECT_EQ(f.Acum("SUM.Y")->ComoEntero(), 11);
    }
}

TEST(ContextoAcumuladores, ConditionTruthUsesTheContextsWordLists) {
    struct Caso {
        Valor condicion;
        bool cumple;
    };
    // Truth comes from the context's word lists: "si", "x", "T", " .t. ", "verdadero", 2 and a
    // non-empty list are true. "No", "Falso", "0", 0, blank text, nil, a date, an empty record and
    // a logical false are false.
    const Caso casos[] = {
        {T("si"), true},     {T("No"), false},     {T("x"), true},         {T(""), false},
        {T("T"), true},      {T(" .t. "), true},   {T("verdadero"), true}, {T("Falso"), false},
        {T("0"), false},     {N(0), false},        {N(2), true},           {T(" \t\r\n"), false},
        {Valor(), false},    {Valor::Fecha(0), false}, {Valor::NuevoHash(), false},
        {Lista({N(1)}), true}, {Valor::Logico(false), false},
    };
    for (const Caso& c : casos) {
        auto e = Crear<FakeEvaluador>();
        // The condition is a bare variable, not a comparison, so the fake offers no simple plan
        // for it.
        e->planes["SI_COND"] = NodoSi(NodoVariable("COND"), NodoValor(N(1)), NodoValor(N(0)));
        Fixture f(Hash({{"A", Acumulador("SI_COND")}}), e);
        f.Registro1(Hash({{"COND", c.condicion}}));
        EXPECT_EQ(f.Acum("SUM.A")->ComoEntero(), c.cumple ? 1 : 0) << ValorAString(c.condicion);
    }
}

TEST(ContextoAcumuladores, PlanCacheIsKeptAcrossCreateAndEmptiedBySetEvaluador) {
    auto e = Crear<FakeEvaluador>();
    e->planes["IF_A"] = PlanPorTipo("A");
    Fixture f(Hash({{"A", Acumulador("IF_A")}, {"B", Acumulador("IF_A")}}), e);
    // Both accumulators share the text "IF_A", so it is compiled only once.
    EXPECT_EQ(e->compilaciones, 1);  // one compilation per distinct text
    f.ctx->Create();
    EXPECT_EQ(e->compilaciones, 1);
    // SetEvaluador empties the cache, so the next Create compiles again.
    f.ctx->SetEvaluador(e);
    f.ctx->Create();
    EXPECT_EQ(e->compilaciones, 2);
    const Valor sinPlan = f.ctx->hAccumulatorFormulaPlans->Obtener("IF_A");
    EXPECT_TRUE(sinPlan.EsHash());

    Fixture g(Hash({{"A", Acumulador("SIN_PLAN")}}));
    // A formula with no plan is cached as false rather than as a plan record.
    EXPECT_FALSE(g.ctx->hAccumulatorFormulaPlans->Obtener("SIN_PLAN").ComoLogico());
}

TEST(ContextoAcumuladores, LighterSetWhenTheCacheIsInvalid) {
    auto e = Crear<FakeEvaluador>();
    e->manejadores["U"] = [](FakeEvaluador& ev, const ValorHash& v) {
        const Valor* u = v.Buscar(std::string_view("U"));
        return u ? *u : ev.Error("[Variable no encontrada: U]");
    };
    e->manejadores["5"] = [](FakeEvaluador&, const ValorHash&) { return N(5); };
    Fixture f(Hash({{"A", Acumulador("U")}}), e);
    // hUserVars is set after Create, so it comes into play only when the variable set is rebuilt.
    f.opciones.ComoHash().Asignar("hUserVars", Hash({{"U", Acumulador("5")}}));
    f.ctx->PushRegistroDetalle(Hash({}), N(0), N(1), Valor(), Valor());
    f.ctx->AcumularDetalle();  // cache invalid: only "VAR.U" is there
    EXPECT_EQ(f.Acum("SUM.A"), nullptr);
    // Rebuilding the full set makes U available, so the handler returns 5.
    f.ctx->GetVariables();
    f.ctx->AcumularDetalle();
    EXPECT_EQ(f.Acum("SUM.A")->ComoEntero(), 5);
}

TEST(ContextoAcumuladores, WithoutOptionalOperationsEveryFormulaIsEvaluated) {
    auto e = Crear<FakeEvaluador>(false);
    e->planes["IF_A"] = PlanPorTipo("A");
    e->manejadores["IF_A"] = [](FakeEvaluador&, const ValorHash& v) {
        return v.Obtener("OMEMQUERY.TIPODOC").ComoTexto() == "A" ? v.Obtener("LINEAS_FACTURA.TOTAL_LINEA") : N(0);
    };
    Fixture f(Hash({{"A", Acumulador("IF_A")}}), e);
    // An evaluator that offers nothing is never asked to compile, and its formulas are cached as
    // having no plan.
    EXPECT_EQ(e->compilaciones, 0);
    EXPECT_FALSE(f.ctx->hAccumulatorFormulaPlans->Obtener("IF_A").ComoLogico());
    f.Registro1(Linea("B", 10));
    // Unlike the simple path, the formula's 0 on a "B" record still creates the entry.
    EXPECT_EQ(f.Acum("SUM.A")->ComoEntero(), 0);  // the formula's 0 creates the entry
    f.Registro1(Linea("A", 10));
    EXPECT_EQ(f.Acum("SUM.A")->ComoEntero(), 10);
}

// Each optional operation withdrawn alone: the plan fields say which path is
// left, and the amounts stay right on every path.
TEST(ContextoAcumuladores, EachWithdrawnOperationFallsBackToTheNextPath) {
    using Op = IEvaluador::Operacion;
    struct Caso {
        Op retirada;
        bool planUsable, simpleUsable, falsoNoSuma;
        bool entradaTrasFalso;  // a false record creates the entry (with 0)
    };
    // Withdrawing either plan operation leaves only formula evaluation. Withdrawing any of the
    // three other simple operations leaves the general plan. Without SimpleAccumulatorFalseIsZero
    // the simple form stays usable, but the false branch is added.
    const Caso casos[] = {
        {Op::EvaluateFormulaPlan, false, false, false, true},
        {Op::CompileFormulaPlan, false, false, false, true},
        {Op::CompileSimpleAccumulatorPlan, true, false, false, true},
        {Op::EvaluateSimpleAccumulatorCondition, true, false, false, true},
        {Op::EvaluateSimpleAccumulatorValue, true, false, false, true},
        {Op::SimpleAccumulatorFalseIsZero, true, true, false, true},
    };
    for (const Caso& c : casos) {
        auto e = Crear<FakeEvaluador>();
        e->retirados.insert(c.retirada);
        e->planes["IF_A"] = PlanPorTipo("A");
        e->manejadores["IF_A"] = [](FakeEvaluador&, const ValorHash& v) {
            return v.Obtener("OMEMQUERY.TIPODOC").ComoTexto() == "A" ? v.Obtener("LINEAS_FACTURA.TOTAL_LINEA") : N(0);
        };
        Fixture f(Hash({{"A", Acumulador("IF_A")}}), e);
        const ValorArray& plan = f.ctx->aAccumulatorRuntimePlans->En(1).ComoArray();
        // The enum's integer value is used only to label failures.
        const int i = static_cast<int>(c.retirada);
        EXPECT_EQ(CampoDe(plan, kPlanUsable).ComoLogico(), c.planUsable) << i;
        EXPECT_EQ(CampoDe(plan, kSimpleUsable).ComoLogico(), c.simpleUsable) << i;
        EXPECT_EQ(CampoDe(plan, kFalsoNoSuma).ComoLogico(), c.falsoNoSuma) << i;
        f.Registro1(Linea("B", 10));
        EXPECT_EQ(f.Acum("SUM.A") != nullptr, c.entradaTrasFalso) << i;
        f.Registro1(Linea("A", 10));
        // The "B" record added 0 and the "A" record added 10, so every path ends at 10.
        EXPECT_EQ(f.Acum("SUM.A")->ComoEntero(), 10) << i;
    }
}

// A formula without a plan: the first preparation keeps the evaluator's
// answer, later ones find the cache's false.
TEST(ContextoAcumuladores, PlanFieldOfAFormulaWithoutPlan) {
    Fixture f(Hash({{"A", Acumulador("SIN_PLAN")}, {"B", Acumulador("SIN_PLAN")}}));
    // The first accumulator keeps the evaluator's nil answer, and the second finds the cache's
    // false for the same text.
    EXPECT_TRUE(CampoDe(f.ctx->aAccumulatorRuntimePlans->En(1).ComoArray(), kPlan).EsNil());
    const Valor cacheado = CampoDe(f.ctx->aAccumulatorRuntimePlans->En(2).ComoArray(), kPlan);
    ASSERT_TRUE(cacheado.EsLogico());
    EXPECT_FALSE(cacheado.ComoLogico());
    f.ctx->Create();
    EXPECT_TRUE(CampoDe(f.ctx->aAccumulatorRuntimePlans->En(1).ComoArray(), kPlan).EsLogico());
}

// A failure that escapes the evaluator half-way must not leave a variable
// set whose "SUM." entries disagree with the accumulators already changed.
TEST(ContextoAcumuladores, FailureMidwayStillInvalidatesTheVariableSet) {
    auto e = Crear<FakeEvaluador>();
    e->manejadores["FALLA"] = [](FakeEvaluador&, const ValorHash&) -> Valor { throw std::runtime_error("fallo"); };
    Fixture f(Hash({{"A", Acumulador("MONTO")}, {"B", Acumulador("FALLA")}}), e);
    f.ctx->PushRegistroDetalle(Hash({{"MONTO", N(3)}}), N(0), N(1), Valor(), Valor());
    // Reading the variables here builds a set with 0, which the failed call must then invalidate.
    EXPECT_EQ(f.ctx->GetVariables().ComoHash().Obtener("SUM.A").ComoEntero(), 0);
    EXPECT_THROW(f.ctx->AcumularDetalle(), std::runtime_error);
    // A comes before B, so its 3 was already added when B's handler threw.
    EXPECT_EQ(f.Acum("SUM.A")->ComoEntero(), 3);
    EXPECT_EQ(f.ctx->GetVariables().ComoHash().Obtener("SUM.A").ComoEntero(), 3);
}

TEST(ContextoAcumuladores, WithoutEvaluatorNothingHappens) {
    // With no connector and no evaluator, preparing, pushing and accumulating must all pass
    // without error.
    auto ctx = Crear<TContextoEjecucion>(nullptr, nullptr,
                                         Hash({{"hAcumVars", Hash({{"A", Acumulador("MONTO")}})}}));
    ctx->PrepareAccumulatorRuntimePlans();
    ctx->PushRegistroDetalle(Hash({{"MONTO", N(3)}}), N(0), N(1), Valor(), Valor());
    const Valor antes = ctx->GetVariables();
    ctx->AcumularDetalle();
    EXPECT_TRUE(ctx->GetAcumuladores().ComoHash().Vacio());
    // The variable set keeps the same instance, since nothing was invalidated.
    EXPECT_TRUE(ctx->GetVariables().MismaInstancia(antes));
}

}  // namespace
}  // namespace ovrin::prueba
