// Operators, comparison and truth.
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>
#include <string>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Operaciones.h"
#include "evaluator/internal/Registros.h"
#include "evaluator/internal/Reglas.h"
#include "functions/TFuncFormulas.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"
#include "values/Errores.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"
#include "values/internal/Cifras.h"

namespace ovrin {

namespace operaciones {

namespace {

// Used by IntegralDeFlotante as the half-open range [-2^63, 2^63) in which a double converts to
// std::int64_t without overflow; -2^63 itself fits, 2^63 does not.
constexpr double kLimiteEntero = 9223372036854775808.0;  // 2^63

}  // namespace

// Turns the value into its text form in a local buffer and parses that text back, so the result
// keeps only what the text shows.
Valor ReleerPorTexto(const Valor& v) {
    std::string almacen;
    const std::string_view texto = ValorAStringVista(v, almacen);
    // A finite number too long for its text form prints as asterisks; it is
    // taken by value, as the library functions take it, not read as 0.
    if (v.EsNumero() && std::isfinite(v.ComoDoble()) && !texto.empty() &&
        texto.find_first_not_of('*') == std::string_view::npos) {
        return v;
    }
    // Any other value, a number included, comes back as its printed text reads, through
    // TextoANumero.
    return TextoANumero(texto);
}

// Applies op to both operands after each is re-read; op '\0' means only a is re-read and b is
// ignored. Two integers skip the re-read. '+' and any overflow drop to the general path: Releer on
// both, then Operar.
Valor OperarReleidos(const Valor& a, char op, const Valor& b) {
    if (a.EsEntero() && b.EsEntero()) {
        // An integer re-reads as itself (its display width dropped).
        const std::int64_t x = a.ComoEntero();
        const std::int64_t y = b.ComoEntero();
        std::int64_t r = 0;
        switch (op) {
            case '\0': return Valor::Entero(x);
            case '-':
                if (!__builtin_sub_overflow(x, y, &r)) return Valor::Entero(r);
                break;
            case '*':
                if (!__builtin_mul_overflow(x, y, &r)) return Valor::Entero(r);
                break;
            // As Operar divides: in doubles, two decimals.
            case '/':
                // Division by zero gives integer 0, as in Operar; otherwise 7 / 2 gives 3.5 kept
                // with two decimals.
                if (y == 0) return Valor::Entero(0);
                return Valor::Flotante(static_cast<double>(x) / static_cast<double>(y), 2);
            default: break;
        }
    }
    return op == '\0' ? Releer(a) : Operar(Releer(a), op, Releer(b));
}

// A double holding a whole number inside the int64 range becomes an integer: 4.0 becomes Entero 4.
// A non-whole double such as 2.5 is returned unchanged.
Valor IntegralDeFlotante(const Valor& n) {
    const double d = n.ComoDoble();
    if (EsEnteraDoble(d)) {
        if (d >= -kLimiteEntero && d < kLimiteEntero) return Valor::Entero(static_cast<std::int64_t>(d));
        // Whole but past the integers: a whole number has no decimals.
        if (n.Decimales() != 0) return Valor::Flotante(d, 0, n.AnchoTexto());
    }
    return n;
}

// Two integers add, subtract and multiply exactly, with an overflow check. Division and any mixed
// operands go through doubles. Sums and differences keep the larger decimal count and products add
// the counts: 1.5 (one decimal) times 2.25 (two) gives 3.375 with three. An unknown operator
// returns a unchanged.
Valor Operar(const Valor& a, char op, const Valor& b) {
    if (a.EsEntero() && b.EsEntero() && op != '/') {
        const std::int64_t x = a.ComoEntero();
        const std::int64_t y = b.ComoEntero();
        std::int64_t r = 0;
        bool desborda = false;
        switch (op) {
            case '+': desborda = __builtin_add_overflow(x, y, &r); break;
            case '-': desborda = __builtin_sub_overflow(x, y, &r); break;
            case '*': desborda = __builtin_mul_overflow(x, y, &r); break;
            default: return a;
        }
        if (!desborda) return Valor::Entero(r);
        // Past 64 bits: the exact result, rounded to a double once, rather
        // than the operation on operands already rounded.
        const __int128 a128 = x;
        const __int128 b128 = y;
        // Example: INT64_MAX + 1 is formed exactly in 128 bits as 2^63 and only then converted to
        // a double.
        const __int128 exacto = op == '+' ? a128 + b128 : op == '-' ? a128 - b128 : a128 * b128;
        return Valor::Flotante(static_cast<double>(exacto), 0);
    }
    const double x = a.ComoDoble();
    const double y = b.ComoDoble();
    const int da = a.EsEntero() ? 0 : a.Decimales();
    const int db = b.EsEntero() ? 0 : b.Decimales();
    switch (op) {
        case '+': return Valor::Flotante(x + y, std::max(da, db));
        case '-': return Valor::Flotante(x - y, std::max(da, db));
        case '*': return Valor::Flotante(x * y, da + db);
        // A zero divisor yields integer 0, not an error or an infinity.
        case '/': return y == 0 ? Valor::Entero(0) : Valor::Flotante(x / y, 2);
        default: return a;
    }
}

// If every value is a number, adds them; otherwise joins their text forms. An empty span counts as
// all numbers and gives Entero 0.
Valor AplicarSuma(std::span<const Valor> valores) {
    bool numeros = true;
    for (const Valor& v : valores) {
        if (!v.EsNumero()) {
            numeros = false;
            break;
        }
    }
    if (numeros) {
        // A run of integers that fits adds up as it is; from the first other
        // value (or overflow) on, each is re-read and added by Operar.
        std::int64_t suma = 0;
        std::size_t k = 0;
        // k stops at the first non-integer or at the value whose addition would overflow. That
        // value and every later one go through Operar. Example: {1, 2, 2.5} gives 3 here, then 3 +
        // 2.5 = 5.5, which Integral leaves as a double.
        for (std::int64_t r = 0; k < valores.size() && valores[k].EsEntero(); ++k) {
            if (__builtin_add_overflow(suma, valores[k].ComoEntero(), &r)) break;
            suma = r;
        }
        Valor total = Valor::Entero(suma);
        for (; k < valores.size(); ++k) total = Operar(total, '+', Releer(valores[k]));
        return Integral(total);
    }
    // Joined on the stack while it fits: the value makes its own copy, so a
    // text built on the heap first would be allocated twice.
    std::array<char, 256> pila;
    std::size_t enPila = 0;
    std::string monton;
    std::string almacen;
    auto unir = [&](std::string_view parte) {
        // Once a part has spilled to monton, all later parts go there too. The stack bytes are
        // copied over only at that first spill, so their order is kept.
        if (monton.empty() && enPila + parte.size() <= pila.size()) {
            std::copy(parte.begin(), parte.end(), pila.data() + enPila);
            enPila += parte.size();
            return;
        }
        if (monton.empty()) monton.assign(pila.data(), enPila);
        monton.append(parte);
    };
    for (const Valor& v : valores) {
        if (v.EsLogico()) {
            // Logicals join as "true" or "false", not as their usual text form.
            unir(v.ComoLogico() ? "true" : "false");
        } else {
            unir(ValorAStringVista(v, almacen));  // nil adds nothing
        }
    }
    return Valor::Texto(monton.empty() ? std::string_view(pila.data(), enPila) : std::string_view(monton));
}

// Recognises truth words after trimming and ASCII upper-casing. A blank text counts as false. Any
// other text gives nullopt, leaving the decision to the caller.
std::optional<bool> PalabraDeVerdad(std::string_view texto) noexcept {
    std::string_view t = RecortarAmbos(texto);
    // The buffer has room for five bytes. No word is longer: "FALSE" has five letters, and the
    // two-byte letter keeps its word at three.
    if (t.size() > 5) return std::nullopt;
    char buffer[5];
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        buffer[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::string_view u(buffer, t.size());
    // "S\xC3\x8D" is "SÍ" in UTF-8; only ASCII letters are upper-cased, so
    // its lower-case spellings are not truth words.
    if (u == "TRUE" || u == ".T." || u == "T" || u == "YES" || u == "SI" || u == "S\xC3\x8D" || u == "1") return true;
    if (u == "FALSE" || u == ".F." || u == "F" || u == "NO" || u == "0" || u.empty()) return false;
    return std::nullopt;
}

// Emptiness by type: false, zero, blank text, the empty date, and empty arrays and hashes are
// empty. Objects and callables never are.
bool EsVacio(const Valor& v) noexcept {
    switch (v.Tipo()) {
        case TipoValor::Nil: return true;
        case TipoValor::Logico: return !v.ComoLogico();
        case TipoValor::Numero: return v.EsEntero() ? v.ComoEntero() == 0 : v.ComoDoble() == 0;
        case TipoValor::Texto: return EsTextoEnBlanco(v.ComoTexto());
        case TipoValor::Fecha: return v.ComoDia() == kFechaVacia;
        case TipoValor::Marca: return v.ComoDia() == kFechaVacia;
        case TipoValor::Array: return v.ComoArray().Vacio();
        case TipoValor::Hash: return v.ComoHash().Vacio();
        case TipoValor::Objeto: return false;  // the system's objects always carry data
        case TipoValor::Callable: return false;
    }
    return false;
}

// Tried in order: a logical as itself, then the value's text read as a truth word, then
// non-emptiness. The text "no" is false and "abc" true; a number whose text is not a truth word is
// true unless it is zero.
bool Veraz(const Valor& v) {
    if (v.EsLogico()) return v.ComoLogico();
    std::string almacen;
    if (auto palabra = PalabraDeVerdad(ValorAStringVista(v, almacen))) return *palabra;
    return !EsVacio(v);
}

namespace {

// Compares two integers directly; all other pairs go through CompararOrden. Values without an
// order throw an argument error that names the operator. Any operator other than ">", "<" and ">="
// is taken as "<=", so callers must pass only these four.
bool Ordenar(const Valor& a, std::string_view op, const Valor& b) {
    Orden o;
    if (a.EsNumero() && a.EsEntero() && b.EsEntero()) {
        const std::int64_t x = a.ComoEntero();
        const std::int64_t y = b.ComoEntero();
        o = x < y ? Orden::Menor : (x > y ? Orden::Mayor : Orden::Igual);
    } else {
        o = CompararOrden(a, b);
    }
    if (o == Orden::SinOrden) {
        throw ErrorOvrin("BASE", kErrorArgumento, "Argument error: values without an order", std::string(op));
    }
    if (op == ">") return o == Orden::Mayor;
    if (op == "<") return o == Orden::Menor;
    if (op == ">=") return o != Orden::Menor;
    return o != Orden::Mayor;  // "<="
}

// Values of different types are only ever unequal: "!=" and "<>" hold, and every other operator,
// ordering ones included, gives false. An unrecognised operator also gives false.
bool CompararMismaForma(const Valor& izquierda, std::string_view operador, const Valor& derecha) {
    const bool desigualdad = operador == "!=" || operador == "<>";
    if (izquierda.Tipo() != derecha.Tipo()) return desigualdad;
    if (operador == "==") return MismoValor(izquierda, derecha);
    if (desigualdad) return !MismoValor(izquierda, derecha);
    if (operador == ">" || operador == "<" || operador == ">=" || operador == "<=") {
        return Ordenar(izquierda, operador, derecha);
    }
    return false;
}

}  // namespace

bool Comparar(const Valor& izquierda, std::string_view operador, const Valor& derecha) {
    // Whole numbers read back as themselves, and their width plays no part.
    if (izquierda.EsEntero() && derecha.EsEntero()) return CompararMismaForma(izquierda, operador, derecha);
    // Other numeric pairs are re-read first, so they compare as their text forms read back and not
    // by their raw doubles.
    if (ovrin::EsNumerico(izquierda) && ovrin::EsNumerico(derecha)) {
        return CompararMismaForma(Releer(izquierda), operador, Releer(derecha));
    }
    return CompararMismaForma(izquierda, operador, derecha);
}

}  // namespace operaciones

// --- Arithmetic ---------------------------------------------------------------------

Valor TEvaluadorFormulas::EvaluarAritmetica(const ValorArray& pares, const Valor& variables) {
    // Each element is a pair: operand text at 0, operator text at 1. Each piece evaluates its
    // operand text with EvaluarVista. ReglaAritmetica also gets the raw operand text through the
    // second callback.
    const std::vector<Valor>& elementos = pares.Elementos();
    auto operando = [&](std::size_t k) { return registros::TextoDe(registros::ElementoDe(elementos[k], 0)); };
    return ReglaAritmetica(
        elementos.size(),
        [&](std::size_t k) {
            std::string almacen;
            const char operador =
                reglas::OperadorAritmetico(ValorAStringVista(registros::ElementoDe(elementos[k], 1), almacen));
            return PiezaAritmetica{EvaluarVista(operando(k), variables), nullptr, operador};
        },
        operando);
}

// --- Comparison and truth ------------------------------------------------------------------

TEvaluadorFormulas::Motivo TEvaluadorFormulas::CondicionVista(std::string_view condicion, const Valor& variables) {
    // A condition whose truth is fixed by its text is answered without evaluating it; any other is
    // evaluated and mapped by MotivoDeValor.
    const std::string_view t = escaner::Recortar(condicion);
    if (auto fija = reglas::CondicionFija(t)) return *fija ? Motivo::Cumple : Motivo::Falsa;
    return MotivoDeValor(EvaluarVista(t, variables));
}

bool TEvaluadorFormulas::CumpleVista(std::string_view condicion, const Valor& variables) {
    return CondicionVista(condicion, variables) == Motivo::Cumple;
}

// Builds a hash with lVisible and cMotivo. cMotivo is empty when the condition holds and otherwise
// says whether the condition was false or not valid. The native shortcut is keyed on the condition
// value itself, so only text conditions take it; other values go through their text form.
Valor TEvaluadorFormulas::EvaluarCondicion(const Valor& condicion, const Valor& variables) {
    if (PorVigilar()) return EvaluarCondicionVigilada(condicion, variables);
    std::string almacen;
    Motivo m = Motivo::NoValida;
    try {
        m = usarNativo_ && condicion.EsTexto() ? CondicionPorAtajo(condicion, VariablesDe(variables))
                                                    : CondicionVista(ValorAStringVista(condicion, almacen), VariablesDe(variables));
    } catch (const std::bad_alloc&) {
        // After running out of memory m stays NoValida, so the reply reports the condition as not
        // valid.
        MemoriaAgotada();
    }
    Valor r = Valor::NuevoHash();
    ValorHash& h = r.ComoHash();
    h.Asignar("lVisible", Valor::Logico(m == Motivo::Cumple));
    h.Asignar("cMotivo", Valor::Texto(m == Motivo::Cumple  ? ""
                                      : m == Motivo::Falsa ? "condicion falsa"
                                                           : "condicion no valida"));
    return r;
}

// Takes the same two paths as EvaluarCondicion but returns only whether the condition holds.
// Running out of memory gives false.
bool TEvaluadorFormulas::CumpleCondicion(const Valor& condicion, const Valor& variables) {
    if (PorVigilar()) return CumpleCondicionVigilada(condicion, variables);
    try {
        if (usarNativo_ && condicion.EsTexto()) return CondicionPorAtajo(condicion, VariablesDe(variables)) == Motivo::Cumple;
        std::string almacen;
        return CondicionVista(ValorAStringVista(condicion, almacen), VariablesDe(variables)) ==
               Motivo::Cumple;
    } catch (const std::bad_alloc&) {
        MemoriaAgotada();
        return false;
    }
}

}  // namespace ovrin
