/*
 * Builds a tree that shows how the evaluator splits a formula into pieces, without evaluating
 * anything. Leer makes a Lector over the whole formula and calls Trozo at level 0. Trozo asks
 * escaner::Cortar how the evaluator would cut the text, then calls itself on each sub-piece one
 * level deeper. Each node records its offset and length within the original formula. Leaf operands
 * go to Operando and calls go to Llamada, and both ask the evaluator which names are constants and
 * which calls are its own.
 */
#include "evaluator/Lectura.h"

#include "evaluator/FuncionesMotor.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Corte.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Operaciones.h"
#include "functions/TFuncFormulas.h"
#include "values/Conversiones.h"

namespace ovrin::lectura {

namespace {

// Deeper pieces are left uncut, as the diagnostics leave them.
constexpr int kProfundidad = 100;

// Walks one formula. formula_ is a view, so the formula text must outlive the Lector, because
// Desde measures offsets against its address.
class Lector {
public:
    Lector(TEvaluadorFormulas& ev, std::string_view formula) : ev_(ev), formula_(formula) {}

    // nivel counts the cuts above this piece. Children are built in the order Cortar gives the
    // parts, so a node's hijos follow the formula from left to right.
    Nodo Trozo(std::string_view texto, int nivel) {
        const std::string_view t = escaner::QuitarParentesis(texto);
        Nodo n;
        // When the unwrapped view has no data pointer, the offset is taken from the text as given,
        // so that even an empty piece gets a position.
        n.desde = Desde(t.data() ? t : texto);
        n.largo = t.size();
        // An empty piece stays Vacia with largo 0 and has no children.
        if (t.empty()) return n;
        // Level 101 and deeper is marked Profunda and is not cut. This bounds the recursion on
        // pathological nesting.
        if (nivel > kProfundidad) {
            n.pieza = lectura::Pieza::Profunda;
            return n;
        }
        escaner::Corte c;
        escaner::Cortar(t, c);
        using Tipo = escaner::Corte::Tipo;
        switch (c.tipo) {
            case Tipo::Literal:
                // A literal that is one whole quoted text is Texto. Any other literal is read as a
                // number.
                n.pieza = escaner::EsLiteralCompleto(t) ? lectura::Pieza::Texto : lectura::Pieza::Numero;
                break;
            case Tipo::Argumento: n.pieza = Operando(t); break;
            case Tipo::Not:
                n.pieza = lectura::Pieza::Negacion;
                n.hijos.push_back(Trozo(c.expresion, nivel + 1));
                break;
            case Tipo::Or:
            case Tipo::And:
            case Tipo::Suma:
                // O, Y and Suma share one loop, with one child per operand.
                n.pieza = c.tipo == Tipo::Or ? lectura::Pieza::O : c.tipo == Tipo::And ? lectura::Pieza::Y : lectura::Pieza::Suma;
                for (std::string_view p : c.partes) n.hijos.push_back(Trozo(p, nivel + 1));
                break;
            case Tipo::Comparacion:
                n.pieza = lectura::Pieza::Comparacion;
                n.detalle = std::string(c.comparacion.operador);
                n.hijos.push_back(Trozo(c.comparacion.izquierda, nivel + 1));
                n.hijos.push_back(Trozo(c.comparacion.derecha, nivel + 1));
                break;
            case Tipo::Aritmetica:
                n.pieza = lectura::Pieza::Aritmetica;
                for (const escaner::ParOperando& par : c.pares) {
                    n.hijos.push_back(Trozo(par.operando, nivel + 1));
                    // The first operand carries no operator, so its detalle stays empty. In
                    // "a-b*c" the children would carry "", "-" and "*".
                    if (par.operador) n.hijos.back().detalle = std::string(1, par.operador);
                }
                break;
            case Tipo::Funcion: Llamada(n, c, nivel); break;
        }
        return n;
    }

private:
    TEvaluadorFormulas& ev_;
    std::string_view formula_;

    // Returns the offset of a view that points into formula_. A view starting exactly at its end
    // is allowed. A null view or a view outside the formula gives 0.
    std::size_t Desde(std::string_view pieza) const noexcept {
        const char* b = formula_.data();
        if (!pieza.data() || !b || pieza.data() < b || pieza.data() > b + formula_.size()) return 0;
        return static_cast<std::size_t>(pieza.data() - b);
    }

    // Cases are tried in order, and the first match wins. The piece is not empty here, because
    // Trozo returned earlier on empty input, so front and back are valid.
    lectura::Pieza Operando(std::string_view t) {
        const char q = t.front();
        // The text starts and ends with the same quote but was not cut as a literal, which means
        // the quote closes earlier inside it. A single quote character alone also lands here.
        if ((q == '"' || q == '\'') && t.back() == q) return lectura::Pieza::TextoAbierto;
        if (operaciones::PalabraDeVerdad(t)) return lectura::Pieza::PalabraVerdad;
        if (ev_.EsConstante(Valor::Texto(t))) return lectura::Pieza::Constante;
        if (escaner::EsIdentificador(t)) return lectura::Pieza::Nombre;
        // A lone "@" is not a name, so it falls through to Ilegible.
        if (t.size() > 1 && t.front() == '@') return lectura::Pieza::NombreArroba;
        return lectura::Pieza::Ilegible;
    }

    void Llamada(Nodo& n, const escaner::Corte& c, int nivel) {
        const std::string nombre = escaner::NormalizarNombre(c.nombre);
        n.detalle = nombre;
        // argumentos always counts every part given, even when only some of them become children.
        n.argumentos = c.partes.size();
        if (nombre == "IF" || nombre == "IIF" || nombre == "COND") {
            n.pieza = lectura::Pieza::Si;
            for (std::string_view p : c.partes) n.hijos.push_back(Trozo(p, nivel + 1));
            return;
        }
        // For an engine function whose signature is unknown, the node is Desconocida and has no
        // children.
        if (ev_.EsFuncionInternaMotor(Valor::Texto(nombre))) {
            const FirmaMotor* f = FirmaMotorDe(nombre);
            n.pieza = f ? lectura::Pieza::Motor : lectura::Pieza::Desconocida;
            if (!f) return;
            n.detalle = std::string(f->nombre);
            // Bit i of evaluados marks argument i as evaluated, and only the first 8 arguments can
            // be marked. With evaluados 0b101, arguments 0 and 2 become children.
            for (std::size_t i = 0; i < c.partes.size() && i < 8; ++i) {
                if ((f->evaluados >> i) & 1) n.hijos.push_back(Trozo(c.partes[i], nivel + 1));
            }
            return;
        }
        // Any other call is a library function when BuscarFuncion finds a row, which is any value
        // of 0 or more. All of its arguments become children.
        n.pieza = TFuncFormulas::BuscarFuncion(nombre) >= 0 ? lectura::Pieza::Funcion : lectura::Pieza::Desconocida;
        for (std::string_view p : c.partes) n.hijos.push_back(Trozo(p, nivel + 1));
    }
};

}  // namespace

Nodo Leer(TEvaluadorFormulas& evaluador, std::string_view formula) {
    return Lector(evaluador, formula).Trozo(formula, 0);
}

std::string_view NombrePieza(Pieza p) noexcept {
    switch (p) {
        case Pieza::Vacia: return "empty";
        case Pieza::Texto: return "text";
        case Pieza::Numero: return "number";
        case Pieza::TextoAbierto: return "text read from the first quote to the last";
        case Pieza::PalabraVerdad: return "truth word";
        case Pieza::Constante: return "constant";
        case Pieza::Nombre: return "name";
        case Pieza::NombreArroba: return "@name (VAR., else SUM.)";
        case Pieza::Ilegible: return "unreadable";
        case Pieza::Negacion: return "negation";
        case Pieza::O: return ".OR.";
        case Pieza::Y: return ".AND.";
        case Pieza::Comparacion: return "comparison";
        case Pieza::Suma: return "sum (+)";
        case Pieza::Aritmetica: return "arithmetic (- or * /)";
        case Pieza::Si: return "IIF";
        case Pieza::Motor: return "engine function";
        case Pieza::Funcion: return "function";
        case Pieza::Desconocida: return "unknown function";
        case Pieza::Profunda: return "nested too deep to show";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

}  // namespace ovrin::lectura
