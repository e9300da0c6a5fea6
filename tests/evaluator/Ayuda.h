// Small builders shared by the evaluator tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "comun/Construir.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "values/Ayudantes.h"
#include "values/Valor.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::prueba {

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
