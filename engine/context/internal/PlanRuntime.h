// The accumulator runtime plan: one array per declared accumulator, built by
// PrepareAccumulatorRuntimePlans and read by AcumularDetalle.
#pragma once

#include <cstddef>

#include "values/ValorArray.h"

namespace ovrin::contexto {

// Positions (0-based) of the nine fields.
enum CampoPlan : std::size_t {
    kNombreSuma,      // "SUM." name
    kFormula,         // formula of the amount
    kPlan,            // the evaluator's plan (nil or false when there is none)
    kClaveCondicion,  // canonical text of the condition ("" unless conditional)
    kCondicional,     // the plan is an "if": its condition is evaluated once per record
    kPlanUsable,      // kPlan is a plan the evaluator can evaluate
    kPlanSimple,      // the simple accumulator plan
    kSimpleUsable,    // kPlanSimple can be evaluated
    kFalsoNoSuma,     // a false condition adds nothing
    kCamposPlan
};

inline const Valor& CampoDe(const ValorArray& plan, CampoPlan campo) {
    return plan.En(static_cast<std::int64_t>(campo) + 1);
}

}  // namespace ovrin::contexto
