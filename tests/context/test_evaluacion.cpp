// The evaluation API: structured results, temporary states, warnings,
// discards, the critical composition error and the fallbacks.
#include <gtest/gtest.h>

#include <stdexcept>

#include "context/FakeEvaluador.h"
#include "context/TContextoEjecucion.h"

namespace ovrin::prueba {
namespace {

// The connector supplies TOTAL = 100 and SI = true. A subclass or a preconfigured fake evaluator
// can be passed in; otherwise a default fake is used.
struct Fixture {
    Ref<FakeConector> conector = Crear<FakeConector>();
    Ref<FakeEvaluador> evaluador;
    Ref<TContextoEjecucion> ctx;

    explicit Fixture(Ref<FakeEvaluador> e = Crear<FakeEvaluador>()) : evaluador(std::move(e)) {
        conector->variables = Hash({{"TOTAL", N(100)}, {"SI", Valor::Logico(true)}});
        // A user variable that fails on every assembly, leaving the last error set.
        Valor opciones = Hash({{"hUserVars", Hash({{"AUX", Hash({{"formula", T("NO_EXISTE")}})}})}});
        ctx = Crear<TContextoEjecucion>(conector, evaluador, opciones);
        ctx->Create();
    }
};

// En reads one key of a result hash.
const Valor& En(const Valor& r, std::string_view k) { return r.ComoHash().Obtener(k); }

// Claves lists a record's keys in iteration order, so tests can check the exact layout of a
// result.
std::vector<std::string> Claves(const Valor& registro) {
    std::vector<std::string> claves;
    for (const auto& [k, v] : registro.ComoHash().Entradas()) claves.emplace_back(ValorAString(k));
    return claves;
}

// A valid formula gives valor, lError and cError in that order, with no error, even though the
// failing AUX variable left an error set. Conditions give lVisible, cMotivo, lError and cError. A
// plan hash is evaluated and its text argument is ignored.
TEST(ContextoEvaluacion, ValidResultsDoNotInheritTheAssemblyError) {
    Fixture f;
    const Valor r = f.ctx->EvaluarFormulaConEstado(T("TOTAL"));
    EXPECT_EQ(Claves(r), (std::vector<std::string>{"valor", "lError", "cError"}));
    EXPECT_EQ(En(r, "valor").ComoEntero(), 100);
    EXPECT_FALSE(En(r, "lError").ComoLogico());
    EXPECT_EQ(En(r, "cError").ComoTexto(), "");

    f.ctx->PushVariablesLocales(Valor());  // assemble again inside the condition
    const Valor c = f.ctx->EvaluarCondicionConEstado(T("SI"), Hash({{"lLastPageDisponible", Valor::Logico(false)}}));
    EXPECT_EQ(Claves(c), (std::vector<std::string>{"lVisible", "cMotivo", "lError", "cError"}));
    EXPECT_TRUE(En(c, "lVisible").ComoLogico());
    EXPECT_FALSE(En(c, "lError").ComoLogico());
    EXPECT_TRUE(f.ctx->GetAvisos().ComoArray().Vacio());

    const Valor plan = NodoVariable("TOTAL");
    const Valor p = f.ctx->EvaluarPlanFormulaConEstado(plan, T("no se usa"));
    EXPECT_EQ(En(p, "valor").ComoEntero(), 100);
    EXPECT_FALSE(En(p, "lError").ComoLogico());
}

// A failed formula sets lError and puts the evaluator's message into both cError and valor. It
// also appends one warning in the form "Error de formula: <text> -> <message>".
TEST(ContextoEvaluacion, FailedFormulaReportsTheErrorAndAddsOneWarning) {
    Fixture f;
    const Valor r = f.ctx->EvaluarFormulaConEstado(T("CAMPO_QUE_NO_EXISTE"));
    EXPECT_TRUE(En(r, "lError").ComoLogico());
    EXPECT_EQ(En(r, "cError").ComoTexto(), "[Variable no encontrada: CAMPO_QUE_NO_EXISTE]");
    EXPECT_EQ(En(r, "valor").ComoTexto(), "[Variable no encontrada: CAMPO_QUE_NO_EXISTE]");
    const ValorArray& avisos = f.ctx->GetAvisos().ComoArray();
    ASSERT_EQ(avisos.Tamano(), 1u);
    EXPECT_EQ(avisos.En(1).ComoTexto(),
              "Error de formula: CAMPO_QUE_NO_EXISTE -> [Variable no encontrada: CAMPO_QUE_NO_EXISTE]");
}

// A failed condition sets lError, is not visible and carries the reason "condicion no valida".
// Unlike a failed formula it adds no warning, and CumpleCondicionConEstado returns false for it.
TEST(ContextoEvaluacion, FailedConditionIsInvalidNeverVisibleAndWarnsNothing) {
    Fixture f;
    const Valor r = f.ctx->EvaluarCondicionConEstado(T("CAMPO_QUE_NO_EXISTE"),
                                                     Hash({{"lLastPageDisponible", Valor::Logico(false)}}));
    EXPECT_TRUE(En(r, "lError").ComoLogico());
    EXPECT_FALSE(En(r, "lVisible").ComoLogico());
    EXPECT_EQ(En(r, "cMotivo").ComoTexto(), "condicion no valida");
    EXPECT_NE(std::string(En(r, "cError").ComoTexto()).find("Variable no encontrada"), std::string::npos);
    EXPECT_TRUE(f.ctx->GetAvisos().ComoArray().Vacio());
    EXPECT_FALSE(f.ctx->CumpleCondicionConEstado(T("CAMPO_QUE_NO_EXISTE")));
}

// The handler returns false only when lLastPageDisponible is present and false. The overlay
// therefore gives false, the plain call right after gives true, and in the end the evaluator holds
// the base state again with the flag true.
TEST(ContextoEvaluacion, TemporaryStateHoldsForOneEvaluationOnly) {
    Fixture f;
    f.evaluador->manejadores["LastPage()"] = [](FakeEvaluador& e, const ValorHash&) {
        const Valor* d = e.Estado().Buscar(std::string_view("lLastPageDisponible"));
        return Valor::Logico(!(d && !d->ComoLogico()));
    };
    const Valor temporal = Hash({{"lLastPageDisponible", Valor::Logico(false)}});
    EXPECT_FALSE(f.ctx->CumpleCondicionConEstado(T("LastPage()"), temporal));
    EXPECT_TRUE(f.ctx->CumpleCondicion(T("LastPage()")));
    const Valor r = f.ctx->EvaluarCondicionConEstado(T("LastPage()"), temporal);
    EXPECT_FALSE(En(r, "lVisible").ComoLogico());
    EXPECT_FALSE(En(r, "lError").ComoLogico());
    EXPECT_TRUE(f.ctx->lEvaluatorStateSynchronized);
    EXPECT_FALSE(f.evaluador->Estado().Contiene("lLastPageDisponible"));
}

// When the evaluator throws, the runtime_error reaches the caller, but the base state has already
// been restored and the sync flag reset.
TEST(ContextoEvaluacion, StateIsRestoredWhenAFailureEscapesTheEvaluator) {
    Fixture f;
    f.evaluador->fallarEnCondicion = true;
    EXPECT_THROW(
        f.ctx->EvaluarCondicionConEstado(T("X"), Hash({{"lLastPageDisponible", Valor::Logico(false)}})),
        std::runtime_error);
    EXPECT_FALSE(f.evaluador->Estado().Contiene("lLastPageDisponible"));
    EXPECT_TRUE(f.ctx->lEvaluatorStateSynchronized);
}

// An evaluator returning a non-hash condition result yields the usual four keys: not visible,
// reason "condicion no valida", and lError false.
TEST(ContextoEvaluacion, NonRecordConditionResultIsInvalidButNotAnError) {
    class Raro : public FakeEvaluador {
    public:
        Valor EvaluarCondicion(const Valor&, const Valor&) override { return T("no es un registro"); }
    };
    Fixture f(Crear<Raro>());
    f.ctx->GetVariables();
    const Valor r = f.ctx->EvaluarCondicion(T("X"));
    EXPECT_EQ(Claves(r), (std::vector<std::string>{"lVisible", "cMotivo", "lError", "cError"}));
    EXPECT_FALSE(En(r, "lVisible").ComoLogico());
    EXPECT_EQ(En(r, "cMotivo").ComoTexto(), "condicion no valida");
    EXPECT_FALSE(En(r, "lError").ComoLogico());
}

// A nil plan falls back to evaluating the text. A hash plan wins over the text, so SI gives true
// although the text is TOTAL. Compiling returns a hash only when the fake has a plan for that
// text, and EvaluarTexto renders 100 as "100".
TEST(ContextoEvaluacion, PlanFallsBackToTheTextWhenNotARecord) {
    Fixture f;
    EXPECT_EQ(f.ctx->EvaluarPlanFormula(Valor(), T("TOTAL")).ComoEntero(), 100);
    EXPECT_EQ(f.ctx->EvaluarPlanFormula(NodoVariable("SI"), T("TOTAL")).ComoLogico(), true);
    f.evaluador->planes["TOTAL"] = NodoVariable("TOTAL");
    EXPECT_TRUE(f.ctx->CompilarPlanFormula(T("TOTAL")).EsHash());
    EXPECT_TRUE(f.ctx->CompilarPlanFormula(T("OTRA")).EsNil());
    EXPECT_EQ(f.ctx->EvaluarTexto(T("TOTAL")).ComoTexto(), "100");
}

// FakeEvaluador(false) lacks the optional operations. Compiling returns nil without reaching the
// fake, no resolved cache is cleared, and the options are never handed over.
TEST(ContextoEvaluacion, EvaluatorWithoutOptionalOperations) {
    Fixture f(Crear<FakeEvaluador>(false));
    f.evaluador->planes["TOTAL"] = NodoVariable("TOTAL");
    EXPECT_TRUE(f.ctx->CompilarPlanFormula(T("TOTAL")).EsNil());
    EXPECT_EQ(f.evaluador->compilaciones, 0);
    EXPECT_EQ(f.evaluador->limpiezasCacheResuelta, 0);
    EXPECT_TRUE(f.evaluador->opciones.EsNil());
    // The plan is ignored: the text is evaluated.
    EXPECT_EQ(f.ctx->EvaluarPlanFormula(NodoVariable("SI"), T("TOTAL")).ComoEntero(), 100);
    // Without EsResultadoError nothing counts as an error.
    const Valor r = f.ctx->EvaluarFormulaConEstado(T("CAMPO_QUE_NO_EXISTE"));
    EXPECT_FALSE(En(r, "lError").ComoLogico());
    EXPECT_EQ(En(r, "cError").ComoTexto(), "");
    EXPECT_TRUE(f.ctx->GetAvisos().ComoArray().Vacio());
    const Valor c = f.ctx->EvaluarCondicion(T("CAMPO_QUE_NO_EXISTE"));
    EXPECT_FALSE(En(c, "lVisible").ComoLogico());
    EXPECT_FALSE(En(c, "lError").ComoLogico());
}

// With GetLastError withdrawn, a formula's cError falls back to the result value. A condition's
// cError falls back to the capitalised "Condicion no valida", unlike the lowercase cMotivo.
TEST(ContextoEvaluacion, MessagesWithoutGetLastError) {
    auto e = Crear<FakeEvaluador>();
    e->retirados.insert(IEvaluador::Operacion::GetLastError);
    Fixture f(e);
    const Valor r = f.ctx->EvaluarFormulaConEstado(T("CAMPO_QUE_NO_EXISTE"));
    EXPECT_EQ(En(r, "cError").ComoTexto(), "[Variable no encontrada: CAMPO_QUE_NO_EXISTE]");  // the value
    const Valor c = f.ctx->EvaluarCondicion(T("CAMPO_QUE_NO_EXISTE"));
    EXPECT_EQ(En(c, "cError").ComoTexto(), "Condicion no valida");
}

// Without an evaluator, formulas, texts and plans return the text unchanged. Every condition
// passes, even .F., compiling yields nil, and structured results report no error with the text as
// valor.
TEST(ContextoEvaluacion, NoEvaluatorFallbacks) {
    auto ctx = Crear<TContextoEjecucion>();
    EXPECT_EQ(ctx->EvaluarFormula(T("1 + 1")).ComoTexto(), "1 + 1");
    EXPECT_EQ(ctx->EvaluarTexto(T("1 + 1")).ComoTexto(), "1 + 1");
    EXPECT_EQ(ctx->EvaluarPlanFormula(NodoValor(N(1)), T("1 + 1")).ComoTexto(), "1 + 1");
    EXPECT_TRUE(ctx->CumpleCondicion(T(".F.")));
    EXPECT_TRUE(ctx->CumpleCondicionConEstado(T(".F."), Hash({})));
    EXPECT_TRUE(ctx->CompilarPlanFormula(T("1")).EsNil());
    const Valor c = ctx->EvaluarCondicion(T(".F."));
    EXPECT_TRUE(En(c, "lVisible").ComoLogico());
    EXPECT_FALSE(En(c, "lError").ComoLogico());
    const Valor r = ctx->EvaluarFormulaConEstado(T("X"));
    EXPECT_EQ(En(r, "valor").ComoTexto(), "X");
    EXPECT_FALSE(En(r, "lError").ComoLogico());
    EXPECT_EQ(En(r, "cError").ComoTexto(), "");
}

// A discard with a nil object still records all five keys, with an empty id. Create empties both
// the warnings and the discards.
TEST(ContextoEvaluacion, WarningsAndDiscards) {
    Fixture f;
    f.ctx->AddAviso(T("Aviso de prueba"));
    EXPECT_EQ(f.ctx->GetAvisos().ComoArray().Tamano(), 1u);
    f.ctx->DescartarObjeto(Valor(), T("condicion falsa"));
    const ValorArray& d = f.ctx->GetDescartados().ComoArray();
    ASSERT_EQ(d.Tamano(), 1u);
    EXPECT_EQ(Claves(d.En(1)), (std::vector<std::string>{"id", "tipo", "nombre", "motivo", "condicion"}));
    EXPECT_EQ(En(d.En(1), "motivo").ComoTexto(), "condicion falsa");
    EXPECT_EQ(En(d.En(1), "id").ComoTexto(), "");
    f.ctx->Create();  // a new run empties both
    EXPECT_TRUE(f.ctx->GetAvisos().ComoArray().Vacio());
    EXPECT_TRUE(f.ctx->GetDescartados().ComoArray().Vacio());
}

// The critical error is trimmed, and blank text is ignored. The first non-blank message is kept
// and added once as a warning, later ones are ignored, and Create clears it.
TEST(ContextoEvaluacion, OnlyTheFirstCriticalErrorIsKept) {
    Fixture f;
    f.ctx->SetErrorCriticoComposicion(T("   "));
    EXPECT_FALSE(f.ctx->HasErrorCriticoComposicion());
    EXPECT_TRUE(f.ctx->GetAvisos().ComoArray().Vacio());
    f.ctx->SetErrorCriticoComposicion(T("  \tpagina sin espacio  "));
    EXPECT_TRUE(f.ctx->HasErrorCriticoComposicion());
    EXPECT_EQ(f.ctx->GetErrorCriticoComposicion(), "pagina sin espacio");
    f.ctx->SetErrorCriticoComposicion(T("otro"));
    EXPECT_EQ(f.ctx->GetErrorCriticoComposicion(), "pagina sin espacio");
    const ValorArray& avisos = f.ctx->GetAvisos().ComoArray();
    ASSERT_EQ(avisos.Tamano(), 1u);
    EXPECT_EQ(avisos.En(1).ComoTexto(), "pagina sin espacio");
    f.ctx->Create();
    EXPECT_FALSE(f.ctx->HasErrorCriticoComposicion());
}

}  // namespace
}  // namespace ovrin::prueba
