// Small builders shared by the evaluator tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "evaluator/TEvaluadorFormulas.h"
#include "values/Ayudantes.h"
#include "values/Valor.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::prueba {

inline Valor T(std::string_view s) { return Valor::Texto(s); }
inline Valor N(std::int64_t n) { return Valor::Entero(n); }
inline Valor L(bool b) { return Valor::Logico(b); }

inline Valor Hash(std::initializer_list<std::pair<std::string_view, Valor>> entradas) {
    Valor h = Valor::NuevoHash();
    for (const auto& [k, v] : entradas) h.ComoHash().Asignar(k, v);
    return h;
}

inline Valor Lista(std::initializer_list<Valor> elementos) {
    Valor a = Valor::NuevoArray();
    for (const Valor& v : elementos) a.ComoArray().Agregar(v);
    return a;
}

// The text form with the kind code in front ("N:200", "C:abc", "L:1",
// "U:"), so that a table row states both kind and value.
inline std::string Mostrar(const Valor& v) {
    std::string r(1, v.Codigo());
    r += ':';
    if (v.EsLogico()) return r + (v.ComoLogico() ? "true" : "false");
    return r + ValorAString(v);
}

// The texts of an array, joined by "|".
inline std::string Unir(const Valor& lista) {
    std::string r;
    if (!lista.EsArray()) return "<no array>";
    bool primero = true;
    for (const Valor& e : lista.ComoArray().Elementos()) {
        if (!primero) r += '|';
        primero = false;
        if (e.EsArray()) {
            r += '(' + Unir(e) + ')';
        } else if (e.EsNil()) {
            r += "nil";
        } else {
            r += ValorAString(e);
        }
    }
    return r;
}

}  // namespace ovrin::prueba
