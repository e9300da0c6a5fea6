// Native helpers shared by the function library's files. The public methods
// take and return Valors; these work on views, numbers and day numbers so
// that the functions avoid building intermediate values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "values/Valor.h"

namespace ovrin::funciones {

// The text form of a value, viewing the text itself or `almacen`.
std::string_view TextoDe(const Valor& v, std::string& almacen);

// The value read as a number: the text-to-number reading of its text form.
// A number keeps only the decimals of its decimal count on the way in
// (2.999 with count 2 reads as 3.00); integers come back unchanged.
Valor LeerNumero(const Valor& v);

// Whole part (truncation toward zero, with the representation nudge) of a
// number, held inside the 64-bit range.
std::int64_t ParteEnteraAcotada(const Valor& numero) noexcept;
// Whole part of the value read as a number.
inline std::int64_t EnteroDe(const Valor& v) { return ParteEnteraAcotada(LeerNumero(v)); }

// The error value "[Funcion <nombre> no valida]".
Valor ErrorFuncion(std::string_view nombre);

// --- Dates ---------------------------------------------------------------------
// Day numbers; 0 is the empty date.
std::int32_t FechaDeValor(const Valor& v);
std::int32_t FechaDeTextoSerial(std::string_view texto);
std::int32_t FechaDeTextoVisible(std::string_view texto);
// "dd/mm/yy" and "dd/mm/yyyy"; the empty date prints with spaces.
std::string TextoFechaVisible(std::int32_t fecha);
std::string TextoFechaVisibleLarga(std::int32_t fecha);
// Whether the day number is a calendar date of years 0..9999.
bool FechaEnRango(std::int64_t dia) noexcept;
inline bool EsMascaraFechaTexto(std::string_view m) noexcept { return m == "99/99/99" || m == "99/99/9999"; }

// --- Numbers and masks -------------------------------------------------------------
std::string NumeroATextoRecortado(const Valor& numero, int decimales);
std::string_view PlantillaDeMascara(std::string_view mascaraRecortada) noexcept;
int DecimalesDePlantilla(std::string_view plantilla) noexcept;
bool PlantillaUsaMiles(std::string_view plantilla) noexcept;
std::string ConSeparadorMiles(std::string_view texto, std::string_view marcaDecimal, std::string_view marcaMiles);
std::string_view InicioNumerico(std::string_view texto, std::string& almacen);

}  // namespace ovrin::funciones
