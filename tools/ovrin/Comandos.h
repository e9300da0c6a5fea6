// The subcommands of `ovrin`; each takes the arguments after its name and
// returns the process exit status.
#pragma once

#include <string_view>
#include <vector>

namespace ovrin::herramienta {

using ArgumentosComando = std::vector<std::string_view>;

int ComandoScript(const ArgumentosComando& args);
int ComandoEval(const ArgumentosComando& args);
int ComandoBarcode(const ArgumentosComando& args);
int ComandoRun(const ArgumentosComando& args);
int ComandoCheck(const ArgumentosComando& args);
int ComandoFunctions(const ArgumentosComando& args);

// Exit status of a usage or input fault.
inline constexpr int kSalidaUso = 2;

// Writes "ovrin: MESSAGE" and the hint to run --help on standard error;
// returns kSalidaUso.
int ErrorDeUso(std::string_view comando, std::string_view mensaje);

}  // namespace ovrin::herramienta
