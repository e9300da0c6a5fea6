// Pages, detail records, consumed records and table continuations.
#include <gtest/gtest.h>

#include "context/FakeEvaluador.h"
#include "context/TContextoEjecucion.h"
#include "values/ErrorOvrin.h"

namespace ovrin::prueba {
namespace {

// Every Fixture starts with nRegistroBase 10 and has already run Create. opciones stays the live
// record, so tests can edit options after Create and the context sees the change.
struct Fixture {
    Ref<FakeConector> conector = Crear<FakeConector>();
    Ref<FakeEvaluador> evaluador = Crear<FakeEvaluador>();
    Valor opciones = Hash({{"nRegistroBase", N(10)}});
    Ref<TContextoEjecucion> ctx = Crear<TContextoEjecucion>(conector, evaluador, opciones);
    Fixture() { ctx->Create(); }
};

// SetEstadoPagina writes exactly one state record at once and leaves the sync flag true. Page and
// total are truncated and raised to at least 1: 4.7 becomes 4, -2 becomes 1, a nil total becomes
// 1, and 0/0 becomes 1/1.
TEST(ContextoDetalle, PageStateIsClampedAndWrittenAtOnce) {
    struct Caso {
        Valor pagina, total;
        std::int64_t p, t;
    };
    const Caso casos[] = {{N(3), N(5), 3, 5}, {N(2), Valor(), 2, 1}, {N(0), N(0), 1, 1},
                          {Valor::Flotante(4.7, 1), N(-2), 4, 1}};
    for (const Caso& c : casos) {
        Fixture f;
        const std::size_t antes = f.evaluador->estados.size();
        f.ctx->SetEstadoPagina(c.pagina, c.total);
        ASSERT_EQ(f.evaluador->estados.size(), antes + 1);
        EXPECT_EQ(f.evaluador->Estado().Obtener("nPaginaActual").ComoEntero(), c.p);
        EXPECT_EQ(f.evaluador->Estado().Obtener("nTotalPaginas").ComoEntero(), c.t);
        EXPECT_TRUE(f.ctx->lEvaluatorStateSynchronized);
    }
}

// A user variable whose formula is Page() is computed again after each page change, giving 2 and
// then 3. The handler reads nPaginaActual from the last state record, so the variable follows what
// SetEstadoPagina wrote.
TEST(ContextoDetalle, PageChangeInvalidatesUserVariablesComputedFromPage) {
    Fixture f;
    f.evaluador->manejadores["Page()"] = [](FakeEvaluador& e, const ValorHash&) {
        return e.Estado().Obtener("nPaginaActual");
    };
    // hUserVars is added through the shared options record after Create and is still picked up.
    f.opciones.ComoHash().Asignar("hUserVars", Hash({{"PAGINA", Hash({{"formula", T("Page()")}})}}));
    f.ctx->SetEstadoPagina(N(2), N(5));
    EXPECT_EQ(f.ctx->GetVariables().ComoHash().Obtener("PAGINA").ComoEntero(), 2);
    f.ctx->SetEstadoPagina(N(3), N(5));
    EXPECT_EQ(f.ctx->GetVariables().ComoHash().Obtener("PAGINA").ComoEntero(), 3);
}

// Push sets the index and total in the state, passes the next record by identity, and makes the
// record's fields resolve in formulas, so CODCLI gives C002.
TEST(ContextoDetalle, PushAndPopDetailRecord) {
    Fixture f;
    Valor anterior = Hash({{"LINEAS_FACTURA.CODCLI", T("C001")}});
    Valor siguiente = Hash({{"LINEAS_FACTURA.CODCLI", T("C003")}});
    f.ctx->PushRegistroDetalle(Hash({{"LINEAS_FACTURA.CODCLI", T("C002")}}), N(11), N(20), anterior, siguiente);
    const ValorHash& estado = f.evaluador->Estado();
    EXPECT_EQ(estado.Obtener("nIndiceRegistro").ComoEntero(), 11);
    EXPECT_EQ(estado.Obtener("nTotalRegistros").ComoEntero(), 20);
    EXPECT_TRUE(estado.Obtener("hRegistroSiguiente").MismaInstancia(siguiente));
    EXPECT_EQ(f.ctx->EvaluarFormula(T("LINEAS_FACTURA.CODCLI")).ComoTexto(), "C002");

    const std::size_t escritos = f.evaluador->estados.size();
    // Pop resets the index to -1 and clears the previous record and the local variable frames. It
    // sends nothing to the evaluator until the next evaluation.
    f.ctx->PopRegistroDetalle();
    EXPECT_EQ(f.evaluador->estados.size(), escritos);  // written at the next evaluation
    EXPECT_EQ(f.ctx->nIndiceRegistro, -1);
    EXPECT_TRUE(f.ctx->hRegistroAnterior->Vacio());
    f.ctx->EvaluarFormula(T("1"));
    EXPECT_EQ(f.evaluador->Estado().Obtener("nIndiceRegistro").ComoEntero(), -1);
    EXPECT_TRUE(f.ctx->aVariablesLocales->Vacio());
}

// A negative index or total is raised to 0. A non-hash record or previous record becomes an empty
// hash, and the record is pushed as one local frame, read through the 1-based En(1).
TEST(ContextoDetalle, NegativeIndexAndTotalBecomeZeroNonRecordsBecomeEmpty) {
    Fixture f;
    f.ctx->PushRegistroDetalle(T("no"), N(-4), N(-1), N(3), Valor());
    EXPECT_EQ(f.ctx->nIndiceRegistro, 0);
    EXPECT_EQ(f.ctx->nTotalRegistros, 0);
    EXPECT_TRUE(f.ctx->hRegistroAnterior->Vacio());
    ASSERT_EQ(f.ctx->aVariablesLocales->Tamano(), 1u);
    EXPECT_TRUE(f.ctx->aVariablesLocales->En(1).EsHash());
}

// Text, or nil where a number is required, throws ErrorOvrin. This includes a nil page, a nil
// index, a textual record number and a nil continuation record; a nil page total is instead
// accepted as 1 (see above).
TEST(ContextoDetalle, NonNumberPositionArgumentsAreUnhandledFailures) {
    Fixture f;
    EXPECT_THROW(f.ctx->SetEstadoPagina(T("3"), N(5)), ErrorOvrin);
    EXPECT_THROW(f.ctx->SetEstadoPagina(Valor(), N(5)), ErrorOvrin);
    EXPECT_THROW(f.ctx->PushRegistroDetalle(Valor(), Valor(), N(1), Valor(), Valor()), ErrorOvrin);
    EXPECT_THROW(f.ctx->MarcarRegistroDetalleConsumido(T("12")), ErrorOvrin);
    EXPECT_THROW(f.ctx->SetContinuacionTabla(T("T"), Valor(), N(0)), ErrorOvrin);
}

// The consumed count is the highest marked record minus the base plus 1: marking 12 with base 10
// gives 3. Marking 12 again or 5 leaves it at 3. With base 10, marking 7 gives 0; a base of -5 is
// read live and treated as 0, giving 7 + 1 = 8.
TEST(ContextoDetalle, ConsumedRecordsCountFromTheBase) {
    Fixture f;
    EXPECT_EQ(f.ctx->GetRegistrosDetalleConsumidosRuntime(), 0);
    f.ctx->MarcarRegistroDetalleConsumido(N(12));
    EXPECT_EQ(f.ctx->GetRegistrosDetalleConsumidosRuntime(), 3);
    f.ctx->MarcarRegistroDetalleConsumido(N(12));
    f.ctx->MarcarRegistroDetalleConsumido(N(5));  // never goes down
    EXPECT_EQ(f.ctx->GetRegistrosDetalleConsumidosRuntime(), 3);

    Fixture g;
    g.ctx->MarcarRegistroDetalleConsumido(N(7));
    EXPECT_EQ(g.ctx->GetRegistrosDetalleConsumidosRuntime(), 0);
    g.opciones.ComoHash().Asignar("nRegistroBase", N(-5));  // at least 0
    EXPECT_EQ(g.ctx->GetRegistrosDetalleConsumidosRuntime(), 8);
}

// With base 0 and record 1e300, the count saturates at INT64_MAX instead of overflowing.
TEST(ContextoDetalle, ConsumedCountAtTheEdgeOfTheIntegerRange) {
    Fixture f;
    f.opciones.ComoHash().Asignar("nRegistroBase", N(0));
    f.ctx->MarcarRegistroDetalleConsumido(Valor::Flotante(1e300, 0));
    EXPECT_EQ(f.ctx->GetRegistrosDetalleConsumidosRuntime(), INT64_MAX);
}

// A continuation stores nRegistro truncated (25.9 becomes 25) and nLinea raised to 0 (-2 becomes
// 0). An unknown table gives an empty hash.
TEST(ContextoDetalle, TableContinuations) {
    Fixture f;
    f.ctx->SetContinuacionTabla(T("TABLA"), Valor::Flotante(25.9, 1), N(-2));
    const Valor c = f.ctx->GetContinuacionTabla(T("TABLA"));
    EXPECT_EQ(c.ComoHash().Obtener("nRegistro").ComoEntero(), 25);
    EXPECT_EQ(c.ComoHash().Obtener("nLinea").ComoEntero(), 0);
    EXPECT_TRUE(f.ctx->GetContinuacionTabla(T("NUNCA")).ComoHash().Vacio());

    // GetContinuacionesTabla returns a deep copy, so edits to an inner hash of the copy, or keys
    // added to it, never reach the context.
    Valor copia = f.ctx->GetContinuacionesTabla();
    copia.ComoHash().Obtener("TABLA").ComoHash().Asignar("nRegistro", N(1));
    copia.ComoHash().Asignar("OTRA", N(1));
    EXPECT_EQ(f.ctx->GetContinuacionTabla(T("TABLA")).ComoHash().Obtener("nRegistro").ComoEntero(), 25);
    EXPECT_FALSE(f.ctx->GetContinuacionesTabla().ComoHash().Contiene("OTRA"));

    f.ctx->SetContinuacionTabla(T("TABLA"), N(3), N(4));
    EXPECT_EQ(f.ctx->GetContinuacionTabla(T("TABLA")).ComoHash().Obtener("nLinea").ComoEntero(), 4);
    // Setting a table again overwrites it and Clear removes it. Clearing a name never stored does
    // nothing and throws nothing.
    f.ctx->ClearContinuacionTabla(T("TABLA"));
    f.ctx->ClearContinuacionTabla(T("NUNCA"));
    EXPECT_TRUE(f.ctx->GetContinuacionesTabla().ComoHash().Vacio());
}

}  // namespace
}  // namespace ovrin::prueba
