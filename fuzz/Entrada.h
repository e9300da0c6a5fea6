// Shared by the fuzz harnesses: the fuzzer's bytes read as lines, and a line
// read as a value. The forms are readable so that a reproducer saved under
// fuzz/regresion/ can be understood and edited by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "values/Conversiones.h"
#include "values/Valor.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::fuzz {

// The input split at line feeds (a final line feed adds no empty line).
inline std::vector<std::string_view> Lineas(const std::uint8_t* datos, std::size_t n) {
    std::vector<std::string_view> lineas;
    std::string_view todo(reinterpret_cast<const char*>(datos), n);
    while (!todo.empty()) {
        std::size_t fin = todo.find('\n');
        if (fin == std::string_view::npos) {
            lineas.push_back(todo);
            break;
        }
        lineas.push_back(todo.substr(0, fin));
        todo.remove_prefix(fin + 1);
    }
    return lineas;
}

// Whole number of a text (strtoll: saturates, 0 when unreadable).
inline std::int64_t Entero(std::string_view s) {
    std::string copia(s);
    return std::strtoll(copia.c_str(), nullptr, 10);
}

// Floating number of a text (strtod: "nan", "inf", "1e999" and denormals too).
inline double Doble(std::string_view s) {
    std::string copia(s);
    return std::strtod(copia.c_str(), nullptr);
}

// The number held between lo and hi (a fuzzed width must not ask for a
// gigabyte of text: that is the caller's request, not bad input).
inline std::int64_t Acotar(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The text up to the next separator; `resto` keeps what follows it.
inline std::string_view Campo(std::string_view& resto, char separador) {
    std::size_t p = resto.find(separador);
    std::string_view campo = resto.substr(0, p);
    resto = p == std::string_view::npos ? std::string_view() : resto.substr(p + 1);
    return campo;
}

// A value from one line, by its first byte and a colon:
//   n:TEXT     number read the way formulas read it (TextoANumero)
//   i:DIGITS   whole number (strtoll)
//   f:X;D;W    floating X (strtod) with D decimals and display width W
//   d:SERIAL   date from "yyyymmdd"
//   j:DAY      date from a day number (any 32-bit value)
//   m:DAY;MS   timestamp
//   l:1 / l:0  logical
//   u:         nil
//   a:X|Y|...  array of the values X, Y (each in this same form, no nesting)
//   h:K=X|...  hash of those entries
//   t:TEXT     text
// anything else is the whole line as a text.
inline Valor ValorDeLinea(std::string_view linea, int profundidad = 0) {
    if (linea.size() < 2 || linea[1] != ':') return Valor::Texto(linea);
    std::string_view resto = linea.substr(2);
    switch (linea[0]) {
        case 'n': return TextoANumero(resto);
        case 'i': return Valor::Entero(Entero(resto));
        case 'f': {
            double x = Doble(Campo(resto, ';'));
            int dec = static_cast<int>(Acotar(Entero(Campo(resto, ';')), -1000, 1000));
            int ancho = static_cast<int>(Acotar(Entero(resto), -1000, 1000));
            return Valor::Flotante(x, dec, ancho);
        }
        case 'd': return Valor::Fecha(FechaDesdeSerial(resto));
        case 'j': return Valor::Fecha(static_cast<std::int32_t>(Entero(resto)));
        case 'm': {
            auto dia = static_cast<std::int32_t>(Entero(Campo(resto, ';')));
            return Valor::Marca(dia, static_cast<std::int32_t>(Entero(resto)));
        }
        case 'l': return Valor::Logico(!resto.empty() && resto[0] == '1');
        case 'u': return Valor();
        case 'a': {
            Valor a = Valor::NuevoArray();
            if (profundidad > 0) return a;
            while (!resto.empty()) a.ComoArray().Agregar(ValorDeLinea(Campo(resto, '|'), profundidad + 1));
            return a;
        }
        case 'h': {
            Valor h = Valor::NuevoHash();
            if (profundidad > 0) return h;
            while (!resto.empty()) {
                std::string_view entrada = Campo(resto, '|');
                std::string_view clave = Campo(entrada, '=');
                h.ComoHash().Asignar(clave, ValorDeLinea(entrada, profundidad + 1));
            }
            return h;
        }
        case 't': return Valor::Texto(resto);
        default: return Valor::Texto(linea);
    }
}

// A fixed clock, so that Date(), Now() and Hour() give the same answer on
// every run of a reproducer.
inline void FijarRelojDePrueba() {
    static const bool hecho = [] {
        FijarReloj([] { return MomentoLocal{FechaDesdePartes(2024, 2, 29), 13 * 3600000 + 5 * 60000 + 7000}; });
        return true;
    }();
    (void)hecho;
}

}  // namespace ovrin::fuzz
