// The evaluation API: plain and structured results, plans, conditions with a
// temporary state, warnings, discards and the critical composition error.
#include <string>

#include "context/TContextoEjecucion.h"
#include "context/internal/Comun.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

namespace {

using IE = IEvaluador::Operacion;

// Sets a key of a result record: replaced in place, or added at the end.
void Poner(ValorHash& registro, std::string_view clave, Valor valor) { registro.Asignar(clave, std::move(valor)); }

}  // namespace

Valor TContextoEjecucion::EvaluarTexto(const Valor& texto) {
    // Each evaluation syncs the evaluator state first. With no evaluator, the text comes back
    // unevaluated.
    SincronizarEstadoEvaluador();
    if (!oEvaluador) return texto;
    return oEvaluador->EvaluarTexto(texto, GetVariables());
}

Valor TContextoEjecucion::EvaluarFormula(const Valor& formula) {
    SincronizarEstadoEvaluador();
    // With no evaluator, the formula itself is returned as its value.
    if (!oEvaluador) return formula;
    return oEvaluador->Evaluar(formula, GetVariables());
}

bool TContextoEjecucion::CumpleCondicion(const Valor& condicion) {
    SincronizarEstadoEvaluador();
    // With no evaluator, every condition counts as met.
    if (!oEvaluador) return true;
    return oEvaluador->CumpleCondicion(condicion, GetVariables());
}

Valor TContextoEjecucion::CompilarPlanFormula(const Valor& formula) {
    // Does not sync state. It returns nil when there is no evaluator or it does not offer plans,
    // and a nil plan later makes EvaluarPlanFormula take the plain path.
    if (!oEvaluador || !oEvaluador->Ofrece(IE::CompileFormulaPlan)) return Valor();
    return oEvaluador->CompileFormulaPlan(formula);
}

Valor TContextoEjecucion::EvaluarPlanFormula(const Valor& plan, const Valor& formula) {
    SincronizarEstadoEvaluador();
    if (!oEvaluador) return formula;
    const Valor variables = GetVariables();
    // Errors left by user-variable formulas during assembly must not count
    // against this evaluation.
    if (oEvaluador->Ofrece(IE::ResetLastError)) oEvaluador->ResetLastError();
    // A plan is used only when it is a hash and the evaluator can run plans; anything else falls
    // back to evaluating the formula.
    if (plan.EsHash() && oEvaluador->Ofrece(IE::EvaluateFormulaPlan)) {
        return oEvaluador->EvaluateFormulaPlan(plan, variables);
    }
    return oEvaluador->Evaluar(formula, variables);
}

Valor TContextoEjecucion::EvaluarPlanFormulaConEstado(const Valor& plan, const Valor& formula) {
    if (oEvaluador && oEvaluador->Ofrece(IE::ResetLastError)) oEvaluador->ResetLastError();
    Valor valor = EvaluarPlanFormula(plan, formula);
    // A result counts as an error only if the evaluator offers the test and judges it so. The
    // message prefers the evaluator's last error, else the value's own text, and it is also
    // recorded as a warning of the form "Error de formula: <formula> -> <message>".
    const bool error = oEvaluador && oEvaluador->Ofrece(IE::EsResultadoError) &&
                       oEvaluador->EsResultadoError(formula, valor);
    std::string mensaje;
    if (error) {
        mensaje = oEvaluador->Ofrece(IE::GetLastError) ? ValorAString(oEvaluador->GetLastError()) : ValorAString(valor);
        AddAviso(Valor::Texto("Error de formula: " + ValorAString(formula) + " -> " + mensaje));
    }
    // The record always has valor, lError and cError; cError stays empty when there is no error.
    auto resultado = Crear<ValorHash>();
    resultado->Reservar(3);
    Poner(*resultado, "valor", std::move(valor));
    Poner(*resultado, "lError", Valor::Logico(error));
    Poner(*resultado, "cError", Valor::Texto(mensaje));
    return Valor::Hash(std::move(resultado));
}

Valor TContextoEjecucion::EvaluarFormulaConEstado(const Valor& formula) {
    // A nil plan sends this through the plain formula path.
    return EvaluarPlanFormulaConEstado(Valor(), formula);
}

Valor TContextoEjecucion::EvaluarCondicionConEstado(const Valor& condicion, const Valor& estadoTemporal) {
    // This default, visible with no error, is what comes back when there is no evaluator, and then
    // the temporary state is never applied.
    auto resultado = Crear<ValorHash>();
    Poner(*resultado, "lVisible", Valor::Logico(true));
    Poner(*resultado, "cMotivo", Valor::Texto(""));
    Poner(*resultado, "lError", Valor::Logico(false));
    Poner(*resultado, "cError", Valor::Texto(""));
    if (!oEvaluador) return Valor::Hash(std::move(resultado));

    SincronizarEstadoEvaluador(estadoTemporal);
    Valor respuesta;
    try {
        // Assembled now, user variables see the temporary state and keep the
        // values computed under it until the next invalidation.
        const Valor variables = GetVariables();
        if (oEvaluador->Ofrece(IE::ResetLastError)) oEvaluador->ResetLastError();
        respuesta = oEvaluador->EvaluarCondicion(condicion, variables);
        // An answer that is not a hash becomes an invisible result with reason "condicion no
        // valida".
        if (!respuesta.EsHash()) {
            auto invalida = Crear<ValorHash>();
            Poner(*invalida, "lVisible", Valor::Logico(false));
            Poner(*invalida, "cMotivo", Valor::Texto("condicion no valida"));
            respuesta = Valor::Hash(std::move(invalida));
        }
        ValorHash& r = respuesta.ComoHash();
        const Valor* visible = r.Buscar(std::string_view("lVisible"));
        // The error test is run on lVisible, with a missing lVisible judged as false.
        const bool error = oEvaluador->Ofrece(IE::EsResultadoError) &&
                           oEvaluador->EsResultadoError(condicion, visible ? *visible : Valor::Logico(false));
        std::string mensaje;
        if (error) {
            mensaje = oEvaluador->Ofrece(IE::GetLastError) ? ValorAString(oEvaluador->GetLastError())
                                                            : std::string("Condicion no valida");
            // An erroneous condition is forced invisible, whatever the evaluator answered.
            Poner(r, "lVisible", Valor::Logico(false));
            Poner(r, "cMotivo", Valor::Texto("condicion no valida"));
        }
        Poner(r, "lError", Valor::Logico(error));
        Poner(r, "cError", Valor::Texto(mensaje));
    } catch (...) {
        // The temporary state must not outlive this evaluation, whatever
        // escaped from the evaluator.
        SincronizarEstadoEvaluador();
        throw;
    }
    // Resyncs without the temporary state before returning.
    SincronizarEstadoEvaluador();
    return respuesta;
}

Valor TContextoEjecucion::EvaluarCondicion(const Valor& condicion) {
    // A nil temporary state evaluates under the current state only.
    return EvaluarCondicionConEstado(condicion, Valor());
}

bool TContextoEjecucion::CumpleCondicionConEstado(const Valor& condicion, const Valor& estadoTemporal) {
    const Valor resultado = EvaluarCondicionConEstado(condicion, estadoTemporal);
    const Valor* visible = resultado.ComoHash().Buscar(std::string_view("lVisible"));
    // True only for a logical true lVisible; an error has already forced it to false.
    return visible && visible->EsLogico() && visible->ComoLogico();
}

TContextoEjecucion* TContextoEjecucion::SetErrorCriticoComposicion(const Valor& error) {
    // Only the first non-blank message is kept, trimmed, and it is also added as a warning. Later
    // calls change nothing, so "  x " then "y" keeps "x".
    const std::string texto(RecortarAmbos(ValorAString(error)));
    if (EsTextoEnBlanco(cErrorCriticoComposicion) && !EsTextoEnBlanco(texto)) {
        cErrorCriticoComposicion = texto;
        AddAviso(Valor::Texto(texto));
    }
    return this;
}

// A blank stored message counts as no error.
bool TContextoEjecucion::HasErrorCriticoComposicion() const { return !EsTextoEnBlanco(cErrorCriticoComposicion); }

std::string TContextoEjecucion::GetErrorCriticoComposicion() const { return cErrorCriticoComposicion; }

void TContextoEjecucion::DescartarObjeto(const Valor& /*objeto*/, const Valor& motivo) {
    // The object argument is ignored. Only motivo is filled, and the other fields stay as empty
    // text.
    auto descarte = Crear<ValorHash>();
    Poner(*descarte, "id", Valor::Texto(""));
    Poner(*descarte, "tipo", Valor::Texto(""));
    Poner(*descarte, "nombre", Valor::Texto(""));
    Poner(*descarte, "motivo", motivo);
    Poner(*descarte, "condicion", Valor::Texto(""));
    aDescartados->Agregar(Valor::Hash(std::move(descarte)));
}

void TContextoEjecucion::AddAviso(const Valor& aviso) { aAvisos->Agregar(aviso); }

Valor TContextoEjecucion::GetAvisos() { return Valor::Array(aAvisos); }

Valor TContextoEjecucion::GetDescartados() { return Valor::Array(aDescartados); }

}  // namespace ovrin
