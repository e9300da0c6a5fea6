/*
 * Keeps the run's parameters and the master row's columns in one hash: DeclararColumnas makes each
 * "alias.column" entry once and answers its position, and PonerFila then writes every row's values
 * straight into those positions.
 */
#include "Conector.h"

namespace ovrin::informe {

ConectorInforme::ConectorInforme() : variables_(Crear<ValorHash>()), datos_(Crear<ValorHash>()) {}

std::vector<std::size_t> ConectorInforme::DeclararColumnas(std::string_view alias,
                                                           const std::vector<std::string>& columnas) {
    std::vector<std::size_t> posiciones;
    std::string nombre;
    for (const auto& c : columnas) {
        nombre.assign(alias).append(".").append(c);
        variables_->Asignar(nombre, Valor());
        posiciones.push_back(static_cast<std::size_t>(variables_->Posicion(nombre)));
    }
    return posiciones;
}

void ConectorInforme::PonerFila(const std::vector<std::size_t>& posiciones, const std::vector<Valor>& fila) {
    // Stops at the shorter of the two lists, so extra values or extra positions are ignored.
    for (std::size_t i = 0; i < fila.size() && i < posiciones.size(); ++i) variables_->ValorEn(posiciones[i]) = fila[i];
}

}  // namespace ovrin::informe
