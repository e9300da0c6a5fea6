// Accumulators: runtime plans, the per-call condition cache, accumulation and
// resets.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "context/TContextoEjecucion.h"
#include "context/internal/Comun.h"
#include "context/internal/PlanRuntime.h"
#include "context/internal/PrefijoVariables.h"
#include "evaluator/internal/Registros.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

using namespace contexto;

namespace {

using IE = IEvaluador::Operacion;

bool EsVerdadero(const Valor& v) { return v.EsLogico() && v.ComoLogico(); }

bool EsCondicional(const Valor& plan) { return registros::NodoDe(plan) == registros::Nodo::Si; }

// Canonical text of a plan node: every value is written with its kind and,
// for texts and containers, its length, so equal trees give equal texts and
// different trees different ones.
void EscribirCanonico(const Valor& v, std::string& salida) {
    char numero[64];
    switch (v.Tipo()) {
        case TipoValor::Nil: salida += 'U'; return;
        case TipoValor::Logico: salida += v.ComoLogico() ? "L1" : "L0"; return;
        case TipoValor::Numero:
            if (v.EsEntero()) {
                std::snprintf(numero, sizeof numero, "I%lld;", static_cast<long long>(v.ComoEntero()));
            } else {
                std::snprintf(numero, sizeof numero, "F%.17g/%d;", v.ComoDoble(), v.Decimales());
            }
            salida += numero;
            return;
        case TipoValor::Texto: {
            const std::string_view t = v.ComoTexto();
            salida += 'C';
            salida += std::to_string(t.size());
            salida += ':';
            salida.append(t);
            return;
        }
        case TipoValor::Fecha:
            std::snprintf(numero, sizeof numero, "D%d;", static_cast<int>(v.ComoDia()));
            salida += numero;
            return;
        case TipoValor::Marca:
            std::snprintf(numero, sizeof numero, "T%d.%d;", static_cast<int>(v.ComoDia()), static_cast<int>(v.ComoMs()));
            salida += numero;
            return;
        case TipoValor::Array: {
            const auto& elementos = v.ComoArray().Elementos();
            salida += 'A';
            salida += std::to_string(elementos.size());
            salida += '[';
            for (const Valor& e : elementos) EscribirCanonico(e, salida);
            salida += ']';
            return;
        }
        case TipoValor::Hash: {
            const auto& entradas = v.ComoHash().Entradas();
            salida += 'H';
            salida += std::to_string(entradas.size());
            salida += '{';
            for (const auto& [clave, valor] : entradas) {
                EscribirCanonico(clave, salida);
                EscribirCanonico(valor, salida);
            }
            salida += '}';
            return;
        }
        case TipoValor::Objeto:
        case TipoValor::Callable:
            // Plans hold no objects; identity is the only honest key for one.
            std::snprintf(numero, sizeof numero, "%c%p;", v.Codigo(),
                          v.EsObjeto() ? static_cast<const void*>(&v.ComoObjeto())
                                       : static_cast<const void*>(&v.ComoCallable()));
            salida += numero;
            return;
    }
}

// Truth of a general conditional plan's condition value, with the context's
// own word lists.
bool VerdadCondicion(const Valor& v) {
    if (v.EsLogico()) return v.ComoLogico();
    std::string almacen;
    const std::string palabra = AMayusculas(RecortarAmbos(ValorAStringVista(v, almacen)));
    for (std::string_view si : {".T.", "TRUE", "VERDADERO", "SI", "YES", "1"}) {
        if (palabra == si) return true;
    }
    for (std::string_view no : {".F.", "FALSE", "FALSO", "NO", "0"}) {
        if (palabra == no) return false;
    }
    switch (v.Tipo()) {
        case TipoValor::Nil: return false;
        case TipoValor::Logico: return v.ComoLogico();
        case TipoValor::Numero: return v.ComoDoble() != 0;
        case TipoValor::Texto: {
            for (char c : v.ComoTexto()) {
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
            }
            return false;
        }
        case TipoValor::Fecha: return v.ComoDia() != kFechaVacia;
        case TipoValor::Marca: return v.ComoDia() != kFechaVacia || v.ComoMs() != 0;
        case TipoValor::Array: return !v.ComoArray().Vacio();
        case TipoValor::Hash: return !v.ComoHash().Vacio();
        case TipoValor::Objeto:
        case TipoValor::Callable: return true;
    }
    return false;
}

// current + amount. Both operands are exact at their decimals (the amount is
// re-read from its text form), so the sum is rounded to the larger count to
// keep binary drift out of long runs.
Valor SumarMonto(const Valor& actual, const Valor& monto) {
    const Valor a = actual.EsNumero() ? actual : TextoANumero(ValorAString(actual));
    if (a.EsEntero() && monto.EsEntero()) {
        std::int64_t suma;
        if (!__builtin_add_overflow(a.ComoEntero(), monto.ComoEntero(), &suma)) return Valor::Entero(suma);
        return Valor::Flotante(static_cast<double>(a.ComoEntero()) + static_cast<double>(monto.ComoEntero()), 0);
    }
    const int decimales = std::max(a.EsEntero() ? 0 : a.Decimales(), monto.EsEntero() ? 0 : monto.Decimales());
    return Redondear(Valor::Flotante(a.ComoDoble() + monto.ComoDoble(), decimales), decimales);
}

// Per-call cache of condition truths by condition key; a handful of entries,
// so a scan beats a record, and the usual few stay on the stack (it is made
// at every detail record).
class CondicionesDeLlamada {
public:
    const bool* Buscar(std::string_view clave) const {
        for (std::size_t i = 0; i < enPila_; ++i) {
            if (pila_[i].first == clave) return &pila_[i].second;
        }
        for (const auto& [k, v] : resto_) {
            if (k == clave) return &v;
        }
        return nullptr;
    }
    void Guardar(std::string_view clave, bool valor) {
        if (enPila_ < pila_.size()) {
            pila_[enPila_++] = {clave, valor};
        } else {
            resto_.emplace_back(clave, valor);
        }
    }

private:
    std::array<std::pair<std::string_view, bool>, 8> pila_{};
    std::size_t enPila_ = 0;
    std::vector<std::pair<std::string_view, bool>> resto_;
};

Valor NombreSuma(const Valor& nombre) {
    std::string almacen;
    std::string clave = "SUM.";
    clave.append(ValorAStringVista(nombre, almacen));
    return Valor::Texto(clave);
}

}  // namespace

TContextoEjecucion* TContextoEjecucion::ResetAcumuladores() {
    const Valor* omitir = Opcion("lOmitirResetInicialAcumuladores");
    if (omitir && EsVerdadero(*omitir)) {
        // The starting accumulators survive the first reset of the run.
        hOpciones->Asignar("lOmitirResetInicialAcumuladores", Valor::Logico(false));
        return this;
    }
    hAcumuladores = Crear<ValorHash>();
    InvalidarVariables();
    return this;
}

Valor TContextoEjecucion::GetAcumuladores() { return Valor::Hash(hAcumuladores); }

TContextoEjecucion* TContextoEjecucion::ResetAcumuladoresSeleccionados(const Valor& nombres) {
    if (!nombres.EsArray()) return this;
    for (const Valor& nombre : nombres.ComoArray().Elementos()) {
        if (!nombre.EsTexto() || nombre.ComoTexto().empty()) continue;
        hAcumuladores->Asignar(StartsWith(nombre.ComoTexto(), "SUM.") ? nombre : NombreSuma(nombre),
                               Valor::Entero(0));
    }
    InvalidarVariables();
    return this;
}

void TContextoEjecucion::PrepareAccumulatorRuntimePlans() {
    aAccumulatorRuntimePlans = Crear<ValorArray>();
    const Valor* acumVars = Opcion("hAcumVars");
    if (!acumVars || !acumVars->EsHash()) return;

    const bool hayEvaluador = static_cast<bool>(oEvaluador);
    const auto ofrece = [&](IE op) { return hayEvaluador && oEvaluador->Ofrece(op); };

    for (const auto& [nombre, definicion] : acumVars->ComoHash().Entradas()) {
        if (!definicion.EsHash()) continue;
        Valor nombreSuma = NombreSuma(nombre);
        const Valor* f = definicion.ComoHash().Buscar(std::string_view("formula"));
        Valor formula = f ? contexto::ComoValorTexto(*f) : Valor::Texto("");

        Valor plan;
        if (const Valor* enCache = hAccumulatorFormulaPlans->Buscar(formula)) {
            plan = *enCache;
        } else {
            if (ofrece(IE::CompileFormulaPlan)) plan = oEvaluador->CompileFormulaPlan(formula);
            if (plan.EsHash() && EsCondicional(plan)) {
                std::string clave;
                EscribirCanonico(registros::Campo(plan, "condition"), clave);
                plan.ComoHash().Asignar("_conditionKey", Valor::Texto(clave));
            }
            hAccumulatorFormulaPlans->Asignar(formula, plan.EsHash() ? plan : Valor::Logico(false));
        }

        const bool planUsable = plan.EsHash() && ofrece(IE::EvaluateFormulaPlan);
        const bool condicional = planUsable && EsCondicional(plan);
        Valor claveCondicion = Valor::Texto("");
        if (condicional) claveCondicion = contexto::ComoValorTexto(registros::Campo(plan, "_conditionKey"));
        Valor simple;
        if (condicional && ofrece(IE::CompileSimpleAccumulatorPlan)) {
            simple = oEvaluador->CompileSimpleAccumulatorPlan(plan);
        }
        const bool simpleUsable = simple.EsArray() && ofrece(IE::EvaluateSimpleAccumulatorCondition) &&
                                  ofrece(IE::EvaluateSimpleAccumulatorValue);
        const bool falsoNoSuma = simpleUsable && ofrece(IE::SimpleAccumulatorFalseIsZero) &&
                                 oEvaluador->SimpleAccumulatorFalseIsZero(simple);

        auto campos = Crear<ValorArray>();
        campos->Elementos().reserve(kCamposPlan);
        campos->Agregar(std::move(nombreSuma));
        campos->Agregar(std::move(formula));
        // Without a plan: the evaluator's answer when just compiled, the
        // cache's false when found there.
        campos->Agregar(std::move(plan));
        campos->Agregar(std::move(claveCondicion));
        campos->Agregar(Valor::Logico(condicional));
        campos->Agregar(Valor::Logico(planUsable));
        campos->Agregar(std::move(simple));
        campos->Agregar(Valor::Logico(simpleUsable));
        campos->Agregar(Valor::Logico(falsoNoSuma));
        aAccumulatorRuntimePlans->Agregar(Valor::Array(std::move(campos)));
    }
}

TContextoEjecucion* TContextoEjecucion::AcumularDetalle() {
    if (!oEvaluador) return this;
    SincronizarEstadoEvaluador();
    // The full set when it is valid; otherwise a lighter one for this call
    // only, without evaluated user variables.
    const Valor variables = hVariablesCache ? Valor::Hash(hVariablesCache) : Valor::Hash(ArmarVariablesLigeras());

    try {
        AcumularConPlanes(variables);
    } catch (...) {
        // Some accumulators may have changed already: the "SUM." entries of
        // the cached set must not outlive them.
        InvalidarVariables();
        throw;
    }
    InvalidarVariables();
    return this;
}

void TContextoEjecucion::AcumularConPlanes(const Valor& variables) {
    CondicionesDeLlamada condiciones;
    std::string almacen;
    Valor anterior, leido;  // the last amount read back through its text form, and what it gave
    const auto& planes = aAccumulatorRuntimePlans->Elementos();
    if (posicionesSuma_.size() < planes.size()) posicionesSuma_.resize(planes.size(), -1);
    for (std::size_t k = 0; k < planes.size(); ++k) {
        const Valor& entrada = planes[k];
        if (!entrada.EsArray() || entrada.ComoArray().Tamano() < kCamposPlan) continue;
        const auto& campo = entrada.ComoArray().Elementos();

        Valor monto;
        if (EsVerdadero(campo[kSimpleUsable])) {
            const Valor& simple = campo[kPlanSimple];
            const std::string_view clave = campo[kClaveCondicion].ComoTexto();
            bool cumple;
            if (const bool* enCache = condiciones.Buscar(clave)) {
                cumple = *enCache;
            } else {
                cumple = oEvaluador->EvaluateSimpleAccumulatorCondition(simple, variables);
                condiciones.Guardar(clave, cumple);
            }
            // A false outcome whose value is the constant 0 leaves the
            // accumulator untouched, entry included.
            if (!cumple && EsVerdadero(campo[kFalsoNoSuma])) continue;
            monto = oEvaluador->EvaluateSimpleAccumulatorValue(simple, cumple, variables);
        } else if (EsVerdadero(campo[kPlanUsable])) {
            const Valor& plan = campo[kPlan];
            if (EsVerdadero(campo[kCondicional])) {
                const std::string_view clave = campo[kClaveCondicion].ComoTexto();
                const bool compartible = !EsTextoEnBlanco(clave);
                const bool* enCache = compartible ? condiciones.Buscar(clave) : nullptr;
                bool cumple;
                if (enCache) {
                    cumple = *enCache;
                } else {
                    cumple = VerdadCondicion(oEvaluador->EvaluateFormulaPlan(registros::Campo(plan, "condition"), variables));
                    if (compartible) condiciones.Guardar(clave, cumple);
                }
                monto = oEvaluador->EvaluateFormulaPlan(registros::Campo(plan, cumple ? "true" : "false"), variables);
            } else {
                monto = oEvaluador->EvaluateFormulaPlan(plan, variables);
            }
        } else {
            monto = oEvaluador->EvaluarFormula(campo[kFormula], variables);
        }

        if (!EsNumerico(monto)) continue;
        // The amount as its text form shows it: 1 / 3 adds 0.33. Numbers
        // are mostly read back without building the text (NumeroReleido).
        // Several accumulators of a record often add the same field: the
        // same number in the same form reads back the same.
        if (!(monto.EsNumero() && Identicos(monto, anterior))) {
            if (!NumeroReleido(monto, leido)) leido = TextoANumero(ValorAStringVista(monto, almacen));
            anterior = monto;
        }
        const Valor& numero = leido;
        const Valor& nombreSuma = campo[kNombreSuma];
        // The entry is looked for where this accumulator found it last, and
        // taken there when that place still holds its very name.
        const auto& entradas = hAcumuladores->Entradas();
        const std::ptrdiff_t vista = posicionesSuma_[k];
        const bool enSitio = vista >= 0 && static_cast<std::size_t>(vista) < entradas.size() &&
                             contexto::MismaEntrada(entradas[static_cast<std::size_t>(vista)].first, nombreSuma);
        const std::ptrdiff_t posicion = enSitio ? vista : hAcumuladores->Posicion(nombreSuma);
        if (posicion >= 0) {
            Valor& actual = hAcumuladores->ValorEn(static_cast<std::size_t>(posicion));
            actual = SumarMonto(actual, numero);
            posicionesSuma_[k] = posicion;
        } else {
            hAcumuladores->Asignar(nombreSuma, SumarMonto(Valor::Entero(0), numero));
        }
    }
}

}  // namespace ovrin
