// `ovrin`: evaluate formulas, script the engine over JSON Lines, render
// barcodes, run and check reports.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "Comandos.h"
#include "Script.h"

#ifndef OVRIN_VERSION
// Fallback used when the build does not define OVRIN_VERSION; it is printed only by --version.
#define OVRIN_VERSION "0.0.0"
#endif

namespace ovrin::herramienta {

namespace {

// Goes to standard error with the usage status when no arguments are given, and to standard output
// with status 0 when help is asked for.
constexpr std::string_view kAyuda = R"(Usage: ovrin COMMAND [ARGS...]

Commands:
  eval      evaluate formulas against variables given as JSON
  script    drive the engine with JSON Lines requests
  barcode   encode a barcode and print or draw it
  run       run a report definition over its data
  check     check the formulas of a report definition before it runs
  explain   show how the engine reads a formula, piece by piece
  functions list the functions formulas can call

Options:
  -h, --help     show this help (or `ovrin COMMAND --help` for a command)
  --version      show the version

Exit status: 0 success, 1 an evaluation or encoding failed, 2 usage or input fault.
)";

// Printed only by `ovrin script --help`; the default it states is the value of
// kLineaMaximaPorDefecto (16u << 20), which ComandoScript uses when --max-line is absent, so
// change both together.
constexpr std::string_view kAyudaScript = R"(Usage: ovrin script [--max-line BYTES] [FILE|-]

Reads one JSON object per line from FILE (or standard input when FILE is
absent or "-") and writes one JSON answer line per request, flushed, in order.
Blank lines are skipped; a bad request gets {"ok": false, "error": ...} and
the run goes on.

Requests:
  {"new": CLASS, "as": NAME, "args": [...]}   construct an object (its New)
  {"on": NAME, "call": OPERATION, "args": [...]}
  {"on": NAME, "get": MEMBER}                 read a data member
  {"call": FUNCTION, "args": [...]}           a free function of the engine
  {"let": NAME, "value": VALUE}               bind a value to a name
  {"get": NAME}                               the bound value as it is now

Classes: TEvaluadorFormulas, TFuncFormulas, TContextoEjecucion, TBarcodeUtil,
TFakeConectorDatos. Missing trailing arguments are absent, so the engine's
defaults apply.

Values: JSON null, booleans, strings, arrays and objects are nil, logicals,
texts, arrays and hashes; numbers are read from their literal text (12 is an
integer, 2.50 has 2 decimals). Tagged one-key objects:
  {"$date": "YYYY-MM-DD"}  {"$timestamp": "YYYY-MM-DD HH:MM:SS.fff"}
  {"$bytes": "HEX"}  {"$ref": NAME}  {"$callable": VALUE}
  {"$hash": [[KEY, VALUE], ...]}  {"$object": CLASS} (answers only)

Answers: {"ok": true} or {"ok": true, "result": V, "kind": K, "text": T}
(numbers also carry "decimals" and "integer"); {"ok": false, "error": M};
{"ok": false, "raised": true, "error": M} when the engine raised a failure.

  --max-line BYTES   longest request line accepted (default 16777216)
)";

// Drops argv[0]; the first remaining word picks the command and only the words after it are passed
// on, so `ovrin eval --help` reaches ComandoEval as {"--help"}.
int Principal(int argc, char** argv) {
    ArgumentosComando args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kAyuda;
        return kSalidaUso;
    }
    std::string_view comando = args[0];
    ArgumentosComando resto(args.begin() + 1, args.end());
    if (comando == "-h" || comando == "--help" || comando == "help") {
        std::cout << kAyuda;
        return 0;
    }
    if (comando == "--version") {
        std::cout << "ovrin " << OVRIN_VERSION << '\n';
        return 0;
    }
    if (comando == "eval") return ComandoEval(resto);
    if (comando == "barcode") return ComandoBarcode(resto);
    if (comando == "script") return ComandoScript(resto);
    if (comando == "run") return ComandoRun(resto);
    if (comando == "check") return ComandoCheck(resto);
    if (comando == "functions") return ComandoFunctions(resto);
    if (comando == "explain") return ComandoExplain(resto);
    // An empty command name makes ErrorDeUso print "ovrin: unknown command ..." and point to plain
    // `ovrin --help`.
    return ErrorDeUso("", "unknown command \"" + std::string(comando) + "\"");
}

}  // namespace

// Writes two lines on standard error; for ErrorDeUso("script", "x") they are "ovrin script: x" and
// "Try 'ovrin script --help'.". It returns kSalidaUso so that callers can return its result
// directly.
int ErrorDeUso(std::string_view comando, std::string_view mensaje) {
    std::cerr << "ovrin" << (comando.empty() ? "" : " ") << comando << ": " << mensaje << '\n'
              << "Try 'ovrin" << (comando.empty() ? "" : " ") << comando << " --help'.\n";
    return kSalidaUso;
}

// Options are taken in order and each error returns at once, so `script a b --help` fails on the
// second FILE before --help is reached.
int ComandoScript(const ArgumentosComando& args) {
    std::string_view fichero = "-";
    std::size_t maxima = kLineaMaximaPorDefecto;
    bool visto = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a == "-h" || a == "--help") {
            std::cout << kAyudaScript;
            return 0;
        }
        if (a == "--max-line") {
            // The byte count must be the next word; `--max-line=5` starts with '-' and falls
            // through to the unknown-option error below.
            if (i + 1 >= args.size()) return ErrorDeUso("script", "--max-line needs a number of bytes");
            std::string n(args[++i]);
            std::size_t fin = 0;
            unsigned long long v = 0;
            // stoull throws when there are no digits or the value is out of range; resetting fin
            // to 0 makes the check below reject the word.
            try {
                v = std::stoull(n, &fin);
            } catch (const std::exception&) {
                fin = 0;
            }
            // The order of the tests matters: for an empty word fin equals its size 0, and v == 0
            // rejects it before n[0] is read. The '-' test is there because stoull accepts a minus
            // sign and wraps the value.
            if (fin != n.size() || v == 0 || n[0] == '-') return ErrorDeUso("script", "invalid --max-line \"" + n + "\"");
            maxima = static_cast<std::size_t>(v);
            continue;
        }
        // A lone "-" has size 1, so it falls through and stands for standard input.
        if (a.size() > 1 && a[0] == '-') return ErrorDeUso("script", "unknown option \"" + std::string(a) + "\"");
        if (visto) return ErrorDeUso("script", "only one FILE may be given");
        fichero = a;
        visto = true;
    }
    try {
        if (fichero == "-") return EjecutarScript(std::cin, std::cout, maxima);
        std::error_code ec;
        // The error_code overload keeps a missing or unreadable path from throwing here, which
        // leaves it to the open below; a directory gets its own message.
        if (std::filesystem::is_directory(std::string(fichero), ec)) {
            std::cerr << "ovrin script: " << fichero << ": is a directory\n";
            return kSalidaUso;
        }
        // Opened in binary mode, so line ends reach EjecutarScript without translation.
        std::ifstream entrada{std::string(fichero), std::ios::binary};
        if (!entrada) {
            std::cerr << "ovrin script: " << fichero << ": cannot open the file\n";
            return kSalidaUso;
        }
        return EjecutarScript(entrada, std::cout, maxima);
    } catch (const ErrorLectura& e) {
        std::cerr << "ovrin script: " << fichero << ": cannot read: " << e.what() << '\n';
        return kSalidaUso;
    }
}

}  // namespace ovrin::herramienta

int main(int argc, char** argv) {
    // Unties the C++ streams from C stdio; output in this file goes through std::cout and
    // std::cerr.
    std::ios::sync_with_stdio(false);
    return ovrin::herramienta::Principal(argc, argv);
}
