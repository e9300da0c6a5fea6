// Variables, user variables and named constants.
#include <string>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Registros.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/Errores.h"

namespace ovrin {

Valor QZCOLORCONSTANTS() {
    // Web colour names with their standard RGB values.
    static constexpr std::string_view kColores[][2] = {
        {"QZ.COLOR.ALICEBLUE", "#f0f8ff"}, {"QZ.COLOR.BEIGE", "#f5f5dc"},     {"QZ.COLOR.BLACK", "#000000"},
        {"QZ.COLOR.BLUE", "#0000ff"},      {"QZ.COLOR.CHOCOLATE", "#d2691e"}, {"QZ.COLOR.DARKGRAY", "#a9a9a9"},
        {"QZ.COLOR.DARKGREY", "#a9a9a9"},  {"QZ.COLOR.GAINSBORO", "#dcdcdc"}, {"QZ.COLOR.GRAY", "#808080"},
        {"QZ.COLOR.GREEN", "#008000"},     {"QZ.COLOR.KHAKI", "#f0e68c"},     {"QZ.COLOR.LIGHTYELLOW", "#ffffe0"},
        {"QZ.COLOR.RED", "#ff0000"},       {"QZ.COLOR.WHITE", "#ffffff"},     {"QZ.COLOR.WHITESMOKE", "#f5f5f5"},
        {"QZ.COLOR.YELLOW", "#ffff00"},
    };
    Valor r = Valor::NuevoHash();
    ValorHash& h = r.ComoHash();
    for (const auto& [clave, valor] : kColores) h.Asignar(clave, Valor::Texto(valor));
    return r;
}

// --- Constants -----------------------------------------------------------------------

const Valor* TEvaluadorFormulas::BuscarConstante(std::string_view nombre) const {
    char buffer[32];
    std::string largo;
    std::string_view clave = escaner::Normalizar(nombre, buffer, sizeof buffer, largo);
    if (const Valor* v = hConstantes->Buscar(clave)) return v;
    return hConstantes->BuscarSinCaja(clave);
}

// --- Variables -------------------------------------------------------------------------

Valor TEvaluadorFormulas::VariableVista(std::string_view nombre, const Valor& variables) {
    const Valor* v = HashBuscar(variables, nombre);
    return ResolverVariable(nombre, v ? *v : Valor(), variables);
}

bool TEvaluadorFormulas::CondicionCircularidad() const {
    const Valor* v = HashBuscar(Valor::Hash(hOpciones), "detectarCircularidad");
    return v && v->EsLogico() && v->ComoLogico();
}

Valor TEvaluadorFormulas::ResolverVariable(std::string_view nombre, const Valor& valor, const Valor& variables) {
    // Only user variables hold formulas; the prefix is tested as written.
    if (!valor.EsTexto() || !registros::EsNombreDeUsuario(nombre)) return valor;
    if (const Valor* hecho = hResolvedVariableCache->Buscar(nombre)) return *hecho;
    // Held here so that the formula text outlives the evaluation below.
    const Valor guardado = valor;
    std::string_view formula = escaner::Recortar(guardado.ComoTexto());
    if (formula.empty()) return Valor::Texto("");
    if (HashBuscar(Valor::Hash(hVariablesResolviendo), nombre)) {
        if (!CondicionCircularidad()) return guardado;
        return Valor::Texto(errores::ReferenciaCircular(nombre));
    }
    // The name leaves the set under resolution even when the formula raises.
    struct Marca {
        ValorHash& enCurso;
        const std::string nombre;
        ~Marca() { enCurso.Borrar(nombre); }
    };
    Valor resultado;
    {
        Ref<ValorHash> enCurso = hVariablesResolviendo;
        enCurso->Asignar(nombre, Valor::Logico(true));
        Marca marca{*enCurso, std::string(nombre)};
        resultado = EvaluarVista(formula, variables);
    }
    // A value cut short by a budget is not the variable's value.
    if (!Pasado()) hResolvedVariableCache->Asignar(nombre, resultado);
    return resultado;
}

Valor TEvaluadorFormulas::NoEncontrada(std::string_view nombre) {
    char buffer[32];
    std::string largo;
    std::string_view clave = escaner::Normalizar(nombre, buffer, sizeof buffer, largo);
    return ErrorTexto(ovrin::StartsWith(clave, "QZ.COLOR.") ? errores::ColorNoSoportado(nombre)
                                                            : errores::VariableNoEncontrada(nombre));
}

TEvaluadorFormulas& TEvaluadorFormulas::ClearResolvedVariableCache() {
    // Called on every change of the context's variables: a cache nobody else
    // holds is emptied in place rather than replaced.
    if (hResolvedVariableCache && hResolvedVariableCache->Referencias() == 1) {
        hResolvedVariableCache->Vaciar();
    } else {
        hResolvedVariableCache = Crear<ValorHash>();
    }
    return *this;
}

}  // namespace ovrin
