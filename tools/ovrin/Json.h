// JSON <-> Valor for the ovrin command.
//
// Numbers are read from their literal text the way the engine reads numbers
// from text, so 12 is an integer and 2.50 a floating value with 2 decimals.
// One-key objects whose key is a tag carry values JSON has no form for:
//   {"$date": "YYYY-MM-DD"} ({"$date": ""} is the empty date)
//   {"$timestamp": "YYYY-MM-DD HH:MM:SS.fff"}
//   {"$bytes": "HEX"}           a text given as its bytes
//   {"$ref": NAME}              a bound value or object (reading only)
//   {"$callable": VALUE}        a callable answering VALUE (reading only)
//   {"$object": CLASS}          an object (writing only)
//   {"$hash": [[KEY, VALUE]...]} a hash with a key that is not a text
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "values/Valor.h"

namespace ovrin::herramienta {

// Deepest nesting of arrays and objects accepted when reading or writing.
inline constexpr int kProfundidadJson = 256;

// Why a text could not be read: the message and where (1-based line and
// column of the byte at which reading stopped).
struct ErrorJson {
    std::string mensaje;
    std::size_t linea = 1;
    std::size_t columna = 1;
    // "line L, column C: message".
    std::string Describir() const;
};

// Resolves {"$ref": NAME}; answers nullopt for an unknown name.
using ResolverReferencia = std::function<std::optional<Valor>(std::string_view nombre)>;

// Reads one JSON value (the whole text, blanks around it allowed). Answers the
// value, or sets `error` and answers nil. Never raises for any input.
Valor LeerJson(std::string_view texto, const ResolverReferencia& resolver, ErrorJson& error);

// The value as JSON text (one line). Texts that are not valid UTF-8 become
// {"$bytes": HEX}; a container that holds itself, or nesting deeper than
// kProfundidadJson, raises ErrorEscritura.
std::string EscribirJson(const Valor& v);
void EscribirJson(const Valor& v, std::string& salida);

class ErrorEscritura : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON string literal of a text that is valid UTF-8 (quotes included).
void EscribirCadena(std::string_view s, std::string& salida);
// The text with every byte that breaks UTF-8 replaced by U+FFFD, for messages.
std::string Utf8Saneado(std::string_view s);
bool EsUtf8Valido(std::string_view s) noexcept;

// Display forms of the tags: "YYYY-MM-DD" ("" for the empty date) and
// "YYYY-MM-DD HH:MM:SS.fff" ("HH:MM:SS.fff" on the empty date).
std::string FechaIso(std::int32_t dia);
std::string MarcaIso(std::int32_t dia, std::int32_t ms);

}  // namespace ovrin::herramienta
