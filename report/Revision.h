// Checking a report definition's formulas before a run: every formula and
// condition, each with the names the run will know where it is evaluated.
#pragma once

#include <string>
#include <vector>

#include "ovrin/evaluator/Diagnostico.h"
#include "ovrin/report/Definicion.h"

namespace ovrin::informe {

struct FormulaRevisada {
    std::string ruta;     // JSON Pointer of the text: "/bands/detail/fields/3/formula"
    std::string formula;  // as written
    diagnostico::Uso uso = diagnostico::Uso::Valor;
    std::vector<diagnostico::Hallazgo> hallazgos;
};

struct Revision {
    // Only the formulas with findings, in the definition's order.
    std::vector<FormulaRevisada> formulas;
    // Sources whose columns could not be read (their names go unchecked).
    std::vector<std::string> notas;
    int errores = 0;
    int avisos = 0;
    int revisadas = 0;  // formulas checked
};

// Reads the column names of the queries without fetching rows (SQLite
// prepares the statement, PostgreSQL describes it, files read their
// header) and checks every formula. Raises nothing for a source that cannot
// be read: it becomes a note and the names under its alias are accepted.
Revision RevisarDefinicion(const Definicion& definicion);

// Checks with names given by the caller instead of read from the sources:
// `columnas` holds, per query alias, its column names.
Revision RevisarDefinicion(const Definicion& definicion,
                           const std::vector<std::pair<std::string, std::vector<std::string>>>& columnas);

}  // namespace ovrin::informe
