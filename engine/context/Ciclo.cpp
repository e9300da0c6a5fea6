// Lifecycle, collaborators, options, progress and the synchronisation of the
// evaluator's execution state.
#include <cstdint>
#include <iterator>
#include <string>

#include "context/TContextoEjecucion.h"
#include "context/internal/Comun.h"
#include "context/internal/PrefijoVariables.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"

namespace ovrin {

namespace contexto {

// Throws a type error naming `operacion` unless `v` is a number; otherwise gives the integer that
// `ParteEntera` yields for it.
std::int64_t ParteEnteraRequerida(const Valor& v, std::string_view operacion) {
    if (!v.EsNumero()) {
        throw ErrorOvrin("BASE", kErrorTipo, "Argument error: a number is required", std::string(operacion));
    }
    return ParteEntera(v).ComoEntero();
}

// A missing option (null pointer) gives `defecto`. An option that is present but not a number
// throws, with the option's key as the operation name. For example, an absent
// "nPaginaActualRuntime" gives 1 in Create.
std::int64_t OpcionEntera(const Valor* opcion, std::int64_t defecto, std::string_view clave) {
    return opcion ? ParteEnteraRequerida(*opcion, clave) : defecto;
}

// A text value is returned as it is; any other kind is turned into a new text through
// `ValorAString`.
Valor ComoValorTexto(const Valor& v) { return v.EsTexto() ? v : Valor::Texto(ovrin::ValorAString(v)); }

}  // namespace contexto

namespace {

using IE = IEvaluador::Operacion;

// Keys of the execution-state record, built once: a state is written on every
// change of position, so the keys are shared rather than rebuilt.
struct ClavesEstado {
    Valor pagina = Valor::Texto("nPaginaActual");
    Valor total = Valor::Texto("nTotalPaginas");
    Valor conocido = Valor::Texto("lTotalPaginasConocido");
    Valor indice = Valor::Texto("nIndiceRegistro");
    Valor registros = Valor::Texto("nTotalRegistros");
    Valor anterior = Valor::Texto("hRegistroAnterior");
    Valor siguiente = Valor::Texto("hRegistroSiguiente");
    Valor porClave = Valor::Texto("hPaginacionPorClave");
};

// Built on first use and shared by every later call, so each state record is keyed with the same
// `Valor` instances.
const ClavesEstado& Claves() {
    static const ClavesEstado claves;
    return claves;
}

// A progress callable's answer: false only for the logical false.
bool InformarProgreso(const Valor* opcion, const Valor& valor) {
    // With no option, or an option that is not a callable, the run goes on. The callable gets
    // `valor` as its single argument, and any answer other than logical false, nil included, also
    // means go on.
    if (!opcion || !opcion->EsCallable()) return true;
    Valor respuesta = opcion->ComoCallable().Invocar(std::span<const Valor>(&valor, 1));
    return !(respuesta.EsLogico() && !respuesta.ComoLogico());
}

}  // namespace

// `prefijo_` is created in the initialiser list because Init runs VaciarEstado, which calls
// `prefijo_->Vaciar()`; calling Init first would dereference a null pointer.
TContextoEjecucion::TContextoEjecucion(Ref<IConectorDatos> conector, Ref<IEvaluador> evaluador,
                                       const Valor& opciones)
    : prefijo_(std::make_unique<contexto::PrefijoVariables>()) {
    Init(std::move(conector), std::move(evaluador), opciones);
}

TContextoEjecucion::~TContextoEjecucion() = default;

// The options record is taken by reference, not copied, so later changes to the caller's hash show
// through Opcion; anything that is not a hash gives an empty one. Init leaves `lCreated` false,
// and Create must run before a run uses the context.
TContextoEjecucion* TContextoEjecucion::Init(Ref<IConectorDatos> conector, Ref<IEvaluador> evaluador,
                                             const Valor& opciones) {
    oConectorDatos = std::move(conector);
    oEvaluador = std::move(evaluador);
    hOpciones = opciones.EsHash() ? opciones.RefHash() : Crear<ValorHash>();
    VaciarEstado();
    return this;
}

// What Init and End both leave: empty run containers, no cached variables,
// the data-variable cache and the run position reset, not created.
void TContextoEjecucion::VaciarEstado() {
    aAvisos = Crear<ValorArray>();
    aDescartados = Crear<ValorArray>();
    aVariablesLocales = Crear<ValorArray>();
    hAcumuladores = Crear<ValorHash>();
    hAccumulatorFormulaPlans = Crear<ValorHash>();
    aAccumulatorRuntimePlans = Crear<ValorArray>();
    hContinuacionesTabla = Crear<ValorHash>();
    cErrorCriticoComposicion.clear();
    hVariablesCache = nullptr;
    prefijo_->Vaciar();
    estadoEscrito_ = nullptr;
    lEvaluatorStateSynchronized = false;
    ResetDataVarRuntimeCache();
    ResetEstadoEjecucion();
    lCreated = false;
}

// Returns nullptr, changing nothing, unless both the connector and the evaluator are set. The
// evaluator gets the options first, and the accumulator plans are prepared last, because that step
// compiles through the evaluator and reads "hAcumVars".
TContextoEjecucion* TContextoEjecucion::Create() {
    if (!oConectorDatos || !oEvaluador) return nullptr;
    if (oEvaluador->Ofrece(IE::SetOpciones)) oEvaluador->SetOpciones(Valor::Hash(hOpciones));
    aAvisos = Crear<ValorArray>();
    aDescartados = Crear<ValorArray>();
    aVariablesLocales = Crear<ValorArray>();
    // The caller's starting record becomes the live one, not a copy of it.
    const Valor* iniciales = Opcion("hAcumuladoresIniciales");
    hAcumuladores = (iniciales && iniciales->EsHash()) ? iniciales->RefHash() : Crear<ValorHash>();
    const Valor* continuaciones = Opcion("hContinuacionesTabla");
    // Table continuations are deep-copied, so changes made during the run never reach the caller's
    // record, unlike the starting accumulators above.
    hContinuacionesTabla = (continuaciones && continuaciones->EsHash()) ? continuaciones->ComoHash().CopiarProfundo()
                                                                       : Crear<ValorHash>();
    cErrorCriticoComposicion.clear();
    nIndiceRegistro = -1;
    nTotalRegistros = 0;
    hRegistroAnterior = Crear<ValorHash>();
    hRegistroSiguiente = Crear<ValorHash>();
    nUltimoRegistroConsumido = -1;
    InvalidarVariables();
    // Both page options default to 1. A page option that is present but not a number throws here,
    // and the plans are then left unprepared.
    const std::int64_t pagina = contexto::OpcionEntera(Opcion("nPaginaActualRuntime"), 1, "nPaginaActualRuntime");
    const std::int64_t total = contexto::OpcionEntera(Opcion("nTotalPaginasRuntime"), 1, "nTotalPaginasRuntime");
    SetEstadoPagina(Valor::Entero(pagina), Valor::Entero(total));
    PrepareAccumulatorRuntimePlans();
    lCreated = true;
    return this;
}

// Drops the collaborators and options and empties the state, so a later Create returns nullptr
// until a connector and an evaluator are set again.
TContextoEjecucion* TContextoEjecucion::End() {
    oConectorDatos = nullptr;
    oEvaluador = nullptr;
    hOpciones = Crear<ValorHash>();
    VaciarEstado();
    return nullptr;
}

TContextoEjecucion* TContextoEjecucion::SetConectorDatos(Ref<IConectorDatos> conector) {
    oConectorDatos = std::move(conector);
    InvalidarVariables();
    return this;
}

// The formula plan cache and the runtime plans came from the previous evaluator, so both are
// emptied. They are rebuilt only by Create; until then AcumularConPlanes has no plans to loop
// over.
TContextoEjecucion* TContextoEjecucion::SetEvaluador(Ref<IEvaluador> evaluador) {
    oEvaluador = std::move(evaluador);
    hAccumulatorFormulaPlans = Crear<ValorHash>();
    aAccumulatorRuntimePlans = Crear<ValorArray>();
    lEvaluatorStateSynchronized = false;
    if (oEvaluador && oEvaluador->Ofrece(IE::SetOpciones)) oEvaluador->SetOpciones(Valor::Hash(hOpciones));
    InvalidarVariables();
    return this;
}

// The formula plan cache stays, since it is keyed by formula text. The runtime plans are emptied
// because "hAcumVars" may differ in the new options.
TContextoEjecucion* TContextoEjecucion::SetOpciones(const Valor& opciones) {
    hOpciones = opciones.EsHash() ? opciones.RefHash() : Crear<ValorHash>();
    aAccumulatorRuntimePlans = Crear<ValorArray>();
    lEvaluatorStateSynchronized = false;
    if (oEvaluador && oEvaluador->Ofrece(IE::SetOpciones)) oEvaluador->SetOpciones(Valor::Hash(hOpciones));
    InvalidarVariables();
    return this;
}

Valor TContextoEjecucion::GetOpciones() { return Valor::Hash(hOpciones); }

// Gives "real" when the option is missing or is not a text.
std::string TContextoEjecucion::GetModoEjecucion() const {
    const Valor* modo = Opcion("modoEjecucion");
    return (modo && modo->EsTexto()) ? std::string(modo->ComoTexto()) : std::string("real");
}

bool TContextoEjecucion::EsModoDisenador() const { return GetModoEjecucion() == "disenador"; }

bool TContextoEjecucion::TieneProgreso() const {
    const Valor* activo = Opcion("lProgressActive");
    return activo && activo->EsLogico() && activo->ComoLogico();
}

bool TContextoEjecucion::InformarRegistroExaminado(const Valor& valor) {
    return InformarProgreso(Opcion("bProgressRecord"), valor);
}

bool TContextoEjecucion::InformarPaginaGenerada(const Valor& valor) {
    return InformarProgreso(Opcion("bProgressPage"), valor);
}

// Every layer counts as active, whatever `capa` holds.
bool TContextoEjecucion::CapaActiva(const Valor& /*capa*/) const { return true; }

void TContextoEjecucion::ResetEstadoEjecucion() {
    nPaginaActual = 1;
    nTotalPaginas = 1;
    nIndiceRegistro = -1;
    nTotalRegistros = 0;
    hRegistroAnterior = Crear<ValorHash>();
    hRegistroSiguiente = Crear<ValorHash>();
    lEvaluatorStateSynchronized = false;
    nUltimoRegistroConsumido = -1;
}

// A plain call (non-hash argument) does nothing once the state is synchronised. A hash argument
// always writes: its entries are laid over the eight standard ones, and the result is not kept for
// reuse. "lTotalPaginasConocido" counts as true when it is absent, and otherwise only when it is
// logical true.
void TContextoEjecucion::SincronizarEstadoEvaluador(const Valor& estadoTemporal) {
    if (!oEvaluador) return;
    const bool temporal = estadoTemporal.EsHash();
    if (!temporal && lEvaluatorStateSynchronized) return;

    const ClavesEstado& k = Claves();
    const Valor* conocido = Opcion("lTotalPaginasConocido");
    const Valor* porClave = Opcion("hPaginacionPorClaveRuntime");
    Valor valores[] = {Valor::Entero(nPaginaActual),
                       Valor::Entero(nTotalPaginas),
                       Valor::Logico(!conocido || (conocido->EsLogico() && conocido->ComoLogico())),
                       Valor::Entero(nIndiceRegistro),
                       Valor::Entero(nTotalRegistros),
                       Valor::Hash(hRegistroAnterior),
                       Valor::Hash(hRegistroSiguiente),
                       (porClave && porClave->EsHash()) ? *porClave : Valor::NuevoHash()};
    // The record of the last plain write is refilled in place when the
    // evaluator kept no hold of it; it is written at every detail record.
    Ref<ValorHash> estado;
    // A reference count of 1 means only this context holds the record. That record was built below
    // from exactly these eight keys in this order and never had temporary entries added, so
    // position i still holds key i and the values can be replaced by index.
    if (!temporal && estadoEscrito_ && estadoEscrito_->Referencias() == 1) {
        estado = estadoEscrito_;
        for (std::size_t i = 0; i < std::size(valores); ++i) estado->ValorEn(i) = std::move(valores[i]);
    } else {
        estado = Crear<ValorHash>();
        // Room for the eight standard keys plus every temporary entry, which is added after them.
        estado->Reservar(temporal ? 8 + estadoTemporal.ComoHash().Tamano() : 8);
        const Valor* claves[] = {&k.pagina, &k.total,    &k.conocido,  &k.indice,
                                 &k.registros, &k.anterior, &k.siguiente, &k.porClave};
        for (std::size_t i = 0; i < std::size(valores); ++i) estado->Asignar(*claves[i], std::move(valores[i]));
        if (!temporal) estadoEscrito_ = estado;
    }
    if (temporal) {
        // Applied after the standard keys, so a temporary entry with the same key replaces the
        // standard value for this write only.
        for (const auto& [clave, valor] : estadoTemporal.ComoHash().Entradas()) estado->Asignar(clave, valor);
    }
    oEvaluador->SetEstadoEjecucion(Valor::Hash(std::move(estado)));
    // After a temporary state the next plain call must write the own state.
    lEvaluatorStateSynchronized = !temporal;
}

// --- The context's own record helpers -------------------------------------------

const Valor* TContextoEjecucion::Opcion(std::string_view clave) const {
    // Option lookups go through a small table of remembered positions. A slot is reused when the
    // hash's key seal is unchanged and the stored key text is equal; otherwise `Posicion` is
    // searched again and the slot is overwritten. Two keys that share a slot just keep evicting
    // each other.
    const ValorHash& opciones = *hOpciones;
    const ValorHash::Sello sello = opciones.SelloClaves();
    // The slot comes from the key's address and length, so the same literal lands in the same slot
    // on every call. Keys with equal text at different addresses can fall in different slots, but
    // each lookup still compares the text.
    const auto dir = reinterpret_cast<std::uintptr_t>(clave.data());
    OpcionVista& o = opcionesVistas_[((dir >> 3) ^ (dir >> 9) ^ clave.size()) % std::size(opcionesVistas_)];
    if (!(o.sello == sello && o.clave == clave)) {
        o.posicion = opciones.Posicion(clave);
        o.clave.assign(clave);
        o.sello = sello;
    }
    return o.posicion < 0 ? nullptr : &opciones.Entradas()[static_cast<std::size_t>(o.posicion)].second;
}

bool TContextoEjecucion::HashHasKey(const Valor& contenedor, const Valor& clave) const {
    return HashHasKeyExacto(contenedor, clave);
}

Valor TContextoEjecucion::HashGet(const Valor& contenedor, const Valor& clave, const Valor& defecto) const {
    return HashGetExacto(contenedor, clave, defecto);
}

Valor TContextoEjecucion::HashMerge(const Valor& base, const Valor& encima) const {
    return ovrin::HashMerge(base, encima);
}

Valor TContextoEjecucion::HashMergeVariables(const Valor& base, const Valor& encima) const {
    return ovrin::HashMergeVariables(base, encima);
}

bool TContextoEjecucion::StartsWith(std::string_view texto, std::string_view prefijo) const {
    return ovrin::StartsWith(texto, prefijo);
}

std::string TContextoEjecucion::ValorAString(const Valor& v) const { return ovrin::ValorAString(v); }

// Uses the context's numeric rule rather than `Valor::EsNumero`. AcumularConPlanes skips any
// amount that fails this test.
bool TContextoEjecucion::EsNumerico(const Valor& v) const { return EsNumericoContexto(v); }

}  // namespace ovrin
