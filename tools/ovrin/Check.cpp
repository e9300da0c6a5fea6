// `ovrin check`: every formula and condition of a report definition checked
// before a run, reported the way compilers report.
#include <iostream>
#include <string>

#include "Comandos.h"
#include "Definicion.h"
#include "Json.h"
#include "Revision.h"

namespace ovrin::herramienta {

namespace {

// Printed unchanged for -h or --help, after which ComandoCheck returns 0. Its exit-status
// paragraph matches the code: 1 for errors, or for any warning with --strict; kSalidaUso (2) for
// usage faults and for definitions that LeerDefinicion rejects.
constexpr std::string_view kAyudaCheck = R"(Usage: ovrin check REPORT.json [--json] [--strict]

Checks every formula and condition of a report definition without running
it. The names come from what the definition declares: parameters, user
variables, accumulators, locals, and the column names of its queries (read
without fetching rows; a source that cannot be read leaves its names
unchecked, with a note on standard error).

Each finding is printed as

  FILE:PATH:LINE:COLUMN: error|warning: MESSAGE [CODE]

where PATH is the JSON Pointer of the formula and LINE:COLUMN the place in
the formula, followed by the formula's line and a caret under the place.
Errors fail whenever the run evaluates them; warnings run, but seldom as
meant. Nothing is printed for a definition without findings.

  --json     one JSON object with every finding instead, for editors
  --strict   warnings count as errors for the exit status

Exit status: 0 no errors (no findings at all with --strict), 1 errors,
2 a usage fault or a definition that is not valid.
)";

// Each finding becomes a compiler-style line followed by the pointed formula line. The summary is
// written only when there is at least one finding, so a definition without findings prints
// nothing.
void Texto(const informe::Definicion& d, const informe::Revision& r) {
    for (const auto& f : r.formulas) {
        for (const auto& h : f.hallazgos) {
            std::cout << d.fichero << ':' << f.ruta << ':' << h.linea << ':' << h.columna << ": "
                      << (h.severidad == diagnostico::Severidad::Error ? "error" : "warning") << ": "
                      << Utf8Saneado(h.mensaje) << " [" << h.codigo << "]\n";
            SenalarHallazgo(std::cout, f.formula, h);
        }
    }
    if (r.errores + r.avisos > 0) {
        // Adds an "s" unless the count is exactly one: cuenta(1, "error") gives "1 error" and
        // cuenta(0, "warning") gives "0 warnings".
        auto cuenta = [](int n, const char* palabra) {
            return std::to_string(n) + " " + palabra + (n == 1 ? "" : "s");
        };
        std::cout << d.fichero << ": " << cuenta(r.errores, "error") << ", " << cuenta(r.avisos, "warning") << '\n';
    }
}

// Builds the whole object in one string and writes it with a single stream insertion. Every text
// passes through Utf8Saneado and EscribirCadena before it enters the output.
void Json(const informe::Definicion& d, const informe::Revision& r) {
    std::string o = "{\"file\": ";
    EscribirCadena(Utf8Saneado(d.fichero), o);
    o += ", \"checked\": " + std::to_string(r.revisadas) + ", \"errors\": " + std::to_string(r.errores) +
         ", \"warnings\": " + std::to_string(r.avisos) + ", \"notes\": [";
    for (std::size_t i = 0; i < r.notas.size(); ++i) {
        // The separator goes before every note except the first, so one note yields ["x"] with no
        // trailing comma.
        if (i) o += ", ";
        EscribirCadena(Utf8Saneado(r.notas[i]), o);
    }
    o += "], \"findings\": [";
    bool primero = true;
    for (const auto& f : r.formulas) {
        for (const auto& h : f.hallazgos) {
            // primero chooses the separator, so each finding object starts on its own line and
            // commas appear only between objects.
            o += primero ? "\n  {\"path\": " : ",\n  {\"path\": ";
            primero = false;
            EscribirCadena(Utf8Saneado(f.ruta), o);
            o += ", \"formula\": ";
            EscribirCadena(Utf8Saneado(f.formula), o);
            o += ", \"line\": " + std::to_string(h.linea) + ", \"column\": " + std::to_string(h.columna) +
                 ", \"offset\": " + std::to_string(h.desplazamiento) + ", \"length\": " + std::to_string(h.longitud) +
                 ", \"severity\": \"" + (h.severidad == diagnostico::Severidad::Error ? "error" : "warning") +
                 "\", \"code\": \"" + h.codigo + "\", \"message\": ";
            EscribirCadena(Utf8Saneado(h.mensaje), o);
            o += std::string(", \"conditional\": ") + (h.condicional ? "true" : "false") + "}";
        }
    }
    // With no findings the array closes at once, as "findings": []}; otherwise the closing bracket
    // sits on its own line after the last object.
    o += primero ? "]}\n" : "\n]}\n";
    std::cout << o;
}

}  // namespace

void SenalarHallazgo(std::ostream& o, std::string_view formula, const diagnostico::Hallazgo& h) {
    // Searching back from offset-1 places a finding that points at a '\n' on the line that newline
    // ends. A finding at the very start of a line still finds the preceding newline. Example:
    // formula "a+\nb*" at offset 3 finds '\n' at 2, so the line is "b*" and the mark is "^".
    const std::size_t inicio = formula.rfind('\n', h.desplazamiento == 0 ? 0 : h.desplazamiento - 1);
    const std::size_t desde = (inicio == std::string_view::npos || h.desplazamiento == 0) ? 0 : inicio + 1;
    std::size_t hasta = formula.find('\n', desde);
    if (hasta == std::string_view::npos) hasta = formula.size();
    std::string_view linea = formula.substr(desde, hasta - desde);
    // Drops the '\r' of a CRLF ending so the echoed line does not return the cursor.
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    // True for any byte that is not a UTF-8 continuation byte (10xxxxxx), so a multi-byte
    // character counts as one column.
    auto caracter = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::string marca;
    const std::size_t columna = h.desplazamiento - desde;
    for (std::size_t i = 0; i < columna && i < linea.size(); ++i) {
        // Tabs are copied as tabs so the caret moves the same distance the terminal gives the
        // echoed tab. Every other character adds one space, and continuation bytes add nothing.
        if (linea[i] == '\t') marca += '\t';
        else if (caracter(linea[i])) marca += ' ';
    }
    marca += '^';
    bool primero = true;
    // One '~' for each character after the first in the span, clipped to this line: length 3 in
    // ASCII gives "^~~", and length 0 or 1 gives "^" alone.
    for (std::size_t i = columna; i < columna + h.longitud && i < linea.size(); ++i) {
        if (!caracter(linea[i])) continue;
        if (!primero) marca += '~';
        primero = false;
    }
    o << "    " << Utf8Saneado(linea) << "\n    " << marca << '\n';
}

int ComandoCheck(const ArgumentosComando& args) {
    std::string fichero;
    bool json = false, estricto = false;
    // Arguments are handled in order and the first offending one returns, so -h takes effect only
    // if it comes before any bad argument. "-" has size 1 and is taken as the REPORT.
    for (std::string_view a : args) {
        if (a == "-h" || a == "--help") {
            std::cout << kAyudaCheck;
            return 0;
        }
        if (a == "--json") {
            json = true;
        } else if (a == "--strict") {
            estricto = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return ErrorDeUso("check", "unknown option \"" + std::string(a) + "\"");
        } else if (!fichero.empty()) {
            return ErrorDeUso("check", "only one REPORT may be given");
        } else {
            fichero = a;
        }
    }
    if (fichero.empty()) return ErrorDeUso("check", "a REPORT definition file is needed");

    informe::Definicion definicion;
    // A definition that LeerDefinicion rejects is reported on standard error and gets the usage
    // status 2, not 1.
    try {
        definicion = informe::LeerDefinicion(fichero);
    } catch (const informe::ErrorDefinicion& e) {
        std::cerr << "ovrin check: " << e.what() << '\n';
        return kSalidaUso;
    }
    const informe::Revision r = informe::RevisarDefinicion(definicion);
    // Notes always go to standard error, even with --json, where they are also listed in the
    // object.
    for (const auto& nota : r.notas) std::cerr << "ovrin check: note: " << Utf8Saneado(nota) << '\n';
    if (json) Json(definicion, r);
    else Texto(definicion, r);
    // The stream state is checked after all output is written, so a failed write returns 1
    // whatever the findings.
    if (!std::cout.good()) {
        std::cerr << "ovrin check: cannot write to standard output\n";
        return 1;
    }
    return (r.errores > 0 || (estricto && r.avisos > 0)) ? 1 : 0;
}

}  // namespace ovrin::herramienta
