// Deep copies walked from a work list, with the containers on the current
// path kept to catch a container that holds itself.
#include "values/internal/CopiaProfunda.h"

#include <unordered_set>
#include <vector>

#include "values/ErrorOvrin.h"

namespace ovrin::detalle {

namespace {

// One container being copied: its source, its copy, and the next element.
struct Marco {
    const ValorHash* hash = nullptr;
    const ValorArray* array = nullptr;
    ValorHash* copiaHash = nullptr;
    ValorArray* copiaArray = nullptr;
    std::size_t siguiente = 0;

    const void* Origen() const noexcept {
        return hash ? static_cast<const void*>(hash) : static_cast<const void*>(array);
    }
    std::size_t Tamano() const noexcept { return hash ? hash->Tamano() : array->Tamano(); }
};

class Copista {
public:
    void Empezar(const ValorHash* h, const ValorArray* a, ValorHash* ch, ValorArray* ca) {
        Marco m{h, a, ch, ca, 0};
        if (!camino_.insert(m.Origen()).second) {
            throw ErrorOvrin("BASE", kErrorArgumento, "A container that holds itself cannot be deep-copied",
                             "CopiarProfundo");
        }
        if (ch) ch->Reservar(h->Tamano());
        if (ca) ca->Elementos().reserve(a->Tamano());
        pila_.push_back(m);
    }

    void Copiar() {
        while (!pila_.empty()) {
            Marco& m = pila_.back();
            if (m.siguiente == m.Tamano()) {
                camino_.erase(m.Origen());
                pila_.pop_back();
                continue;
            }
            const std::size_t i = m.siguiente++;
            const Valor& v = m.hash ? m.hash->Entradas()[i].second : m.array->Elementos()[i];
            Valor copia = v;
            ValorHash* ch = nullptr;
            ValorArray* ca = nullptr;
            if (v.EsHash()) {
                auto nueva = Crear<ValorHash>();
                ch = nueva.get();
                copia = Valor::Hash(std::move(nueva));
            } else if (v.EsArray()) {
                auto nueva = Crear<ValorArray>();
                ca = nueva.get();
                copia = Valor::Array(std::move(nueva));
            }
            // Keys are unique in the source, so each entry is appended as it is.
            if (m.copiaHash) {
                m.copiaHash->Asignar(m.hash->Entradas()[i].first, std::move(copia));
            } else {
                m.copiaArray->Agregar(std::move(copia));
            }
            // `m` is not used past this point: the push may move it.
            if (ch) Empezar(&v.ComoHash(), nullptr, ch, nullptr);
            if (ca) Empezar(nullptr, &v.ComoArray(), nullptr, ca);
        }
    }

private:
    std::vector<Marco> pila_;
    std::unordered_set<const void*> camino_;
};

}  // namespace

Ref<ValorHash> CopiarHashProfundo(const ValorHash& origen) {
    auto copia = Crear<ValorHash>();
    Copista c;
    c.Empezar(&origen, nullptr, copia.get(), nullptr);
    c.Copiar();
    return copia;
}

Ref<ValorArray> CopiarArrayProfundo(const ValorArray& origen) {
    auto copia = Crear<ValorArray>();
    Copista c;
    c.Empezar(nullptr, &origen, nullptr, copia.get());
    c.Copiar();
    return copia;
}

}  // namespace ovrin::detalle
