// The names of the functions the evaluator answers itself from the run's
// state (Page, Sum, Previous...), for the readers of formulas that must
// know them without evaluating anything.
#pragma once

#include <span>
#include <string_view>

namespace ovrin::motor {

// Upper-case names, in the order the evaluator searches them; a call whose
// normalised name is a leading part of one of them is the evaluator's.
std::span<const std::string_view> Nombres() noexcept;

}  // namespace ovrin::motor
