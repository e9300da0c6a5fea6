// The rare paths of a budget, kept out of the checks that run on every step
// and every result.
#include "functions/Presupuesto.h"

#include <string>

namespace ovrin {

void PresupuestoEvaluacion::Exceder(std::string que) {
    if (!Excedido()) excedido = std::move(que);
    NuevoTramo();
}

bool PresupuestoEvaluacion::TextoExcedido() {
    Exceder("texto de mas de " + std::to_string(texto) + " bytes");
    return false;
}

bool PresupuestoEvaluacion::AnchoExcedido(std::int64_t n, std::string_view que) {
    Exceder(std::string(que) + " " + std::to_string(n));
    return false;
}

std::string PresupuestoEvaluacion::Mensaje() const { return errores::LimiteExcedido(excedido); }

}  // namespace ovrin
