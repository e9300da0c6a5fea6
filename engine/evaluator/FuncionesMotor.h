// The functions the evaluator answers itself, from the run's state and
// options rather than from the library: what they take and give, for the
// tools that check and document formulas.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ovrin/functions/Firmas.h"

namespace ovrin {

struct FirmaMotor {
    std::string_view clave;       // upper-case name the evaluator matches ("PAGEBY")
    std::string_view nombre;      // as people write it ("PageBy")
    std::string_view argumentos;  // for people
    // Bit i set: the argument at position i is evaluated (as a formula).
    std::uint8_t evaluados;
    // The evaluated arguments run only in some records (Previous, Next,
    // GroupChanged) or one branch only (IIF).
    bool condicional;
    // Arguments past this many are ignored (never evaluated).
    int maximo;
    ResultadoFuncion resultado;
    std::string_view resumen;
};

// IIF (also written IF and COND) first, then the state functions in the
// order the evaluator searches them.
std::span<const FirmaMotor> FirmasMotor() noexcept;

// The row of an upper-case name, or nullptr (a leading part of a name,
// such as "PAG", is answered by the evaluator as not implemented).
const FirmaMotor* FirmaMotorDe(std::string_view clave) noexcept;

}  // namespace ovrin
