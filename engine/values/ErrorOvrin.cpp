/*
 * Builds the engine's one exception: what() gives the description, plus ": " and the operation
 * when one is given, and each part is kept.
 */
#include "values/ErrorOvrin.h"

namespace ovrin {

ErrorOvrin::ErrorOvrin(std::string subsistema, std::int64_t subcodigo, std::string descripcion, std::string operacion)
    : std::runtime_error(descripcion + (operacion.empty() ? "" : ": " + operacion)),
      subsistema_(std::move(subsistema)),
      subcodigo_(subcodigo),
      descripcion_(std::move(descripcion)),
      operacion_(std::move(operacion)) {}

}  // namespace ovrin
