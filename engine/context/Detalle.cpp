// Pages, detail records, consumed records and table continuations.
#include <algorithm>
#include <cstdint>

#include "context/TContextoEjecucion.h"
#include "context/internal/Comun.h"

namespace ovrin {

// The page is clamped to at least 1, and a nil total counts as 1, so page 0 with a nil total
// becomes page 1 of 1. The state flag is cleared and the cached variables are invalidated before
// the resync, so the new page reaches the evaluator at once.
TContextoEjecucion* TContextoEjecucion::SetEstadoPagina(const Valor& pagina, const Valor& total) {
    const std::int64_t nuevaPagina = contexto::ParteEnteraRequerida(pagina, "SetEstadoPagina");
    const std::int64_t nuevoTotal = total.EsNil() ? 1 : contexto::ParteEnteraRequerida(total, "SetEstadoPagina");
    nPaginaActual = std::max<std::int64_t>(1, nuevaPagina);
    nTotalPaginas = std::max<std::int64_t>(1, nuevoTotal);
    lEvaluatorStateSynchronized = false;
    InvalidarVariables();
    SincronizarEstadoEvaluador();
    return this;
}

// Index and total are clamped to at least 0. A previous or next record that is not a hash is
// replaced by a fresh empty hash. The fields become a new local frame, pushed after the state flag
// is cleared so that the sync writes the new record's state.
TContextoEjecucion* TContextoEjecucion::PushRegistroDetalle(const Valor& campos, const Valor& indice,
                                                            const Valor& total, const Valor& anterior,
                                                            const Valor& siguiente) {
    const std::int64_t nuevoIndice = contexto::ParteEnteraRequerida(indice, "PushRegistroDetalle");
    const std::int64_t nuevoTotal = contexto::ParteEnteraRequerida(total, "PushRegistroDetalle");
    nIndiceRegistro = std::max<std::int64_t>(0, nuevoIndice);
    nTotalRegistros = std::max<std::int64_t>(0, nuevoTotal);
    hRegistroAnterior = anterior.EsHash() ? anterior.RefHash() : Crear<ValorHash>();
    hRegistroSiguiente = siguiente.EsHash() ? siguiente.RefHash() : Crear<ValorHash>();
    lEvaluatorStateSynchronized = false;
    PushVariablesLocales(campos);
    SincronizarEstadoEvaluador();
    return this;
}

TContextoEjecucion* TContextoEjecucion::PopRegistroDetalle() {
    // Restores the state used when no detail record is open: index -1, total 0 and empty
    // neighbours.
    PopVariablesLocales();
    nIndiceRegistro = -1;
    nTotalRegistros = 0;
    hRegistroAnterior = Crear<ValorHash>();
    hRegistroSiguiente = Crear<ValorHash>();
    // Written at the next evaluation, not here.
    lEvaluatorStateSynchronized = false;
    return this;
}

// Keeps the highest index ever marked, so marking 3 after 7 leaves 7. Variables are still
// invalidated.
TContextoEjecucion* TContextoEjecucion::MarcarRegistroDetalleConsumido(const Valor& indice) {
    const std::int64_t marcado = contexto::ParteEnteraRequerida(indice, "MarcarRegistroDetalleConsumido");
    nUltimoRegistroConsumido = std::max(nUltimoRegistroConsumido, marcado);
    InvalidarVariables();
    return this;
}

// Counts consumed records from the option nRegistroBase, with a negative base taken as 0. With
// base 2 and a last consumed index of 6, the result is 6 - 2 + 1 = 5. A last index below the base
// gives 0.
std::int64_t TContextoEjecucion::GetRegistrosDetalleConsumidosRuntime() {
    std::int64_t base = contexto::OpcionEntera(Opcion("nRegistroBase"), 0, "nRegistroBase");
    if (base < 0) base = 0;
    if (nUltimoRegistroConsumido < base) return 0;
    // Saturates where the last index is the largest whole number.
    const std::int64_t antes = nUltimoRegistroConsumido - base;
    return antes == INT64_MAX ? INT64_MAX : antes + 1;
}

Valor TContextoEjecucion::GetContinuacionTabla(const Valor& clave) {
    // A missing key, or a stored value that is not a hash, yields a new empty hash.
    const Valor* continuacion = hContinuacionesTabla->Buscar(clave);
    return (continuacion && continuacion->EsHash()) ? *continuacion : Valor::NuevoHash();
}

TContextoEjecucion* TContextoEjecucion::SetContinuacionTabla(const Valor& clave, const Valor& registro,
                                                             const Valor& linea) {
    const std::int64_t nRegistro = contexto::ParteEnteraRequerida(registro, "SetContinuacionTabla");
    const std::int64_t nLinea = contexto::ParteEnteraRequerida(linea, "SetContinuacionTabla");
    // Each call replaces the whole continuation for the key with a two-field record. Both fields
    // are clamped to at least 0.
    auto continuacion = Crear<ValorHash>();
    continuacion->Asignar("nRegistro", Valor::Entero(std::max<std::int64_t>(0, nRegistro)));
    continuacion->Asignar("nLinea", Valor::Entero(std::max<std::int64_t>(0, nLinea)));
    hContinuacionesTabla->Asignar(clave, Valor::Hash(std::move(continuacion)));
    return this;
}

TContextoEjecucion* TContextoEjecucion::ClearContinuacionTabla(const Valor& clave) {
    hContinuacionesTabla->Borrar(clave);
    return this;
}

// Hands out a deep copy rather than the stored table.
Valor TContextoEjecucion::GetContinuacionesTabla() { return Valor::Hash(hContinuacionesTabla->CopiarProfundo()); }

}  // namespace ovrin
