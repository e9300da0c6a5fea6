// Running a report: reads the definition's data, drives one execution
// context through documents, pages, groups and detail records, evaluates the
// bands' fields and hands each printed band to a Salida.
//
// Each master row is one document with its own page numbering. When a formula
// asks for the page total (Pages, TotalPages, LastPage...) a document is laid
// out twice: once to count its pages, once to print them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ovrin/functions/TFuncFormulas.h"
#include "ovrin/report/Definicion.h"
#include "ovrin/report/Salida.h"

namespace ovrin::informe {

struct Progreso {
    std::int64_t registros = 0;  // detail records examined (both passes)
    std::int64_t paginas = 0;    // pages printed
    std::int64_t documentos = 0;
};

struct OpcionesEjecucion {
    // --param NAME=VALUE, read by the parameter's declared type.
    std::vector<std::pair<std::string, std::string>> parametros;
    // Called now and then during the run (at least every few thousand
    // records and at every page).
    std::function<void(const Progreso&)> progreso;
    // Detail records a document keeps in memory between its two passes; a
    // longer document is read from its source again.
    std::size_t registrosEnMemoria = 50000;
    // Which files the formulas may read (LoadFile); unset: the library's
    // default, anything.
    std::optional<PoliticaFicheros> ficheros;
    // Documents laid out at once, each on its own thread with its own
    // context and data connection; the output is the same as with 1. A
    // layout where a value carries from one document to the next runs on
    // one (ResumenEjecucion::nota says why). With several, `progreso` and
    // the output (Salida) may be called from any of the threads, one call at
    // a time and in order. Each worker's connections take their own snapshot
    // of the data when they first read, so the data should not change while
    // such a run reads it.
    int trabajadores = 1;
    // Evaluation budgets put in the run's options record (0: none): bytes of
    // one text, width or decimals asked of Str and masks, steps of one
    // evaluation, and milliseconds for the whole run from its start.
    std::uint64_t limiteTexto = 0, limiteAncho = 0, limitePasos = 0, plazoMs = 0;
};

// A formula or condition that failed, once per place in the definition.
struct FalloFormula {
    std::string ruta;     // "/bands/detail/fields/3/formula"
    std::string banda;    // "detail"
    std::string campo;    // field name, "" for a condition
    std::string formula;
    std::string mensaje;  // the first error value seen
    std::int64_t veces = 0;
};

struct ResumenEjecucion {
    std::int64_t documentos = 0;
    std::int64_t paginas = 0;
    std::int64_t registros = 0;  // detail records printed
    std::int64_t bandas = 0;     // bands printed
    std::int64_t descartados = 0;  // bands hidden by their condition
    std::vector<FalloFormula> fallos;
    std::vector<std::string> avisos;
    std::string errorCritico;  // a layout that cannot be composed; the run stopped
    std::string nota;          // why fewer workers ran than were asked for, or ""
};

// A --param that names no parameter or does not read as its type, or a
// required parameter left out.
class ErrorParametro : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the report. Data faults raise ovrin::ErrorOvrin (naming the source and
// the query); evaluation failures are values and end up in the summary.
ResumenEjecucion EjecutarInforme(const Definicion& definicion, const OpcionesEjecucion& opciones, Salida& salida);

// The value of a --param text read as a declared parameter type ("text",
// "integer", "number", "date", "timestamp", "boolean"); raises ErrorParametro.
Valor LeerParametro(const std::string& nombre, const std::string& tipo, const std::string& texto);

}  // namespace ovrin::informe
