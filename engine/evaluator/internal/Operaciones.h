// Value-level rules of the formula operators, shared by the interpretive
// path and the plans: re-reading numbers through their text form, the "+"
// rule, arithmetic with decimal counts, comparison, truth words and
// emptiness.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "values/Conversiones.h"
#include "values/internal/Cifras.h"
#include "values/Valor.h"

namespace ovrin::operaciones {

// The same as Releer by building the text and reading it (its reference).
Valor ReleerPorTexto(const Valor& v);
// The number that the text form of `v` reads back as, so a floating value
// keeps only the decimals it displays. Worked out without building the text
// where NumeroReleido can; the rest goes through the text. Inline: every
// operator re-reads its operands, integers mostly.
inline Valor Releer(const Valor& v) {
    Valor r;
    if (NumeroReleido(v, r)) return r;
    return ReleerPorTexto(v);
}

// Arithmetic on numbers with the decimal-count rules: sums and differences
// keep the larger count, products add them, quotients have 2; two integers
// give an integer while the result fits. `op` is '+', '-', '*' or '/'; a
// divisor of 0 gives the integer 0.
Valor Operar(const Valor& a, char op, const Valor& b);
// One step of an arithmetic chain: Operar on the re-read operands, or, for
// op 0, the re-read `a` alone. Two integers are answered without building
// the re-read values.
Valor OperarReleidos(const Valor& a, char op, const Valor& b);
// A floating value equal to its truncation becomes an integer (when it fits).
Valor IntegralDeFlotante(const Valor& n);
inline Valor Integral(const Valor& n) {
    if (!n.EsNumero() || n.EsEntero() || !EsEnteraDoble(n.ComoDoble())) return n;
    return IntegralDeFlotante(n);
}

// The "+" rule: the sum of the re-read values when all are numbers, else
// the concatenation of their texts (nil adds nothing, logicals
// "true"/"false").
Valor AplicarSuma(std::span<const Valor> valores);

// Truth words: true, false, or nothing for any other text.
std::optional<bool> PalabraDeVerdad(std::string_view texto) noexcept;
// Emptiness, the last resort of the truth rules.
bool EsVacio(const Valor& v) noexcept;
// Truth of a value inside plans (and of a condition's value): a logical is
// itself, a truth word decides, otherwise not empty.
bool Veraz(const Valor& v);

// The comparison of two values by an operator text ("==", "!=", "<>", ">",
// "<", ">=", "<="; any other text gives false). Numeric values (numbers and
// numeric texts) compare as re-read numbers; values of different kinds are
// only unequal; ordering values without an order raises ErrorOvrin.
bool Comparar(const Valor& izquierda, std::string_view operador, const Valor& derecha);

}  // namespace ovrin::operaciones
