// Reduced plans of simple conditional accumulator formulas.
#include "evaluator/TEvaluadorFormulas.h"

namespace ovrin {

Valor TEvaluadorFormulas::CompileSimpleAccumulatorPlan(const Valor&) { return Valor(); }
Valor TEvaluadorFormulas::BuildSimpleAccumulatorConditions(const Valor&) { return Valor(); }
Valor TEvaluadorFormulas::BuildSimpleAccumulatorOperand(const Valor&) { return Valor(); }
Valor TEvaluadorFormulas::EvaluateSimpleAccumulatorOperand(const Valor&, const Valor&) { return Valor(); }
bool TEvaluadorFormulas::EvaluateSimpleAccumulatorCondition(const Valor&, const Valor&) { return false; }
Valor TEvaluadorFormulas::EvaluateSimpleAccumulatorValue(const Valor&, bool, const Valor&) { return Valor(); }
bool TEvaluadorFormulas::SimpleAccumulatorFalseIsZero(const Valor&) { return false; }

}  // namespace ovrin
