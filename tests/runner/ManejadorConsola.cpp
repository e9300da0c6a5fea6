#include "runner/ManejadorConsola.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <typeinfo>

#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>

#include "runner/Comprobaciones.h"
#include "values/Valor.h"

namespace ovrin {

namespace {

#ifdef _WIN32
constexpr std::string_view kFinDeLinea = "\r\n";
#else
constexpr std::string_view kFinDeLinea = "\n";
#endif

// Frames that belong to reporting the failure rather than to the program:
// the handler itself and the C++ runtime between a throw and std::terminate.
bool EsMaquinaria(std::string_view rutina) {
    constexpr std::string_view kPrefijos[] = {
        "ovrin::ConsoleErrorHandler", "ovrin::PilaDeLlamadas", "ovrin::(anonymous namespace)::AlTerminar",
        "boost::stacktrace::", "std::terminate", "__cxxabiv1::", "__cxa_", "_Unwind_",
        "__gxx_personality", "std::rethrow_exception", "std::__throw_",
    };
    for (std::string_view p : kPrefijos) {
        if (rutina.starts_with(p)) return true;
    }
    return false;
}

// Strips a trailing balanced "(...)" from the end of s, if there is one.
bool QuitarParentesisFinal(std::string& s) {
    if (s.empty() || s.back() != ')') return false;
    int profundidad = 0;
    for (std::size_t i = s.size(); i-- > 0;) {
        if (s[i] == ')') ++profundidad;
        if (s[i] == '(' && --profundidad == 0) {
            s.erase(i);
            return true;
        }
    }
    return false;
}

ErrorOvrin FalloEnCurso() {
    std::exception_ptr actual = std::current_exception();
    if (!actual) return ErrorOvrin("C++", 0, "Terminacion anormal del programa", "std::terminate");
    try {
        std::rethrow_exception(actual);
    } catch (const ErrorOvrin& e) {
        return e;
    } catch (const std::exception& e) {
        return ErrorOvrin("C++", 0, e.what(), boost::core::demangle(typeid(e).name()));
    } catch (...) {
        return ErrorOvrin("C++", 0, "Excepcion desconocida", "");
    }
}

// Runs on top of the stack of the throw: without a handler the C++ runtime
// calls std::terminate before unwinding anything, so the chain is intact.
[[noreturn]] void AlTerminar() noexcept {
    static bool enCurso = false;
    if (enCurso) std::_Exit(1);  // a failure while reporting one
    enCurso = true;
    ConsoleErrorHandler(FalloEnCurso());
}

}  // namespace

std::string NombreRutina(std::string nombre) {
    for (std::size_t p; (p = nombre.rfind(" [clone ")) != std::string::npos && nombre.back() == ']';) {
        nombre.erase(p);
    }
    constexpr std::string_view kCalificadores[] = {" const", " volatile", " &&", " &", " noexcept"};
    for (bool quitado = true; quitado;) {
        quitado = false;
        for (std::string_view c : kCalificadores) {
            if (std::string_view(nombre).ends_with(c)) {
                nombre.erase(nombre.size() - c.size());
                quitado = true;
            }
        }
    }
    QuitarParentesisFinal(nombre);
    return nombre;
}

[[gnu::noinline]] std::vector<NivelPila> PilaDeLlamadas() {
    std::vector<NivelPila> marcos;
    for (const boost::stacktrace::frame& marco : boost::stacktrace::stacktrace()) {
        // The recorded addresses are return addresses; one byte back lies in
        // the call instruction, whose line is the routine's current line.
        const auto direccion = reinterpret_cast<std::uintptr_t>(marco.address());
        const boost::stacktrace::frame llamada(reinterpret_cast<const void*>(direccion - 1));
        marcos.push_back({NombreRutina(llamada.name()), llamada.source_line()});
        if (marcos.back().rutina == "main") break;
    }
    // The runtime's own frames between a throw and this handler may have no
    // name, so the program's levels start after the last machinery frame.
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < marcos.size(); ++i) {
        if (EsMaquinaria(marcos[i].rutina)) inicio = i + 1;
    }
    // So may the runtime's throw helpers that the program called.
    while (inicio < marcos.size() && marcos[inicio].rutina.empty()) ++inicio;
    std::vector<NivelPila> niveles;
    for (std::size_t i = inicio; i < marcos.size() && !marcos[i].rutina.empty(); ++i) {
        niveles.push_back(std::move(marcos[i]));
    }
    return niveles;
}

void ConsoleErrorHandler(const ErrorOvrin& fallo) {
    std::fflush(stdout);
    std::string informe;
    const auto linea = [&informe](std::string_view texto) { informe.append(texto).append(kFinDeLinea); };
    linea("");
    linea("ERROR OVRIN NO INTERACTIVO");
    linea("SubSystem: " + TextoPantalla(Valor::Texto(fallo.Subsistema())));
    linea("SubCode: " + TextoPantalla(Valor::Entero(fallo.SubCodigo())));
    linea("Description: " + TextoPantalla(Valor::Texto(fallo.Descripcion())));
    linea("Operation: " + TextoPantalla(Valor::Texto(fallo.Operacion())));
    linea("Stack:");
    std::size_t nivel = 0;
    for (const NivelPila& n : PilaDeLlamadas()) {
        linea("  " + std::to_string(++nivel) + ": " + n.rutina + "(" + std::to_string(n.linea) + ")");
    }
    std::fwrite(informe.data(), 1, informe.size(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

void InstallConsoleErrorHandler() { std::set_terminate(AlTerminar); }

}  // namespace ovrin
