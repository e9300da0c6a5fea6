// The execution-context scenario. Until its checks exist, the run step counts
// no failures and there is no fixture to release.
#include "runner/Escenario.h"

namespace ovrin {

Escenario EscenarioContexto() {
    return Escenario{
        .ejecutar = [] { return 0; },
        .liberar = [] {},
    };
}

}  // namespace ovrin
