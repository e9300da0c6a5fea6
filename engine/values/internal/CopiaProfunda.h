// Deep copies of nested containers without recursion.
#pragma once

#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::detalle {

// A copy in which every nested array and hash is copied too, walked from a
// work list so that any depth fits the stack. A container met twice on
// separate branches is copied twice, as the recursive walk did; one that
// holds itself (a cycle) raises ErrorOvrin instead of copying without end.
Ref<ValorHash> CopiarHashProfundo(const ValorHash& origen);
Ref<ValorArray> CopiarArrayProfundo(const ValorArray& origen);

}  // namespace ovrin::detalle
