// Lifecycle, options, progress and the synchronisation of the evaluator state.
#include <gtest/gtest.h>

#include "context/FakeEvaluador.h"
#include "context/TContextoEjecucion.h"
#include "values/ErrorOvrin.h"

namespace ovrin::prueba {
namespace {

struct Fixture {
    Ref<FakeConector> conector = Crear<FakeConector>();
    Ref<FakeEvaluador> evaluador = Crear<FakeEvaluador>();
};

TEST(ContextoCiclo, CreateSetsStartingPageFromOptionsClampedToOne) {
    struct Caso {
        Valor pagina, total;
        std::int64_t esperadaPagina, esperadoTotal;
    };
    const Caso casos[] = {
        {N(2), N(5), 2, 5},
        {N(0), N(-3), 1, 1},
        {Valor::Flotante(3.9, 1), Valor::Flotante(7.2, 1), 3, 7},
        {Valor(), Valor(), 1, 1},  // absent: defaults
    };
    for (const Caso& c : casos) {
        Fixture f;
        auto opciones = Crear<ValorHash>();
        // Only non-nil values are stored, so the last row checks missing keys rather than keys
        // holding nil.
        if (!c.pagina.EsNil()) opciones->Asignar("nPaginaActualRuntime", c.pagina);
        if (!c.total.EsNil()) opciones->Asignar("nTotalPaginasRuntime", c.total);
        auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, Valor::Hash(opciones));
        // On success Create returns the context itself. The refusal test below checks for nullptr
        // in its place.
        ASSERT_EQ(ctx->Create(), ctx.get());
        EXPECT_TRUE(ctx->lCreated);
        // Estado() is the last state record the fake evaluator received. Each Fixture has its own
        // evaluator, so no records carry over between cases.
        const ValorHash& estado = f.evaluador->Estado();
        EXPECT_EQ(estado.Obtener("nPaginaActual").ComoEntero(), c.esperadaPagina);
        EXPECT_EQ(estado.Obtener("nTotalPaginas").ComoEntero(), c.esperadoTotal);
    }
}

// With a null connector or a null evaluator, Create returns nullptr and leaves lCreated false. It
// also ignores the page option, so the page stays 1 although the option says 4.
TEST(ContextoCiclo, CreateRefusesWithoutCollaboratorsAndChangesNothing) {
    Fixture f;
    auto sinConector = Crear<TContextoEjecucion>(nullptr, f.evaluador, Hash({{"nPaginaActualRuntime", N(4)}}));
    EXPECT_EQ(sinConector->Create(), nullptr);
    EXPECT_FALSE(sinConector->lCreated);
    EXPECT_EQ(sinConector->nPaginaActual, 1);
    // estados holds every state record sent to the fake, so an empty list shows the refused Create
    // wrote nothing.
    EXPECT_TRUE(f.evaluador->estados.empty());

    auto sinEvaluador = Crear<TContextoEjecucion>(f.conector, nullptr, Valor());
    EXPECT_EQ(sinEvaluador->Create(), nullptr);
    EXPECT_FALSE(sinEvaluador->lCreated);
}

// A page option given as text "2" is not converted, clamped or defaulted. Create throws
// ErrorOvrin.
TEST(ContextoCiclo, NonNumberPageOptionIsAnUnhandledFailure) {
    Fixture f;
    auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, Hash({{"nPaginaActualRuntime", T("2")}}));
    EXPECT_THROW(ctx->Create(), ErrorOvrin);
}

// The caller's options hash goes to the evaluator and back out of GetOpciones as the same
// instance, not a copy. SetOpciones with a non-hash value installs a new empty hash and hands that
// same new instance to the evaluator.
TEST(ContextoCiclo, OptionsRecordIsSharedWithTheEvaluatorAndNonRecordsBecomeEmpty) {
    Fixture f;
    Valor opciones = Hash({{"modoEjecucion", T("real")}});
    auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, opciones);
    ctx->Create();
    // MismaInstancia compares identity, so this fails if either side held a copy that would miss
    // later edits to the caller's record.
    EXPECT_TRUE(f.evaluador->opciones.MismaInstancia(opciones));
    EXPECT_TRUE(ctx->GetOpciones().MismaInstancia(opciones));

    ctx->SetOpciones(T("no es un registro"));
    EXPECT_TRUE(ctx->GetOpciones().EsHash());
    EXPECT_TRUE(ctx->GetOpciones().ComoHash().Vacio());
    EXPECT_TRUE(f.evaluador->opciones.MismaInstancia(ctx->GetOpciones()));
}

// lTotalPaginasConocido is true only when the option is absent or exactly logical true. Text
// "true" and the number 1 both give false, so no truthiness coercion takes place.
TEST(ContextoCiclo, TotalPagesKnownOnlyWhenAbsentOrExactlyTrue) {
    struct Caso {
        Valor opcion;
        bool esperado;
    };
    const Caso casos[] = {{Valor(), true}, {Valor::Logico(true), true}, {Valor::Logico(false), false},
                          {T("true"), false}, {N(1), false}};
    for (const Caso& c : casos) {
        Fixture f;
        auto opciones = Crear<ValorHash>();
        if (!c.opcion.EsNil()) opciones->Asignar("lTotalPaginasConocido", c.opcion);
        auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, Valor::Hash(opciones));
        ctx->Create();
        EXPECT_EQ(f.evaluador->Estado().Obtener("lTotalPaginasConocido").ComoLogico(), c.esperado);
    }
}

TEST(ContextoCiclo, StateRecordCarriesPositionAndPaginationInOrder) {
    Fixture f;
    // The hPaginacionPorClaveRuntime option reaches the state under the key hPaginacionPorClave as
    // the same instance.
    Valor porClave = Hash({{"A-1", Hash({{"aPaginas", Lista({N(1), N(2)})}})}});
    auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, Hash({{"hPaginacionPorClaveRuntime", porClave}}));
    ctx->Create();
    Valor anterior = Hash({{"X", N(1)}});
    // The previous record passes through by identity. The nil next record becomes an empty hash in
    // the state.
    ctx->PushRegistroDetalle(Valor::NuevoHash(), N(3), N(9), anterior, Valor());
    const ValorHash& estado = f.evaluador->Estado();
    std::vector<std::string> claves;
    // Comparing against a fixed list relies on Entradas yielding keys in insertion order, so this
    // checks the order of the keys as well as their presence.
    for (const auto& [k, v] : estado.Entradas()) claves.emplace_back(k.ComoTexto());
    EXPECT_EQ(claves, (std::vector<std::string>{"nPaginaActual", "nTotalPaginas", "lTotalPaginasConocido",
                                                "nIndiceRegistro", "nTotalRegistros", "hRegistroAnterior",
                                                "hRegistroSiguiente", "hPaginacionPorClave"}));
    EXPECT_EQ(estado.Obtener("nIndiceRegistro").ComoEntero(), 3);
    EXPECT_EQ(estado.Obtener("nTotalRegistros").ComoEntero(), 9);
    EXPECT_TRUE(estado.Obtener("hRegistroAnterior").MismaInstancia(anterior));
    EXPECT_TRUE(estado.Obtener("hPaginacionPorClave").MismaInstancia(porClave));
    EXPECT_TRUE(estado.Obtener("hRegistroSiguiente").ComoHash().Vacio());
}

// Repeated plain syncs and a plain evaluation after Create add no state records. A sync with a
// temporary overlay writes exactly one record. The next plain sync writes the base state back
// (page 1, no overlay key), and the sync after that writes nothing.
TEST(ContextoCiclo, StateIsWrittenOnlyWhenChangedAndTemporaryStateIsUndoneNextTime) {
    Fixture f;
    auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, Hash({{"nTotalPaginasRuntime", N(5)}}));
    ctx->Create();
    // tras is the count of state records right after Create, the baseline for every later count.
    const std::size_t tras = f.evaluador->estados.size();
    ctx->SincronizarEstadoEvaluador();
    ctx->SincronizarEstadoEvaluador();
    ctx->EvaluarFormula(T("1"));
    EXPECT_EQ(f.evaluador->estados.size(), tras);

    ctx->SincronizarEstadoEvaluador(Hash({{"lLastPageDisponible", Valor::Logico(false)}, {"nPaginaActual", N(4)}}));
    ASSERT_EQ(f.evaluador->estados.size(), tras + 1);
    const ValorHash& temporal = f.evaluador->Estado();
    EXPECT_EQ(temporal.Obtener("nPaginaActual").ComoEntero(), 4);  // replaced in place
    // Position 0 shows the overlay value overwrote the existing entry in place instead of
    // appending a second nPaginaActual at the end.
    EXPECT_EQ(temporal.Posicion("nPaginaActual"), 0);
    EXPECT_FALSE(temporal.Obtener("lLastPageDisponible").ComoLogico());
    // Keys the overlay does not name keep their base values, here the total of 5 from the options.
    EXPECT_EQ(temporal.Obtener("nTotalPaginas").ComoEntero(), 5);
    // The false flag marks the evaluator as holding temporary state, which forces the next plain
    // sync to rewrite.
    EXPECT_FALSE(ctx->lEvaluatorStateSynchronized);

    ctx->SincronizarEstadoEvaluador();
    ASSERT_EQ(f.evaluador->estados.size(), tras + 2);
    EXPECT_EQ(f.evaluador->Estado().Obtener("nPaginaActual").ComoEntero(), 1);
    EXPECT_FALSE(f.evaluador->Estado().Contiene("lLastPageDisponible"));
    ctx->SincronizarEstadoEvaluador();
    EXPECT_EQ(f.evaluador->estados.size(), tras + 2);
}

// With no mode the result is "real". Only exact lowercase "disenador" enables designer mode;
// "Disenador" is returned as given but is not designer, and a number falls back to "real".
// Progress is on only when lProgressActive is logical true.
TEST(ContextoCiclo, RunModeAndProgressFlags) {
    struct Caso {
        Valor modo;
        std::string esperado;
        bool disenador;
    };
    const Caso casos[] = {{Valor(), "real", false},
                          {T("disenador"), "disenador", true},
                          {T("Disenador"), "Disenador", false},
                          {N(3), "real", false}};
    for (const Caso& c : casos) {
        // A default-built context has no collaborators, yet GetOpciones still returns a hash that
        // can be edited in place. The getters read it live on each call.
        auto ctx = Crear<TContextoEjecucion>();
        if (!c.modo.EsNil()) ctx->GetOpciones().ComoHash().Asignar("modoEjecucion", c.modo);
        EXPECT_EQ(ctx->GetModoEjecucion(), c.esperado);
        EXPECT_EQ(ctx->EsModoDisenador(), c.disenador);
    }
    auto ctx = Crear<TContextoEjecucion>();
    EXPECT_FALSE(ctx->TieneProgreso());
    ctx->GetOpciones().ComoHash().Asignar("lProgressActive", N(1));
    EXPECT_FALSE(ctx->TieneProgreso());
    ctx->GetOpciones().ComoHash().Asignar("lProgressActive", Valor::Logico(true));
    EXPECT_TRUE(ctx->TieneProgreso());
    // With a nil layer argument, CapaActiva reports the layer as active.
    EXPECT_TRUE(ctx->CapaActiva(Valor()));
}

// A callable double: each call stores the arguments it received and returns the fixed value given
// at construction.
class Respuesta : public Invocable {
public:
    explicit Respuesta(Valor r) : r_(std::move(r)) {}
    Valor Invocar(std::span<const Valor> argumentos) override {
        // assign replaces the stored arguments, so recibidos holds only the most recent call.
        recibidos.assign(argumentos.begin(), argumentos.end());
        return r_;
    }
    std::vector<Valor> recibidos;

private:
    Valor r_;
};

// Progress reports return false only when the callback returns logical false. Nil, true and the
// number 0 all let the run continue. With no callback set, the report returns true.
TEST(ContextoCiclo, ProgressCallbacksStopOnlyOnLogicalFalse) {
    auto ctx = Crear<TContextoEjecucion>();
    EXPECT_TRUE(ctx->InformarRegistroExaminado(N(1)));  // no callable
    struct Caso {
        Valor respuesta;
        bool esperado;
    };
    const Caso casos[] = {{Valor(), true}, {Valor::Logico(false), false}, {Valor::Logico(true), true}, {N(0), true}};
    for (const Caso& c : casos) {
        // New doubles are made for each case, so a size of 1 proves each report made exactly one
        // call, passing the index (7 or 8) as its only argument.
        auto registro = Crear<Respuesta>(c.respuesta);
        auto pagina = Crear<Respuesta>(c.respuesta);
        ctx->GetOpciones().ComoHash().Asignar("bProgressRecord", Valor::Callable(registro));
        ctx->GetOpciones().ComoHash().Asignar("bProgressPage", Valor::Callable(pagina));
        EXPECT_EQ(ctx->InformarRegistroExaminado(N(7)), c.esperado);
        EXPECT_EQ(ctx->InformarPaginaGenerada(N(8)), c.esperado);
        ASSERT_EQ(registro->recibidos.size(), 1u);
        EXPECT_EQ(registro->recibidos[0].ComoEntero(), 7);
        EXPECT_EQ(pagina->recibidos[0].ComoEntero(), 8);
    }
}

// End returns nullptr and clears both collaborators. It puts a different options instance in
// place, empties warnings and continuations, resets the page to 1 and clears lCreated. Afterwards
// evaluation falls back to returning the formula text unchanged.
TEST(ContextoCiclo, EndReleasesEverythingAndLeavesTheFallbacks) {
    Fixture f;
    Valor opciones = Hash({{"nPaginaActualRuntime", N(3)}});
    auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, opciones);
    ctx->Create();
    ctx->AddAviso(T("aviso"));
    ctx->SetContinuacionTabla(T("T1"), N(4), N(2));
    EXPECT_EQ(ctx->End(), nullptr);
    EXPECT_FALSE(ctx->oConectorDatos);
    EXPECT_FALSE(ctx->oEvaluador);
    EXPECT_FALSE(ctx->GetOpciones().MismaInstancia(opciones));
    EXPECT_TRUE(ctx->GetAvisos().ComoArray().Vacio());
    EXPECT_TRUE(ctx->GetContinuacionesTabla().ComoHash().Vacio());
    EXPECT_EQ(ctx->nPaginaActual, 1);
    EXPECT_FALSE(ctx->lCreated);
    EXPECT_EQ(ctx->EvaluarFormula(T("1 + 1")).ComoTexto(), "1 + 1");
}

// The hAcumuladoresIniciales record is used directly as the live accumulators. Adding IMPORTE 3 to
// SUM.TOTAL_LINEAS, which starts at 5, writes 8 into the caller's own hash. After
// ResetAcumuladores the context accumulates into a fresh record: the caller's value stays 8 and
// the context's reads 3.
TEST(ContextoCiclo, StartingAccumulatorsAreTheCallersRecordUntilAFullReset) {
    Fixture f;
    Valor iniciales = Hash({{"SUM.TOTAL_LINEAS", N(5)}});
    Valor opciones = Hash({{"hAcumuladoresIniciales", iniciales},
                               {"hAcumVars", Hash({{"TOTAL_LINEAS", Hash({{"formula", T("IMPORTE")}})}})}});
    auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, opciones);
    ctx->Create();
    ctx->PushRegistroDetalle(Hash({{"IMPORTE", N(3)}}), N(0), N(1), Valor(), Valor());
    ctx->AcumularDetalle();
    EXPECT_EQ(iniciales.ComoHash().Obtener("SUM.TOTAL_LINEAS").ComoEntero(), 8);
    ctx->ResetAcumuladores();
    ctx->AcumularDetalle();
    EXPECT_EQ(iniciales.ComoHash().Obtener("SUM.TOTAL_LINEAS").ComoEntero(), 8);
    EXPECT_EQ(ctx->GetAcumuladores().ComoHash().Obtener("SUM.TOTAL_LINEAS").ComoEntero(), 3);
}

// hContinuacionesTabla is copied deeply at Create. Changing nRegistro to 99 in the caller's inner
// hash afterwards leaves the context's value at 3.
TEST(ContextoCiclo, ContinuationsOptionIsCopiedDeeplyAtCreate) {
    Fixture f;
    Valor interna = Hash({{"nRegistro", N(3)}, {"nLinea", N(1)}});
    Valor opciones = Hash({{"hContinuacionesTabla", Hash({{"T1", interna}})}});
    auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, opciones);
    ctx->Create();
    interna.ComoHash().Asignar("nRegistro", N(99));
    EXPECT_EQ(ctx->GetContinuacionTabla(T("T1")).ComoHash().Obtener("nRegistro").ComoEntero(), 3);
}

// SetEvaluador gives the new evaluator the same options instance but drops the accumulator plans.
// AcumularDetalle then adds no SUM.TOTAL until the next Create rebuilds the plans, after which
// IMPORTE 3 gives 3.
TEST(ContextoCiclo, SetEvaluadorDropsAccumulatorPlansUntilTheNextCreate) {
    Fixture f;
    Valor opciones = Hash({{"hAcumVars", Hash({{"TOTAL", Hash({{"formula", T("IMPORTE")}})}})}});
    auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, opciones);
    ctx->Create();
    ctx->PushRegistroDetalle(Hash({{"IMPORTE", N(3)}}), N(0), N(1), Valor(), Valor());
    auto otro = Crear<FakeEvaluador>();
    ctx->SetEvaluador(otro);
    EXPECT_TRUE(otro->opciones.MismaInstancia(opciones));
    ctx->AcumularDetalle();
    EXPECT_FALSE(ctx->GetAcumuladores().ComoHash().Contiene("SUM.TOTAL"));
    ctx->Create();
    ctx->PushRegistroDetalle(Hash({{"IMPORTE", N(3)}}), N(0), N(1), Valor(), Valor());
    ctx->AcumularDetalle();
    EXPECT_EQ(ctx->GetAcumuladores().ComoHash().Obtener("SUM.TOTAL").ComoEntero(), 3);
}

// SetOpciones empties aAccumulatorRuntimePlans. The next Create rebuilds one plan while the fake's
// compile count stays at 1, so the plan compiled earlier for IMPORTE is reused rather than
// compiled again.
TEST(ContextoCiclo, SetOpcionesDropsRuntimePlansButKeepsThePlanCache) {
    Fixture f;
    const Valor plan = NodoVariable("IMPORTE");
    // planes maps formula text to the plan the fake returns when asked to compile that text.
    f.evaluador->planes["IMPORTE"] = plan;
    Valor opciones = Hash({{"hAcumVars", Hash({{"TOTAL", Hash({{"formula", T("IMPORTE")}})}})}});
    auto ctx = Crear<TContextoEjecucion>(f.conector, f.evaluador, opciones);
    ctx->Create();
    EXPECT_EQ(f.evaluador->compilaciones, 1);
    ctx->SetOpciones(opciones);
    EXPECT_TRUE(ctx->aAccumulatorRuntimePlans->Vacio());
    ctx->Create();
    EXPECT_EQ(f.evaluador->compilaciones, 1);
    EXPECT_EQ(ctx->aAccumulatorRuntimePlans->Tamano(), 1u);
}

}  // namespace
}  // namespace ovrin::prueba
