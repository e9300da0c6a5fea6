// A number's text form read back, worked out from the number itself (see
// NumeroReleido): formulas re-read every operand this way, and accumulators
// every amount, so building and parsing the text each time would dominate.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "values/Conversiones.h"
#include "values/internal/Cifras.h"

namespace ovrin {

namespace {

constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::uint64_t kPotenciasEnteras[] = {1ULL,
                                               10ULL,
                                               100ULL,
                                               1000ULL,
                                               10000ULL,
                                               100000ULL,
                                               1000000ULL,
                                               10000000ULL,
                                               100000000ULL,
                                               1000000000ULL,
                                               10000000000ULL,
                                               100000000000ULL,
                                               1000000000000ULL,
                                               10000000000000ULL,
                                               100000000000000ULL,
                                               1000000000000000ULL};

// The decimal digits of n < 10^16 (0 has one): the bit length gives
// floor(log10(n)) or one more, and one compare tells which.
int Cifras(std::uint64_t n) noexcept {
    n |= 1;
    const int t = (std::bit_width(n) * 1233) >> 12;
    return t - (n < kPotenciasEnteras[t] ? 1 : 0) + 1;
}

// What the text form of a non-whole floating value reads back as, computed
// on its decimal digits instead of on a built text: the value is taken to
// 15 significant digits, rounded half away from zero at its own decimals,
// and laid in its own field (asterisks, read back as 0, when it does not
// fit), in `salida`. False when a case falls outside what this covers
// exactly.
bool ReleerFlotante(const Valor& v, Valor& salida) noexcept {
    const double d = v.ComoDoble();
    const int dec = v.Decimales();
    if (!std::isfinite(d) || dec > 15) return false;
    const double x = std::fabs(d);
    std::uint64_t m = 0;
    int e = 0;
    std::uint64_t cifras = 0;  // the printed digits, point left out
    const bool exacto = DecimalExacto(x, dec, cifras);
    if (exacto) {
        // Nothing is dropped or rounded.
    } else if (x != 0) {
        if (!Mantisa15(x, m, e)) return false;
        const int guardadas = e + 1 + dec;
        if (guardadas > 15) return false;
        if (guardadas >= 0) {
            const std::uint64_t q = kPotenciasEnteras[15 - guardadas];
            cifras = m / q;
            // Half away from zero, decided by the first dropped digit.
            if (q >= 10 && (m / (q / 10)) % 10 >= 5) ++cifras;
        }
    }
    if (cifras >= (1ULL << 53)) return false;
    const bool negativo = std::signbit(d) && cifras != 0;
    int ancho = v.AnchoTexto();
    if (ancho <= 0) ancho = (d >= 1e10 || d <= -1e9) ? 20 : 10;
    const int campo = ancho + (dec > 0 ? dec + 1 : 0);
    const int largo = std::max(Cifras(cifras), dec + 1) + (negativo ? 1 : 0) + (dec > 0 ? 1 : 0);
    if (largo > campo) return false;  // asterisks: see ReleerPorTexto
    const auto con = static_cast<std::int64_t>(cifras);
    if (dec == 0) {
        salida = Valor::Entero(negativo ? -con : con);
    } else if (exacto) {
        // The digits read back as the very value: no division to make it again.
        salida = Valor::Flotante(d, dec);
    } else {
        const double r = static_cast<double>(cifras) / kPotencias[dec];
        salida = Valor::Flotante(negativo ? -r : r, dec);
    }
    return true;
}

// Whole values below this magnitude print as their exact digits, so their
// text form reads back as the same integer.
constexpr double kEnteroExacto = 1e15;

}  // namespace

bool DecimalExacto(double x, int decimales, std::uint64_t& cifras) noexcept {
    if (decimales < 0 || decimales > 15 || !(x >= 1e-7)) return false;
    const double escalado = x * kPotencias[decimales];
    if (!(escalado < 1e15 && EsEnteraDoble(escalado) && escalado / kPotencias[decimales] == x)) return false;
    cifras = static_cast<std::uint64_t>(escalado);
    return true;
}

bool NumeroReleidoNoEntero(const Valor& v, Valor& salida) noexcept {
    if (!v.EsNumero()) return false;
    const double d = v.ComoDoble();
    if (EsEnteraDoble(d)) {
        if (!(std::fabs(d) < kEnteroExacto)) return false;
        salida = Valor::Entero(static_cast<std::int64_t>(d));
        return true;
    }
    // The common case of arithmetic's results, taken first: no width of its
    // own, a few decimals that hold the value exactly, and under 10^9, so
    // it fits the 10-wide field ReleerFlotante would lay it in.
    const int dec = v.Decimales();
    std::uint64_t cifras = 0;
    if (v.AnchoTexto() == 0 && dec >= 1 && dec <= 6 && DecimalExacto(std::fabs(d), dec, cifras) &&
        cifras < kPotenciasEnteras[dec + 9]) {
        salida = Valor::Flotante(d, dec);
        return true;
    }
    return ReleerFlotante(v, salida);
}

}  // namespace ovrin
