// The records the evaluator keeps in its caches, read in one place: the
// classification of a text (hFormulaPlanCache, one record per text) and the
// nodes of an executable plan (hExecutablePlanCache, a tree of records).
// Each kind is a "tipo" text in the record and an enum here; the texts are
// written and decoded only by the functions below.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "evaluator/internal/Corte.h"
#include "values/Valor.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::registros {

// --- Fields --------------------------------------------------------------------------
// A field of a record; nil when absent (or, for a value, when it is no hash).
const Valor& Campo(const ValorHash& registro, std::string_view clave) noexcept;
const Valor& Campo(const Valor& registro, std::string_view clave) noexcept;
// The text of a text value; empty for any other kind.
inline std::string_view TextoDe(const Valor& v) noexcept { return v.EsTexto() ? v.ComoTexto() : std::string_view(); }
inline const ValorArray* ArrayDe(const Valor& v) noexcept { return v.EsArray() ? &v.ComoArray() : nullptr; }
// The k-th element of an array value; nil when there is none (or no array).
const Valor& ElementoDe(const Valor& v, std::size_t k) noexcept;

// --- Classification records ------------------------------------------------------------
// A record's kind is the rung of the ladder that cut its text.
using Clase = escaner::Corte::Tipo;
std::string_view TipoDeClase(Clase clase) noexcept;
// Nothing for a "tipo" no classification has.
std::optional<Clase> ClaseDe(const ValorHash& registro) noexcept;

// Calls named IF, IIF or COND (upper-cased, the record's "clave") choose a
// branch instead of calling the library.
constexpr bool EsCondicional(std::string_view clave) noexcept {
    return clave == "IF" || clave == "IIF" || clave == "COND";
}

// --- Plan nodes -------------------------------------------------------------------------
// Nada: not a node at all (no hash); Desconocido: a hash of no known tipo.
enum class Nodo : std::uint8_t {
    Valor, Variable, Comparacion, Not, And, Or, Suma, Si, Motor, Funcion, Desconocido, Nada
};
std::string_view TipoDeNodo(Nodo nodo) noexcept;
Nodo NodoDe(const Valor& nodo) noexcept;
Nodo NodoDe(const ValorHash& nodo) noexcept;

// User variables and accumulators: the prefix as written, which is what
// makes a variable's text a formula to evaluate.
constexpr bool EsNombreDeUsuario(std::string_view nombre) noexcept {
    return nombre.size() >= 4 && (nombre.substr(0, 4) == "VAR." || nombre.substr(0, 4) == "SUM.");
}

}  // namespace ovrin::registros
