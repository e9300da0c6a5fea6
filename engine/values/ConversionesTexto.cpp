// Trimming, case, UTF-8 characters, searching and small text helpers.
#include <algorithm>

#include "values/Conversiones.h"
#include "values/Nombres.h"

namespace ovrin {

namespace {

// Only space, tab, newline and carriage return count as blanks; a form feed or vertical tab does
// not.
constexpr bool EsBlanco(unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Continuation bytes a UTF-8 lead byte announces; 0 for bytes that stand
// alone (ASCII, stray continuation bytes, 0xFE, 0xFF).
constexpr int ContinuacionesEsperadas(unsigned char c) noexcept {
    // Lead bytes of the 5- and 6-byte forms are accepted too, so those sequences also measure as
    // one character.
    if (c >= 0xC0 && c <= 0xDF) return 1;
    if (c >= 0xE0 && c <= 0xEF) return 2;
    if (c >= 0xF0 && c <= 0xF7) return 3;
    if (c >= 0xF8 && c <= 0xFB) return 4;
    if (c >= 0xFC && c <= 0xFD) return 5;
    return 0;
}

// Byte length of the character that starts at `i` (i < s.size()). A sequence
// cut short by a non-continuation byte or by the end is one character.
std::size_t LargoCaracter(std::string_view s, std::size_t i) noexcept {
    int esperadas = ContinuacionesEsperadas(static_cast<unsigned char>(s[i]));
    std::size_t j = i + 1;
    while (esperadas > 0 && j < s.size()) {
        const auto c = static_cast<unsigned char>(s[j]);
        // A byte outside 0x80 to 0xBF ends the sequence early. So "\xC3" followed by "a" is a
        // one-byte character, and "a" is counted next.
        if (c < 0x80 || c > 0xBF) break;
        ++j;
        --esperadas;
    }
    return j - i;
}

}  // namespace

std::string_view RecortarIzquierda(std::string_view s) noexcept {
    std::size_t i = 0;
    while (i < s.size() && EsBlanco(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::string_view RecortarDerecha(std::string_view s) noexcept {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

std::string_view RecortarAmbos(std::string_view s) noexcept { return RecortarIzquierda(RecortarDerecha(s)); }

bool EsTextoEnBlanco(std::string_view s) noexcept {
    // An empty text counts as blank.
    return std::all_of(s.begin(), s.end(), [](char c) { return EsBlanco(static_cast<unsigned char>(c)); });
}

std::string AMayusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = MayusculaAscii(c);
    return r;
}

std::string AMinusculas(std::string_view s) {
    std::string r(s);
    // Only ASCII letters change, and the bytes of multi-byte characters are left as they are.
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::int64_t LongitudUtf8(std::string_view s) noexcept {
    std::int64_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += LargoCaracter(s, i)) ++n;
    return n;
}

std::string_view SubTextoUtf8(std::string_view s, std::int64_t inicio, std::optional<std::int64_t> cantidad) noexcept {
    if (cantidad && *cantidad <= 0) return {};
    // Positions count characters from 1. A negative start counts from the end: for "abcde", -2
    // becomes 4 and gives "de", and a start further back than the length clamps to 1.
    if (inicio < 0) inicio = std::max<std::int64_t>(LongitudUtf8(s) + inicio + 1, 1);
    // Zero is taken as the first character.
    if (inicio == 0) inicio = 1;

    std::size_t desde = 0;
    for (std::int64_t k = 1; k < inicio; ++k) {
        // A start beyond the last character gives an empty view.
        if (desde >= s.size()) return {};
        desde += LargoCaracter(s, desde);
    }
    if (desde >= s.size()) return {};
    if (!cantidad) return s.substr(desde);

    std::size_t hasta = desde;
    // A count larger than what remains stops at the end of the text.
    for (std::int64_t k = 0; k < *cantidad && hasta < s.size(); ++k) hasta += LargoCaracter(s, hasta);
    return s.substr(desde, hasta - desde);
}

std::int64_t PosicionEnTexto(std::string_view buscado, std::string_view texto) noexcept {
    // Results count from 1, with 0 both for no match and for an empty search text.
    if (buscado.empty()) return 0;
    const std::size_t p = texto.find(buscado);
    return p == std::string_view::npos ? 0 : static_cast<std::int64_t>(p) + 1;
}

std::int64_t UltimaPosicionEnTexto(std::string_view buscado, std::string_view texto) noexcept {
    if (buscado.empty()) return 0;
    const std::size_t p = texto.rfind(buscado);
    return p == std::string_view::npos ? 0 : static_cast<std::int64_t>(p) + 1;
}

std::string ReemplazarOcurrencias(std::string_view texto, std::string_view buscado, std::string_view reemplazo) {
    if (buscado.empty()) return std::string(texto);
    std::string r;
    r.reserve(texto.size());
    std::size_t desde = 0;
    // Matching resumes after each replacement, so occurrences never overlap: replacing "aa" with
    // "b" in "aaa" gives "ba".
    for (std::size_t p = texto.find(buscado); p != std::string_view::npos; p = texto.find(buscado, desde)) {
        r.append(texto.substr(desde, p - desde));
        r.append(reemplazo);
        desde = p + buscado.size();
    }
    r.append(texto.substr(desde));
    return r;
}

std::string HexDosDigitos(int n) {
    static constexpr char kDigitos[] = "0123456789ABCDEF";
    // Out-of-range values are clamped, so 300 gives "FF" and -1 gives "00". 171 gives "AB".
    const int v = std::clamp(n, 0, 255);
    return std::string{kDigitos[v >> 4], kDigitos[v & 15]};
}

}  // namespace ovrin
