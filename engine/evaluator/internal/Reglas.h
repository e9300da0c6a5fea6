// The evaluation rules that the reference forms (classification records,
// plan records) and the native forms share, each written once over "the
// value of the k-th child", so that the paths cannot drift apart. Included
// only by the evaluator's sources that evaluate.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Operaciones.h"
#include "values/Ayudantes.h"
#include "values/Errores.h"

namespace ovrin {

namespace reglas {

// Argument values of a call, on the stack for the usual few; only the
// ones asked for are made.
class Valores {
public:
    explicit Valores(std::size_t n) : n_(n) {
        if (n > kEnPila) {
            monton_.resize(n);
        } else {
            for (std::size_t i = 0; i < n; ++i) new (Pila() + i) Valor();
        }
    }
    ~Valores() {
        if (n_ <= kEnPila) std::destroy_n(Pila(), n_);
    }
    Valores(const Valores&) = delete;
    Valores& operator=(const Valores&) = delete;
    Valor& operator[](std::size_t i) { return n_ > kEnPila ? monton_[i] : Pila()[i]; }
    std::span<const Valor> Vista() const {
        return n_ > kEnPila ? std::span<const Valor>(monton_) : std::span<const Valor>(Pila(), n_);
    }

private:
    static constexpr std::size_t kEnPila = 6;
    Valor* Pila() noexcept { return std::launder(reinterpret_cast<Valor*>(pila_)); }
    const Valor* Pila() const noexcept { return std::launder(reinterpret_cast<const Valor*>(pila_)); }
    std::size_t n_;
    alignas(Valor) unsigned char pila_[kEnPila * sizeof(Valor)];
    std::vector<Valor> monton_;
};

// The arithmetic operator of a pair: '-', '*' or '/', and 0 for any other
// text (the first operand has none; an odd one keeps the value so far).
constexpr char OperadorAritmetico(std::string_view op) noexcept {
    return op.size() == 1 && (op[0] == '-' || op[0] == '*' || op[0] == '/') ? op[0] : '\0';
}

// A condition decided without evaluating it: blank holds, a truth word
// decides; nothing when the (trimmed) text must be evaluated.
inline std::optional<bool> CondicionFija(std::string_view recortada) noexcept {
    if (recortada.empty()) return true;
    return operaciones::PalabraDeVerdad(recortada);
}

}  // namespace reglas

// A condition's value: an error value anywhere in a text makes it invalid
// (not merely false), otherwise the truth rules decide.
inline TEvaluadorFormulas::Motivo TEvaluadorFormulas::MotivoDeValor(const Valor& r) {
    if (r.EsTexto() && errores::ContieneError(r.ComoTexto())) return Motivo::NoValida;
    return operaciones::Veraz(r) ? Motivo::Cumple : Motivo::Falsa;
}

template <class Hijo>
Valor TEvaluadorFormulas::ReglaComparacion(std::string_view operador, Hijo&& hijo) {
    // Left before right: both may record an error, and the last one stays.
    Valor izquierda = hijo(0);
    Valor derecha = hijo(1);
    return Valor::Logico(operaciones::Comparar(izquierda, operador, derecha));
}

template <class Partes, class Verdad>
Valor TEvaluadorFormulas::ReglaConjuncion(bool esOr, Partes&& partes, Verdad&& verdad) {
    // Stops at the first part that decides.
    for (auto&& parte : partes) {
        if (verdad(parte) == esOr) return Valor::Logico(esOr);
    }
    return Valor::Logico(!esOr);
}

template <class Hijo>
Valor TEvaluadorFormulas::ReglaSuma(std::size_t n, Hijo&& hijo) {
    reglas::Valores valores(n);
    for (std::size_t k = 0; k < n; ++k) valores[k] = hijo(k);
    return vigilando_ ? SumarVigilado(valores.Vista()) : operaciones::AplicarSuma(valores.Vista());
}

template <class Hijo>
Valor TEvaluadorFormulas::ReglaLlamada(const Valor& nombre, int fila, std::size_t n, Hijo&& hijo) {
    reglas::Valores valores(n);
    for (std::size_t k = 0; k < n; ++k) valores[k] = hijo(k);
    return LlamarBiblioteca(nombre, valores.Vista(), fila);
}

template <class Pieza, class Texto>
Valor TEvaluadorFormulas::ReglaAritmetica(std::size_t n, Pieza&& pieza, Texto&& texto) {
    Valor acumulado;
    bool hay = false;
    for (std::size_t k = 0; k < n; ++k) {
        PiezaAritmetica p = pieza(k);
        const Valor& valor = p.Dato();
        if (!hay) {
            acumulado = p.prestado ? *p.prestado : std::move(p.propio);
            hay = true;
            continue;
        }
        // Two integers are numbers; anything else asks the general test.
        const bool numericos = (acumulado.EsEntero() && valor.EsEntero()) ||
                               (ovrin::EsNumerico(acumulado) && ovrin::EsNumerico(valor));
        if (p.operador == '-' && !numericos) {
            // Not two numbers: a difference of dates, in days.
            if (!oFuncFormulas) return ErrorExpresion(texto(k));
            Valor dias = oFuncFormulas->DateDifference(acumulado, valor);
            if (!ovrin::EsNumerico(dias)) return ErrorExpresion(texto(k));
            acumulado = std::move(dias);
            continue;
        }
        if (!numericos) return ErrorExpresion(texto(k));
        acumulado = operaciones::OperarReleidos(acumulado, p.operador, valor);
    }
    if (!hay || !ovrin::EsNumerico(acumulado)) return ErrorTexto(errores::ExpresionNoValida());
    return operaciones::Integral(acumulado);
}

template <class Condicion, class Rama>
Valor TEvaluadorFormulas::ReglaIIf(std::string_view formula, bool aridadValida, Condicion&& condicion, Rama&& rama) {
    if (aridadValida) {
        const Motivo m = condicion();
        // A condition that failed chooses no branch: the whole call fails.
        if (m != Motivo::NoValida) return rama(m == Motivo::Cumple ? 0 : 1);
    }
    return ErrorTexto(errores::IIfNoValida(formula));
}

}  // namespace ovrin
