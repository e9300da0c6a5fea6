// Parameters given on the command line, read by their declared type.
#include <algorithm>
#include <string>
#include <string_view>

#include "Ejecutor.h"
#include "values/Conversiones.h"

namespace ovrin::informe {

namespace {

// Empty input fails, so a lone sign or a bare point is never taken as a number by EsNumeroEscrito.
bool SoloDigitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-12", "3.50": what a person types for a number, nothing else.
bool EsNumeroEscrito(std::string_view s, bool entero) {
    // One leading sign is dropped before the digits are checked: "-12" and "+12" both go on as
    // "12", and a second sign fails.
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    const auto punto = s.find('.');
    if (punto == std::string_view::npos) return SoloDigitos(s);
    // With a point, both sides must be non-empty digits: "3.50" passes as "3" and "50", while
    // "3.", ".5" and any point in an integer fail.
    return !entero && SoloDigitos(s.substr(0, punto)) && SoloDigitos(s.substr(punto + 1));
}

bool LeerFecha(std::string_view s, std::int32_t& dia) {
    // Only the exact YYYY-MM-DD shape passes, with digits in all three parts, so std::stoi below
    // never meets a non-digit.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !SoloDigitos(s.substr(0, 4)) || !SoloDigitos(s.substr(5, 2)) ||
        !SoloDigitos(s.substr(8, 2)))
        return false;
    const int a = std::stoi(std::string(s.substr(0, 4))), m = std::stoi(std::string(s.substr(5, 2))),
              d = std::stoi(std::string(s.substr(8, 2)));
    dia = FechaDesdePartes(a, m, d);
    // The day number is kept only if it is not kFechaVacia and reads back as the month and day
    // given, so parts that FechaDesdePartes does not keep as written are rejected.
    return dia != kFechaVacia && MesDeFecha(dia) == m && DiaDeFecha(dia) == d;
}

bool LeerHora(std::string_view s, std::int32_t& ms) {
    // HH:MM, HH:MM:SS or HH:MM:SS.fff
    if (s.size() < 5 || s[2] != ':' || !SoloDigitos(s.substr(0, 2)) || !SoloDigitos(s.substr(3, 2))) return false;
    int h = std::stoi(std::string(s.substr(0, 2))), m = std::stoi(std::string(s.substr(3, 2))), seg = 0, mil = 0;
    if (s.size() > 5) {
        if (s.size() < 8 || s[5] != ':' || !SoloDigitos(s.substr(6, 2))) return false;
        seg = std::stoi(std::string(s.substr(6, 2)));
        if (s.size() > 8) {
            const auto f = s.substr(9);
            if (s[8] != '.' || f.empty() || f.size() > 3 || !SoloDigitos(f)) return false;
            mil = std::stoi(std::string(f));
            // Short fractions are scaled to milliseconds: ".5" gives 5 × 10 × 10 = 500, and ".05"
            // gives 50.
            for (std::size_t i = f.size(); i < 3; ++i) mil *= 10;
        }
    }
    // The parts hold only digits, so only the upper bounds need checking, and milliseconds cannot
    // pass 999.
    if (h > 23 || m > 59 || seg > 59) return false;
    // For example, 01:02:03.5 gives ((1 × 60 + 2) × 60 + 3) × 1000 + 500 = 3723500.
    ms = ((h * 60 + m) * 60 + seg) * 1000 + mil;
    return true;
}

}  // namespace

Valor LeerParametro(const std::string& nombre, const std::string& tipo, const std::string& texto) {
    // It returns Valor only so it fits both arms of the conditionals below; it always throws.
    auto fallo = [&](const char* como) -> Valor {
        throw ErrorParametro("parameter " + nombre + ": \"" + texto + "\" is not " + como);
    };
    if (tipo == "text") return Valor::Texto(texto);
    if (tipo == "integer") return EsNumeroEscrito(texto, true) ? TextoANumero(texto) : fallo("a whole number");
    if (tipo == "number") return EsNumeroEscrito(texto, false) ? TextoANumero(texto) : fallo("a number (digits, an optional point)");
    if (tipo == "date") {
        std::int32_t dia = 0;
        return LeerFecha(texto, dia) ? Valor::Fecha(dia) : fallo("a date (YYYY-MM-DD)");
    }
    if (tipo == "timestamp") {
        std::int32_t dia = 0, ms = 0;
        // At least 16 characters hold a date, a space or 'T', and HH:MM; the time is read from
        // position 11 onward.
        if (texto.size() >= 16 && (texto[10] == ' ' || texto[10] == 'T') && LeerFecha(texto.substr(0, 10), dia) &&
            LeerHora(std::string_view(texto).substr(11), ms))
            return Valor::Marca(dia, ms);
        return fallo("a timestamp (YYYY-MM-DD HH:MM:SS.fff)");
    }
    if (tipo == "boolean") {
        if (texto == "true" || texto == "1" || texto == "yes") return Valor::Logico(true);
        if (texto == "false" || texto == "0" || texto == "no") return Valor::Logico(false);
        return fallo("true or false");
    }
    // An unknown type reads as text, the same as "text".
    return Valor::Texto(texto);
}

}  // namespace ovrin::informe
