// `ovrin explain`: how the engine reads one formula, its plan, and with
// variables the value of every piece, for the moment a designer asks why a
// field printed what it printed.
#include <iostream>
#include <string>

#include "Comandos.h"
#include "Json.h"
#include "evaluator/Diagnostico.h"
#include "evaluator/Lectura.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "values/Ayudantes.h"
#include "values/ErrorOvrin.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::herramienta {

namespace {

// Runs `ovrin explain` for one formula: ComandoExplain parses the arguments and optional
// variables, then a temporary Explicacion prints four sections in order. The sections are the tree
// that lectura::Leer builds, the compiled plan or the first piece that keeps the formula off one,
// the final value, and what the diagnostics report. Explicacion owns a single evaluator that it
// creates and configures in its constructor and ends in its destructor, and every section shares
// that evaluator. When variables are present (from --vars, or an empty record for a formula with
// no names), each tree line also shows its piece evaluated on its own. Pieces the engine would
// skip are marked not evaluated.
constexpr std::string_view kAyudaExplain = R"(Usage: ovrin explain FORMULA [--vars FILE] [--condition]

Shows how the engine reads FORMULA: the tree of pieces, each cut by the
first rule that applies in the order the engine tries them (.OR., .AND., a
negation, one comparison, +, -, * and /, a call, a single operand); the
compiled plan when the formula has one; and what `ovrin check` says of it.
With --vars every piece also shows its value, and the pieces the engine
skips (the branch IIF does not take, the parts after the one that decides
.AND. or .OR.) are marked as not evaluated.

  --vars FILE    variables as a JSON object ("-" reads standard input); VAR.NAME
                 entries are user variables' formulas, SUM.NAME accumulators
  --condition    read FORMULA as a condition (a band's visibility)
  --             end of options (for a FORMULA that starts with "-")

Exit status: 0, or 2 for a usage or input fault.
)";

using lectura::Nodo;
using lectura::Pieza;

// Puts a text value in double quotes and escapes newline, carriage return, tab, quote and
// backslash so that it stays on one line. For example, a"b becomes "a\"b". Invalid UTF-8 in the
// result is then replaced by Utf8Saneado.
std::string Texto(const Valor& v) {
    std::string r = "\"";
    for (char c : ValorAString(v)) {
        if (c == '\n') r += "\\n";
        else if (c == '\r') r += "\\r";
        else if (c == '\t') r += "\\t";
        else if (c == '"' || c == '\\') r += std::string("\\") + c;
        else r += c;
    }
    return Utf8Saneado(r + "\"");
}

// Gives a one-line label for a value of each type. Lists, records, objects and callables are named
// by kind and not expanded.
std::string Mostrar(const Valor& v) {
    switch (v.Tipo()) {
        case TipoValor::Nil: return "nil";
        case TipoValor::Logico: return v.ComoLogico() ? "true" : "false";
        case TipoValor::Numero: return ValorAString(v);
        case TipoValor::Texto: return Texto(v);
        case TipoValor::Fecha: return "date " + FechaIso(v.ComoDia());
        case TipoValor::Marca: return "timestamp " + MarcaIso(v.ComoDia(), v.ComoMs());
        case TipoValor::Array: return "a list";
        case TipoValor::Hash: return "a record";
        case TipoValor::Objeto:
        case TipoValor::Callable: return "an object";
    }
    // Reached only for a type value that no case above covers.
    return "";
}

// Holds the state that every section shares: the evaluator, a view of the formula text that the
// caller must keep alive, and the variables pointer, which is null when no values are shown.
// Escribir is the one entry point and prints the sections in order.
class Explicacion {
public:
    Explicacion(std::string_view formula, const Valor* variables, bool condicion)
        : formula_(formula), variables_(variables), condicion_(condicion) {
        // The evaluator must be created before SetOpciones is called on it; End in the destructor
        // pairs with this Create.
        ev_->Create();
        Valor opciones = Valor::NuevoHash();
        // Turns on the engine's circularity detection option for every evaluation this explanation
        // makes.
        opciones.ComoHash().Asignar("detectarCircularidad", Valor::Logico(true));
        ev_->SetOpciones(opciones);
    }
    ~Explicacion() { ev_->End(); }

    void Escribir() {
        const Nodo raiz = lectura::Leer(*ev_, formula_);
        // A formula without names shows its values without --vars too.
        if (!variables_ && !ConNombres(raiz)) {
            sinNombres_ = ovrin::Valor::NuevoHash();
            variables_ = &sinNombres_;
        }
        std::cout << "How the engine reads it (each piece is cut by the first of: .OR., .AND., a negation, one "
                     "comparison, +, -, * and /, a call, a single operand):\n";
        // The root line has no prefix or label and is read as a condition only under --condition;
        // Hijos then draws the rest of the tree below it.
        Linea(raiz, "", "", condicion_);
        Hijos(raiz, "", true);
        Plan(raiz);
        if (variables_) ValorFinal();
        Comprobaciones();
    }

private:
    // Members are initialised in declaration order, so ev_ exists before the constructor body
    // calls Create on it.
    Ref<TEvaluadorFormulas> ev_ = Crear<TEvaluadorFormulas>();
    std::string_view formula_;
    // Points either at the caller's object or at sinNombres_.
    const ovrin::Valor* variables_;
    bool condicion_;
    // Owns the empty record used for a formula without names; Comprobaciones tells it apart from a
    // real --vars object by its address.
    ovrin::Valor sinNombres_;

    // Searches the whole subtree depth-first. Engine-function pieces and @-names count as names
    // alongside plain names.
    static bool ConNombres(const Nodo& n) {
        if (n.pieza == Pieza::Nombre || n.pieza == Pieza::NombreArroba || n.pieza == Pieza::Motor) return true;
        for (const Nodo& h : n.hijos) {
            if (ConNombres(h)) return true;
        }
        return false;
    }

    // desde and largo are byte offsets into formula_, so each piece's text is a view into the
    // original formula.
    std::string_view Trozo(const Nodo& n) const { return formula_.substr(n.desde, n.largo); }

    // The value of a piece evaluated on its own, or as a condition.
    std::string Evaluar(const Nodo& n, bool comoCondicion) {
        if (!variables_) return "";
        const ovrin::Valor texto = ovrin::Valor::Texto(Trozo(n));
        try {
            // Clears the last error and the resolved-variable cache before each piece. Without
            // this, an error or cached resolution left by an earlier piece could show up on this
            // piece's line.
            ev_->ResetLastError();
            ev_->ClearResolvedVariableCache();
            std::string r;
            if (comoCondicion) {
                const ovrin::Valor c = ev_->EvaluarCondicion(texto, *variables_);
                const std::string motivo = ValorAString(*HashBuscar(c, "cMotivo"));
                // An empty cMotivo means the condition holds, "condicion falsa" means it does not
                // hold, and any other reason is shown as invalid.
                r = motivo.empty() ? "holds" : motivo == "condicion falsa" ? "does not hold" : "invalid";
            } else {
                r = Mostrar(ev_->Evaluar(texto, *variables_));
            }
            // Reports an engine error recorded during the evaluation next to the value instead of
            // replacing it.
            if (!ev_->cLastError.empty()) r += "  (error " + Utf8Saneado(ev_->cLastError) + ")";
            return r;
        } catch (const std::exception& e) {
            // An exception becomes the printed value, so one failing piece does not stop the rest
            // of the tree.
            return std::string("raises: ") + e.what();
        }
    }

    // Whether a piece, evaluated as a condition part by its parent, holds.
    bool Cumple(const Nodo& parte, bool conPlan) {
        if (!variables_) return false;
        if (!conPlan) return Evaluar(parte, true) == "holds";
        try {
            return ev_->FormulaPlanTruthy(ev_->Evaluar(ovrin::Valor::Texto(Trozo(parte)), *variables_));
        } catch (const std::exception&) {
            return false;
        }
    }

    // Prints one tree line: prefix, label, piece kind, plus the operator for a comparison or the
    // name for a call, unknown piece or engine function, then the piece text and, with variables,
    // its value or the not-evaluated mark.
    void Linea(const Nodo& n, const std::string& prefijo, const std::string& etiqueta, bool comoCondicion,
               bool evaluado = true) {
        std::cout << prefijo << etiqueta << lectura::NombrePieza(n.pieza);
        if (n.pieza == Pieza::Comparacion) std::cout << ' ' << n.detalle;
        if (n.pieza == Pieza::Funcion || n.pieza == Pieza::Desconocida || n.pieza == Pieza::Motor)
            std::cout << ' ' << n.detalle;
        if (n.pieza != Pieza::Vacia) std::cout << "  " << Utf8Saneado(Trozo(n));
        if (n.pieza == Pieza::Vacia) std::cout << "  (read as '', or false inside a plan)";
        if (variables_) {
            if (!evaluado) std::cout << "  (not evaluated)";
            else std::cout << "  = " << Evaluar(n, comoCondicion);
        }
        std::cout << '\n';
    }

    void Hijos(const Nodo& n, const std::string& prefijo, bool evaluado) {
        // Whether this node's own text compiles to a plan decides how Cumple judges its children.
        const bool conPlan = !ev_->CompileFormulaPlan(ovrin::Valor::Texto(Trozo(n))).EsNil();
        // Which children the engine evaluates: IIF one branch, .AND./.OR.
        // up to the part that decides.
        std::vector<bool> evaluados(n.hijos.size(), evaluado);
        if (variables_ && evaluado && n.pieza == Pieza::Si && n.hijos.size() == 3) {
            const bool si = Cumple(n.hijos[0], conPlan);
            // Skips the branch not taken. When the condition holds, the false branch (child 2) is
            // skipped; otherwise the true branch (child 1) is.
            evaluados[si ? 2 : 1] = false;
        }
        if (variables_ && evaluado && (n.pieza == Pieza::O || n.pieza == Pieza::Y)) {
            for (std::size_t i = 0; i < n.hijos.size(); ++i) {
                // Stops at the first part that decides the result: one that holds for .OR., one
                // that fails for .AND. For example, an .AND. whose parts are true, false, true
                // stops at index 1 and marks index 2 not evaluated.
                if (Cumple(n.hijos[i], conPlan) == (n.pieza == Pieza::O)) {
                    for (std::size_t k = i + 1; k < n.hijos.size(); ++k) evaluados[k] = false;
                    break;
                }
            }
        }
        for (std::size_t i = 0; i < n.hijos.size(); ++i) {
            const Nodo& h = n.hijos[i];
            const bool ultimo = i + 1 == n.hijos.size();
            std::string etiqueta;
            // Parts of .OR., .AND. and a negation are evaluated as conditions. For IIF only the
            // first argument is, and the branches are evaluated as values.
            bool comoCondicion = n.pieza == Pieza::O || n.pieza == Pieza::Y || n.pieza == Pieza::Negacion;
            if (n.pieza == Pieza::Si && n.hijos.size() == 3) {
                etiqueta = i == 0 ? "condition: " : i == 1 ? "if true: " : "if false: ";
                comoCondicion = i == 0;
            } else if (n.pieza == Pieza::Motor) {
                etiqueta = "formula: ";
            } else if (n.pieza == Pieza::Aritmetica && !h.detalle.empty()) {
                etiqueta = h.detalle + " ";
            }
            // The last child gets a corner and a blank continuation, so its descendants have no
            // vertical bar beside them.
            Linea(h, prefijo + (ultimo ? "└─ " : "├─ "), etiqueta, comoCondicion, evaluados[i]);
            Hijos(h, prefijo + (ultimo ? "   " : "│  "), evaluados[i]);
        }
    }

    // The first piece that keeps the formula off the plan path.
    const Nodo* SinPlan(const Nodo& n) {
        switch (n.pieza) {
            case Pieza::Aritmetica:
            case Pieza::TextoAbierto:
            case Pieza::NombreArroba:
            case Pieza::Ilegible:
            case Pieza::Profunda: return &n;
            case Pieza::Si:
                if (n.hijos.size() != 3) return &n;
                break;
            case Pieza::Motor: return nullptr;  // its arguments stay texts
            default: break;
        }
        for (const Nodo& h : n.hijos) {
            if (const Nodo* x = SinPlan(h)) return x;
        }
        return nullptr;
    }

    // One plan node on a line after `linea`, its children under `resto`.
    static void NodoPlan(const ovrin::Valor& nodo, const std::string& linea, const std::string& resto,
                         const std::string& etiqueta) {
        if (!nodo.EsHash()) return;
        const ValorHash& h = nodo.ComoHash();
        auto campo = [&](std::string_view k) -> ovrin::Valor {
            const ovrin::Valor* v = h.Buscar(k);
            // A missing field reads as nil.
            return v ? *v : ovrin::Valor();
        };
        const std::string tipo = ValorAString(campo("tipo"));
        std::cout << linea << etiqueta << tipo;
        if (tipo == "value") std::cout << ' ' << Mostrar(campo("valor"));
        if (tipo == "variable") std::cout << ' ' << ValorAString(campo("nombre"));
        if (tipo == "comparison") std::cout << ' ' << ValorAString(campo("operator"));
        if (tipo == "function" || tipo == "engine_function") std::cout << ' ' << ValorAString(campo("name"));
        std::cout << '\n';
        std::vector<std::pair<std::string, ovrin::Valor>> hijos;
        // Only the fields named here are followed as children; any other kind prints as a leaf.
        if (tipo == "comparison") hijos = {{"", campo("left")}, {"", campo("right")}};
        if (tipo == "not") hijos = {{"", campo("child")}};
        if (tipo == "if") hijos = {{"condition: ", campo("condition")}, {"if true: ", campo("true")}, {"if false: ", campo("false")}};
        if (tipo == "and" || tipo == "or" || tipo == "sum" || tipo == "function") {
            const ovrin::Valor lista = campo("children");
            if (lista.EsArray()) {
                for (const ovrin::Valor& e : lista.ComoArray().Elementos()) hijos.push_back({"", e});
            }
        }
        if (tipo == "engine_function") {
            const ovrin::Valor lista = campo("arguments");
            if (lista.EsArray()) {
                for (const ovrin::Valor& e : lista.ComoArray().Elementos())
                    hijos.push_back({"formula text " + Texto(e), ovrin::Valor()});
            }
        }
        for (std::size_t i = 0; i < hijos.size(); ++i) {
            const bool ultimo = i + 1 == hijos.size();
            const std::string l = resto + (ultimo ? "└─ " : "├─ ");
            const std::string r = resto + (ultimo ? "   " : "│  ");
            // A nil child prints just its label. This applies to engine-function arguments and to
            // any missing left, right, child or branch field.
            if (hijos[i].second.EsNil()) {
                std::cout << l << hijos[i].first << '\n';
                continue;
            }
            NodoPlan(hijos[i].second, l, r, hijos[i].first);
        }
    }

    void Plan(const Nodo& raiz) {
        // Compiles the whole formula; a non-hash result means there is no plan.
        const ovrin::Valor plan = ev_->CompileFormulaPlan(ovrin::Valor::Texto(formula_));
        std::cout << '\n';
        if (plan.EsHash()) {
            std::cout << "Compiled plan (what the engine runs for every evaluation):\n";
            NodoPlan(plan, "  ", "  ", "");
            return;
        }
        std::cout << "Compiled plan: none";
        // Explains the absence of a plan only when SinPlan finds a piece that blocks it.
        if (const Nodo* x = SinPlan(raiz)) {
            std::cout << ": " << Utf8Saneado(Trozo(*x)) << " is "
                      << (x->pieza == Pieza::Aritmetica ? "arithmetic with - * or /, which plans do not hold"
                          : x->pieza == Pieza::Si       ? "an IIF without three arguments"
                                                        : "no truth word, constant or name");
        }
        std::cout << "; the engine evaluates the pieces one by one, as the tree shows.\n";
    }

    void ValorFinal() {
        std::cout << "\nValue: ";
        // Reads the formula again because Escribir keeps its tree local.
        const Nodo raiz = lectura::Leer(*ev_, formula_);
        std::cout << Evaluar(raiz, condicion_) << '\n';
    }

    void Comprobaciones() {
        diagnostico::Nombres nombres;
        // Builds the name table only from a real --vars object. VAR. text entries become user
        // variables with their formulas, SUM. entries become accumulators, and other keys are
        // classified by their value's type.
        if (variables_ && variables_ != &sinNombres_) {
            for (const auto& [clave, valor] : variables_->ComoHash().Entradas()) {
                const std::string nombre = ValorAString(clave);
                if (nombre.rfind("VAR.", 0) == 0 && valor.EsTexto()) {
                    nombres.AgregarVariableUsuario(nombre.substr(4), valor.ComoTexto());
                } else if (nombre.rfind("SUM.", 0) == 0) {
                    nombres.AgregarAcumulador(nombre.substr(4));
                } else {
                    using diagnostico::Clase;
                    nombres.Agregar(nombre, valor.EsNumero()   ? Clase::Numero
                                            : valor.EsTexto()  ? Clase::Texto
                                            : valor.EsFecha()  ? Clase::Fecha
                                            : valor.EsMarca()  ? Clase::Marca
                                            : valor.EsLogico() ? Clase::Logico
                                                               : Clase::Desconocida);
                }
            }
        } else {
            // Reached with no --vars object, including the case where the empty record was made
            // for a formula without names.
            nombres.Completos(false);
        }
        diagnostico::Diagnosticador d;
        // Checks the formula as a condition or as a value, matching --condition.
        const auto hallazgos = d.Revisar(formula_, nombres, condicion_ ? diagnostico::Uso::Condicion : diagnostico::Uso::Valor);
        std::cout << "\nWhat `ovrin check` says:";
        if (hallazgos.empty()) std::cout << " nothing";
        std::cout << '\n';
        for (const auto& h : hallazgos) {
            std::cout << h.linea << ':' << h.columna << ": "
                      << (h.severidad == diagnostico::Severidad::Error ? "error" : "warning") << ": "
                      << Utf8Saneado(h.mensaje) << " [" << h.codigo << "]\n";
            // Prints the formula with a marker under the finding's position.
            SenalarHallazgo(std::cout, formula_, h);
        }
    }
};

}  // namespace

// Parses arguments in order. After "--", every argument is taken as the formula, even one that
// looks like an option.
int ComandoExplain(const ArgumentosComando& args) {
    std::optional<std::string_view> formula, fVars;
    bool condicion = false, finOpciones = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // Help applies only before "--"; it prints the usage text and exits 0.
        if (!finOpciones && (a == "-h" || a == "--help")) {
            std::cout << kAyudaExplain;
            return 0;
        }
        if (!finOpciones && a == "--") {
            finOpciones = true;
        } else if (!finOpciones && a == "--vars") {
            if (i + 1 >= args.size()) return ErrorDeUso("explain", "--vars needs a FILE");
            fVars = args[++i];
        } else if (!finOpciones && a == "--condition") {
            condicion = true;
        } else if (!finOpciones && a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return ErrorDeUso("explain", "unknown option \"" + std::string(a) + "\"");
        } else if (formula) {
            return ErrorDeUso("explain", "only one FORMULA may be given");
        } else {
            formula = a;
        }
    }
    if (!formula) return ErrorDeUso("explain", "no FORMULA given");
    std::optional<Valor> variables;
    // A variables file that cannot be read as a JSON object ends the command with the usage exit
    // status; the reader is responsible for any message.
    if (fVars && !(variables = LeerObjetoJson("explain", *fVars))) return kSalidaUso;
    // The temporary Explicacion is destroyed at the end of this statement, which ends the
    // evaluator after all output is written.
    Explicacion(*formula, variables ? &*variables : nullptr, condicion).Escribir();
    // The exit status reflects whether every write to standard output succeeded.
    return std::cout.good() ? 0 : 1;
}

}  // namespace ovrin::herramienta
