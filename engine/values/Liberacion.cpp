#include "values/internal/Liberacion.h"

#include <utility>

#include "values/ValorHash.h"

namespace ovrin::detalle {

namespace {

// The work list of the outermost release on this thread, or null when no
// release is running.
thread_local std::vector<Valor>* tPendientes = nullptr;

inline bool EsContenedor(const Valor& v) noexcept { return v.EsArray() || v.EsHash(); }

template <class Tomar>
void Liberar(Tomar&& tomar) noexcept {
    if (tPendientes != nullptr) {
        tomar(*tPendientes);
        return;
    }
    std::vector<Valor> pila;
    tPendientes = &pila;
    tomar(pila);
    while (!pila.empty()) {
        // Dropping the last reference runs the container's destructor, which
        // adds its own nested containers to this list.
        Valor v = std::move(pila.back());
        pila.pop_back();
    }
    tPendientes = nullptr;
}

}  // namespace

void LiberarHijos(std::vector<Valor>& hijos) noexcept {
    Liberar([&](std::vector<Valor>& pila) {
        for (Valor& v : hijos) {
            if (EsContenedor(v)) pila.push_back(std::move(v));
        }
        hijos.clear();
    });
}

template <class Entradas>
void LiberarValoresDeEntradas(Entradas& entradas) noexcept {
    Liberar([&](std::vector<Valor>& pila) {
        for (auto& e : entradas) {
            if (EsContenedor(e.second)) pila.push_back(std::move(e.second));
        }
        entradas.clear();
    });
}

template void LiberarValoresDeEntradas(std::vector<ValorHash::Entrada>&) noexcept;

}  // namespace ovrin::detalle
