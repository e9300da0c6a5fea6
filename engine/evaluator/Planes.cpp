// Executable formula plans.
#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Operaciones.h"
#include "values/Ayudantes.h"

namespace ovrin {

Valor TEvaluadorFormulas::CompileFormulaPlan(const Valor&) { return Valor(); }

const Valor* TEvaluadorFormulas::PlanCompilado(std::string_view) { return nullptr; }

void TEvaluadorFormulas::OlvidarCompilados() {}

Valor TEvaluadorFormulas::BuildExecutablePlan(const Valor&) { return Valor(); }

Valor TEvaluadorFormulas::EvaluateFormulaPlan(const Valor& plan, const Valor& variables) {
    if (!plan.EsHash()) return Valor();
    return EvaluateFormulaPlanInternal(plan, variables.EsHash() ? variables : vacio_);
}

Valor TEvaluadorFormulas::EvaluateFormulaPlanInternal(const Valor& nodo, const Valor& variables) {
    if (!nodo.EsHash()) return Valor();
    return EvaluarNodo(nodo.ComoHash(), variables.EsHash() ? variables : vacio_);
}

Valor TEvaluadorFormulas::EvaluarNodo(const ValorHash&, const Valor&) { return Valor(); }

bool TEvaluadorFormulas::FormulaPlanTruthy(const Valor& valor) { return operaciones::Veraz(valor); }

}  // namespace ovrin
