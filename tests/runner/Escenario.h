// How a scenario of checks plugs into the console entry.
#pragma once

#include <functional>

namespace ovrin {

struct Escenario {
    // Builds the fixture, runs every check in order and returns the number
    // of failed checks (0 or more). Empty: no checks.
    std::function<int()> ejecutar;
    // Releases the fixture after the verdict. Empty: nothing to release.
    std::function<void()> liberar;
};

// The execution-context scenario run by the self-check program.
Escenario EscenarioContexto();

}  // namespace ovrin
