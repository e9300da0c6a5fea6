/*
 * Runs one scenario under the console failure handler and turns its failure count into a verdict
 * line and an exit status.
 */
#include "runner/Entrada.h"

#include <string>

#include "runner/Comprobaciones.h"
#include "runner/ManejadorConsola.h"

namespace ovrin {

int EjecutarEntrada(const Escenario& escenario) {
    int fallos = 0;
    // If an exception escapes ejecutar, the handler reports it and exits with status 1, so neither
    // the verdict nor liberar runs.
    InstallConsoleErrorHandler();
    if (escenario.ejecutar) fallos += escenario.ejecutar();
    if (fallos == 0) {
        LogLine(kVeredictoOk);
    } else {
        LogLine(std::string(kVeredictoFallo) + std::to_string(fallos));
    }
    if (escenario.liberar) escenario.liberar();
    return fallos > 255 ? 255 : fallos;
}

}  // namespace ovrin
