// Releasing nested containers without recursion.
#pragma once

#include <vector>

#include "values/Valor.h"

namespace ovrin::detalle {

// Takes the arrays and hashes out of `hijos` and releases them from a work
// list instead of from inside the destructor that is running, so that a
// container nested a hundred thousand levels deep is freed without
// exhausting the stack. The other values are released in place.
void LiberarHijos(std::vector<Valor>& hijos) noexcept;
// The same for the values of hash entries (keys are never containers).
template <class Entradas>
void LiberarValoresDeEntradas(Entradas& entradas) noexcept;

}  // namespace ovrin::detalle
