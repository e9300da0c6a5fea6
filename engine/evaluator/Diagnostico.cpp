// The diagnostics API: the names a run knows, the entry point, the user
// variables' kinds and cycles, and the findings' places.
#include "evaluator/Diagnostico.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "evaluator/internal/Diagnostico.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"

namespace ovrin::diagnostico {

using detalle::Abstracto;
using detalle::K;
using detalle::Recorrido;

namespace {

// Names are compared trimmed and upper-cased, so " sum.x " and "SUM.X" share a key.
std::string Clave(std::string_view nombre) { return AMayusculas(RecortarAmbos(nombre)); }

// The prefix test is case-sensitive and is used on keys already upper-cased.
bool Empieza(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }

}  // namespace

// --- Names -----------------------------------------------------------------------------

std::uint64_t Nombres::NuevaVersion() noexcept {
    // The atomic counter is shared by every Nombres, so each change gets a version no other list
    // has had. Revisar compares versions to decide when to redo the user analysis.
    static std::atomic<std::uint64_t> contador{0};
    return ++contador;
}

void Nombres::Completos(bool si) {
    completos_ = si;
    version_ = NuevaVersion();
}

void Nombres::Agregar(std::string_view nombre, Clase clase) {
    // The entry is stored under its key with the trimmed spelling kept for suggestions; adding the
    // same key again replaces it.
    nombres_[Clave(nombre)] = {std::string(RecortarAmbos(nombre)), clase};
    version_ = NuevaVersion();
}

void Nombres::AgregarPrefijo(std::string_view prefijo) {
    prefijos_.push_back(Clave(prefijo));
    version_ = NuevaVersion();
}

void Nombres::AgregarVariableUsuario(std::string_view nombre, std::string_view formula, bool conValor) {
    usuario_.emplace_back(std::string(nombre), std::string(formula));
    usuarioClaves_.insert(Clave(nombre));
    // A user variable without a value stays known as "VAR.name" but not by its bare name, as
    // Conoce shows.
    if (!conValor) sinValor_.insert(Clave(nombre));
    version_ = NuevaVersion();
}

void Nombres::AgregarAcumulador(std::string_view nombre) {
    acumuladores_.insert(Clave(nombre));
    version_ = NuevaVersion();
}

bool Nombres::EsAcumulador(std::string_view nombre) const { return acumuladores_.count(Clave(nombre)) != 0; }

void Nombres::AgregarFueraDeAlcance(std::string_view nombre, std::string_view motivo, bool aVeces) {
    ausentes_[Clave(nombre)] = {std::string(motivo), aVeces};
    version_ = NuevaVersion();
}

const Nombres::Ausencia* Nombres::FueraDeAlcance(std::string_view nombre) const {
    const std::string c = Clave(nombre);
    // An exact key wins. Otherwise any key ending in '.' acts as a prefix, so "REG." covers
    // "REG.TOTAL", the first such key in map order answering.
    if (auto it = ausentes_.find(c); it != ausentes_.end()) return &it->second;
    for (const auto& [clave, ausencia] : ausentes_) {
        if (!clave.empty() && clave.back() == '.' && Empieza(c, clave)) return &ausencia;
    }
    return nullptr;
}

bool Nombres::Conoce(std::string_view nombre, Clase* clase) const {
    const std::string c = Clave(nombre);
    if (clase) *clase = Clase::Desconocida;
    if (auto it = nombres_.find(c); it != nombres_.end()) {
        if (clase) *clase = it->second.second;
        return true;
    }
    // "SUM.X" is known, as a number, when X was added as an accumulator.
    if (Empieza(c, "SUM.") && acumuladores_.count(c.substr(4))) {
        if (clase) *clase = Clase::Numero;
        return true;
    }
    if (Empieza(c, "VAR.") && usuarioClaves_.count(c.substr(4))) return true;
    if (usuarioClaves_.count(c) && !sinValor_.count(c)) return true;
    // Prefixes are checked last, and a name matched only by a prefix keeps the class Desconocida.
    for (const std::string& p : prefijos_) {
        if (Empieza(c, p)) return true;
    }
    return false;
}

std::string Nombres::Parecido(std::string_view nombre) const {
    const std::string c = Clave(nombre);
    std::string mejor;
    // The limit is 1 for keys up to four bytes, else 2. The first candidate within it is taken,
    // and later ones only when strictly closer; "TOTL" finds "TOTAL" at 1.
    std::size_t distancia = c.size() <= 4 ? 1 : 2;
    auto probar = [&](const std::string& clave, const std::string& escrito) {
        const std::size_t d = detalle::Distancia(c, clave, distancia);
        if (d <= distancia && (mejor.empty() || d < distancia)) {
            mejor = escrito;
            distancia = d;
        }
    };
    for (const auto& [clave, v] : nombres_) probar(clave, v.first);
    // Accumulators are offered as "SUM.name", and user variables both bare and as "VAR.name".
    for (const std::string& a : acumuladores_) probar("SUM." + a, "SUM." + a);
    for (const auto& [n, f] : usuario_) {
        probar(Clave(n), n);
        probar("VAR." + Clave(n), "VAR." + n);
    }
    return mejor;
}

// --- Codes -------------------------------------------------------------------------------

const std::vector<Codigo>& Codigos() {
    // This is the fixed table of every code with its severity and meaning, built once on first
    // use.
    static const std::vector<Codigo> kCodigos = {
        {"E-FUNC", Severidad::Error, "no such function: the engine gives [Funcion no implementada: NAME]"},
        {"E-ARGS", Severidad::Error, "too few arguments for the call to succeed, or IIF without three"},
        {"E-PAREN", Severidad::Error, "a parenthesis that is never closed or closes nothing"},
        {"E-QUOTE", Severidad::Error, "a quote that is never closed"},
        {"E-EMPTY", Severidad::Error, "an operator without an operand on one side"},
        {"E-OPERAND", Severidad::Error, "a piece the engine cannot read: [Expresion no valida: PIECE]"},
        {"E-VAR", Severidad::Error, "a name the run does not know: [Variable no encontrada: NAME]"},
        {"E-CONST", Severidad::Error, "a QZ.COLOR constant the engine does not have"},
        {"E-CIRC", Severidad::Error, "user variables that refer to each other in a circle"},
        {"E-TYPE", Severidad::Error, "a value of a kind the operator or function never accepts"},
        {"E-FAILS", Severidad::Error, "a constant piece that always gives an error value"},
        {"E-ORDER", Severidad::Error, "ordering values that have no order: the run stops"},
        {"W-OPS", Severidad::Aviso, "two operators in a row: the engine skips the empty operand between them"},
        {"W-EQ", Severidad::Aviso, "a single '=' between texts: the engine reads one text from the first quote to the last"},
        {"W-QUOTES", Severidad::Aviso, "a quote closes before the end: the engine reads one text from the first quote to the last"},
        {"W-JOIN", Severidad::Aviso, "'+' with a date and a number joins their texts instead of adding days"},
        {"W-DATECMP", Severidad::Aviso, "a date value compared with a text: they are never equal"},
        {"W-KINDS", Severidad::Aviso, "a comparison of values of different kinds: only ever unequal"},
        {"W-CHAIN", Severidad::Aviso, "comparisons do not chain: a < b < c compares a with a logical"},
        {"W-ERRFLOW", Severidad::Aviso, "an error value may flow on into a function or a comparison as a text"},
        {"W-LINES", Severidad::Aviso, "the formula spreads over several lines; the engine reads it as one text"},
        {"W-EMPTY", Severidad::Aviso, "an empty operand, part or condition: the engine reads it as '' (or true)"},
        {"W-ARGS", Severidad::Aviso, "more arguments than the function reads: the rest are ignored"},
        {"W-VARCASE", Severidad::Aviso, "'var.' written in another case: the engine gives the formula's text, not its value"},
        {"W-SHADOW", Severidad::Aviso, "a name spelt like a truth word or a constant: the engine never reaches it"},
        {"W-DIV0", Severidad::Aviso, "division by 0: the engine gives 0"},
        {"W-COMMA", Severidad::Aviso, "a comma in a number: it is no decimal mark, 1,5 reads as 1"},
        {"W-DEEP", Severidad::Aviso, "nesting too deep to follow; the engine may stop at its own limit"},
    };
    return kCodigos;
}

// --- The entry point -----------------------------------------------------------------------

struct Diagnosticador::Estado {
    detalle::Entorno entorno;
    // The user variables' kinds and cycles, for one version of a name list.
    std::uint64_t version = 0;
    detalle::AnalisisUsuario usuario;
};

Diagnosticador::Diagnosticador() : e_(std::make_unique<Estado>()) {
    // Each Diagnosticador owns one evaluator: Create is called here and End in the destructor.
    e_->entorno.evaluador = Crear<TEvaluadorFormulas>();
    e_->entorno.evaluador->Create();
    e_->entorno.vacio = Valor::NuevoHash();
}

Diagnosticador::~Diagnosticador() {
    if (e_ && e_->entorno.evaluador) e_->entorno.evaluador->End();
}

namespace {

// Lines and columns of every finding, from its byte offset.
void Ubicar(std::string_view formula, Hallazgo& h) {
    int linea = 1;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < h.desplazamiento && i < formula.size(); ++i) {
        if (formula[i] == '\n') {
            ++linea;
            inicio = i + 1;
        }
    }
    h.linea = linea;
    h.columna = static_cast<int>(h.desplazamiento - inicio) + 1;
}

}  // namespace

std::vector<Hallazgo> Diagnosticador::Revisar(std::string_view formula, const Nombres& nombres, Uso uso) {
    detalle::Entorno& en = e_->entorno;
    // The user variables' kinds and cycles are redone only when the names' version changed since
    // the last run.
    if (e_->version != nombres.Version()) {
        e_->usuario = detalle::AnalizarUsuario(en, nombres);
        e_->version = nombres.Version();
    }
    en.usuario = &e_->usuario;
    std::vector<Hallazgo> r;
    try {
        Recorrido(en, nombres, formula, &r).Raiz(uso);
    } catch (const ErrorOvrin&) {
        // The walk raises nothing of its own; a constant piece that raised
        // was reported where it was evaluated.
    }
    // Constant pieces evaluated during the walk may leave an error on the shared evaluator; it is
    // cleared before the next run.
    en.evaluador->ResetLastError();
    for (Hallazgo& h : r) Ubicar(formula, h);
    // Findings are ordered by offset, with errors before warnings at the same offset; the stable
    // sort keeps walk order otherwise.
    std::stable_sort(r.begin(), r.end(), [](const Hallazgo& a, const Hallazgo& b) {
        if (a.desplazamiento != b.desplazamiento) return a.desplazamiento < b.desplazamiento;
        return a.severidad == Severidad::Error && b.severidad != Severidad::Error;
    });
    // One finding per place and code: the same piece can be met twice
    // (a condition folded whole after its parts).
    r.erase(std::unique(r.begin(), r.end(),
                        [](const Hallazgo& a, const Hallazgo& b) {
                            // std::unique drops only neighbouring equals, which is why it runs
                            // after the sort.
                            return a.desplazamiento == b.desplazamiento && a.codigo == b.codigo;
                        }),
            r.end());
    return r;
}

// --- User variables -------------------------------------------------------------------------

namespace detalle {

namespace {

// A path from `desde` back to `hasta` over the references, using only
// unconditional ones when `soloFijas`; empty when there is none.
std::vector<std::string> Camino(const std::map<std::string, std::vector<Recorrido::Referencia>>& grafo,
                                const std::string& desde, const std::string& hasta, bool soloFijas) {
    // This is a breadth-first search. previo maps each reached name to the one it was reached
    // from, with "" marking the start. cola is walked by index because it grows during the loop.
    std::map<std::string, std::string> previo;
    std::vector<std::string> cola{desde};
    previo[desde] = "";
    for (std::size_t i = 0; i < cola.size(); ++i) {
        const std::string actual = cola[i];
        auto it = grafo.find(actual);
        if (it == grafo.end()) continue;
        for (const auto& ref : it->second) {
            if (soloFijas && ref.condicional) continue;
            if (ref.nombre == hasta) {
                std::vector<std::string> camino{hasta};
                // The path runs back through previo and is then reversed. With A to B to A this
                // gives [A, B, A].
                for (std::string n = actual; !n.empty(); n = previo[n]) camino.push_back(n);
                std::reverse(camino.begin(), camino.end());
                return camino;
            }
            // emplace fails for names already reached, so each is queued once.
            if (previo.emplace(ref.nombre, actual).second) cola.push_back(ref.nombre);
        }
    }
    return {};
}

}  // namespace

AnalisisUsuario AnalizarUsuario(Entorno& en, const Nombres& nombres) {
    AnalisisUsuario a;
    // en.usuario points at this analysis while the walks run, so each walk reads the kinds learned
    // so far. Revisar points it at its cached copy afterwards.
    en.usuario = &a;
    std::map<std::string, std::vector<Recorrido::Referencia>> grafo;
    // Twice, so that a variable that uses a later one learns its kind too.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        for (const auto& [nombre, formula] : nombres.VariablesUsuario()) {
            Recorrido r(en, nombres, formula, nullptr);
            // Each formula is walked for its kind and references only; no findings are collected
            // (nullptr).
            const Abstracto v = r.Raiz(Uso::Valor);
            a.clases[Clave(nombre)] = v.clase;
            grafo[Clave(nombre)] = r.Referencias();
        }
    }
    for (const auto& [nombre, refs] : grafo) {
        // A cycle over unconditional references is preferred. Only when none exists is one over
        // conditional references sought, and it is marked conditional.
        std::vector<std::string> ciclo = Camino(grafo, nombre, nombre, true);
        bool condicional = false;
        if (ciclo.empty()) {
            ciclo = Camino(grafo, nombre, nombre, false);
            condicional = true;
        }
        if (!ciclo.empty()) a.ciclos[nombre] = {ciclo, condicional};
    }
    // The evaluator's last error is cleared after the walks, as Revisar does after its own.
    en.evaluador->ResetLastError();
    return a;
}

}  // namespace detalle

}  // namespace ovrin::diagnostico
