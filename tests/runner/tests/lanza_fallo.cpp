// Child program for the runner's tests: runs the console entry with a test
// scenario chosen by its one argument, so that the tests can watch its
// streams and exit status from outside.
//   ovrin       raises an ErrorOvrin three calls deep inside the run step
//   tras-check  fails one check, then raises
//   std         raises a standard exception (std::vector::at out of range)
//   valor       the value model raises (an array position out of range)
//   directo     calls ConsoleErrorHandler without raising
//   dos-fallos  fails two checks out of three
//   ok          passes one check
// The lines marked "nivel N" are the ones the tests expect in the listing.
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "runner/Comprobaciones.h"
#include "runner/Entrada.h"
#include "runner/ManejadorConsola.h"
#include "values/ErrorOvrin.h"
#include "values/ValorArray.h"

namespace {

using ovrin::Valor;

int volatile profundidad = 0;

[[gnu::noinline]] int Nivel3(int n) {
    if (n > 0) throw ovrin::ErrorOvrin("BASE", 1001, "Argumento no valido", "<");  // nivel 3
    return n;
}

[[gnu::noinline]] int Nivel2(int n) {
    const int r = Nivel3(n);  // nivel 2
    return r + profundidad;
}

[[gnu::noinline]] int Nivel1(int n) {
    const int r = Nivel2(n + 1);  // nivel 1
    return r + profundidad;
}

[[gnu::noinline]] int FueraDeRango() {
    const std::vector<int> v{1, 2, 3};
    return v.at(static_cast<std::size_t>(profundidad) + 7);  // nivel std
}

[[gnu::noinline]] int FueraDelArray() {
    const Valor lista = Valor::NuevoArray();
    return static_cast<int>(lista.ComoArray().En(profundidad + 2).ComoEntero());  // nivel valor
}

[[gnu::noinline]] int InformaDirecto() {
    ovrin::ConsoleErrorHandler(ovrin::ErrorOvrin("PRUEBA", 7, "Informe directo", "InformaDirecto"));  // nivel directo
}

// A scenario with nothing to release.
ovrin::Escenario Ejecutar(std::function<int()> paso) { return {.ejecutar = std::move(paso), .liberar = {}}; }

ovrin::Escenario EscenarioDe(const char* modo) {
    if (std::strcmp(modo, "ovrin") == 0) return Ejecutar([] { return Nivel1(profundidad); });
    if (std::strcmp(modo, "tras-check") == 0) {
        return Ejecutar([] {
            const int fallos = ovrin::AssertEqual("Antes del fallo", Valor::Entero(1), Valor::Entero(2));
            return fallos + Nivel1(profundidad);
        });
    }
    if (std::strcmp(modo, "std") == 0) return Ejecutar([] { return FueraDeRango(); });
    if (std::strcmp(modo, "valor") == 0) return Ejecutar([] { return FueraDelArray(); });
    if (std::strcmp(modo, "directo") == 0) return Ejecutar([] { return InformaDirecto(); });
    if (std::strcmp(modo, "dos-fallos") == 0) {
        return Ejecutar([] {
            int fallos = 0;
            fallos += ovrin::AssertEqual("Primero", Valor::Entero(10), Valor::Texto("10"));
            fallos += ovrin::AssertEqual("Segundo", Valor::Texto("x"), Valor::Texto("x"));
            fallos += ovrin::AssertEqual("Tercero", Valor::Texto("abc "), Valor::Texto("abc"));
            return fallos;
        });
    }
    return Ejecutar([] { return ovrin::AssertEqual("Unico", Valor::Logico(true), Valor::Logico(true)); });
}

}  // namespace

int main(int argc, char** argv) { return ovrin::EjecutarEntrada(EscenarioDe(argc > 1 ? argv[1] : "ok")); }
