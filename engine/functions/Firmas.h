// What each function of the library expects and gives: the facts that the
// formula checks and the reference listing need and that the dispatch table
// does not spell out (which arguments must read as numbers or dates, how
// many a call needs before it can succeed, what kind of value comes back).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ovrin {

// The kind of value a function gives.
enum class ResultadoFuncion : std::uint8_t {
    Cualquiera,    // depends on the arguments
    Numero,
    Texto,
    TextoNumerico, // a text that reads as a number ("   12")
    FechaVisible,  // "dd/mm/yy"
    FechaLarga,    // "dd/mm/yyyy"
    FechaSerial,   // "yyyymmdd" (also reads as a number)
    Logico,
    Nil,
    Registro,      // the barcode description record
};

// What an argument must be for the call to succeed.
enum class Requisito : std::uint8_t {
    Ninguno,
    Numero,        // a number or a numeric text
    NumeroONil,    // the same, or nil (an absent argument)
    NumeroOBlanco, // a number, nil or a blank text
    Fecha,         // a date, a timestamp or a text in a date form
    FechaVisible,  // a date, a timestamp or a "d/m/y" text
    FechaSerial,   // an eight-digit "yyyymmdd" text
    Hora,          // nil, blank, a date, a timestamp or a text with "hh:" after its last blank
    NoNil,
};

struct FirmaFuncion {
    std::string_view nombre;      // display name, as the catalogue holds it
    std::string_view argumentos;  // for people: "text, count"
    // Requirements of the first positions; later positions have none.
    std::array<Requisito, 5> requisitos;
    // A call with fewer arguments always fails (the default of an absent
    // argument breaks a requirement).
    int minimo;
    // Arguments past this many are evaluated and then ignored; -1 = any.
    int maximo;
    ResultadoFuncion resultado;
    // How the function reports a failure: its error value, or "" for none.
    std::string_view error;
    // A call that succeeds, for the reference and the tests.
    std::string_view ejemplo;
    std::string_view resumen;
};

// One row per catalogue row, in dispatch order: row i describes the
// function that TFuncFormulas::BuscarFuncion answers with i.
std::span<const FirmaFuncion> FirmasFunciones() noexcept;

// The row for a catalogue row number, or nullptr when out of range.
const FirmaFuncion* FirmaDeFila(int fila) noexcept;

// "number", "text", "date text dd/mm/yy"... for listings.
std::string_view NombreResultado(ResultadoFuncion r) noexcept;

}  // namespace ovrin
