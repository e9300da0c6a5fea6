// The self-check program: runs the execution-context scenario and ends with
// an exit status equal to the number of failed checks (1 after a failure that
// nothing handled, reported on standard error). Reads no command line.
#include "runner/Entrada.h"
#include "runner/Escenario.h"

// The entry routine; its result is the process exit status.
int MAIN() { return ovrin::EjecutarEntrada(ovrin::EscenarioContexto()); }

int main() { return MAIN(); }
