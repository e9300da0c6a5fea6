// How names match, wherever a name is looked up without regard to case
// (record keys, variables, function names): leading blanks (space, tab, line
// ends) and trailing spaces do not count, and ASCII letters match in either
// case. Every look-up that must agree with another uses these.
#pragma once

#include <cstdint>
#include <string_view>

namespace ovrin {

constexpr char MayusculaAscii(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool BlancoInicialNombre(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr std::string_view RecortarNombre(std::string_view s) noexcept {
    std::size_t fin = s.size();
    while (fin > 0 && s[fin - 1] == ' ') --fin;
    std::size_t ini = 0;
    while (ini < fin && BlancoInicialNombre(s[ini])) ++ini;
    return s.substr(ini, fin - ini);
}

// Byte for byte, ASCII letters in either case; no trimming.
constexpr bool IgualSinCaja(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (MayusculaAscii(a[i]) != MayusculaAscii(b[i])) return false;
    return true;
}

// FNV-1a of the trimmed, upper-cased name: equal for any two names that match.
constexpr std::uint64_t HashNombre(std::string_view nombre) noexcept {
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : RecortarNombre(nombre)) h = (h ^ static_cast<unsigned char>(MayusculaAscii(c))) * 1099511628211ULL;
    return h;
}

}  // namespace ovrin
