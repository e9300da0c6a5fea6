/*
 * Holds a constant table of 42 function signatures and three ways to read it: the whole table as a
 * span, one row by index, and a display name for each result kind. Each row gives the name, the
 * argument text, up to five per-argument requirements, the minimum and maximum argument counts,
 * the result kind, the error text, an example and a summary. Rows that use kLibres all have a
 * minimum of 0 and an empty error text, while rows built with Req all carry a "[Funcion ... no
 * valida]" error text. Since FirmaDeFila indexes the table directly, a row's position is its row
 * number, and inserting or reordering rows changes which signature each number returns.
 */
#include "functions/Firmas.h"

namespace ovrin {

namespace {

using R = Requisito;
using K = ResultadoFuncion;
// Five value-initialised requirements, shared by rows whose arguments are not checked by kind.
// StrTran is one of them: it takes up to five arguments and still uses this.
constexpr std::array<R, 5> kLibres{};
// Fills at most the first three requirement slots and sets the last two to R::Ninguno. For
// example, Req(R::Fecha, R::Numero) gives {Fecha, Numero, Ninguno, Ninguno, Ninguno}. A function
// that needs a checked fourth or fifth argument cannot be described with this helper.
constexpr std::array<R, 5> Req(R a, R b = R::Ninguno, R c = R::Ninguno) { return {a, b, c, R::Ninguno, R::Ninguno}; }

// Columns: name, arguments, requirements, minimum, maximum, result, error,
// example, summary. Rows in the catalogue's dispatch order.
constexpr std::array<FirmaFuncion, 42> kFirmas{{
    {"Abs", "number", Req(R::Numero), 1, 1, K::Numero, "[Funcion Abs no valida]", "Abs(-5)", "absolute value"},
    {"AddDays", "date, days", Req(R::Fecha, R::Numero), 2, 2, K::FechaVisible, "[Funcion AddDays no valida]",
     "AddDays('28/02/24', 2)", "the date that many days later, as dd/mm/yy"},
    {"AllTrim", "text", kLibres, 0, 1, K::Texto, "", "AllTrim('  a  ')", "blanks removed at both ends"},
    {"At", "search, text", kLibres, 0, 2, K::Numero, "", "At('b', 'abc')", "1-based byte position, 0 when absent"},
    {"Barcode", "content, type[, options]", kLibres, 0, 3, K::Registro, "",
     "Barcode('4006381333931', 'EAN13')", "a barcode description record (its \"error\" entry tells a failure)"},
    {"Chr", "code", Req(R::Numero), 1, 1, K::Texto, "[Funcion Chr no valida]", "Chr(65)",
     "the byte with that code (below 0 fails)"},
    {"Contains", "text, search", kLibres, 0, 2, K::Logico, "", "Contains('abc', 'b')",
     "whether the text holds the search"},
    {"CToD", "date text d/m/y", Req(R::FechaVisible), 1, 1, K::FechaVisible, "[Funcion CToD no valida]",
     "CToD('29/2/2024')", "a d/m/y text (or a date) as dd/mm/yy"},
    {"Date", "", kLibres, 0, 0, K::FechaVisible, "", "Date()", "today as dd/mm/yy"},
    {"DateYMD", "year, month, day", Req(R::Numero, R::Numero, R::Numero), 3, 3, K::FechaVisible,
     "[Funcion DateYMD no valida]", "DateYMD(2024, 2, 29)", "the date of those parts as dd/mm/yy"},
    {"Dow", "date", Req(R::Fecha), 1, 1, K::Numero, "[Funcion Dow no valida]", "Dow('29/02/24')",
     "day of the week, 1 Sunday to 7 Saturday"},
    {"DToC", "date", Req(R::Fecha), 1, 1, K::FechaLarga, "[Funcion DToC no valida]", "DToC('20240229')",
     "the date as dd/mm/yyyy"},
    {"DToS", "date", Req(R::Fecha), 1, 1, K::FechaSerial, "[Funcion DToS no valida]", "DToS('29/02/24')",
     "the date as yyyymmdd"},
    {"Empty", "value", kLibres, 0, 1, K::Logico, "", "Empty('  ')",
     "nil, 0, false, a blank text, the empty date or an empty list"},
    {"Exp10", "number", Req(R::Numero), 1, 1, K::Numero, "[Funcion Exp10 no valida]", "Exp10(3)", "10 to that power"},
    {"qx_MemoRead", "file", kLibres, 0, 1, K::Texto, "", "qx_MemoRead('no-such-file')",
     "a whole file as text, \"\" when there is none"},
    {"Hour", "time", Req(R::Hora), 0, 1, K::Numero, "[Funcion Hour no valida]", "Hour('29/02/24 13:05:07')",
     "the hour of a time text (the current hour when blank)"},
    {"Int", "number", Req(R::Numero), 1, 1, K::Numero, "[Funcion Int no valida]", "Int(-2.7)",
     "whole part, towards zero"},
    {"IsNull", "value", kLibres, 0, 1, K::Logico, "", "IsNull(NULL)", "whether the value is nil"},
    {"Left", "text, count", Req(R::Ninguno, R::Numero), 2, 2, K::Texto, "[Funcion Left no valida]",
     "Left('abcdef', 3)", "the first characters"},
    {"Len", "text", kLibres, 0, 1, K::Numero, "", "Len('año')", "length in UTF-8 characters"},
    {"LoadFile", "file, default", kLibres, 0, 2, K::Texto, "", "LoadFile('no-such-file', 'none')",
     "a whole file as text, the default when there is none"},
    {"Lower", "text", kLibres, 0, 1, K::Texto, "", "Lower('ABC')", "ASCII letters in lower case"},
    {"LTrim", "text", kLibres, 0, 1, K::Texto, "", "LTrim('  a')", "leading blanks removed"},
    {"Max", "value, ...", kLibres, 0, -1, K::Cualquiera, "", "Max(3, 7, 5)", "the greatest value, nil for none"},
    {"Month", "date", Req(R::Fecha), 1, 1, K::Numero, "[Funcion Month no valida]", "Month('29/02/24')",
     "month number"},
    {"Now", "", kLibres, 0, 0, K::FechaVisible, "", "Now()", "today as dd/mm/yy"},
    {"NULL", "", kLibres, 0, 0, K::Nil, "", "NULL()", "nil"},
    {"RAt", "search, text", kLibres, 0, 2, K::Numero, "", "RAt('a', 'banana')",
     "1-based byte position of the last occurrence, 0 when absent"},
    {"StrPos", "text, search[, n]", kLibres, 0, 3, K::Numero, "", "StrPos('banana', 'a', 2)",
     "0-based byte position of the n-th occurrence, -1 when absent"},
    {"Right", "text, count", Req(R::Ninguno, R::Numero), 2, 2, K::Texto, "[Funcion Right no valida]",
     "Right('abcdef', 2)", "the last characters"},
    {"RGB", "red, green, blue", Req(R::NoNil, R::NoNil, R::NoNil), 3, 3, K::Texto, "[Funcion RGB no valida]",
     "RGB(255, 128, 0)", "a #rrggbb colour"},
    {"Round", "number[, decimals]", Req(R::Numero, R::NumeroONil), 1, 2, K::Numero, "[Funcion Round no valida]",
     "Round(2.567, 2)", "rounded half away from zero"},
    {"RTrim", "text", kLibres, 0, 1, K::Texto, "", "RTrim('a  ')", "trailing blanks removed"},
    {"SToD", "date text yyyymmdd", Req(R::FechaSerial), 1, 1, K::FechaVisible, "[Funcion SToD no valida]",
     "SToD('20240229')", "a yyyymmdd text as dd/mm/yy"},
    {"Str", "number[, width[, decimals]]", Req(R::NumeroOBlanco), 0, 3, K::TextoNumerico, "[Funcion Str no valida]",
     "Str(12.5, 8, 2)", "the number right-aligned in a field (10 wide by default)"},
    {"StrTran", "text, search[, replacement[, start[, count]]]", kLibres, 0, 5, K::Texto, "",
     "StrTran('a-b-c', '-', '+')", "occurrences replaced"},
    // The count of SubStr is read only when the start lies inside the text.
    {"SubStr", "text, start[, count]", Req(R::Ninguno, R::Numero), 2, 3, K::Texto,
     "[Funcion SubStr no valida]", "SubStr('abcdef', 2, 3)", "characters from a 1-based start"},
    {"Transform", "value, mask", Req(R::NoNil, R::NoNil), 2, 2, K::Texto, "[Funcion Transform no valida]",
     "Transform(1234.5, '@E 9,999.99')", "a number or a date formatted with a mask"},
    {"Upper", "text", kLibres, 0, 1, K::Texto, "", "Upper('abc')", "ASCII letters in upper case"},
    {"Val", "text", kLibres, 0, 1, K::Numero, "", "Val('12.50 EUR')", "the number a text starts with, 0 for none"},
    {"Year", "date", Req(R::Fecha), 1, 1, K::Numero, "[Funcion Year no valida]", "Year('29/02/24')", "year number"},
}};

}  // namespace

// The span views a constexpr array at namespace scope, which has static storage duration. The view
// therefore stays valid for the whole program, and callers may keep it.
std::span<const FirmaFuncion> FirmasFunciones() noexcept { return kFirmas; }

// Maps a row number to its signature. For example, 0 gives the Abs row and 41 gives the Year row,
// while 42 or any negative number gives nullptr, so callers must test the result before using it.
const FirmaFuncion* FirmaDeFila(int fila) noexcept {
    // The negative test must come first. Casting -1 to std::size_t would wrap it to the largest
    // size, and that value would only be rejected by the size test by accident.
    if (fila < 0 || static_cast<std::size_t>(fila) >= kFirmas.size()) return nullptr;
    return &kFirmas[static_cast<std::size_t>(fila)];
}

// Gives the text shown for each result kind, such as "date text dd/mm/yy" for FechaVisible. The
// three date kinds differ only in the layout of the date they produce.
std::string_view NombreResultado(ResultadoFuncion r) noexcept {
    switch (r) {
        case K::Cualquiera: return "any";
        case K::Numero: return "number";
        case K::Texto: return "text";
        case K::TextoNumerico: return "numeric text";
        case K::FechaVisible: return "date text dd/mm/yy";
        case K::FechaLarga: return "date text dd/mm/yyyy";
        case K::FechaSerial: return "date text yyyymmdd";
        case K::Logico: return "logical";
        case K::Nil: return "nil";
        case K::Registro: return "record";
    }
    // Each listed enumerator returns inside the switch, so control reaches this line only for a
    // value outside them, for example one produced by a cast. It also keeps the function from
    // running off its end without a return, and such a value reads as "any", the same as
    // Cualquiera.
    return "any";
}

}  // namespace ovrin
