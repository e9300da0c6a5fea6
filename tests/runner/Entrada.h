// The console entry's sequence, shared by the self-check program and the
// runner's own test helpers.
#pragma once

#include <string_view>

#include "runner/Escenario.h"

namespace ovrin {

inline constexpr std::string_view kVeredictoOk = "TContextoEjecucion Ovrin OK";
inline constexpr std::string_view kVeredictoFallo = "TContextoEjecucion Ovrin FAIL: ";

// Installs the console failure handler, runs the scenario, writes the verdict
// line, releases the fixture and returns the process exit status: the
// number of failed checks, held at 255 so that a count the exit status cannot
// carry never reads as success.
int EjecutarEntrada(const Escenario& escenario);

}  // namespace ovrin
