// Fuzz harness: the JSON Lines protocol of `ovrin script`, in process.
//
// Input: request lines as the command reads them from standard input. Each
// line goes to one session's Responder, the function the command runs for
// every line, so names bound by earlier lines ("new", "let") are seen by
// later ones.
//
// Responder answers every line with one JSON text and never raises: any
// exception, crash, sanitizer report or an answer that is not one line is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Entrada.h"
#include "Script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    ovrin::fuzz::FijarRelojDePrueba();
    ovrin::herramienta::Sesion sesion;
    for (std::string_view linea : ovrin::fuzz::Lineas(datos, n)) {
        std::string respuesta = sesion.Responder(linea);
        if (respuesta.empty() || respuesta.front() != '{' || respuesta.back() != '}' ||
            respuesta.find('\n') != std::string::npos) {
            std::fprintf(stderr, "script: respuesta mal formada: %s\n", respuesta.c_str());
            std::abort();
        }
    }
    return 0;
}
