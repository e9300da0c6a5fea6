// Formula diagnostics: what a formula will do wrong, found before it runs.
//
// A formula is read exactly as the evaluator reads it (the same splitting
// and classification code), with the names the run will know. Errors are
// failures that are certain whenever the part that holds them is evaluated;
// warnings are constructs that run but seldom do what their author meant.
// Nothing is evaluated except the parts that depend on no name and no run
// state (literals, constants and the library's pure functions), which are
// evaluated by the engine itself to learn whether they fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::diagnostico {

enum class Severidad : std::uint8_t { Error, Aviso };

struct Hallazgo {
    std::size_t desplazamiento = 0;  // byte offset into the formula
    std::size_t longitud = 0;        // bytes covered (0 only for an empty formula)
    int linea = 1;                   // 1-based
    int columna = 1;                 // 1-based, in bytes from the line's start
    Severidad severidad = Severidad::Error;
    std::string codigo;              // stable: "E-FUNC", "W-JOIN"...
    std::string mensaje;             // one line
    // Inside a part the engine may skip (an IIF branch, a later .AND./.OR.
    // part, the argument of Previous, Next or GroupChanged): an error there
    // fails whenever that part is evaluated.
    bool condicional = false;
};

// The kind of value a name holds, as far as the caller knows it.
enum class Clase : std::uint8_t { Desconocida, Numero, Texto, Fecha, Marca, Logico };

// The names a formula may use at run time. Names match as the engine
// matches them: exactly, or ignoring ASCII case.
class Nombres {
public:
    // A data field, a parameter, a local name...
    void Agregar(std::string_view nombre, Clase clase = Clase::Desconocida);
    // Every name that starts with the prefix ("OMEMQUERY.") counts as known:
    // for a source whose columns could not be read.
    void AgregarPrefijo(std::string_view prefijo);
    // A user variable: its value under NAME, its formula under VAR.NAME.
    // Without `conValor` only VAR.NAME is known: the run gives each user
    // variable's value in order, so a later one's is not there yet.
    void AgregarVariableUsuario(std::string_view nombre, std::string_view formula, bool conValor = true);
    // An accumulator: a number under SUM.NAME.
    void AgregarAcumulador(std::string_view nombre);
    // A name of the run that has no value where the formula is evaluated
    // (a detail field in the report header), or only sometimes (`aVeces`:
    // the page header, printed outside a detail record on the first page).
    // A prefix ending in "." stands for every name under it.
    void AgregarFueraDeAlcance(std::string_view nombre, std::string_view motivo, bool aVeces);
    // When false, a name outside the list is not reported (the caller does
    // not know every name).
    void Completos(bool si);

    bool SonCompletos() const noexcept { return completos_; }
    // Whether the name is known, and its kind.
    bool Conoce(std::string_view nombre, Clase* clase = nullptr) const;
    // The user variables in the order they were added: name, formula.
    const std::vector<std::pair<std::string, std::string>>& VariablesUsuario() const noexcept { return usuario_; }
    bool EsAcumulador(std::string_view nombre) const;
    struct Ausencia {
        std::string motivo;
        bool aVeces = false;
    };
    // Why a name added as out of reach has no value here, or nullptr.
    const Ausencia* FueraDeAlcance(std::string_view nombre) const;
    // A known name close to `nombre` (for "did you mean"), or "".
    std::string Parecido(std::string_view nombre) const;
    // Changes with every change of the list (copies share it until then).
    std::uint64_t Version() const noexcept { return version_; }

private:
    static std::uint64_t NuevaVersion() noexcept;
    std::uint64_t version_ = NuevaVersion();
    bool completos_ = true;
    std::map<std::string, std::pair<std::string, Clase>> nombres_;  // upper-cased -> as given, kind
    std::set<std::string> acumuladores_;                              // upper-cased names
    std::vector<std::string> prefijos_;                               // upper-cased
    std::set<std::string> usuarioClaves_;                             // upper-cased user variable names
    std::set<std::string> sinValor_;                                  // of those, the ones without NAME
    std::map<std::string, Ausencia> ausentes_;                        // upper-cased name or prefix -> why
    std::vector<std::pair<std::string, std::string>> usuario_;
};

// How the formula is used: a value (a field, a variable) or a condition
// (a band's visibility), which the engine reads by its truth rules.
enum class Uso : std::uint8_t { Valor, Condicion };

// Checks formulas. Holds an evaluator of its own for the constant parts;
// one object serves any number of formulas, from one thread.
class Diagnosticador {
public:
    Diagnosticador();
    ~Diagnosticador();
    Diagnosticador(const Diagnosticador&) = delete;
    Diagnosticador& operator=(const Diagnosticador&) = delete;

    // The findings of one formula in the order of their offsets (errors
    // before warnings at one offset). Never raises for any text.
    std::vector<Hallazgo> Revisar(std::string_view formula, const Nombres& nombres, Uso uso = Uso::Valor);

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// One line per finding code: code, severity, what the engine does instead.
struct Codigo {
    std::string_view codigo;
    Severidad severidad;
    std::string_view explicacion;
};
const std::vector<Codigo>& Codigos();

}  // namespace ovrin::diagnostico
