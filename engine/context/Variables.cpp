// Assembly of the variable set handed to the evaluator, its cache, the
// incremental data-variable cursor and the local-variable frames.
#include <algorithm>
#include <string>
#include <vector>

#include "context/TContextoEjecucion.h"
#include "context/internal/Comun.h"
#include "context/internal/PrefijoVariables.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

namespace contexto {

void FusionarVariables(Ref<ValorHash>& destino, const Valor& encima) {
    if (!encima.EsHash()) return;
    const ValorHash& o = encima.ComoHash();
    if (o.Vacio()) return;
    for (const auto& [clave, valor] : o.Entradas()) {
        // A single text name found in `destino` in any letter case sends the whole overlay through
        // the general merge, and `destino` then points to the new record that merge builds.
        if (clave.EsTexto() && destino->BuscarSinCaja(clave.ComoTexto()) != nullptr) {
            destino = ovrin::HashMergeVariables(Valor::Hash(destino), encima).RefHash();
            return;
        }
    }
    // With no collision the entries are only appended, so the existing entries keep their
    // positions.
    for (const auto& [clave, valor] : o.Entradas()) destino->Asignar(clave, valor);
}

Valor NombreConPrefijo(std::string_view prefijo, const Valor& nombre) {
    // `almacen` holds the text when the name is not a text. For example, "VAR." and Total give
    // "VAR.Total".
    std::string almacen;
    std::string_view texto = ValorAStringVista(nombre, almacen);
    std::string clave;
    clave.reserve(prefijo.size() + texto.size());
    clave.append(prefijo).append(texto);
    return Valor::Texto(clave);
}

Valor FormulaDe(const ValorHash& definicion) {
    // A definition without "formula" gives the empty text, which GetVariables treats as a blank
    // formula.
    const Valor* formula = definicion.Buscar(std::string_view("formula"));
    return formula ? ComoValorTexto(*formula) : Valor::Texto("");
}

std::size_t TamanoDe(const Valor* v) { return (v && v->EsHash()) ? v->ComoHash().Tamano() : 0; }

void AnadirFuentes(Ref<ValorHash>& destino, const Valor& conector, const Valor& datos, const Valor* userVars) {
    // Data variables go through FusionarVariables, so a data variable that spells a connector name
    // in another letter case replaces that connector entry.
    if (conector.EsHash()) {
        for (const auto& [clave, valor] : conector.ComoHash().Entradas()) destino->Asignar(clave, valor);
    }
    FusionarVariables(destino, datos);
    if (userVars && userVars->EsHash()) {
        for (const auto& [nombre, definicion] : userVars->ComoHash().Entradas()) {
            // Definitions that are not records are skipped, and the rest add their raw formula
            // text, not a value.
            if (!definicion.EsHash()) continue;
            destino->Asignar(NombreConPrefijo("VAR.", nombre), FormulaDe(definicion.ComoHash()));
        }
    }
}

}  // namespace contexto

namespace {

using IE = IEvaluador::Operacion;

// Whole part of a change entry's "nIndiceDetalle" (0 when absent).
std::int64_t IndiceDeCambio(const ValorHash& cambio) {
    // A present index that is not a number raises ErrorOvrin.
    return contexto::OpcionEntera(cambio.Buscar(std::string_view("nIndiceDetalle")), 0, "nIndiceDetalle");
}

void CopiarVariablesDeCambio(ValorHash& cache, const ValorHash& cambio) {
    // An absent or non-record "hVariables" adds nothing, and a repeated name takes the later
    // value.
    const Valor* variables = cambio.Buscar(std::string_view("hVariables"));
    if (!variables || !variables->EsHash()) return;
    for (const auto& [clave, valor] : variables->ComoHash().Entradas()) cache.Asignar(clave, valor);
}

// Lays the local frames over the set. While no name of a frame matches a name
// already in the set (known through `nombres`, the prefix's name hashes, plus
// the names added since), the frame is only appended; a match, or a hash that
// merely looks like one, takes the general merge.
void ApilarMarcos(Ref<ValorHash>& resultado, const ValorArray& marcos, const std::vector<std::uint64_t>& nombres) {
    // Hashes of the names laid by earlier frames, since a frame is compared only with the frames
    // before it.
    std::vector<std::uint64_t> anadidos;
    // False after the first general merge: from then on the set's names are no longer tracked, so
    // every later frame also merges generally.
    bool nombresConocidos = true;
    for (const Valor& marco : marcos.Elementos()) {
        if (!marco.EsHash() || marco.ComoHash().Vacio()) continue;
        const auto& entradas = marco.ComoHash().Entradas();
        bool choca = !nombresConocidos;
        const std::size_t antes = anadidos.size();
        // The scan stops at the first match, and the partly filled `anadidos` then no longer
        // matters.
        for (std::size_t i = 0; i < entradas.size() && !choca; ++i) {
            const Valor& clave = entradas[i].first;
            if (!clave.EsTexto()) continue;
            const std::uint64_t h = HashNombre(clave.ComoTexto());
            choca = std::binary_search(nombres.begin(), nombres.end(), h) ||
                    std::find(anadidos.begin(), anadidos.begin() + static_cast<std::ptrdiff_t>(antes), h) !=
                        anadidos.begin() + static_cast<std::ptrdiff_t>(antes);
            anadidos.push_back(h);
        }
        if (choca) {
            contexto::FusionarVariables(resultado, marco);
            nombresConocidos = false;
            continue;
        }
        for (const auto& [clave, valor] : entradas) resultado->Asignar(clave, valor);
    }
}

}  // namespace

Valor TContextoEjecucion::GetVariables() {
    // The cached set itself is returned and shared by every caller until InvalidarVariables drops
    // it.
    if (hVariablesCache) return Valor::Hash(hVariablesCache);

    const Valor conector = VariablesConector();
    const Valor datos = VariablesDataVarRuntime();
    const Valor* userVars = Opcion("hUserVars");
    const Valor* acumVars = Opcion("hAcumVars");
    Ref<ValorHash> resultado = ArmarPrefijo(conector, datos, userVars, acumVars);
    // Kept to tell later whether a general merge replaced the record that ArmarPrefijo returned.
    ValorHash* const sobreBase = resultado.get();
    std::size_t adicionales = contexto::TamanoDe(userVars);
    for (const Valor& marco : aVariablesLocales->Elementos()) adicionales += contexto::TamanoDe(&marco);
    if (!prefijo_->marcosPuestos) {
        resultado->Reservar(resultado->Tamano() + adicionales);
        ApilarMarcos(resultado, *aVariablesLocales, prefijo_->nombres);
    }
    // Kept user variables lie after the frames, which end where they ended.
    const std::size_t finMarcos = prefijo_->usuariosPuestos ? prefijo_->finMarcos : resultado->Tamano();

    // User variables are evaluated only when there is an evaluator and "hUserVars" is a record;
    // otherwise the set holds just their "VAR." formulas.
    if (oEvaluador && userVars && userVars->EsHash()) {
        // The formulas see the record as it grows, earlier user variables
        // included.
        const Valor variables = Valor::Hash(resultado);
        auto evaluar = [&](const ValorHash& definicion) {
            const Valor formula = contexto::FormulaDe(definicion);
            // A formula that is blank after trimming gives "" without calling the evaluator.
            return RecortarAmbos(formula.ComoTexto()).empty() ? Valor::Texto("")
                                                             : oEvaluador->EvaluarFormula(formula, variables);
        };
        auto& posiciones = prefijo_->posicionesUsuarios;
        constexpr std::size_t kNoPuesto = contexto::PrefijoVariables::kNoPuesto;
        if (prefijo_->usuariosPuestos) {
            // The definitions are those the prefix was made with, formulas
            // included (ArmarPrefijo checked them): their texts are at hand.
            const auto& textos = prefijo_->textosFormulas;
            // Values are rewritten at the recorded positions. A kNoPuesto slot keeps the entry
            // that already holds that name, and a nil text gives "".
            for (std::size_t k = 0; k < posiciones.size() && k < textos.size(); ++k) {
                if (posiciones[k] == kNoPuesto) continue;
                resultado->ValorEn(posiciones[k]) =
                    textos[k].EsNil() ? Valor::Texto("") : oEvaluador->EvaluarFormula(textos[k], variables);
            }
        } else {
            posiciones.clear();
            for (const auto& [nombre, definicion] : userVars->ComoHash().Entradas()) {
                if (!definicion.EsHash()) continue;
                const Valor clave = contexto::ComoValorTexto(nombre);
                // A name already in the set keeps its value there, and its formula is not
                // evaluated.
                if (resultado->Buscar(clave) != nullptr) {
                    posiciones.push_back(kNoPuesto);
                    continue;
                }
                resultado->Asignar(clave, evaluar(definicion.ComoHash()));
                // The new entry was appended last, so with 10 entries before it, it lands at
                // position 10.
                posiciones.push_back(resultado->Tamano() - 1);
            }
        }
    }
    hVariablesCache = resultado;
    // A general merge made a new record with the prefix reordered; only a set
    // that still starts with the prefix can be cut back to it.
    if (resultado.get() == sobreBase) {
        prefijo_->reciclable = resultado;
        prefijo_->finMarcos = finMarcos;
    }
    return Valor::Hash(std::move(resultado));
}

// Builds a new record on every call, neither cached nor built on the kept prefix. User variables
// stay unevaluated and each frame is merged generally.
Ref<ValorHash> TContextoEjecucion::ArmarVariablesLigeras() {
    const Valor conector = VariablesConector();
    const Valor datos = VariablesDataVarRuntime();
    const Valor* userVars = Opcion("hUserVars");

    std::size_t estimado = contexto::TamanoDe(&conector) + contexto::TamanoDe(&datos) +
                           contexto::TamanoDe(userVars) + hAcumuladores->Tamano();
    for (const Valor& marco : aVariablesLocales->Elementos()) estimado += contexto::TamanoDe(&marco);
    auto resultado = Crear<ValorHash>();
    resultado->Reservar(estimado);
    contexto::AnadirFuentes(resultado, conector, datos, userVars);
    for (const auto& [clave, valor] : hAcumuladores->Entradas()) resultado->Asignar(clave, valor);
    for (const Valor& marco : aVariablesLocales->Elementos()) contexto::FusionarVariables(resultado, marco);
    return resultado;
}

Valor TContextoEjecucion::GetData() { return DataConector(); }

// Without a connector each call gives a new empty record, so writes to it are lost.
Valor TContextoEjecucion::DataConector() { return oConectorDatos ? oConectorDatos->GetData() : Valor::NuevoHash(); }

Valor TContextoEjecucion::VariablesConector() {
    return oConectorDatos ? oConectorDatos->GetVariables() : Valor::NuevoHash();
}

TContextoEjecucion* TContextoEjecucion::PushVariablesLocales(const Valor& marco) {
    // A frame that is not a record is stored as an empty one, so each push still has its pop.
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
    // Also clears the evaluator's resolved-variable cache, but only when the evaluator offers that
    // operation.
    if (oEvaluador && oEvaluador->Ofrece(IE::ClearResolvedVariableCache)) oEvaluador->ClearResolvedVariableCache();
}

void TContextoEjecucion::ResetDataVarRuntimeCache() {
    // A fresh record, so a record handed out earlier is no longer written into; the nil order flag
    // makes the next call examine the order again.
    hDataVarRuntimeCache = Crear<ValorHash>();
    nDataVarChangeCursor = 0;
    nDataVarActiveIndex = -1;
    nDataVarChangesCount = -1;
    lDataVarChangesOrdered = Valor();
}

Valor TContextoEjecucion::VariablesDataVarRuntime() {
    const Valor* lista = Opcion("aDataVarChangesRuntime");
    // The fallback index is the whole part of "nRegistroBase", with a negative value taken as 0.
    std::int64_t base = contexto::OpcionEntera(Opcion("nRegistroBase"), 0, "nRegistroBase");
    if (base < 0) base = 0;
    // With no current record (-1) and record 4 last consumed, the active index is 4.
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
        // Indices of record entries must never decrease: 0, 3, 3, 7 is ordered and 0, 5, 2 is not.
        // Because `previo` starts at -1, a first index of -2 also counts as unordered.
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
            // Moving back, say to 1, empties the cache and replays from the first entry.
            hDataVarRuntimeCache = Crear<ValorHash>();
            nDataVarChangeCursor = 0;
        }
        // The cursor is the number of entries already applied. The loop halts at the first record
        // entry past the active index without counting it, so a later forward move resumes there,
        // and entries that are not records are stepped over. With indices 0, 2, 5 and active index
        // 3, two entries apply and the cursor is 2; moving to 5 then applies only the third.
        for (std::int64_t pos = nDataVarChangeCursor + 1; pos <= longitud; ++pos) {
            const Valor& cambio = cambios[static_cast<std::size_t>(pos - 1)];
            if (cambio.EsHash()) {
                if (IndiceDeCambio(cambio.ComoHash()) > activo) break;
                CopiarVariablesDeCambio(*hDataVarRuntimeCache, cambio.ComoHash());
            }
            nDataVarChangeCursor = pos;
        }
    } else {
        // An unordered list is rebuilt on every call from each entry at or before the active
        // index, with a later entry winning for a shared name.
        hDataVarRuntimeCache = Crear<ValorHash>();
        for (const Valor& cambio : cambios) {
            if (!cambio.EsHash() || IndiceDeCambio(cambio.ComoHash()) > activo) continue;
            CopiarVariablesDeCambio(*hDataVarRuntimeCache, cambio.ComoHash());
        }
    }
    // Kept for the next call's backward-move test. The record returned is the cache itself, which
    // a later forward move writes into.
    nDataVarActiveIndex = activo;
    return Valor::Hash(hDataVarRuntimeCache);
}

}  // namespace ovrin
