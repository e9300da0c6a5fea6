// The one exception type of the engine: argument errors of the value model
// and faults of a run that no component handles. Evaluation failures are
// never raised; they are error values ("[...]" texts).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ovrin {

class ErrorOvrin : public std::runtime_error {
public:
    // subsistema: the area that raised ("BASE" for the value model);
    // subcodigo: a number identifying the fault within it; descripcion: what
    // went wrong; operacion: the operator or operation that was attempted.
    ErrorOvrin(std::string subsistema, std::int64_t subcodigo, std::string descripcion, std::string operacion);

    const std::string& Subsistema() const noexcept { return subsistema_; }
    std::int64_t SubCodigo() const noexcept { return subcodigo_; }
    const std::string& Descripcion() const noexcept { return descripcion_; }
    const std::string& Operacion() const noexcept { return operacion_; }

private:
    std::string subsistema_;
    std::int64_t subcodigo_;
    std::string descripcion_;
    std::string operacion_;
};

// Sub-codes used by the value model.
inline constexpr std::int64_t kErrorArgumento = 1001;    // operands without an order
inline constexpr std::int64_t kErrorClave = 1002;        // invalid hash key kind
inline constexpr std::int64_t kErrorIndice = 1003;       // missing key / position out of range
inline constexpr std::int64_t kErrorTipo = 1004;         // an argument of the wrong kind

}  // namespace ovrin
