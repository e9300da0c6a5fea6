// The store of native forms (see internal/Nativo.h): how one is made, and
// its table of forms by text.
#include <functional>
#include <memory>
#include <utility>

#include "evaluator/internal/Nativo.h"

#include "evaluator/TEvaluadorFormulas.h"

namespace ovrin {

// Apart from Nativos, which runs at every evaluation from outside: making
// and dropping a store stay off that path.
nativo::Almacen& TEvaluadorFormulas::NuevoAlmacen() {
    nativo_ = std::make_unique<nativo::Almacen>();
    nativo::Almacen& a = *nativo_;
    a.numero = ++almacenes_;
    a.clasificaciones = hFormulaPlanCache.get();
    a.planes = hExecutablePlanCache.get();
    a.constantes = hConstantes.get();
    a.numConstantes = hConstantes->Tamano();
    return a;
}

namespace nativo {

Almacen::Almacen() = default;
Almacen::~Almacen() = default;

std::size_t Compilados::Ranura(std::string_view texto) const noexcept {
    const std::size_t mascara = ranuras_.size() - 1;
    std::size_t i = std::hash<std::string_view>{}(texto) & mascara;
    while (ranuras_[i] && ranuras_[i]->texto.ComoTexto() != texto) i = (i + 1) & mascara;
    return i;
}

Compilado* Compilados::Buscar(std::string_view texto) const noexcept {
    return ranuras_.empty() ? nullptr : ranuras_[Ranura(texto)];
}

Compilado& Compilados::Nuevo(Valor texto) {
    // At most three quarters full.
    if ((cuantos_ + 1) * 4 > ranuras_.size() * 3) Crecer();
    Compilado* c = formas_.Nuevos();
    c->texto = std::move(texto);
    ranuras_[Ranura(c->texto.ComoTexto())] = c;
    ++cuantos_;
    return *c;
}

void Compilados::Crecer() {
    const std::size_t n = ranuras_.empty() ? 16 : ranuras_.size() * 2;
    const std::vector<Compilado*> viejas = std::exchange(ranuras_, std::vector<Compilado*>(n, nullptr));
    for (Compilado* c : viejas)
        if (c) ranuras_[Ranura(c->texto.ComoTexto())] = c;
}

}  // namespace nativo
}  // namespace ovrin
