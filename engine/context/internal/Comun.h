// Small helpers shared by the context's source files.
#pragma once

#include <cstdint>
#include <string_view>

#include "values/Valor.h"
#include "values/ValorHash.h"

namespace ovrin::contexto {

// The whole part of a number argument; any other kind raises ErrorOvrin
// naming the operation, since the context converts neither texts nor nil.
std::int64_t ParteEnteraRequerida(const Valor& v, std::string_view operacion);

// The whole part of an option when present (it must then be a number), else
// the default.
std::int64_t OpcionEntera(const Valor* opcion, std::int64_t defecto, std::string_view clave);

// The value itself when it is a text (shared, not copied), else a text of its
// text form.
Valor ComoValorTexto(const Valor& v);

// HashMergeVariables in place: the overlay replaces every entry of `destino`
// whose name it spells in any letter case, and its entries go to the end.
// When no name collides the overlay is only appended; otherwise the merged
// record is built anew and `destino` points to it.
void FusionarVariables(Ref<ValorHash>& destino, const Valor& encima);

// "VAR." or "SUM." followed by the name's text form.
Valor NombreConPrefijo(std::string_view prefijo, const Valor& nombre);

// A definition's "formula" as text ("" when absent).
Valor FormulaDe(const ValorHash& definicion);

// Entries of a record, 0 when it is absent or not a record.
std::size_t TamanoDe(const Valor* v);

// The first assembly steps: the connector's variables, the data variables
// laid over them, the raw "VAR." formula of every user variable.
void AnadirFuentes(Ref<ValorHash>& destino, const Valor& conector, const Valor& datos, const Valor* userVars);

}  // namespace ovrin::contexto
