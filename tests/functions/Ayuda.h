// Small builders and a value comparison for the function library's tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "comun/Construir.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/Valor.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::prueba {

// Builds the integer form, which Mismo keeps apart from a floating number of the same value.
inline Valor I(std::int64_t n) { return Valor::Entero(n); }
inline const Valor NIL{};

// Day number of a calendar date, as stored in date and stamp values.
inline std::int32_t Dia(int anio, int mes, int dia) { return FechaDesdePartes(anio, mes, dia); }

// Failure text: type code, then "int " or "decN " for numbers and "day N " for dates and stamps,
// then the quoted text form. A floating number with 2 decimals gets "dec2 ".
inline std::string Describir(const Valor& v) {
    std::string s(1, v.Codigo());
    s += ":";
    if (v.EsNumero()) s += v.EsEntero() ? "int " : "dec" + std::to_string(v.Decimales()) + " ";
    if (v.EsFecha() || v.EsMarca()) s += "day " + std::to_string(v.ComoDia()) + " ";
    s += "\"" + ValorAString(v) + "\"";
    return s;
}

// Same kind and same value; numbers also agree on integer vs floating form
// and, when floating, on the decimal count.
inline ::testing::AssertionResult Mismo(const Valor& esperado, const Valor& real) {
    // Different kinds fail at once, before any value is compared.
    bool igual = esperado.Tipo() == real.Tipo();
    if (igual) {
        switch (esperado.Tipo()) {
            case TipoValor::Nil: break;
            case TipoValor::Logico: igual = esperado.ComoLogico() == real.ComoLogico(); break;
            case TipoValor::Numero:
                // Floating values agree within 1e-9, but their decimal counts must also match, so
                // 1.5 with one decimal differs from 1.5 with two.
                igual = esperado.EsEntero() == real.EsEntero() &&
                        (esperado.EsEntero() ? esperado.ComoEntero() == real.ComoEntero()
                                             : std::fabs(esperado.ComoDoble() - real.ComoDoble()) < 1e-9 &&
                                                   esperado.Decimales() == real.Decimales());
                break;
            case TipoValor::Texto: igual = esperado.ComoTexto() == real.ComoTexto(); break;
            case TipoValor::Fecha: igual = esperado.ComoDia() == real.ComoDia(); break;
            case TipoValor::Marca: igual = esperado.ComoDia() == real.ComoDia() && esperado.ComoMs() == real.ComoMs(); break;
            case TipoValor::Array:
            case TipoValor::Hash:
            case TipoValor::Objeto:
            // Containers, objects and callables compare by identity, so equal contents in two
            // instances fail.
            case TipoValor::Callable: igual = esperado.MismaInstancia(real); break;
        }
    }
    if (igual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << Describir(esperado) << ", got " << Describir(real);
}

// One call through the dispatch and what it must answer.
struct Caso {
    // Function name, arguments in call order, and the expected answer.
    std::string nombre;
    std::vector<Valor> argumentos;
    Valor esperado;
};

// Renders the call for trace messages, each argument through Describir and separated by ", ".
inline std::string Llamada(const Caso& c) {
    std::string s = c.nombre + "(";
    for (std::size_t i = 0; i < c.argumentos.size(); ++i) s += (i ? ", " : "") + Describir(c.argumentos[i]);
    return s + ")";
}

}  // namespace ovrin::prueba
