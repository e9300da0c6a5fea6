// `ovrin eval`: formulas from the command line against a JSON record.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "Comandos.h"
#include "Entrada.h"
#include "Json.h"
#include "Script.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "functions/TFuncFormulas.h"
#include "values/Ayudantes.h"
#include "values/ErrorOvrin.h"
#include "values/ValorHash.h"

namespace ovrin::herramienta {

namespace {

// Printed for --help, or for -h before "--", after which ComandoEval returns 0.
constexpr std::string_view kAyudaEval = R"(Usage: ovrin eval [--vars FILE] [--options FILE] [--state FILE] [--condition] [--json]
                 [--allow-files DIR]... [--no-files] FORMULA...

Builds one evaluator and evaluates each FORMULA in order against the
variables, printing one line per formula: the value's display text, or with
--condition "true" or "false" followed by a tab and the reason when there is
one. An evaluation that leaves an error prints it on standard error.

  --vars FILE      variables: a JSON object, order kept ("-" reads standard input)
  --options FILE   the options record handed to the evaluator (a JSON object)
  --state FILE     the execution state (page, records, ...) as a JSON object
  --condition      evaluate each FORMULA as a condition
  --json           print the answers of the script protocol instead
  --allow-files DIR  LoadFile may read files below DIR (several may be given);
                   without it, only files below the current folder
  --no-files       LoadFile reads no file at all
  --               end of options (for a FORMULA that starts with "--")

Dates, timestamps and byte texts are written as in `ovrin script`:
{"$date": "2024-01-31"}, {"$timestamp": "2024-01-31 10:00:00.000"}, {"$bytes": "C3B1"}.

Exit status: 0 no formula produced an error, 1 one did, 2 usage or input fault.
)";

}  // namespace

// Every failure is written to standard error with the "ovrin COMMAND: " prefix and returns
// nullopt, so callers only map nullopt to the usage status. Input is capped at kMaximoJson (64
// MiB) by LeerAcotado.
std::optional<Valor> LeerObjetoJson(std::string_view comando, std::string_view fichero) {
    const std::string prefijo = "ovrin " + std::string(comando) + ": ";
    std::string texto;
    try {
        bool cabe = true;
        if (fichero == "-") {
            cabe = LeerAcotado(std::cin, kMaximoJson, texto);
        } else {
            std::error_code ec;
            // A directory gets its own message instead of the generic "cannot open"; the
            // error_code keeps is_directory from throwing.
            if (std::filesystem::is_directory(std::string(fichero), ec)) {
                std::cerr << prefijo << fichero << ": is a directory\n";
                return std::nullopt;
            }
            std::ifstream entrada{std::string(fichero), std::ios::binary};
            if (!entrada) {
                std::cerr << prefijo << fichero << ": cannot open the file\n";
                return std::nullopt;
            }
            cabe = LeerAcotado(entrada, kMaximoJson, texto);
        }
        // Over the cap, the message names "<stdin>" for "-" and gives the limit in MiB (64).
        if (!cabe) {
            std::cerr << prefijo << (fichero == "-" ? "<stdin>" : fichero) << ": larger than "
                      << (kMaximoJson >> 20) << " MiB\n";
            return std::nullopt;
        }
    } catch (const std::exception& e) {
        std::cerr << prefijo << fichero << ": cannot read: " << e.what() << '\n';
        return std::nullopt;
    }
    std::string nombre = fichero == "-" ? "<stdin>" : std::string(fichero);
    ErrorJson error;
    Valor v = LeerJson(texto, nullptr, error);
    // LeerJson signals failure through a non-empty mensaje, and that error carries the line and
    // column printed here.
    if (!error.mensaje.empty()) {
        std::cerr << prefijo << nombre << ":" << error.linea << ":" << error.columna
                  << ": invalid JSON: " << error.mensaje << '\n';
        return std::nullopt;
    }
    // Only an object is accepted at the top level; an array or a scalar is refused.
    if (!v.EsHash()) {
        std::cerr << prefijo << nombre << ": expected a JSON object\n";
        return std::nullopt;
    }
    return v;
}

int ComandoEval(const ArgumentosComando& args) {
    std::optional<std::string_view> fVars, fOpciones, fEstado;
    bool condicion = false, json = false, finOpciones = false, sinFicheros = false;
    std::vector<std::string> carpetas;
    std::vector<std::string_view> formulas;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // Options are recognised only before "--" and only when longer than "--" itself. A word
        // like "-1+2" is therefore a formula without needing "--", and "-" alone is a formula too.
        if (!finOpciones && a.size() > 2 && a.substr(0, 2) == "--") {
            // Takes the next argument as the value by advancing i, whatever it looks like, so
            // "--vars --json" reads a file named "--json". Returns false when no argument is left.
            auto fichero = [&](std::optional<std::string_view>& destino) {
                if (i + 1 >= args.size()) return false;
                destino = args[++i];
                return true;
            };
            if (a == "--help") {
                std::cout << kAyudaEval;
                return 0;
            } else if (a == "--condition") {
                condicion = true;
            } else if (a == "--json") {
                json = true;
            } else if (a == "--vars") {
                if (!fichero(fVars)) return ErrorDeUso("eval", "--vars needs a FILE");
            } else if (a == "--options") {
                if (!fichero(fOpciones)) return ErrorDeUso("eval", "--options needs a FILE");
            } else if (a == "--state") {
                if (!fichero(fEstado)) return ErrorDeUso("eval", "--state needs a FILE");
            } else if (a == "--no-files") {
                sinFicheros = true;
            } else if (a == "--allow-files") {
                std::optional<std::string_view> carpeta;
                if (!fichero(carpeta) || carpeta->empty()) return ErrorDeUso("eval", "--allow-files needs a folder");
                carpetas.emplace_back(*carpeta);
            } else {
                return ErrorDeUso("eval", "unknown option \"" + std::string(a) + "\"");
            }
            continue;
        }
        // After "--", words such as "--condition" or "-h" are formulas.
        if (!finOpciones && a == "--") {
            finOpciones = true;
            continue;
        }
        if (!finOpciones && a == "-h") {
            std::cout << kAyudaEval;
            return 0;
        }
        formulas.push_back(a);
    }
    if (formulas.empty()) return ErrorDeUso("eval", "no FORMULA given");
    if (sinFicheros && !carpetas.empty())
        return ErrorDeUso("eval", "--no-files and --allow-files cannot be given together");
    // "." is the default folder only when none was given. With --no-files the list is unused,
    // because that policy is Ninguno.
    if (carpetas.empty()) carpetas.emplace_back(".");
    // An empty optional compares unequal to "-", so this counts how many inputs read standard
    // input; two of them cannot both read it.
    int deStdin = (fVars == "-") + (fOpciones == "-") + (fEstado == "-");
    if (deStdin > 1) return ErrorDeUso("eval", "only one FILE may be \"-\" (standard input)");

    // Without --vars, formulas run against an empty object.
    Valor variables = Valor::NuevoHash();
    std::optional<Valor> opciones, estado;
    if (fVars) {
        auto v = LeerObjetoJson("eval", *fVars);
        if (!v) return kSalidaUso;
        variables = *v;
    }
    // The assignment inside the test reads the file first and then checks the result; nullopt
    // means a message has already been printed.
    if (fOpciones && !(opciones = LeerObjetoJson("eval", *fOpciones))) return kSalidaUso;
    if (fEstado && !(estado = LeerObjetoJson("eval", *fEstado))) return kSalidaUso;

    int salida = 0;
    try {
        // Setup order: the function library is created and given its file policy before being
        // attached, then the evaluator is created, then options and state are applied. One
        // evaluator serves every formula.
        Ref<TEvaluadorFormulas> ev = Crear<TEvaluadorFormulas>();
        // Formulas handed over by someone else read only what the person
        // running them allows: the current folder unless told otherwise.
        auto biblioteca = Crear<TFuncFormulas>();
        biblioteca->Create();
        biblioteca->SetPoliticaFicheros(sinFicheros ? PoliticaFicheros{PoliticaFicheros::Modo::Ninguno, {}}
                                                    : PoliticaFicheros{PoliticaFicheros::Modo::Carpetas, carpetas});
        ev->SetFuncFormulas(biblioteca);
        ev->Create();
        if (opciones) ev->SetOpciones(*opciones);
        if (estado) ev->SetEstadoEjecucion(*estado);
        for (std::string_view formula : formulas) {
            Valor texto = Valor::Texto(formula);
            try {
                Valor r;
                std::string linea;
                if (condicion) {
                    ev->ResetLastError();
                    r = ev->EvaluarCondicion(texto, variables);
                    const Valor* visible = HashBuscar(r, "lVisible");
                    const Valor* motivo = HashBuscar(r, "cMotivo");
                    // The result is "true" only when lVisible is a logical true; a missing or
                    // non-logical value prints "false". The reason follows after a tab only when
                    // its text is non-empty.
                    linea = visible && visible->EsLogico() && visible->ComoLogico() ? "true" : "false";
                    if (motivo && !ValorAString(*motivo).empty()) linea += "\t" + ValorAString(*motivo);
                } else {
                    r = ev->Evaluar(texto, variables);
                    linea = ValorAString(ev->ValorATexto(r));
                }
                // With --json the protocol answer replaces the line; an error is reported on
                // standard error in both modes.
                std::cout << (json ? Sesion::RespuestaValor(r) : linea) << '\n';
                // An error left by the evaluation does not stop the loop; it only makes the exit
                // status 1.
                if (!ev->cLastError.empty()) {
                    std::cerr << "ovrin eval: " << formula << ": " << ev->cLastError << '\n';
                    salida = 1;
                }
                // The library's warnings are printed after each formula, then their array is
                // emptied with Vaciar.
                Valor negados = biblioteca->GetAvisos();
                for (const Valor& aviso : negados.ComoArray().Elementos())
                    std::cerr << "ovrin eval: warning: " << ValorAString(aviso) << '\n';
                negados.ComoArray().Vaciar();
            } catch (const std::exception& e) {
                // A raised failure (ordering values that have no order...)
                // ends this formula only.
                if (json) std::cout << Sesion::RespuestaLanzada(e.what()) << '\n';
                std::cerr << "ovrin eval: " << formula << ": " << e.what() << '\n';
                salida = 1;
            }
            // Flushing after each formula keeps its standard output in step with anything it wrote
            // to standard error.
            std::cout.flush();
        }
        ev->End();
    } catch (const std::exception& e) {
        std::cerr << "ovrin eval: " << e.what() << '\n';
        return 1;
    }
    return salida;
}

}  // namespace ovrin::herramienta
