// Ordered sequence of values with 1-based positions, shared by reference.
#pragma once

#include <cstddef>
#include <vector>

#include "ovrin/values/Valor.h"

namespace ovrin {

class ValorArray : public Compartido {
public:
    ValorArray() = default;
    explicit ValorArray(std::vector<Valor> elementos) : elementos_(std::move(elementos)) {}
    ~ValorArray() override;
    // A new array of the given length filled with nil.
    static Ref<ValorArray> ConLongitud(std::size_t n);

    std::size_t Tamano() const noexcept { return elementos_.size(); }
    bool Vacio() const noexcept { return elementos_.empty(); }

    // 1-based access; a position outside 1..Tamano() raises ErrorOvrin.
    const Valor& En(std::int64_t posicion) const;
    Valor& En(std::int64_t posicion);
    // 1-based replacement; a position outside 1..Tamano() raises ErrorOvrin.
    void Poner(std::int64_t posicion, Valor v);

    void Agregar(Valor v) { elementos_.push_back(std::move(v)); }
    void Redimensionar(std::size_t n) { elementos_.resize(n); }
    void Vaciar() noexcept { elementos_.clear(); }

    // 1-based position of the first number equal in value to n, 0 if none.
    std::size_t BuscarNumero(double n) const noexcept;
    // Sorts an array of numbers ascending (non-numbers keep their relative
    // order after the numbers).
    void OrdenarNumeros();

    const std::vector<Valor>& Elementos() const noexcept { return elementos_; }
    std::vector<Valor>& Elementos() noexcept { return elementos_; }

    // Copies: a new array with the same elements (containers shared), or with
    // nested arrays and hashes copied too.
    Ref<ValorArray> Copiar() const;
    Ref<ValorArray> CopiarProfundo() const;

private:
    std::vector<Valor> elementos_;
};

}  // namespace ovrin
