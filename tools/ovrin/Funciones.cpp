// `ovrin functions`: the functions formulas can call, from the tables the
// formula checks use.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "Comandos.h"
#include "Json.h"
#include "evaluator/FuncionesMotor.h"
#include "functions/Firmas.h"

namespace ovrin::herramienta {

namespace {

// Lists every function a formula can call, taken from two signature tables. Library functions come
// first, sorted by name ignoring case. Engine functions follow in their table's order, with IIF,
// IF and COND given their own kind. Filas builds the rows once; Tabla prints them as aligned
// columns grouped under headings, and Json prints one object per line.
constexpr std::string_view kAyudaFunctions = R"(Usage: ovrin functions [--json]

Lists the functions formulas can call: the library's (name, arguments, kind
of result, the error value it gives on failure, what it does) and the ones
the engine answers from the run's state (Page, Sum, Previous...).

  --json   one JSON object per function instead

Exit status: 0, or 2 for a usage fault.
)";

// One output row. clase is "library", "conditional" or "engine", and it drives both the table
// headings and the JSON "kind" field.
struct Fila {
    std::string nombre, argumentos, resultado, error, resumen, clase;
};

std::vector<Fila> Filas() {
    std::vector<Fila> filas;
    for (const FirmaFuncion& f : FirmasFunciones()) {
        filas.push_back({std::string(f.nombre), std::string(f.argumentos), std::string(NombreResultado(f.resultado)),
                         f.error.empty() ? "none" : std::string(f.error), std::string(f.resumen), "library"});
    }
    // Compares upper-cased copies, so names differing only in case sort together.
    std::sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) {
        std::string x = a.nombre, y = b.nombre;
        for (char& c : x) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : y) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return x < y;
    });
    // Engine rows are appended after the sort and keep their table order. The three conditional
    // keys get the IIf error text and the "conditional" kind.
    for (const FirmaMotor& f : FirmasMotor()) {
        const bool si = f.clave == "IIF" || f.clave == "IF" || f.clave == "COND";
        filas.push_back({std::string(f.nombre), std::string(f.argumentos), std::string(NombreResultado(f.resultado)),
                         si ? "[Formula IIf no valida: ...]" : "none", std::string(f.resumen),
                         si ? "conditional" : "engine"});
    }
    return filas;
}

void Tabla(const std::vector<Fila>& filas) {
    // Each column width starts at a minimum and grows to its longest cell. The minimums for
    // arguments, result and error equal the lengths of their header words.
    std::size_t a = 8, b = 9, c = 6, d = 11;
    for (const Fila& f : filas) {
        a = std::max(a, f.nombre.size());
        b = std::max(b, f.argumentos.size());
        c = std::max(c, f.resultado.size());
        d = std::max(d, f.error.size());
    }
    // Pads a cell to its width plus two spaces; for example, "x" at width 9 gets ten spaces. Every
    // cell and header fits its width, so the subtraction cannot underflow.
    auto celda = [](const std::string& s, std::size_t ancho) { return s + std::string(ancho + 2 - s.size(), ' '); };
    auto linea = [&](const Fila& f) {
        std::cout << "  " << celda(f.nombre, a) << celda(f.argumentos, b) << celda(f.resultado, c)
                  << celda(f.error, d) << f.resumen << '\n';
    };
    const Fila cabecera{"Name", "Arguments", "Result", "Error value", "What it does", ""};
    std::string clase;
    // A heading and the header row are printed whenever a row's clase differs from the previous
    // row's, so a class whose rows are separated by another class gets its heading again.
    for (const Fila& f : filas) {
        if (f.clase != clase) {
            clase = f.clase;
            if (clase == "library") std::cout << "Library functions (names ignore case; a trailing $ is dropped):\n";
            else if (clase == "conditional") std::cout << "\nConditional (only the chosen value is evaluated):\n";
            else std::cout << "\nEngine functions (answered from the run's state and options):\n";
            linea(cabecera);
        }
        linea(f);
    }
    std::cout << "\nAliases: MID is SubStr, ATRIM is AllTrim, FSTR is Transform, DATE$ is DToC.\n";
}

// Writes one JSON object per line, with every field escaped by EscribirCadena.
void Json(const std::vector<Fila>& filas) {
    for (const Fila& f : filas) {
        std::string o = "{\"name\": ";
        EscribirCadena(f.nombre, o);
        o += ", \"kind\": ";
        EscribirCadena(f.clase, o);
        o += ", \"arguments\": ";
        EscribirCadena(f.argumentos, o);
        o += ", \"result\": ";
        EscribirCadena(f.resultado, o);
        o += ", \"error\": ";
        EscribirCadena(f.error, o);
        o += ", \"summary\": ";
        EscribirCadena(f.resumen, o);
        std::cout << o << "}\n";
    }
}

}  // namespace

// Any argument other than help or --json is a usage error. Help exits at once even when it appears
// after --json.
int ComandoFunctions(const ArgumentosComando& args) {
    bool json = false;
    for (std::string_view a : args) {
        if (a == "-h" || a == "--help") {
            std::cout << kAyudaFunctions;
            return 0;
        }
        if (a == "--json") {
            json = true;
            continue;
        }
        return ErrorDeUso("functions", "unknown argument \"" + std::string(a) + "\"");
    }
    const std::vector<Fila> filas = Filas();
    if (json) Json(filas);
    else Tabla(filas);
    return std::cout.good() ? 0 : 1;
}

}  // namespace ovrin::herramienta
