// Executable formula plans: trees of ValorHash nodes built once per text
// from its classification.
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Nativo.h"
#include "evaluator/internal/Operaciones.h"
#include "evaluator/internal/Registros.h"
#include "evaluator/internal/Reglas.h"
#include "values/Ayudantes.h"
#include "values/Errores.h"

namespace ovrin {

using registros::ArrayDe;
using registros::Campo;
using registros::TextoDe;
using TipoNodo = registros::Nodo;

namespace {

// Every plan node starts as a hash whose "tipo" is the node's text from registros::TipoDeNodo.
// NodoDe reads that text back.
Valor Nodo(TipoNodo tipo) {
    Valor n = Valor::NuevoHash();
    n.ComoHash().Asignar("tipo", Valor::Texto(registros::TipoDeNodo(tipo)));
    return n;
}

// A leaf that holds a value fixed when the plan is built.
Valor NodoValor(Valor valor) {
    Valor n = Nodo(TipoNodo::Valor);
    n.ComoHash().Asignar("valor", std::move(valor));
    return n;
}

}  // namespace

// --- Building --------------------------------------------------------------------------

Valor TEvaluadorFormulas::CompileFormulaPlan(const Valor& formula) {
    // almacen backs the view when the formula value is not a text.
    std::string almacen;
    // The cache key is the text after escaner::QuitarParentesis. Texts that differ only in what it
    // strips therefore share one plan.
    Valor plan = PlanCompilado(escaner::QuitarParentesis(ValorAStringVista(formula, almacen)));
    // Callers evaluate the plans they compile, often once per record.
    if (usarNativo_ && plan.EsHash()) {
        nativo::Almacen& a = Nativos();
        const nativo::NodoPlan* raiz = RegistrarPlan(plan);
        // The accumulators decide an IIF's condition once for several
        // accumulators and then evaluate the branch they need: its parts
        // get the native trees already made for them.
        if (raiz->clase == TipoNodo::Si && raiz->cuenta == 3) {
            const char* partes[] = {"condition", "true", "false"};
            for (std::size_t k = 0; k < 3; ++k) {
                const Valor& parte = Campo(plan.ComoHash(), partes[k]);
                if (parte.EsHash()) a.porPlan.try_emplace(&parte.ComoHash(), parte, &raiz->ramas.hijos[k]);
            }
        }
    }
    return plan;
}

// Plans are cached per text. A stored false marker means the text had no plan, so the cached
// result is nil and the build is not repeated. On a miss the plan is built from depth 0.
Valor TEvaluadorFormulas::PlanCompilado(std::string_view clave) {
    if (const Valor* hecho = hExecutablePlanCache->Buscar(clave)) return hecho->EsHash() ? *hecho : Valor();
    // ConstruirPlan only ever sets the flag to true, so it must be cleared before each build.
    // Otherwise a deep earlier text would taint this one.
    planHondo_ = false;
    Valor plan = ConstruirPlan(clave, 0);
    // A formula too deep at any part gets no plan at all. Its text is recorded so DemasiadoHondo
    // can report it.
    if (planHondo_) {
        plan = Valor();
        textosHondos_.emplace(clave);
    }
    // TextoCompartido lets a long key reuse a buffer that already serves as another cache key.
    hExecutablePlanCache->Asignar(TextoCompartido(clave), plan.EsHash() ? plan : Valor::Logico(false));
    return plan;
}

// The empty test comes first, so the usual case with no deep texts does not build a std::string.
bool TEvaluadorFormulas::DemasiadoHondo(std::string_view clave) const {
    return !textosHondos_.empty() && textosHondos_.count(std::string(clave)) > 0;
}

// Classifies the text, then builds the children at depth + 1. A child with no plan makes its
// parent nil. propio is the part's own text value when the caller has it, so the classification
// cache can key on that value.
Valor TEvaluadorFormulas::ConstruirPlan(std::string_view texto, int profundidad, const Valor* propio) {
    // Too tall: the whole formula answers the nesting error (see
    // kProfundidadMaxima).
    if (profundidad > kProfundidadMaxima) {
        planHondo_ = true;
        return Valor();
    }
    const std::string_view t = escaner::QuitarParentesis(texto);
    // Clasificar caches by t and always returns a hash record, which the next line relies on.
    const Valor registro = Clasificar(t, propio);
    const ValorHash& r = registro.ComoHash();
    using registros::Clase;
    const std::optional<Clase> clase = registros::ClaseDe(r);
    // A record whose "tipo" names no Clase has no plan.
    if (!clase) return Valor();
    // A part's own text value goes along: its classification's key shares it.
    auto hijo = [&](const Valor& v) { return ConstruirPlan(TextoDe(v), profundidad + 1, &v); };
    // Plans for every text of an array, or nil when one has none.
    auto hijos = [&](const Valor& lista, bool vacioEsTexto) -> Valor {
        // A field that is not an array gives an empty list, so the node has no children; this is
        // not treated as a failure.
        Valor a = Valor::NuevoArray();
        if (!lista.EsArray()) return a;
        for (const Valor& e : lista.ComoArray().Elementos()) {
            // Used only for ordinary function arguments. An empty argument becomes a value node
            // holding "" and is not classified.
            if (vacioEsTexto && TextoDe(e).empty()) {
                a.ComoArray().Agregar(NodoValor(Valor::Texto("")));
                continue;
            }
            Valor p = hijo(e);
            // A single part without a plan drops the whole list.
            if (!p.EsHash()) return Valor();
            a.ComoArray().Agregar(std::move(p));
        }
        return a;
    };

    switch (*clase) {
        // The literal is resolved now against the empty variable set vacio_, so its value is fixed
        // in the plan.
        case Clase::Literal: return NodoValor(ResolverOperando(t, vacio_));
        case Clase::Argumento: {
            // The checks run in order: truth words, then named constants, then identifiers, which
            // become variable nodes. Any other text has no plan.
            if (auto palabra = operaciones::PalabraDeVerdad(t)) return NodoValor(Valor::Logico(*palabra));
            if (const Valor* constante = BuscarConstante(t)) return NodoValor(*constante);
            if (!escaner::EsIdentificador(t)) return Valor();
            Valor n = Nodo(TipoNodo::Variable);
            n.ComoHash().Asignar("nombre", Valor::Texto(t));
            return n;
        }
        case Clase::Comparacion: {
            // Both sides must have plans. The operator text is copied from the classification
            // record.
            Valor izquierda = hijo(Campo(r, "left"));
            if (!izquierda.EsHash()) return Valor();
            Valor derecha = hijo(Campo(r, "right"));
            if (!derecha.EsHash()) return Valor();
            Valor n = Nodo(TipoNodo::Comparacion);
            ValorHash& h = n.ComoHash();
            h.Asignar("left", std::move(izquierda));
            h.Asignar("operator", Campo(r, "operator"));
            h.Asignar("right", std::move(derecha));
            return n;
        }
        case Clase::Not: {
            Valor c = hijo(Campo(r, "expresion"));
            if (!c.EsHash()) return Valor();
            Valor n = Nodo(TipoNodo::Not);
            n.ComoHash().Asignar("child", std::move(c));
            return n;
        }
        case Clase::And:
        case Clase::Or:
        case Clase::Suma: {
            Valor c = hijos(Campo(r, "partes"), false);
            if (!c.EsArray()) return Valor();
            // Maps the three classes onto their node types; And and Or are evaluated by
            // ReglaConjuncion, Suma by ReglaSuma.
            Valor n = Nodo(*clase == Clase::And ? TipoNodo::And : *clase == Clase::Or ? TipoNodo::Or : TipoNodo::Suma);
            n.ComoHash().Asignar("children", std::move(c));
            return n;
        }
        case Clase::Funcion: {
            const Valor& nombre = Campo(r, "funcion");
            const Valor& argumentos = Campo(r, "argumentos");
            // Conditionals are recognised by the record's upper-cased "clave" and need exactly
            // three arguments: condition, true branch and false branch.
            if (registros::EsCondicional(TextoDe(Campo(r, "clave")))) {
                if (!argumentos.EsArray() || argumentos.ComoArray().Tamano() != 3) return Valor();
                // An empty argument is classified like any text: the truth
                // word "", so a value node holding false.
                Valor c = hijos(argumentos, false);
                if (!c.EsArray()) return Valor();
                const auto& e = c.ComoArray().Elementos();
                Valor n = Nodo(TipoNodo::Si);
                ValorHash& h = n.ComoHash();
                h.Asignar("condition", e[0]);
                h.Asignar("true", e[1]);
                h.Asignar("false", e[2]);
                return n;
            }
            // Engine functions keep their argument texts unplanned and pass them to MotorVista at
            // evaluation. An argument field that is not an array becomes an empty one.
            if (EsMotor(TextoDe(nombre))) {
                Valor n = Nodo(TipoNodo::Motor);
                n.ComoHash().Asignar("name", nombre);
                n.ComoHash().Asignar("arguments", argumentos.EsArray() ? argumentos : Valor::NuevoArray());
                return n;
            }
            // Other functions get planned arguments, with empty arguments turned into "".
            Valor c = hijos(argumentos, true);
            if (!c.EsArray()) return Valor();
            Valor n = Nodo(TipoNodo::Funcion);
            n.ComoHash().Asignar("name", nombre);
            n.ComoHash().Asignar("children", std::move(c));
            return n;
        }
        case Clase::Aritmetica: return Valor();  // arithmetic other than "+" has no plan
    }
    return Valor();
}

// --- Evaluating ----------------------------------------------------------------------------

Valor TEvaluadorFormulas::EvaluateFormulaPlan(const Valor& plan, const Valor& variables) {
    // A hash plan that needs watching goes to EvaluateFormulaPlanVigilado, which wraps a call back
    // to this function in a Vigilancia.
    if (plan.EsHash() && PorVigilar()) return EvaluateFormulaPlanVigilado(plan, variables);
    try {
        if (!plan.EsHash()) return Valor();
        const Valor& vars = VariablesDe(variables);
        // The native tree is used only at depth 0 and only for plans registered in porPlan by the
        // address of their hash. Every other plan is walked node by node.
        if (usarNativo_ && profundidad_ == 0) {
            const nativo::Almacen& a = Nativos();
            auto it = a.porPlan.find(&plan.ComoHash());
            if (it != a.porPlan.end()) return EvaluarNativo(*it->second.second, vars);
        }
        return EvaluarNodo(plan.ComoHash(), vars);
    } catch (const std::bad_alloc&) {
        return MemoriaAgotada();
    }
}

// Walks the plan tree recursively. The Nivel guard tracks depth for each node, and depth and
// exhaustion are checked before any work.
Valor TEvaluadorFormulas::EvaluarNodo(const ValorHash& nodo, const Valor& variables) {
    Nivel nivel(*this);
    // Only an evaluation that is already very deep (or a hand-made, cyclic
    // plan) gets here.
    if (nivel.Excedido()) return ErrorTexto(errores::ExpresionNoValida());
    if (Agotado()) return Agotamiento();
    auto evaluar = [&](const Valor& n) { return n.EsHash() ? EvaluarNodo(n.ComoHash(), variables) : Valor(); };
    // Nodes without "children" borrow this static empty vector, so hijos is always a valid
    // reference.
    static const std::vector<Valor> kNinguno;
    const ValorArray* lista = ArrayDe(Campo(nodo, "children"));
    const std::vector<Valor>& hijos = lista ? lista->Elementos() : kNinguno;
    // Children are evaluated only when a rule calls hijo(k). ReglaSuma and ReglaLlamada therefore
    // decide which ones run and in what order.
    auto hijo = [&](std::size_t k) { return evaluar(hijos[k]); };
    const TipoNodo tipo = registros::NodoDe(nodo);
    switch (tipo) {
        case TipoNodo::Valor: return Campo(nodo, "valor");
        case TipoNodo::Variable: {
            std::string almacen;
            const std::string_view nombre = ValorAStringVista(Campo(nodo, "nombre"), almacen);
            // An exact look-up goes to ResolverVariable. A name found only by BuscarSinCaja goes
            // to VariableVista. A name not found either way gives the NoEncontrada result.
            if (const Valor* v = variables.ComoHash().Buscar(nombre)) return ResolverVariable(nombre, *v, variables);
            if (variables.ComoHash().BuscarSinCaja(nombre)) return VariableVista(nombre, variables);
            return NoEncontrada(nombre);
        }
        case TipoNodo::Comparacion: {
            std::string almacen;
            // The rule receives a getter: index 0 evaluates "left" and any other index evaluates
            // "right".
            return ReglaComparacion(ValorAStringVista(Campo(nodo, "operator"), almacen),
                                    [&](std::size_t k) { return evaluar(Campo(nodo, k == 0 ? "left" : "right")); });
        }
        case TipoNodo::And:
        case TipoNodo::Or:
            // Truth is tested per child inside the lambda, so whether evaluation stops early is up
            // to ReglaConjuncion.
            return ReglaConjuncion(tipo == TipoNodo::Or, hijos,
                                   [&](const Valor& h) { return operaciones::Veraz(evaluar(h)); });
        case TipoNodo::Not: return Valor::Logico(!operaciones::Veraz(evaluar(Campo(nodo, "child"))));
        case TipoNodo::Suma: return ReglaSuma(hijos.size(), hijo);
        case TipoNodo::Si: {
            // Only the chosen branch is evaluated.
            const bool verdad = operaciones::Veraz(evaluar(Campo(nodo, "condition")));
            return evaluar(Campo(nodo, verdad ? "true" : "false"));
        }
        case TipoNodo::Motor: {
            std::string almacen;
            // The argument texts are passed unevaluated. ArrayDe gives null when the field is not
            // an array.
            return MotorVista(ValorAStringVista(Campo(nodo, "name"), almacen), ArrayDe(Campo(nodo, "arguments")),
                              variables);
        }
        case TipoNodo::Funcion: return ReglaLlamada(Campo(nodo, "name"), -1, hijos.size(), hijo);
        // Unknown node types and non-hash nodes give nil.
        case TipoNodo::Desconocido:
        case TipoNodo::Nada: break;
    }
    return Valor();
}

}  // namespace ovrin
