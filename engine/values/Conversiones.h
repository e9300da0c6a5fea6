// Text, number and date conversions shared by every part of the engine.
// All are pure and none raises: unreadable text reads as 0, an impossible
// date is the empty date (day 0), a number that does not fit its field prints
// as asterisks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ovrin/values/Valor.h"

namespace ovrin {

// --- Trimming, blank text, case ---------------------------------------------
// Leading blanks are space, tab, line feed and carriage return; trailing ones
// are spaces only. The results view the argument's bytes.
std::string_view RecortarIzquierda(std::string_view s) noexcept;
std::string_view RecortarDerecha(std::string_view s) noexcept;
std::string_view RecortarAmbos(std::string_view s) noexcept;
bool EsTextoEnBlanco(std::string_view s) noexcept;
// ASCII letters only; every other byte is kept.
std::string AMayusculas(std::string_view s);
std::string AMinusculas(std::string_view s);

// --- UTF-8 characters ---------------------------------------------------------
// Broken sequences count as described for the report texts: a lone or cut
// sequence is one character, 0xFE/0xFF and stray continuation bytes are one
// character each.
std::int64_t LongitudUtf8(std::string_view s) noexcept;
// start is 1-based (0 counts as 1, negative counts back from the end and is
// held at the first character); count absent = to the end; count <= 0 or a
// start beyond the end gives "". The result views the argument's bytes.
std::string_view SubTextoUtf8(std::string_view s, std::int64_t inicio,
                              std::optional<std::int64_t> cantidad = std::nullopt) noexcept;

// --- Searching and replacing (1-based byte positions, 0 = not found) ---------
std::int64_t PosicionEnTexto(std::string_view buscado, std::string_view texto) noexcept;
std::int64_t UltimaPosicionEnTexto(std::string_view buscado, std::string_view texto) noexcept;
std::string ReemplazarOcurrencias(std::string_view texto, std::string_view buscado, std::string_view reemplazo);

// --- Ordering -----------------------------------------------------------------
enum class Orden { Menor, Igual, Mayor, SinOrden };
// Numbers by value; texts by the prefix rule; dates/timestamps by time;
// logicals false < true; any other pair has no order.
Orden CompararOrden(const Valor& a, const Valor& b) noexcept;

// --- Numbers -----------------------------------------------------------------
// Reads a number the way formulas and data do (no exponent, "," is no mark);
// records the decimal count and the display width taken from the text.
Valor TextoANumero(std::string_view s) noexcept;
// Right-aligned fixed field; width/decimals absent = from the number.
// Rounds half away from zero after taking floating values to 15 significant
// digits. A non-number is printed as 0.
std::string NumeroATextoFijo(const Valor& n, std::optional<int> ancho = std::nullopt,
                             std::optional<int> decimales = std::nullopt);
// The text form of a number, as ValorAString prints it ("100", "2.50").
std::string TextoDeNumero(const Valor& n);
// What TextoANumero(TextoDeNumero(v)) gives, worked out without the text:
// the same kind, value and decimal count (the display width is dropped).
// Nothing for a value that is no number, and for the cases this leaves to
// the text: not finite, whole past 10^15, not fitting its field (asterisks),
// or past 15 significant digits.
// The answer goes to `salida`; false when there is none.
bool NumeroReleidoNoEntero(const Valor& v, Valor& salida) noexcept;
inline bool NumeroReleido(const Valor& v, Valor& salida) noexcept {
    // An integer reads back as itself, its display width dropped: inline,
    // as arithmetic re-reads every operand.
    if (v.EsEntero()) {
        salida = Valor::Entero(v.ComoEntero());
        return true;
    }
    return NumeroReleidoNoEntero(v, salida);
}
// Whether x >= 0 is the double nearest to a decimal of at most 15 digits
// with no more than `decimales` (0 to 15) decimals, as amounts nearly always
// are; then `cifras` gets that decimal times 10^decimales. Its 15
// significant digits are then the decimal's own, so whatever prints or reads
// the number through them can take these digits instead.
bool DecimalExacto(double x, int decimales, std::uint64_t& cifras) noexcept;
std::string NumeroConCeros(const Valor& n, int ancho);
// Truncation toward zero with the representation nudge; always an integer.
Valor ParteEntera(const Valor& n) noexcept;
// Half away from zero at d decimals (d may be negative).
Valor Redondear(const Valor& n, int decimales) noexcept;

// --- Dates (Julian day numbers, 0 = the empty date) ---------------------------
inline constexpr std::int32_t kFechaVacia = 0;
std::int32_t FechaDesdePartes(std::int64_t anio, std::int64_t mes, std::int64_t dia) noexcept;
std::string FechaASerial(std::int32_t fecha);             // "YYYYMMDD", 8 spaces if empty
std::int32_t FechaDesdeSerial(std::string_view s) noexcept;
std::string FechaATextoPantalla(std::int32_t fecha);      // "mm/dd/yy", "  /  /  " if empty
std::string MarcaATextoPantalla(std::int32_t fecha, std::int32_t ms);  // "mm/dd/yy hh:mm:ss.fff"
int DiaDeSemana(std::int32_t fecha) noexcept;  // 1 = Sunday .. 7 = Saturday, 0 if empty
int AnioDeFecha(std::int32_t fecha) noexcept;  // 0 if empty
int MesDeFecha(std::int32_t fecha) noexcept;   // 0 if empty
int DiaDeFecha(std::int32_t fecha) noexcept;   // day of month, 0 if empty

// --- Clock --------------------------------------------------------------------
struct MomentoLocal {
    std::int32_t fecha;  // day number
    std::int32_t ms;     // milliseconds since local midnight
};
std::int32_t FechaHoy();
std::string HoraActual();  // "hh:mm:ss"
std::string TextoHora(std::int32_t ms);  // "hh:mm:ss" of a time of day (clamped to the day)
double MarcaADias(std::int32_t fecha, std::int32_t ms) noexcept;
// Replaces the process-wide local clock (tests fix "today" with it); an empty
// function restores the real clock. Safe to call while other threads read the
// clock (each reading sees the old clock or the new one), but a run that must
// not change "today" halfway should give its function library its own clock
// (TFuncFormulas::SetReloj) instead.
void FijarReloj(std::function<MomentoLocal()> reloj);
MomentoLocal AhoraLocal();

// --- Small helpers -------------------------------------------------------------
// Two upper-case hexadecimal digits of 0..255 ("0C", "FF").
std::string HexDosDigitos(int n);

}  // namespace ovrin
