// The classification ladder on views: which rung cuts a formula text and
// into which pieces. The evaluator's classification records and the formula
// diagnostics are both built from it, so the two cannot disagree about how a
// text is read.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "evaluator/internal/Escaner.h"

namespace ovrin::escaner {

struct Corte {
    enum class Tipo : std::uint8_t { Literal, Not, Or, And, Comparacion, Suma, Aritmetica, Funcion, Argumento };
    Tipo tipo = Tipo::Argumento;
    // Not: the negated text; after "NOT " and "!" it keeps its leading blanks.
    std::string_view expresion;
    // Or, And, Suma: the parts; Funcion: the argument texts (none for "f()").
    std::vector<std::string_view> partes;
    // Aritmetica: the operands of "-", or of "*" and "/".
    std::vector<ParOperando> pares;
    // Comparacion.
    Comparacion comparacion;
    // Funcion: the bytes before the first "(", as written (not normalised).
    std::string_view nombre;
};

// Classifies `t`, which the caller has trimmed and stripped of enclosing
// parentheses (QuitarParentesis). The first rung that cuts decides: a
// complete literal or a numeric text, a leading negation (only without a
// top-level .OR./.AND.), .OR., .AND., one comparison, "+", "-", "*" and "/",
// a call, and otherwise a single operand. Every view points into `t`.
void Cortar(std::string_view t, Corte& corte);

}  // namespace ovrin::escaner
