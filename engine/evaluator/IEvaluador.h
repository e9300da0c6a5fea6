// What the execution context needs of a formula evaluator.
//
// The context accepts any evaluator object. Six operations are required; the
// others are optional, and the context asks `Ofrece` before calling one and
// falls back when it is not offered. The optional operations have default
// bodies that answer "nothing done", so an evaluator that offers less only
// overrides `Ofrece` and what it does offer.
#pragma once

#include "ovrin/values/Valor.h"

namespace ovrin {

class IEvaluador : public Objeto {
public:
    enum class Operacion {
        SetOpciones,
        ClearResolvedVariableCache,
        ResetLastError,
        GetLastError,
        EsResultadoError,
        CompileFormulaPlan,
        EvaluateFormulaPlan,
        CompileSimpleAccumulatorPlan,
        EvaluateSimpleAccumulatorCondition,
        EvaluateSimpleAccumulatorValue,
        SimpleAccumulatorFalseIsZero,
    };

    // Whether the optional operation is offered.
    virtual bool Ofrece(Operacion op) const noexcept = 0;

    // Required. `variables` is a hash (anything else counts as empty); the
    // formula may be any value (it is turned into text first).
    // The setters answer the evaluator, so that calls chain.
    virtual IEvaluador& SetEstadoEjecucion(const Valor& estado) = 0;
    virtual Valor Evaluar(const Valor& formula, const Valor& variables) = 0;
    virtual Valor EvaluarTexto(const Valor& formula, const Valor& variables) = 0;
    virtual Valor EvaluarFormula(const Valor& formula, const Valor& variables) = 0;
    virtual bool CumpleCondicion(const Valor& condicion, const Valor& variables) = 0;
    // A condition record ("lVisible", "cMotivo", ...).
    virtual Valor EvaluarCondicion(const Valor& condicion, const Valor& variables) = 0;

    // Optional.
    virtual IEvaluador& SetOpciones(const Valor& /*opciones*/) { return *this; }
    virtual IEvaluador& ClearResolvedVariableCache() { return *this; }
    virtual IEvaluador& ResetLastError() { return *this; }
    virtual Valor GetLastError() { return Valor::Texto(""); }
    virtual bool EsResultadoError(const Valor& /*a*/ = Valor(), const Valor& /*b*/ = Valor()) { return false; }
    // A plan (hash) or nil when the formula has none.
    virtual Valor CompileFormulaPlan(const Valor& /*formula*/) { return Valor(); }
    virtual Valor EvaluateFormulaPlan(const Valor& /*plan*/, const Valor& /*variables*/) { return Valor(); }
    // A simple accumulator plan (hash) or nil.
    virtual Valor CompileSimpleAccumulatorPlan(const Valor& /*plan*/) { return Valor(); }
    virtual bool EvaluateSimpleAccumulatorCondition(const Valor& /*simple*/, const Valor& /*variables*/) {
        return false;
    }
    virtual Valor EvaluateSimpleAccumulatorValue(const Valor& /*simple*/, bool /*cumple*/,
                                                 const Valor& /*variables*/) {
        return Valor();
    }
    virtual bool SimpleAccumulatorFalseIsZero(const Valor& /*simple*/) { return false; }
};

}  // namespace ovrin
