// Ordering of values for the operators >, <, >= and <=.
#include <cmath>
#include <cstring>

#include "values/Conversiones.h"

namespace ovrin {

namespace {

template <class T>
constexpr Orden Comparar(T a, T b) noexcept {
    return a < b ? Orden::Menor : (b < a ? Orden::Mayor : Orden::Igual);
}

// Orders NaN below every other number and equal to itself, so that a
// comparison with a failed computation still has a stable answer.
Orden CompararDobles(double a, double b) noexcept {
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) return na && nb ? Orden::Igual : (na ? Orden::Menor : Orden::Mayor);
    return Comparar(a, b);
}

// Exact comparison of an integer with a double: converting either to the
// other's type would round large magnitudes (2^53 + 1 vs 2^53).
Orden CompararEnteroDoble(std::int64_t i, double d) noexcept {
    if (std::isnan(d)) return Orden::Mayor;
    constexpr double k2a63 = 9223372036854775808.0;
    if (d >= k2a63) return Orden::Menor;
    if (d < -k2a63) return Orden::Mayor;
    const double t = std::trunc(d);
    const auto ti = static_cast<std::int64_t>(t);
    if (i != ti) return Comparar(i, ti);
    // Same whole part: the fraction decides.
    return d > t ? Orden::Menor : (d < t ? Orden::Mayor : Orden::Igual);
}

Orden Invertir(Orden o) noexcept {
    switch (o) {
        case Orden::Menor: return Orden::Mayor;
        case Orden::Mayor: return Orden::Menor;
        case Orden::Igual:
        case Orden::SinOrden: return o;
    }
    return o;
}

Orden CompararNumeros(const Valor& a, const Valor& b) noexcept {
    const bool ea = a.EsEntero(), eb = b.EsEntero();
    if (ea && eb) return Comparar(a.ComoEntero(), b.ComoEntero());
    if (ea) return CompararEnteroDoble(a.ComoEntero(), b.ComoDoble());
    if (eb) return Invertir(CompararEnteroDoble(b.ComoEntero(), a.ComoDoble()));
    return CompararDobles(a.ComoDoble(), b.ComoDoble());
}

// Bytes as unsigned values over the shorter length; with no difference the
// left text is smaller only when the right one is longer, so any text is
// "equal" to a prefix of it given on the right.
Orden CompararTextos(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    if (n > 0) {
        // memcmp compares as unsigned char.
        const int c = std::memcmp(a.data(), b.data(), n);
        if (c != 0) return c < 0 ? Orden::Menor : Orden::Mayor;
    }
    return a.size() < b.size() ? Orden::Menor : Orden::Igual;
}

bool EsMomento(const Valor& v) noexcept { return v.EsFecha() || v.EsMarca(); }

}  // namespace

Orden CompararOrden(const Valor& a, const Valor& b) noexcept {
    if (a.EsNumero() && b.EsNumero()) return CompararNumeros(a, b);
    if (a.EsTexto() && b.EsTexto()) return CompararTextos(a.ComoTexto(), b.ComoTexto());
    if (EsMomento(a) && EsMomento(b)) {
        const Orden porDia = Comparar(a.ComoDia(), b.ComoDia());
        // A date against a timestamp compares by day alone.
        if (porDia != Orden::Igual || !a.EsMarca() || !b.EsMarca()) return porDia;
        return Comparar(a.ComoMs(), b.ComoMs());
    }
    if (a.EsLogico() && b.EsLogico()) return Comparar(a.ComoLogico(), b.ComoLogico());
    return Orden::SinOrden;
}

}  // namespace ovrin
