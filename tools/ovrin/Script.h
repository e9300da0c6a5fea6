// The JSON Lines protocol of `ovrin script`: one request object per line, one
// answer line per request, in order.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "values/Valor.h"

namespace ovrin::herramienta {

// Lines longer than this are answered with an error without being read whole.
inline constexpr std::size_t kLineaMaximaPorDefecto = 16u << 20;

// The names bound by "new" and "let" and the answers to requests.
class Sesion {
public:
    // The answer to one request line, as one line of JSON (no line end).
    // Never raises.
    std::string Responder(std::string_view linea);

    // {"ok": true, "result": ..., "kind": ..., "text": ...} for a value, or
    // the error answer when the value cannot be written.
    static std::string RespuestaValor(const Valor& v);
    // {"ok": false, "error": MESSAGE}
    static std::string RespuestaError(std::string_view mensaje);
    // {"ok": false, "raised": true, "error": MESSAGE}
    static std::string RespuestaLanzada(std::string_view mensaje);

private:
    std::unordered_map<std::string, Valor> nombres_;

    std::string Atender(const Valor& peticion);
    const Valor& Nombrado(const Valor& nombre, std::string_view papel) const;
};

// The input could not be read at all (not a bad request: the run ends).
class ErrorLectura : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Answers every request line of `entrada` on `salida`, flushing each answer.
// Blank lines are skipped; a line longer than `lineaMaxima` bytes gets an
// error answer and is skipped. Returns the exit status (0); raises
// ErrorLectura when the input fails.
int EjecutarScript(std::istream& entrada, std::ostream& salida, std::size_t lineaMaxima = kLineaMaximaPorDefecto);

}  // namespace ovrin::herramienta
