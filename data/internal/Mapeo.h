// Column values to engine values and parameters to the texts databases
// read, shared by every source so that a number, a date or a timestamp reads
// the same from any of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuenteDatos.h"

namespace ovrin::datos::detalle {

// A number written in decimal ("12.50", "-3", "1e+20"), read as the engine
// reads numbers so that it keeps its decimal count; an exponent form is
// taken to 15 significant digits first. Texts that are no finite number
// ("NaN", "Infinity") come back as texts.
Valor NumeroDeTexto(std::string_view texto);
// A binary floating value (a REAL column, a float column): its 15
// significant digits, so 0.1 + 0.2 reads as 0.3; a whole value stays
// floating with no decimals.
Valor NumeroDeDoble(double d);
// A value of a column declared with a scale: exactly `escala` decimals,
// rounded half away from zero from its 15 significant digits.
Valor NumeroConEscala(double d, int escala);
Valor NumeroConEscala(std::int64_t n, int escala);

// The fixed-point text of d with its 15 significant digits: `decimales`
// decimals (rounded half away from zero), or as many as the digits need
// when negative. No exponent, no trailing zeros in the second form.
std::string TextoFijo(double d, int decimales = -1);
// The double nearest to the 15 significant digits of d: what a database
// stores for the decimal that d stands for.
double DobleExacto(double d);
// The text a database reads as the same number: integers in full, floating
// values with their 15 significant digits ("12.5", "3" for 3.0).
std::string TextoExactoDeNumero(const Valor& n);

// "YYYY-MM-DD" as a date; nothing when the text is no such date.
std::optional<Valor> FechaIso(std::string_view s);
// "YYYY-MM-DD[ T]HH:MM[:SS[.fff...]]" with an optional zone ("Z", "+01",
// "-05:30") that is left out, as a timestamp; fractions beyond milliseconds
// are cut. With `soloFecha`, a bare date reads as its midnight.
std::optional<Valor> MarcaIso(std::string_view s, bool soloFecha = false);
std::string TextoIsoFecha(std::int32_t dia);                   // "YYYY-MM-DD"
std::string TextoIsoMarca(std::int32_t dia, std::int32_t ms);  // "YYYY-MM-DD HH:MM:SS.fff"

// -?[0-9]+(\.[0-9]+)? : the numbers files may write without declaring them.
bool EsDecimalSimple(std::string_view s) noexcept;

// A text of a file read as a declared kind; nothing when it does not fit
// (Auto and Texto always fit). Logicals read true/false, t/f, yes/no, 1/0 in
// any case.
std::optional<Valor> ValorDeclarado(TipoColumna tipo, std::string_view texto);
const char* NombreTipo(TipoColumna tipo) noexcept;

}  // namespace ovrin::datos::detalle
