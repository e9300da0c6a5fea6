// The subcommands of `ovrin`; each takes the arguments after its name and
// returns the process exit status.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "evaluator/Diagnostico.h"
#include "values/Valor.h"

namespace ovrin::herramienta {

using ArgumentosComando = std::vector<std::string_view>;

int ComandoScript(const ArgumentosComando& args);
int ComandoEval(const ArgumentosComando& args);
int ComandoBarcode(const ArgumentosComando& args);
int ComandoRun(const ArgumentosComando& args);
int ComandoCheck(const ArgumentosComando& args);
int ComandoFunctions(const ArgumentosComando& args);
int ComandoExplain(const ArgumentosComando& args);

// Exit status of a usage or input fault.
inline constexpr int kSalidaUso = 2;

// Reads a JSON object from FILE ("-" is standard input); on failure writes
// "ovrin COMMAND: " and a message naming the file, line and column, and
// answers nullopt.
std::optional<Valor> LeerObjetoJson(std::string_view comando, std::string_view fichero);

// The formula's line that holds the finding, indented, and a caret line
// under the place; columns count characters, so UTF-8 texts line up.
void SenalarHallazgo(std::ostream& o, std::string_view formula, const diagnostico::Hallazgo& h);

// Writes "ovrin: MESSAGE" and the hint to run --help on standard error;
// returns kSalidaUso.
int ErrorDeUso(std::string_view comando, std::string_view mensaje);

}  // namespace ovrin::herramienta
