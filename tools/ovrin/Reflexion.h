// Operations of the engine by name, for the script protocol: one table per
// class (constructor, operations, data members) and one of free functions.
//
// An operation receives the arguments present in the request; missing
// trailing arguments are absent, so the C++ default arguments apply exactly
// as when the engine's own code calls with fewer arguments.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "values/Valor.h"

namespace ovrin::herramienta {

// A request the tool cannot carry out (wrong argument count or kind, unknown
// name). Answered with "ok": false and no "raised" flag; the engine's own
// failures arrive as ovrin::ErrorOvrin instead.
class ErrorPeticion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Argumentos = std::span<const Valor>;
using FuncionOperacion = Valor (*)(Objeto& objeto, Argumentos args);
using FuncionMiembro = Valor (*)(Objeto& objeto);
using FuncionLibre = Valor (*)(Argumentos args);

struct Operacion {
    std::string_view nombre;
    FuncionOperacion llamar;
};

struct Miembro {
    std::string_view nombre;
    FuncionMiembro leer;
};

struct TablaClase {
    std::string_view nombre;
    // New(args...): the new object as a Valor of kind object.
    FuncionLibre construir;
    std::vector<Operacion> operaciones;
    std::vector<Miembro> miembros;

    const Operacion* BuscarOperacion(std::string_view nombre) const;
    const Miembro* BuscarMiembro(std::string_view nombre) const;
};

struct Funcion {
    std::string_view nombre;
    FuncionLibre llamar;
};

// The class of that name, or nullptr.
const TablaClase* BuscarClase(std::string_view nombre);
// Every class, in a fixed order (for --help and the tests).
std::span<const TablaClase* const> Clases();
const Funcion* BuscarFuncion(std::string_view nombre);
std::span<const Funcion> Funciones();

// One table per class, each in its own file.
const TablaClase& TablaEvaluador();
const TablaClase& TablaFuncFormulas();
const TablaClase& TablaContexto();
const TablaClase& TablaBarcode();
const TablaClase& TablaConector();
std::span<const Funcion> TablaFunciones();

}  // namespace ovrin::herramienta
