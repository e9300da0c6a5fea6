// Assembly of the variable set handed to the evaluator, its cache, the
// incremental data-variable cursor and the local-variable frames.
#include <string>

#include "context/TContextoEjecucion.h"
#include "context/internal/Comun.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

namespace {

using IE = IEvaluador::Operacion;

// HashMergeVariables in place: the overlay replaces every entry of `destino`
// whose name it spells in any letter case, and its entries go to the end.
// Usually no name collides, and then the overlay is only appended; otherwise
// the merged record is built anew.
void FusionarVariables(Ref<ValorHash>& destino, const Valor& encima) {
    if (!encima.EsHash()) return;
    const ValorHash& o = encima.ComoHash();
    if (o.Vacio()) return;
    for (const auto& [clave, valor] : o.Entradas()) {
        if (clave.EsTexto() && destino->BuscarSinCaja(clave.ComoTexto()) != nullptr) {
            destino = ovrin::HashMergeVariables(Valor::Hash(destino), encima).RefHash();
            return;
        }
    }
    for (const auto& [clave, valor] : o.Entradas()) destino->Asignar(clave, valor);
}

std::size_t TamanoDe(const Valor* v) { return (v && v->EsHash()) ? v->ComoHash().Tamano() : 0; }

// A prefixed name ("VAR." or "SUM." followed by the name's text form).
Valor NombreConPrefijo(std::string_view prefijo, const Valor& nombre) {
    std::string almacen;
    std::string_view texto = ValorAStringVista(nombre, almacen);
    std::string clave;
    clave.reserve(prefijo.size() + texto.size());
    clave.append(prefijo).append(texto);
    return Valor::Texto(clave);
}

// The definition's "formula" as text ("" when absent).
Valor FormulaDe(const ValorHash& definicion) {
    const Valor* formula = definicion.Buscar(std::string_view("formula"));
    return formula ? contexto::ComoValorTexto(*formula) : Valor::Texto("");
}

// Whole part of a change entry's "nIndiceDetalle" (0 when absent).
std::int64_t IndiceDeCambio(const ValorHash& cambio) {
    return contexto::OpcionEntera(cambio.Buscar(std::string_view("nIndiceDetalle")), 0, "nIndiceDetalle");
}

void CopiarVariablesDeCambio(ValorHash& cache, const ValorHash& cambio) {
    const Valor* variables = cambio.Buscar(std::string_view("hVariables"));
    if (!variables || !variables->EsHash()) return;
    for (const auto& [clave, valor] : variables->ComoHash().Entradas()) cache.Asignar(clave, valor);
}

}  // namespace

Valor TContextoEjecucion::GetVariables() {
    if (hVariablesCache) return Valor::Hash(hVariablesCache);

    Ref<ValorHash> resultado = ArmarVariablesBase(true);
    const Valor* userVars = Opcion("hUserVars");
    if (oEvaluador && userVars && userVars->EsHash()) {
        // The formulas see the record as it grows, earlier user variables
        // included.
        const Valor variables = Valor::Hash(resultado);
        for (const auto& [nombre, definicion] : userVars->ComoHash().Entradas()) {
            if (!definicion.EsHash()) continue;
            const Valor clave = contexto::ComoValorTexto(nombre);
            if (resultado->Buscar(clave) != nullptr) continue;
            const Valor formula = FormulaDe(definicion.ComoHash());
            if (RecortarAmbos(formula.ComoTexto()).empty()) {
                resultado->Asignar(clave, Valor::Texto(""));
            } else {
                resultado->Asignar(clave, oEvaluador->EvaluarFormula(formula, variables));
            }
        }
    }
    hVariablesCache = resultado;
    return Valor::Hash(std::move(resultado));
}

Ref<ValorHash> TContextoEjecucion::ArmarVariablesBase(bool completas) {
    const Valor conector = VariablesConector();
    const Valor datos = VariablesDataVarRuntime();
    const Valor* userVars = Opcion("hUserVars");
    const Valor* acumVars = Opcion("hAcumVars");

    std::size_t estimado = TamanoDe(&conector) + TamanoDe(&datos) + 2 * TamanoDe(userVars) +
                           (completas ? TamanoDe(acumVars) : hAcumuladores->Tamano());
    for (const Valor& marco : aVariablesLocales->Elementos()) estimado += TamanoDe(&marco);

    auto resultado = Crear<ValorHash>();
    resultado->Reservar(estimado);
    if (conector.EsHash()) {
        for (const auto& [clave, valor] : conector.ComoHash().Entradas()) resultado->Asignar(clave, valor);
    }
    FusionarVariables(resultado, datos);

    if (userVars && userVars->EsHash()) {
        for (const auto& [nombre, definicion] : userVars->ComoHash().Entradas()) {
            if (!definicion.EsHash()) continue;
            resultado->Asignar(NombreConPrefijo("VAR.", nombre), FormulaDe(definicion.ComoHash()));
        }
    }
    if (completas) {
        if (acumVars && acumVars->EsHash()) {
            for (const auto& [nombre, definicion] : acumVars->ComoHash().Entradas()) {
                if (!definicion.EsHash()) continue;
                Valor clave = NombreConPrefijo("SUM.", nombre);
                const Valor* actual = hAcumuladores->Buscar(clave);
                resultado->Asignar(clave, actual ? *actual : Valor::Entero(0));
            }
        }
    } else {
        for (const auto& [clave, valor] : hAcumuladores->Entradas()) resultado->Asignar(clave, valor);
    }

    for (const Valor& marco : aVariablesLocales->Elementos()) FusionarVariables(resultado, marco);
    return resultado;
}

Valor TContextoEjecucion::GetData() { return DataConector(); }

Valor TContextoEjecucion::DataConector() { return oConectorDatos ? oConectorDatos->GetData() : Valor::NuevoHash(); }

Valor TContextoEjecucion::VariablesConector() {
    return oConectorDatos ? oConectorDatos->GetVariables() : Valor::NuevoHash();
}

TContextoEjecucion* TContextoEjecucion::PushVariablesLocales(const Valor& marco) {
    aVariablesLocales->Agregar(marco.EsHash() ? marco : Valor::NuevoHash());
    InvalidarVariables();
    return this;
}

TContextoEjecucion* TContextoEjecucion::PopVariablesLocales() {
    if (aVariablesLocales->Vacio()) return this;
    aVariablesLocales->Redimensionar(aVariablesLocales->Tamano() - 1);
    InvalidarVariables();
    return this;
}

void TContextoEjecucion::InvalidarVariables() {
    hVariablesCache = nullptr;
    if (oEvaluador && oEvaluador->Ofrece(IE::ClearResolvedVariableCache)) oEvaluador->ClearResolvedVariableCache();
}

void TContextoEjecucion::ResetDataVarRuntimeCache() {
    hDataVarRuntimeCache = Crear<ValorHash>();
    nDataVarChangeCursor = 0;
    nDataVarActiveIndex = -1;
    nDataVarChangesCount = -1;
    lDataVarChangesOrdered = Valor();
}

Valor TContextoEjecucion::VariablesDataVarRuntime() {
    const Valor* lista = Opcion("aDataVarChangesRuntime");
    std::int64_t base = contexto::OpcionEntera(Opcion("nRegistroBase"), 0, "nRegistroBase");
    if (base < 0) base = 0;
    const std::int64_t activo = nIndiceRegistro >= 0 ? nIndiceRegistro
                                : nUltimoRegistroConsumido >= 0 ? nUltimoRegistroConsumido
                                                                : base;
    // An absent list is the empty list; one of another kind counts as none.
    if (lista && !lista->EsArray()) return Valor::NuevoHash();
    static const std::vector<Valor> kSinCambios;
    const std::vector<Valor>& cambios = lista ? lista->ComoArray().Elementos() : kSinCambios;
    const auto longitud = static_cast<std::int64_t>(cambios.size());

    // Only the length tells a new list from the old one.
    if (nDataVarChangesCount != longitud) {
        ResetDataVarRuntimeCache();
        nDataVarChangesCount = longitud;
    }
    if (lDataVarChangesOrdered.EsNil()) {
        bool ordenada = true;
        std::int64_t previo = -1;
        for (const Valor& cambio : cambios) {
            if (!cambio.EsHash()) continue;
            const std::int64_t indice = IndiceDeCambio(cambio.ComoHash());
            if (indice < previo) {
                ordenada = false;
                break;
            }
            previo = indice;
        }
        lDataVarChangesOrdered = Valor::Logico(ordenada);
    }

    if (lDataVarChangesOrdered.ComoLogico()) {
        // Forward moves apply only the entries newly reached; a backward move
        // replays the list from its start.
        if (activo < nDataVarActiveIndex) {
            hDataVarRuntimeCache = Crear<ValorHash>();
            nDataVarChangeCursor = 0;
        }
        for (std::int64_t pos = nDataVarChangeCursor + 1; pos <= longitud; ++pos) {
            const Valor& cambio = cambios[static_cast<std::size_t>(pos - 1)];
            if (cambio.EsHash()) {
                if (IndiceDeCambio(cambio.ComoHash()) > activo) break;
                CopiarVariablesDeCambio(*hDataVarRuntimeCache, cambio.ComoHash());
            }
            nDataVarChangeCursor = pos;
        }
    } else {
        hDataVarRuntimeCache = Crear<ValorHash>();
        for (const Valor& cambio : cambios) {
            if (!cambio.EsHash() || IndiceDeCambio(cambio.ComoHash()) > activo) continue;
            CopiarVariablesDeCambio(*hDataVarRuntimeCache, cambio.ComoHash());
        }
    }
    nDataVarActiveIndex = activo;
    return Valor::Hash(hDataVarRuntimeCache);
}

}  // namespace ovrin
