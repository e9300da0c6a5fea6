/*
 * Gives ValorArray its 1-based access over a vector of values, along with a numeric search, a
 * numeric sort and shallow and deep copies. Poner writes through En, so both use the same range
 * check and raise the same ErrorOvrin.
 */
#include "values/ValorArray.h"

#include <algorithm>

#include "values/ErrorOvrin.h"
#include "values/internal/CopiaProfunda.h"
#include "values/internal/Liberacion.h"
#include "values/ValorHash.h"

namespace ovrin {

namespace {
[[noreturn]] void FueraDeRango(std::int64_t posicion, std::size_t n) {
    throw ErrorOvrin("BASE", kErrorIndice, "Bound error: array access",
                     "[" + std::to_string(posicion) + "] of " + std::to_string(n));
}
}  // namespace

ValorArray::~ValorArray() { detalle::LiberarHijos(elementos_); }

Ref<ValorArray> ValorArray::ConLongitud(std::size_t n) {
    auto a = Crear<ValorArray>();
    a->elementos_.resize(n);
    return a;
}

const Valor& ValorArray::En(std::int64_t posicion) const {
    // A position of 0 or below fails the first test, so the unsigned cast only sees positive
    // values. With 3 elements, positions 1..3 map to indexes 0..2, and position 4 throws.
    if (posicion < 1 || static_cast<std::uint64_t>(posicion) > elementos_.size()) FueraDeRango(posicion, elementos_.size());
    return elementos_[static_cast<std::size_t>(posicion - 1)];
}

Valor& ValorArray::En(std::int64_t posicion) {
    if (posicion < 1 || static_cast<std::uint64_t>(posicion) > elementos_.size()) FueraDeRango(posicion, elementos_.size());
    return elementos_[static_cast<std::size_t>(posicion - 1)];
}

void ValorArray::Poner(std::int64_t posicion, Valor v) { En(posicion) = std::move(v); }

std::size_t ValorArray::BuscarNumero(double n) const noexcept {
    for (std::size_t i = 0; i < elementos_.size(); ++i) {
        const Valor& e = elementos_[i];
        // Returns i + 1 so that 0 can mean "not found". Here -0 matches 0, and a NaN search never
        // matches anything.
        if (e.EsNumero() && e.ComoDoble() == n) return i + 1;
    }
    return 0;
}

void ValorArray::OrdenarNumeros() {
    std::stable_sort(elementos_.begin(), elementos_.end(), [](const Valor& a, const Valor& b) {
        if (a.EsNumero() && b.EsNumero()) return a.ComoDoble() < b.ComoDoble();
        // Numbers go before non-numbers. Two non-numbers are never less than each other, so the
        // stable sort keeps them in their original order.
        return a.EsNumero() && !b.EsNumero();
    });
}

Ref<ValorArray> ValorArray::Copiar() const { return Crear<ValorArray>(elementos_); }

Ref<ValorArray> ValorArray::CopiarProfundo() const { return detalle::CopiarArrayProfundo(*this); }

}  // namespace ovrin
