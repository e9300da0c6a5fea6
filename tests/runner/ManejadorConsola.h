// The console handler of failures that nothing else handles: a report on
// standard error with the failure's fields and the active call chain, then
// the end of the process with exit status 1.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "values/ErrorOvrin.h"

namespace ovrin {

// Makes every exception that escapes uncaught (and any other call of
// std::terminate) end in ConsoleErrorHandler, replacing an earlier handler.
// An ErrorOvrin is reported with its own fields; another exception as
// subsystem "C++", sub-code 0, its message and its type name.
void InstallConsoleErrorHandler();

// Writes to standard error an empty line, "ERROR OVRIN NO INTERACTIVO", the
// four fields of the failure, "Stack:" and one line "  N: routine(line)" per
// level of the call chain, from the routine that raised the failure (or that
// called this handler) out to the entry routine `main`. Then ends the process
// at once with exit status 1: no destructors, no further output.
[[noreturn]] void ConsoleErrorHandler(const ErrorOvrin& fallo);

// One level of the call chain.
struct NivelPila {
    std::string rutina;        // demangled, without its parameter list
    std::size_t linea = 0;     // current source line, 0 when unknown
};

// The active call chain of the caller, innermost first. Frames of the failure
// machinery (this handler, std::terminate, the throw routines of the C++
// runtime) are left out, so that the first level is the routine that raised
// or that called the handler; the chain stops after `main` or before the first
// frame without a routine name.
std::vector<NivelPila> PilaDeLlamadas();

// A demangled routine name without its parameter list, trailing qualifiers
// and compiler clone suffixes: "ns::F(int) const [clone .cold]" gives "ns::F".
std::string NombreRutina(std::string nombre);

}  // namespace ovrin
