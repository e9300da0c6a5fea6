// Numbers: reading from text, fixed-field printing, whole part and rounding.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "values/Conversiones.h"
#include "values/internal/Cifras.h"

namespace ovrin {

namespace {

// Multiplier that lifts a value lying a hair below a whole number (because
// of its binary representation) onto that number before truncating.
constexpr double kEmpuje = 1.0 + 2.22e-16;
constexpr double k2a63 = 9223372036854775808.0;
// From this magnitude on every double is a whole number.
constexpr double k2a52 = 4503599627370496.0;
// Significant digits a floating value is taken to before it is rounded for
// printing: every decimal written with at most this many digits then rounds
// as written (8.45 with one decimal gives 8.5, not 8.4).
constexpr int kCifrasSignificativas = 15;

// A text with more characters than this before its point (or before the end
// of its digits) prints with the magnitude width instead of its own.
constexpr std::size_t kAnchoTextoMaximo = 10;

constexpr bool EsDigito(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool EsBlanco(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

double PotenciaDiez(int e) noexcept {
    static constexpr std::array<double, 23> kExactas = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return e >= 0 && e < static_cast<int>(kExactas.size()) ? kExactas[e] : std::pow(10.0, e);
}

// A whole double as an integer when it fits in 64 bits, else it stays a
// floating value with no decimals.
Valor EnteroOFlotante(double t) noexcept {
    if (t >= -k2a63 && t < k2a63) return Valor::Entero(static_cast<std::int64_t>(t));
    return Valor::Flotante(t, 0);
}

// Width of the integer part (sign included) when a number prints without an
// explicit width.
int AnchoPropio(const Valor& n) noexcept {
    if (!n.EsNumero()) return 10;
    if (n.AnchoTexto() > 0) return n.AnchoTexto();
    if (n.EsEntero()) {
        const std::int64_t v = n.ComoEntero();
        return v >= 10'000'000'000LL || v <= -1'000'000'000LL ? 20 : 10;
    }
    const double d = n.ComoDoble();
    return d >= 1e10 || d <= -1e9 ? 20 : 10;
}

}  // namespace

// The fast path scales by an exact power of ten and settles the one doubtful
// case, a scaled value ending in exactly .5, with the exact residual of the
// product.
bool Mantisa15(double x, std::uint64_t& m, int& e) noexcept {
    if (!(x >= 1e-7 && x < 1e15)) return false;
    int e2 = 0;
    std::frexp(x, &e2);
    // A first guess of floor(log10 x), off by at most one.
    e = static_cast<int>(std::floor((e2 - 1) * 0.30102999566398120));
    for (int intento = 0; intento < 3; ++intento) {
        const int k = kCifrasSignificativas - 1 - e;
        if (k < 0 || k > 22) return false;
        const double escala = PotenciaDiez(k);
        const double y = x * escala;
        if (y >= 1e15) {
            ++e;
            continue;
        }
        if (y < 1e14) {
            --e;
            continue;
        }
        const double piso = std::floor(y);
        m = static_cast<std::uint64_t>(piso);
        const double fraccion = y - piso;
        bool subir = fraccion > 0.5;
        if (fraccion == 0.5) {
            const double residuo = std::fma(x, escala, -y);
            subir = residuo > 0 || (residuo == 0 && (m & 1) != 0);
        }
        if (subir) ++m;
        if (m == 1'000'000'000'000'000ULL) {
            m = 100'000'000'000'000ULL;
            ++e;
        }
        return true;
    }
    return false;
}

namespace {

// The 15 significant digits of x > 0 as "%.14e" gives them and the power of
// ten of the first digit, through Mantisa15 where it applies.
bool MantisaRapida(double x, char* mantisa, int& exponente) noexcept {
    std::uint64_t m = 0;
    if (!Mantisa15(x, m, exponente)) return false;
    std::to_chars(mantisa, mantisa + kCifrasSignificativas, m);
    return true;
}

void Mantisa(double x, char* mantisa, int& exponente) noexcept {
    if (MantisaRapida(x, mantisa, exponente)) return;
    char buf[48];
    const auto fin = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, kCifrasSignificativas - 1).ptr;
    // buf holds "D.DDDDDDDDDDDDDDe[+-]XX".
    mantisa[0] = buf[0];
    std::memcpy(mantisa + 1, buf + 2, kCifrasSignificativas - 1);
    const char* e = buf + kCifrasSignificativas + 2;
    std::from_chars(e + 1, fin, exponente);
    if (*e == '-') exponente = -exponente;
}

// Digits of |d| rounded half away from zero at `decimales` decimals, without
// the point: the last `decimales` digits are the decimals and at least one
// digit precedes them. The value is first taken to 15 significant digits;
// the rounding works on those decimal digits, never on the binary value.
void CifrasDeDoble(double magnitud, int decimales, std::string& cifras) {
    cifras.clear();
    // An exact decimal (an amount, nearly always) gives its own digits.
    if (std::uint64_t exactas = 0; DecimalExacto(magnitud, decimales, exactas)) {
        char buf[24];
        cifras.assign(buf, std::to_chars(buf, buf + sizeof buf, exactas).ptr);
        const auto minimo = static_cast<std::size_t>(decimales) + 1;
        if (cifras.size() < minimo) cifras.insert(0, minimo - cifras.size(), '0');
        return;
    }
    if (magnitud != 0.0) {
        char mantisa[kCifrasSignificativas];
        int exponente = 0;
        Mantisa(magnitud, mantisa, exponente);

        // Mantissa digits that lie at or above the last decimal place.
        const long guardadas = static_cast<long>(exponente) + 1 + decimales;
        if (guardadas >= kCifrasSignificativas) {
            cifras.assign(mantisa, kCifrasSignificativas);
            cifras.append(static_cast<std::size_t>(guardadas - kCifrasSignificativas), '0');
        } else if (guardadas >= 0) {
            cifras.assign(mantisa, static_cast<std::size_t>(guardadas));
            if (mantisa[guardadas] >= '5') {
                long j = guardadas - 1;
                while (j >= 0 && cifras[j] == '9') cifras[j--] = '0';
                if (j < 0)
                    cifras.insert(cifras.begin(), '1');
                else
                    ++cifras[j];
            }
        }
    }
    const auto minimo = static_cast<std::size_t>(decimales) + 1;
    if (cifras.size() < minimo) cifras.insert(0, minimo - cifras.size(), '0');
}

void CifrasDeEntero(std::int64_t v, int decimales, std::string& cifras) {
    const std::uint64_t magnitud = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    char buf[24];
    const auto fin = std::to_chars(buf, buf + sizeof buf, magnitud).ptr;
    cifras.assign(buf, fin);
    cifras.append(static_cast<std::size_t>(decimales), '0');
}

}  // namespace

Valor TextoANumero(std::string_view s) noexcept {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n && EsBlanco(s[i])) ++i;
    bool negativo = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) negativo = s[i++] == '-';

    const std::size_t inicio = i;
    std::uint64_t entero = 0;
    bool cabe = true;
    for (; i < n && EsDigito(s[i]); ++i) {
        const auto cifra = static_cast<std::uint64_t>(s[i] - '0');
        if (entero > (std::numeric_limits<std::uint64_t>::max() - cifra) / 10) cabe = false;
        entero = entero * 10 + cifra;
    }
    const std::size_t cifrasEnteras = i - inicio;
    std::size_t punto = std::string_view::npos;
    std::size_t decimales = 0;
    // All the digits as one integer while it stays exact in a double.
    constexpr std::uint64_t k2a53 = std::uint64_t{1} << 53;
    std::uint64_t todas = entero;
    bool exacto = cabe && entero <= k2a53;
    if (i < n && s[i] == '.') {
        punto = i++;
        for (; i < n && EsDigito(s[i]); ++i) {
            ++decimales;
            if (exacto) {
                todas = todas * 10 + static_cast<std::uint64_t>(s[i] - '0');
                exacto = todas <= k2a53;
            }
        }
    }
    // Without a point the display width is the length of the whole text,
    // unless more than ten characters precede the end of the digits.
    const int anchoSinPunto = i <= kAnchoTextoMaximo ? static_cast<int>(std::min<std::size_t>(n, 255)) : 0;
    if (cifrasEnteras + decimales == 0) return Valor::Entero(0, anchoSinPunto);

    if (punto == std::string_view::npos) {
        const std::uint64_t limite = negativo ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
        if (cabe && entero <= limite) {
            const auto v = negativo ? static_cast<std::int64_t>(0 - entero) : static_cast<std::int64_t>(entero);
            return Valor::Entero(v, anchoSinPunto);
        }
        // Too many digits for 64 bits: a floating value with the magnitude
        // width (it has more than ten characters).
    }

    double valor = 0.0;
    if (exacto && decimales <= 22) {
        // Both exact in a double, so the one rounding of the division gives
        // the double nearest to the decimal, as reading it digit by digit does.
        valor = static_cast<double>(todas) / PotenciaDiez(static_cast<int>(decimales));
    } else if (const auto r = std::from_chars(s.data() + inicio, s.data() + i, valor, std::chars_format::fixed);
               r.ec == std::errc::result_out_of_range) {
        // Beyond the double range: huge when a non-zero digit stands before
        // the point, else vanishingly small.
        const auto enteras = s.substr(inicio, cifrasEnteras);
        const bool grande = enteras.find_first_not_of('0') != std::string_view::npos;
        valor = grande ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (negativo) valor = -valor;

    // Display width: the characters before the point, blanks and sign
    // included, enough for "-0" when only the sign precedes it.
    int ancho = 0;
    if (punto != std::string_view::npos && punto <= kAnchoTextoMaximo) {
        ancho = std::max<int>(static_cast<int>(punto), 1);
        if (negativo && cifrasEnteras == 0) ancho = std::max(ancho, 2);
    }
    return Valor::Flotante(valor, static_cast<int>(std::min<std::size_t>(decimales, 255)), ancho);
}

std::string NumeroATextoFijo(const Valor& n, std::optional<int> ancho, std::optional<int> decimales) {
    int dec = 0;
    std::int64_t campo = 0;
    if (ancho) {
        campo = *ancho < 1 ? 10 : *ancho;
        dec = decimales ? std::max(*decimales, 0) : 0;
    } else {
        // Without a width the integer part takes the number's own width and
        // the decimals (its own count unless given) are added after it.
        dec = decimales ? std::max(*decimales, 0) : (n.EsNumero() ? n.Decimales() : 0);
        campo = AnchoPropio(n) + (dec > 0 ? std::int64_t{dec} + 1 : 0);
    }
    const auto asteriscos = [&] { return std::string(static_cast<std::size_t>(campo), '*'); };
    // "0" or "0." plus the decimals must fit before anything is built.
    if ((dec > 0 ? std::int64_t{dec} + 2 : 1) > campo) return asteriscos();

    bool negativo = false;
    std::string cifras;
    if (!n.EsNumero()) {
        CifrasDeEntero(0, dec, cifras);
    } else if (n.EsEntero()) {
        negativo = n.ComoEntero() < 0;
        CifrasDeEntero(n.ComoEntero(), dec, cifras);
    } else {
        const double d = n.ComoDoble();
        if (!std::isfinite(d)) return asteriscos();
        negativo = std::signbit(d);
        CifrasDeDoble(std::fabs(d), dec, cifras);
    }
    // A value that rounds to zero prints without its sign.
    if (negativo && cifras.find_first_not_of('0') == std::string::npos) negativo = false;

    const std::int64_t largo =
        static_cast<std::int64_t>(cifras.size()) + (negativo ? 1 : 0) + (dec > 0 ? 1 : 0);
    if (largo > campo) return asteriscos();

    std::string r;
    r.reserve(static_cast<std::size_t>(campo));
    r.append(static_cast<std::size_t>(campo - largo), ' ');
    if (negativo) r.push_back('-');
    const std::size_t enteras = cifras.size() - static_cast<std::size_t>(dec);
    r.append(cifras, 0, enteras);
    if (dec > 0) {
        r.push_back('.');
        r.append(cifras, enteras, std::string::npos);
    }
    return r;
}

std::string TextoDeNumero(const Valor& n) {
    if (!n.EsNumero()) return "0";
    if (n.EsEntero()) {
        // Every 64-bit integer fits the 20-character field.
        char buf[24];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, n.ComoEntero()).ptr);
    }
    const double d = n.ComoDoble();
    std::string r = std::trunc(d) == d ? NumeroATextoFijo(n, 20, 0) : NumeroATextoFijo(n);
    // The field is right-aligned with no trailing blanks: only the left
    // padding goes.
    r.erase(0, r.find_first_not_of(' '));
    return r;
}

std::string NumeroConCeros(const Valor& n, int ancho) {
    std::string r = NumeroATextoFijo(n, ancho);
    if (r.empty() || r[0] == '*') return r;
    const std::size_t espacios = r.find_first_not_of(' ');
    if (espacios == 0 || espacios == std::string::npos) return r;
    if (r[espacios] == '-') {
        r[0] = '-';
        std::fill(r.begin() + 1, r.begin() + static_cast<std::ptrdiff_t>(espacios) + 1, '0');
    } else {
        std::fill(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(espacios), '0');
    }
    return r;
}

Valor ParteEntera(const Valor& n) noexcept {
    if (!n.EsNumero()) return Valor::Entero(0);
    if (n.EsEntero()) return n;
    const double d = n.ComoDoble();
    if (!std::isfinite(d)) return Valor::Flotante(d, 0);
    double t = std::trunc(d);
    // A whole value is left alone: the nudge would move a large one
    // (2^60 and up) onto the next representable double.
    if (t != d) t = std::trunc(d * kEmpuje);
    return EnteroOFlotante(t);
}

Valor Redondear(const Valor& n, int decimales) noexcept {
    if (!n.EsNumero()) return decimales > 0 ? Valor::Flotante(0.0, decimales) : Valor::Entero(0);
    if (n.EsEntero()) {
        const std::int64_t v = n.ComoEntero();
        if (decimales == 0) return n;
        if (decimales > 0) return Valor::Flotante(static_cast<double>(v), decimales);
        if (decimales >= -18) {
            // Exact on integers, where the floating formula would lose the
            // low digits of large values.
            std::int64_t p = 1;
            for (int k = 0; k < -decimales; ++k) p *= 10;
            std::int64_t q = v / p;
            const std::int64_t resto = v % p;
            if ((resto < 0 ? -resto : resto) >= p - (resto < 0 ? -resto : resto)) q += v < 0 ? -1 : 1;
            const std::int64_t tope = std::numeric_limits<std::int64_t>::max() / p;
            if (q <= tope && q >= -tope) return Valor::Entero(q * p);
            return Valor::Flotante(static_cast<double>(q) * static_cast<double>(p), 0);
        }
    }

    const double x = n.ComoDoble();
    const auto resultado = [&](double v) {
        return decimales > 0 ? Valor::Flotante(v, decimales) : EnteroOFlotante(v);
    };
    if (!std::isfinite(x)) return Valor::Flotante(x, std::max(decimales, 0));
    // INT_MIN has no positive counterpart; any count that far out gives an
    // infinite power all the same.
    const double p = PotenciaDiez(decimales >= 0 ? decimales : -std::max(decimales, -std::numeric_limits<int>::max()));
    if (!std::isfinite(p)) return decimales > 0 ? Valor::Flotante(x, decimales) : Valor::Entero(0);
    const double escalado = decimales >= 0 ? x * p : x / p;
    // At this magnitude the scaled value is already whole: nothing to round.
    if (!std::isfinite(escalado) || std::fabs(escalado) >= k2a52) return resultado(x);
    const double entero = std::trunc((escalado * 10 + (x < 0 ? -5 : 5)) / 10 * kEmpuje);
    return resultado(decimales >= 0 ? entero / p : entero * p);
}

}  // namespace ovrin
