// The data connector of a report run: the run's parameters and the fields of
// the current master row, under "ALIAS.COLUMN" names. The runner changes the
// values in place for each master row, so the context's variable set sees
// the same keys in the same order and only new values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ovrin/context/IConectorDatos.h"
#include "ovrin/values/ValorHash.h"

namespace ovrin::informe {

class ConectorInforme : public IConectorDatos {
public:
    ConectorInforme();

    Valor GetVariables() override { return Valor::Hash(variables_); }
    Valor GetData() override { return Valor::Hash(datos_); }
    std::string_view NombreClase() const noexcept override { return "ConectorInforme"; }

    void Asignar(std::string_view nombre, const Valor& valor) { variables_->Asignar(nombre, valor); }
    // Declares the master's columns (nil until the first row); answers the
    // entry position of each column (two columns of one name share one).
    std::vector<std::size_t> DeclararColumnas(std::string_view alias, const std::vector<std::string>& columnas);
    // The master row's values, in column order, at the declared positions.
    void PonerFila(const std::vector<std::size_t>& posiciones, const std::vector<Valor>& fila);

private:
    Ref<ValorHash> variables_;
    Ref<ValorHash> datos_;
};

}  // namespace ovrin::informe
