// The store of native forms (see internal/Nativo.h): how one is made, and
// its table of forms by text.
#include <functional>
#include <limits>
#include <memory>
#include <new>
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
    while (ranuras_[i] != 0 && Forma(ranuras_[i] - 1).texto.ComoTexto() != texto) i = (i + 1) & mascara;
    return i;
}

Compilado* Compilados::Buscar(std::string_view texto) const noexcept {
    if (ranuras_.empty()) return nullptr;
    const std::uint32_t r = ranuras_[Ranura(texto)];
    return r == 0 ? nullptr : &Forma(r - 1);
}

Compilado& Compilados::Nuevo(Valor texto) {
    if (cuantos_ + 1 >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    // At most three quarters full.
    if ((cuantos_ + 1) * 4 > ranuras_.size() * 3) Crecer();
    if (cuantos_ % kPorBloque == 0) bloques_.push_back(std::make_unique<Compilado[]>(kPorBloque));
    const auto numero = static_cast<std::uint32_t>(cuantos_);
    Compilado& c = Forma(numero);
    c.texto = std::move(texto);
    ranuras_[Ranura(c.texto.ComoTexto())] = numero + 1;
    ++cuantos_;
    return c;
}

void Compilados::Crecer() {
    const std::size_t n = ranuras_.empty() ? 16 : ranuras_.size() * 2;
    const std::vector<std::uint32_t> viejas = std::exchange(ranuras_, std::vector<std::uint32_t>(n, 0));
    for (std::uint32_t r : viejas)
        if (r != 0) ranuras_[Ranura(Forma(r - 1).texto.ComoTexto())] = r;
}

}  // namespace nativo
}  // namespace ovrin
