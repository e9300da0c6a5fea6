// Byte-level scanning of formula texts, shared by the evaluator's splitters,
// its classification and its plans. Everything works on views into the text
// it is given: no piece is copied, and every piece is trimmed.
//
// The scanning state is the same everywhere: a literal opened by '"' or '\''
// runs to the next byte equal to the opener (so a doubled quote closes and
// reopens it), a backslash has no effect, and only round parentheses change
// the depth, which never drops below 0. Operators count only at top level.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::escaner {

// Trims as the whole system does: leading blanks, trailing spaces.
std::string_view Recortar(std::string_view s) noexcept;

// Which operator bytes stand at top level, found in one walk, so that the
// classification runs only the splitters that can cut.
struct Perfil {
    bool punto = false;        // '.' (starts .OR. and .AND.)
    bool comparador = false;   // '<', '>', '=' or '!'
    bool mas = false;          // '+'
    bool menos = false;        // '-'
    bool producto = false;     // '*' or '/'
};
Perfil PerfilNivelSuperior(std::string_view s) noexcept;

// Pieces between top-level separator bytes, trimmed; at least one piece.
void PartirNivelSuperior(std::string_view s, std::string_view separadores, std::vector<std::string_view>& partes);

// Pieces between top-level occurrences of `operador` (matched ignoring ASCII
// case, with no need for surrounding spaces), trimmed.
void PartirLogico(std::string_view s, std::string_view operador, std::vector<std::string_view>& partes);
// Whether `operador` occurs at top level at all (the split would give more
// than one piece).
bool TieneOperadorLogico(std::string_view s, std::string_view operador) noexcept;

struct Comparacion {
    std::string_view izquierda;
    std::string_view operador;
    std::string_view derecha;
};
// Leftmost top-level comparison operator (two-byte operators preferred at
// one position); nothing when there is none.
std::optional<Comparacion> PartirComparacion(std::string_view s) noexcept;

struct ParOperando {
    std::string_view operando;
    char operador;  // 0 for the first operand
};
// Operands of the top-level operator bytes in `operadores`; empty when no
// operator was found. With `signos`, a '-' that opens an operand is its sign.
// Empty operands are skipped.
void PartirAritmetica(std::string_view s, std::string_view operadores, bool signos, std::vector<ParOperando>& pares);

// The text trimmed, then enclosing parentheses removed while they wrap the
// whole text (trimming in between): what the pipeline evaluates. Linear in
// the length, however many layers there are.
std::string_view QuitarParentesis(std::string_view s);
bool EnvuelveTodo(std::string_view s) noexcept;

bool EsLiteralCompleto(std::string_view s) noexcept;
bool EsIdentificador(std::string_view s) noexcept;
bool EsLlamada(std::string_view s) noexcept;

// Function name normalised: trimmed, upper-cased, one trailing "$" dropped,
// aliases MID, ATRIM, FSTR (and DATE$) mapped.
std::string NormalizarNombre(std::string_view nombre);
// Decodes the inside of a quoted literal.
std::string Desescapar(std::string_view contenido, char comilla);

// Trimmed, ASCII upper-cased copy into a caller buffer when it fits (no
// allocation on hot paths), else into `largo`.
std::string_view Normalizar(std::string_view s, char* buffer, std::size_t capacidad, std::string& largo);

}  // namespace ovrin::escaner
