// How the evaluator reads a formula, as a tree of pieces: for tools that
// explain a formula to a person. Every cut is the evaluator's own (the same
// classification ladder), so the tree shows exactly which piece the engine
// evaluates where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin {

class TEvaluadorFormulas;

namespace lectura {

enum class Pieza : std::uint8_t {
    Vacia,           // nothing: "" (false inside a plan)
    Texto,           // a complete quoted text
    Numero,
    TextoAbierto,    // starts and ends with one quote that closes earlier: read whole
    PalabraVerdad,
    Constante,
    Nombre,          // looked up in the variables
    NombreArroba,    // @NAME: VAR.NAME, else SUM.NAME
    Ilegible,        // [Expresion no valida: PIECE]
    Negacion,
    O,
    Y,
    Comparacion,     // detalle: the operator
    Suma,
    Aritmetica,      // each child's detalle: the operator before it ("" for the first)
    Si,              // IIF, IF, COND: condition, if true, if false
    Motor,           // detalle: the name; children: the arguments it evaluates
    Funcion,         // detalle: the normalised name
    Desconocida,     // a call of no function; detalle: the normalised name
    Profunda,        // nested too deep: not cut further
};

struct Nodo {
    Pieza pieza = Pieza::Vacia;
    std::size_t desde = 0;  // the piece in the formula, trimmed and unwrapped
    std::size_t largo = 0;
    std::string detalle;
    std::vector<Nodo> hijos;
    // The argument texts a call was given, when it has fewer children than
    // arguments (engine functions evaluate only some).
    std::size_t argumentos = 0;
};

// Reads `formula` with the evaluator's cuts; the evaluator answers which
// names are constants and which calls are its own. Never raises.
Nodo Leer(TEvaluadorFormulas& evaluador, std::string_view formula);

// "sum", "comparison", "call"... for people.
std::string_view NombrePieza(Pieza p) noexcept;

}  // namespace lectura
}  // namespace ovrin
