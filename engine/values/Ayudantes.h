// The small helpers that the engine's classes carry as methods of their own.
// Each class forwards to these; the execution context forwards its key
// look-ups and its numeric test to the *Exacto / *Contexto variants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ovrin/values/Valor.h"

namespace ovrin {

// Text form for messages, keys and numeric re-reading: nil "", text as is,
// number in its text form, true "1", false "", date/timestamp display form
// trimmed, containers "".
std::string ValorAString(const Valor& v);
// Same, without copying a text: returns a view of the text itself, or of
// `almacen` where the form had to be built.
std::string_view ValorAStringVista(const Valor& v, std::string& almacen);

// The text rule of EsNumerico: after trimming, not empty, only digits, "."
// and "," anywhere and "+" or "-" as the first byte, with at least one digit
// ("12", "-3", "+.5", "1.2.3", "1,5" yes; "-", ".", "1e5", "5-" no).
bool EsTextoNumerico(std::string_view s) noexcept;
// Evaluator/library test: a number, or a text that EsTextoNumerico accepts.
// Inline: arithmetic asks it of both operands at every operator.
inline bool EsNumerico(const Valor& v) {
    if (v.EsNumero()) return true;
    return v.EsTexto() && EsTextoNumerico(v.ComoTexto());
}
// Context test: non-blank text that reads as a number other than zero.
bool EsNumericoContexto(const Valor& v);

// Case-insensitive presence and read: exact key first, then the first text
// key in insertion order whose trimmed upper-cased form matches.
bool HashHasKey(const Valor& contenedor, const Valor& clave);
Valor HashGet(const Valor& contenedor, const Valor& clave, const Valor& defecto = Valor());
// Pointer form of HashGet for hot paths: nullptr when absent or not a hash.
const Valor* HashBuscar(const Valor& contenedor, std::string_view clave);

// The context's copies: exact keys only.
bool HashHasKeyExacto(const Valor& contenedor, const Valor& clave);
Valor HashGetExacto(const Valor& contenedor, const Valor& clave, const Valor& defecto = Valor());

// A new hash: base entries then overlay entries assigned one by one.
Valor HashMerge(const Valor& base, const Valor& overlay);
// A new hash in which the overlay's spelling of a name wins.
Valor HashMergeVariables(const Valor& base, const Valor& overlay);

// Whether a and b are the same value: the same kind and, within it, both
// nil, equal logicals, numbers of exactly the same value (integer and
// floating alike; decimal count and display width do not count), texts of
// the same bytes, the same day (and time of day), or the very same array,
// hash, object or callable (containers by identity, never by contents).
bool MismoValor(const Valor& a, const Valor& b) noexcept;
// Stricter: the very same value in every respect a formula can see. Numbers
// also agree in being whole or not, in their bits, decimals and width, so
// their text forms are the same; containers are never identical.
bool Identicos(const Valor& a, const Valor& b) noexcept;

bool StartsWith(std::string_view texto, std::string_view prefijo) noexcept;
bool EndsWith(std::string_view texto, std::string_view sufijo) noexcept;

// Element at a 1-based position of an array, else the default.
Valor ArgAt(const Valor& lista, std::int64_t posicion, const Valor& defecto = Valor());

// Trimmed, upper-cased form used by the case-insensitive look-ups.
std::string ClaveNormalizada(std::string_view s);

}  // namespace ovrin
