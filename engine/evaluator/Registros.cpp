// The "tipo" texts of classification records and plan nodes.
#include "evaluator/internal/Registros.h"

#include <array>
#include <cstddef>
#include <vector>

namespace ovrin::registros {

namespace {

// In the order of Clase.
constexpr std::array<std::string_view, 9> kClases = {"literal", "not",        "or",      "and",      "comparacion",
                                                     "suma",    "aritmetica", "funcion", "argumento"};
// In the order of Nodo, up to Funcion.
constexpr std::array<std::string_view, 10> kNodos = {"value", "variable", "comparison", "not", "and",
                                                     "or",    "sum",      "if",         "engine_function",
                                                     "function"};

// These asserts tie each table's length to its enum. Adding an enum value without its text fails
// to compile.
static_assert(static_cast<std::size_t>(Clase::Argumento) + 1 == kClases.size());
static_assert(static_cast<std::size_t>(Nodo::Funcion) + 1 == kNodos.size());

}  // namespace

// A missing key returns a function-local static nil. Callers can therefore hold a reference
// without checking for absence.
const Valor& Campo(const ValorHash& registro, std::string_view clave) noexcept {
    static const Valor kNil;
    const Valor* v = registro.Buscar(clave);
    return v ? *v : kNil;
}

// A record that is not a hash also gives that nil.
const Valor& Campo(const Valor& registro, std::string_view clave) noexcept {
    static const Valor kNil;
    return registro.EsHash() ? Campo(registro.ComoHash(), clave) : kNil;
}

// An index past the end, or a value that is not an array, gives nil.
const Valor& ElementoDe(const Valor& v, std::size_t k) noexcept {
    static const Valor kNil;
    if (!v.EsArray()) return kNil;
    const std::vector<Valor>& e = v.ComoArray().Elementos();
    return k < e.size() ? e[k] : kNil;
}

// There is no range check here, so clase must be a real Clase.
std::string_view TipoDeClase(Clase clase) noexcept { return kClases[static_cast<std::size_t>(clase)]; }

// A linear search over the nine texts. A missing or unknown "tipo" gives nullopt.
std::optional<Clase> ClaseDe(const ValorHash& registro) noexcept {
    const std::string_view tipo = TextoDe(Campo(registro, "tipo"));
    for (std::size_t i = 0; i < kClases.size(); ++i) {
        if (kClases[i] == tipo) return static_cast<Clase>(i);
    }
    return std::nullopt;
}

std::string_view TipoDeNodo(Nodo nodo) noexcept {
    const auto i = static_cast<std::size_t>(nodo);
    // Values past Funcion, such as Desconocido and Nada, give an empty view.
    return i < kNodos.size() ? kNodos[i] : std::string_view();
}

// An unknown or missing "tipo" gives Desconocido, while a value that is not a hash gives Nada (see
// NodoDe below).
Nodo NodoDe(const ValorHash& nodo) noexcept {
    const std::string_view tipo = TextoDe(Campo(nodo, "tipo"));
    for (std::size_t i = 0; i < kNodos.size(); ++i) {
        if (kNodos[i] == tipo) return static_cast<Nodo>(i);
    }
    return Nodo::Desconocido;
}

Nodo NodoDe(const Valor& nodo) noexcept { return nodo.EsHash() ? NodoDe(nodo.ComoHash()) : Nodo::Nada; }

}  // namespace ovrin::registros
