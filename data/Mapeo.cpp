/*
 * Converts numbers, dates and timestamps between Valor, double and text for the data readers.
 * TextoFijo prints a double from its first 15 significant digits, and NumeroDeDoble,
 * NumeroConEscala, DobleExacto and TextoExactoDeNumero use it so that a binary double is read or
 * compared as the decimal it was written as. TextoANumero turns those texts into values. FechaIso
 * and MarcaIso parse ISO texts into day and millisecond counts, TextoIsoFecha and TextoIsoMarca
 * print them back, and ValorDeclarado reads a field's text by the type declared for its column.
 */
#include "internal/Mapeo.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "values/Conversiones.h"

namespace ovrin::datos::detalle {

namespace {

// A decimal of up to 15 digits comes back unchanged from a double, so printing this many digits
// drops the binary noise: 0.30000000000000004 prints as 0.3.
constexpr int kCifras = 15;

constexpr bool EsDigito(char c) noexcept { return c >= '0' && c <= '9'; }

// Reads exactly `n` digits at s[i..] into `valor`.
bool Cifras(std::string_view s, std::size_t i, std::size_t n, int& valor) noexcept {
    if (i + n > s.size()) return false;
    valor = 0;
    for (std::size_t k = i; k < i + n; ++k) {
        if (!EsDigito(s[k])) return false;
        valor = valor * 10 + (s[k] - '0');
    }
    return true;
}

// Only a is folded, and only ASCII A to Z, so b must already be lower case, as the literals in
// ValorDeclarado are.
bool MismoTextoSinCaso(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

Valor TextoNoFinito(double d) {
    if (std::isnan(d)) return Valor::Texto("NaN");
    return Valor::Texto(d < 0 ? "-Infinity" : "Infinity");
}

}  // namespace

// With decimales below zero, it prints as many decimals as the 15 digits need, with trailing zeros
// dropped; otherwise it prints exactly that many, rounded. Zero and non-finite values print as
// zero.
std::string TextoFijo(double d, int decimales) {
    if (d == 0.0 || !std::isfinite(d)) {
        std::string r = "0";
        if (decimales > 0) {
            r += '.';
            r.append(static_cast<std::size_t>(decimales), '0');
        }
        return r;
    }
    // The 15 significant digits and the power of ten of the first one.
    char buf[48];
    const auto fin = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific, kCifras - 1).ptr;
    std::string cifras(1, buf[0]);
    cifras.append(buf + 2, kCifras - 1);
    int exponente = 0;
    const char* e = buf + kCifras + 1;  // "D.DDDDDDDDDDDDDDe+XX"
    std::from_chars(e + 2, fin, exponente);
    if (e[1] == '-') exponente = -exponente;

    // 0.1 prints as 1.00000000000000e-01: one digit used and exponent -1, so 1 - 1 + 1 gives 1
    // decimal.
    if (decimales < 0) {
        std::size_t usadas = cifras.find_last_not_of('0') + 1;
        decimales = std::max(0, static_cast<int>(usadas) - 1 - exponente);
    }
    // The digits of |d| * 10^decimales, rounded half away from zero.
    const long guardadas = static_cast<long>(exponente) + 1 + decimales;
    std::string entero;
    // Every digit falls below the last decimal kept. The result is 1 only when the first digit
    // sits one place below it and is at least 5: 0.005 with 2 decimals gives 0.01, and 0.004 gives
    // 0.00.
    if (guardadas <= 0) {
        entero.assign(1, guardadas == 0 && cifras[0] >= '5' ? '1' : '0');
    } else if (guardadas >= kCifras) {
        entero = cifras + std::string(static_cast<std::size_t>(guardadas - kCifras), '0');
    } else {
        entero = cifras.substr(0, static_cast<std::size_t>(guardadas));
        if (cifras[static_cast<std::size_t>(guardadas)] >= '5') {
            // Carry through trailing nines: 0.9996 to 3 decimals turns 999 into 000 and puts a 1
            // in front, giving 1.000.
            long j = guardadas - 1;
            while (j >= 0 && entero[static_cast<std::size_t>(j)] == '9') entero[static_cast<std::size_t>(j--)] = '0';
            if (j < 0)
                entero.insert(entero.begin(), '1');
            else
                ++entero[static_cast<std::size_t>(j)];
        }
    }
    // Zeros are added in front so that one whole digit remains: "1" with one decimal becomes "01",
    // then "0.1".
    const auto minimo = static_cast<std::size_t>(decimales) + 1;
    if (entero.size() < minimo) entero.insert(0, minimo - entero.size(), '0');
    if (decimales > 0) entero.insert(entero.size() - static_cast<std::size_t>(decimales), 1, '.');
    // The sign is written only when a non-zero digit survives, so -0.001 with 2 decimals prints
    // 0.00, not -0.00.
    if (d < 0 && entero.find_first_not_of("0.") != std::string::npos) entero.insert(0, 1, '-');
    return entero;
}

// Any character other than digits, point, signs and e or E keeps the text as it is. Texts with an
// exponent go through a double; the rest go to TextoANumero unchanged.
Valor NumeroDeTexto(std::string_view texto) {
    bool exponente = false;
    for (char c : texto) {
        if (c == 'e' || c == 'E') {
            exponente = true;
        } else if (!EsDigito(c) && c != '.' && c != '-' && c != '+') {
            return Valor::Texto(texto);  // NaN, Infinity
        }
    }
    if (exponente) {
        double d = 0.0;
        // from_chars takes no leading plus sign.
        const char* ini = texto.data() + (!texto.empty() && texto[0] == '+' ? 1 : 0);
        const auto r = std::from_chars(ini, texto.data() + texto.size(), d);
        if (r.ec == std::errc::result_out_of_range) {
            // Too large or too small for a double: decide by the exponent's sign.
            const bool pequeno = texto.find("e-") != std::string_view::npos || texto.find("E-") != std::string_view::npos;
            // 1e400 becomes infinity and so the text Infinity; 1e-400 becomes 0.
            d = pequeno ? 0.0 : (texto[0] == '-' ? -HUGE_VAL : HUGE_VAL);
        }
        if (!std::isfinite(d)) return TextoNoFinito(d);
        return NumeroDeDoble(d);
    }
    return TextoANumero(texto);
}

// A whole double such as 3.0 prints as "3" and would read back as an integer, so it is rebuilt as
// a floating value.
Valor NumeroDeDoble(double d) {
    if (!std::isfinite(d)) return TextoNoFinito(d);
    const Valor v = TextoANumero(TextoFijo(d));
    if (v.EsEntero()) return Valor::Flotante(static_cast<double>(v.ComoEntero()), 0, v.AnchoTexto());
    return v;
}

// 12.5 in a column of scale 2 gives 12.50. When DecimalExacto fails, the value is rounded to the
// scale through TextoFijo, half away from zero at its 15 digits.
Valor NumeroConEscala(double d, int escala) {
    if (!std::isfinite(d)) return TextoNoFinito(d);
    // A column's amount is nearly always an exact decimal with no more
    // decimals than its scale: then its digits are the fixed text, read off
    // the number without printing it in full first.
    if (std::uint64_t exactas = 0; DecimalExacto(std::fabs(d), escala, exactas)) {
        // The digits, zeros in front up to one whole digit, the point
        // before the last `escala`.
        char digitos[32];
        char* p = digitos + 16;
        // exactas 5 at scale 2 is padded to 005, so the text reads 0.05; exactas 1250 gives 12.50.
        const char* fin = std::to_chars(p, digitos + sizeof digitos, exactas).ptr;
        while (fin - p < escala + 1) *--p = '0';
        char texto[40];
        int t = 0;
        if (d < 0) texto[t++] = '-';  // an exact decimal here is at least 1e-7: never a negative zero
        const auto enteras = static_cast<int>(fin - p) - escala;
        for (int i = 0; i < enteras; ++i) texto[t++] = p[i];
        if (escala > 0) {
            texto[t++] = '.';
            for (int i = enteras; i < enteras + escala; ++i) texto[t++] = p[i];
        }
        return TextoANumero(std::string_view(texto, static_cast<std::size_t>(t)));
    }
    return TextoANumero(TextoFijo(d, escala));
}

// An integer in a scaled column shows its scale: 7 at scale 2 reads as 7.00.
Valor NumeroConEscala(std::int64_t n, int escala) {
    if (escala <= 0) return Valor::Entero(n);
    return TextoANumero(std::to_string(n) + "." + std::string(static_cast<std::size_t>(escala), '0'));
}

// 0.1 + 0.2, stored as 0.30000000000000004, prints as 0.3 and comes back as the double a literal
// 0.3 gives; if parsing fails, r keeps d.
double DobleExacto(double d) {
    if (!std::isfinite(d)) return d;
    const std::string t = TextoFijo(d);
    double r = d;
    std::from_chars(t.data(), t.data() + t.size(), r);
    return r;
}

// Integers print in full; other numbers go through TextoFijo with no fixed count of decimals.
std::string TextoExactoDeNumero(const Valor& n) {
    if (n.EsEntero()) return std::to_string(n.ComoEntero());
    const double d = n.ComoDoble();
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
    return TextoFijo(d);
}

// Only the exact ten-character form YYYY-MM-DD is accepted. A day for which FechaDesdePartes
// returns kFechaVacia is refused like any other mismatch.
std::optional<Valor> FechaIso(std::string_view s) {
    int anio = 0, mes = 0, dia = 0;
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    if (!Cifras(s, 0, 4, anio) || !Cifras(s, 5, 2, mes) || !Cifras(s, 8, 2, dia)) return std::nullopt;
    const std::int32_t n = FechaDesdePartes(anio, mes, dia);
    if (n == kFechaVacia) return std::nullopt;
    return Valor::Fecha(n);
}

// A date is followed by a space or T, HH:MM, an optional :SS with fraction, and an optional zone.
// A bare date passes only when soloFecha is set, and stands for midnight.
std::optional<Valor> MarcaIso(std::string_view s, bool soloFecha) {
    const auto fecha = FechaIso(s.substr(0, 10));
    if (!fecha) return std::nullopt;
    if (s.size() == 10) {
        if (!soloFecha) return std::nullopt;
        return Valor::Marca(fecha->ComoDia(), 0);
    }
    int h = 0, m = 0, seg = 0, ms = 0;
    if (s[10] != ' ' && s[10] != 'T') return std::nullopt;
    if (!Cifras(s, 11, 2, h) || s.size() < 16 || s[13] != ':' || !Cifras(s, 14, 2, m)) return std::nullopt;
    std::size_t i = 16;
    if (i < s.size() && s[i] == ':') {
        if (!Cifras(s, i + 1, 2, seg)) return std::nullopt;
        i += 3;
        if (i < s.size() && s[i] == '.') {
            // The fraction may have any number of digits, but at least one; only the first three
            // count, padded to milliseconds, so .5 is 500 and .12345 is 123.
            std::size_t k = ++i;
            for (; k < s.size() && EsDigito(s[k]); ++k)
                if (k - i < 3) ms = ms * 10 + (s[k] - '0');
            if (k == i) return std::nullopt;
            for (std::size_t faltan = std::min<std::size_t>(k - i, 3); faltan < 3; ++faltan) ms *= 10;
            i = k;
        }
    }
    // The zone is written by the server in the session's own zone, whose
    // wall time is what a report prints.
    if (i < s.size() && s[i] == 'Z') {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int zh = 0, zm = 0;
        if (!Cifras(s, i + 1, 2, zh)) return std::nullopt;
        i += 3;
        if (i < s.size() && s[i] == ':') ++i;
        // After +HH and an optional colon, whatever remains must start with two minute digits.
        if (i < s.size()) {
            if (!Cifras(s, i, 2, zm)) return std::nullopt;
            i += 2;
        }
        if (zh > 23 || zm > 59) return std::nullopt;
    }
    // The whole text must be used; 01:02:03.004 gives 3723004 ms.
    if (i != s.size() || h > 23 || m > 59 || seg > 59) return std::nullopt;
    return Valor::Marca(fecha->ComoDia(), ((h * 60 + m) * 60 + seg) * 1000 + ms);
}

std::string TextoIsoFecha(std::int32_t dia) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", AnioDeFecha(dia), MesDeFecha(dia), DiaDeFecha(dia));
    return buf;
}

// ms is split back into hours, minutes, seconds and milliseconds, so 3723004 gives 01:02:03.004;
// hours wrap at 24.
std::string TextoIsoMarca(std::int32_t dia, std::int32_t ms) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", AnioDeFecha(dia), MesDeFecha(dia),
                  DiaDeFecha(dia), ms / 3'600'000 % 24, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
    return buf;
}

// An optional minus, then digits, then optionally a point with digits after it: -12.5 passes,
// while 12., .5, +3 and 1e5 do not.
bool EsDecimalSimple(std::string_view s) noexcept {
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    const std::size_t inicio = i;
    while (i < s.size() && EsDigito(s[i])) ++i;
    if (i == inicio) return false;
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    const std::size_t decimales = ++i;
    while (i < s.size() && EsDigito(s[i])) ++i;
    return i > decimales && i == s.size();
}

// nullopt when the text does not fit the declared type; Auto never fails and falls back to text.
std::optional<Valor> ValorDeclarado(TipoColumna tipo, std::string_view texto) {
    switch (tipo) {
        case TipoColumna::Auto: return EsDecimalSimple(texto) ? TextoANumero(texto) : Valor::Texto(texto);
        case TipoColumna::Texto: return Valor::Texto(texto);
        case TipoColumna::Entero: {
            // A leading plus is allowed here, unlike in Auto, and is removed before reading.
            const std::string_view sinSigno = !texto.empty() && texto[0] == '+' ? texto.substr(1) : texto;
            // A point is refused even in 3.0.
            if (!EsDecimalSimple(sinSigno) || sinSigno.find('.') != std::string_view::npos) return std::nullopt;
            Valor v = TextoANumero(sinSigno);
            if (!v.EsEntero()) return std::nullopt;  // beyond 64 bits
            return v;
        }
        case TipoColumna::Numero: {
            const std::string_view sinSigno = !texto.empty() && texto[0] == '+' ? texto.substr(1) : texto;
            if (!EsDecimalSimple(sinSigno)) return std::nullopt;
            return TextoANumero(sinSigno);
        }
        case TipoColumna::Fecha: return FechaIso(texto);
        case TipoColumna::Marca: return MarcaIso(texto, true);
        // Compared without regard to case: YES and T read as true, N as false, and anything else
        // fails.
        case TipoColumna::Logico:
            for (const char* si : {"true", "t", "yes", "y", "1"})
                if (MismoTextoSinCaso(texto, si)) return Valor::Logico(true);
            for (const char* no : {"false", "f", "no", "n", "0"})
                if (MismoTextoSinCaso(texto, no)) return Valor::Logico(false);
            return std::nullopt;
    }
    return std::nullopt;
}

// Lower-case name of each column type, or ? for a value outside the enumeration.
const char* NombreTipo(TipoColumna tipo) noexcept {
    switch (tipo) {
        case TipoColumna::Auto: return "auto";
        case TipoColumna::Texto: return "text";
        case TipoColumna::Entero: return "integer";
        case TipoColumna::Numero: return "number";
        case TipoColumna::Fecha: return "date";
        case TipoColumna::Marca: return "timestamp";
        case TipoColumna::Logico: return "logical";
    }
    return "?";
}

}  // namespace ovrin::datos::detalle
