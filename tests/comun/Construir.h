// Builders of engine values for tests and benchmarks: one copy, so that a
// table row reads the same in every test folder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "values/Conversiones.h"
#include "values/Valor.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::prueba {

inline Valor T(std::string_view s) { return Valor::Texto(s); }
inline Valor N(std::int64_t n) { return Valor::Entero(n); }
// A number as a formula literal gives it, read from its text: "12.50" keeps
// two decimals.
inline Valor N(std::string_view numero) { return TextoANumero(numero); }
inline Valor L(bool b) { return Valor::Logico(b); }

// A record with its keys in the order given.
inline Valor Hash(std::initializer_list<std::pair<std::string_view, Valor>> entradas) {
    auto h = Crear<ValorHash>();
    for (const auto& [clave, valor] : entradas) h->Asignar(clave, valor);
    return Valor::Hash(std::move(h));
}
inline constexpr auto& Reg = Hash;

inline Valor Lista(std::initializer_list<Valor> elementos) {
    return Valor::Array(Crear<ValorArray>(std::vector<Valor>(elementos)));
}

}  // namespace ovrin::prueba
