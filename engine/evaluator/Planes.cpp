// Executable formula plans: trees of ValorHash nodes built once per text
// from its classification.
#include <new>
#include <string>
#include <vector>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Nativo.h"
#include "evaluator/internal/Operaciones.h"
#include "values/Ayudantes.h"
#include "values/Errores.h"

namespace ovrin {

namespace {

Valor Nodo(std::string_view tipo) {
    Valor n = Valor::NuevoHash();
    n.ComoHash().Asignar("tipo", Valor::Texto(tipo));
    return n;
}

Valor NodoValor(Valor valor) {
    Valor n = Nodo("value");
    n.ComoHash().Asignar("valor", std::move(valor));
    return n;
}

const Valor& Campo(const ValorHash& h, std::string_view clave) {
    static const Valor kNil;
    const Valor* v = h.Buscar(clave);
    return v ? *v : kNil;
}

std::string_view TextoDe(const Valor& v) { return v.EsTexto() ? v.ComoTexto() : std::string_view(); }

}  // namespace

// --- Building --------------------------------------------------------------------------

Valor TEvaluadorFormulas::CompileFormulaPlan(const Valor& formula) {
    std::string almacen;
    Valor plan = PlanCompilado(escaner::QuitarParentesis(ValorAStringVista(formula, almacen)));
    // Callers evaluate the plans they compile, often once per record.
    if (usarNativo_ && plan.EsHash()) {
        Nativos();
        RegistrarPlan(plan);
    }
    return plan;
}

Valor TEvaluadorFormulas::PlanCompilado(std::string_view clave) {
    if (const Valor* hecho = hExecutablePlanCache->Buscar(clave)) return hecho->EsHash() ? *hecho : Valor();
    planHondo_ = false;
    Valor plan = ConstruirPlan(clave, 0);
    if (planHondo_) {
        plan = Valor();
        textosHondos_.emplace(clave);
    }
    hExecutablePlanCache->Asignar(clave, plan.EsHash() ? plan : Valor::Logico(false));
    return plan;
}

bool TEvaluadorFormulas::DemasiadoHondo(std::string_view clave) const {
    return !textosHondos_.empty() && textosHondos_.count(std::string(clave)) > 0;
}

Valor TEvaluadorFormulas::BuildExecutablePlan(const Valor& texto) {
    std::string almacen;
    return ConstruirPlan(ValorAStringVista(texto, almacen), 0);
}

Valor TEvaluadorFormulas::ConstruirPlan(std::string_view texto, int profundidad) {
    // Too tall: the whole formula answers the nesting error (see
    // kProfundidadMaxima).
    if (profundidad > kProfundidadMaxima) {
        planHondo_ = true;
        return Valor();
    }
    const std::string_view t = escaner::QuitarParentesis(texto);
    const Valor registro = Clasificar(t);
    const ValorHash& r = registro.ComoHash();
    const std::string_view tipo = TextoDe(Campo(r, "tipo"));
    auto hijo = [&](const Valor& v) { return ConstruirPlan(TextoDe(v), profundidad + 1); };
    // Plans for every text of an array, or nil when one has none.
    auto hijos = [&](const Valor& lista, bool vacioEsTexto) -> Valor {
        Valor a = Valor::NuevoArray();
        if (!lista.EsArray()) return a;
        for (const Valor& e : lista.ComoArray().Elementos()) {
            if (vacioEsTexto && TextoDe(e).empty()) {
                a.ComoArray().Agregar(NodoValor(Valor::Texto("")));
                continue;
            }
            Valor p = hijo(e);
            if (!p.EsHash()) return Valor();
            a.ComoArray().Agregar(std::move(p));
        }
        return a;
    };

    if (tipo == "literal") return NodoValor(ResolverOperando(t, vacio_));
    if (tipo == "argumento") {
        if (auto palabra = operaciones::PalabraDeVerdad(t)) return NodoValor(Valor::Logico(*palabra));
        if (const Valor* constante = BuscarConstante(t)) return NodoValor(*constante);
        if (!escaner::EsIdentificador(t)) return Valor();
        Valor n = Nodo("variable");
        n.ComoHash().Asignar("nombre", Valor::Texto(t));
        return n;
    }
    if (tipo == "comparacion") {
        Valor izquierda = hijo(Campo(r, "left"));
        if (!izquierda.EsHash()) return Valor();
        Valor derecha = hijo(Campo(r, "right"));
        if (!derecha.EsHash()) return Valor();
        Valor n = Nodo("comparison");
        ValorHash& h = n.ComoHash();
        h.Asignar("left", std::move(izquierda));
        h.Asignar("operator", Campo(r, "operator"));
        h.Asignar("right", std::move(derecha));
        return n;
    }
    if (tipo == "not") {
        Valor c = hijo(Campo(r, "expresion"));
        if (!c.EsHash()) return Valor();
        Valor n = Nodo("not");
        n.ComoHash().Asignar("child", std::move(c));
        return n;
    }
    if (tipo == "and" || tipo == "or" || tipo == "suma") {
        Valor c = hijos(Campo(r, "partes"), false);
        if (!c.EsArray()) return Valor();
        Valor n = Nodo(tipo == "suma" ? "sum" : tipo);
        n.ComoHash().Asignar("children", std::move(c));
        return n;
    }
    if (tipo == "funcion") {
        const Valor& nombre = Campo(r, "funcion");
        const std::string_view clave = TextoDe(Campo(r, "clave"));
        const Valor& argumentos = Campo(r, "argumentos");
        if (clave == "IF" || clave == "IIF" || clave == "COND") {
            if (!argumentos.EsArray() || argumentos.ComoArray().Tamano() != 3) return Valor();
            // An empty argument is classified like any text: the truth word
            // "", so a value node holding false.
            Valor c = hijos(argumentos, false);
            if (!c.EsArray()) return Valor();
            const auto& e = c.ComoArray().Elementos();
            Valor n = Nodo("if");
            ValorHash& h = n.ComoHash();
            h.Asignar("condition", e[0]);
            h.Asignar("true", e[1]);
            h.Asignar("false", e[2]);
            return n;
        }
        if (EsMotor(TextoDe(nombre))) {
            Valor n = Nodo("engine_function");
            n.ComoHash().Asignar("name", nombre);
            n.ComoHash().Asignar("arguments", argumentos.EsArray() ? argumentos : Valor::NuevoArray());
            return n;
        }
        Valor c = hijos(argumentos, true);
        if (!c.EsArray()) return Valor();
        Valor n = Nodo("function");
        n.ComoHash().Asignar("name", nombre);
        n.ComoHash().Asignar("children", std::move(c));
        return n;
    }
    return Valor();  // arithmetic other than "+" has no plan
}

// --- Evaluating ----------------------------------------------------------------------------

Valor TEvaluadorFormulas::EvaluateFormulaPlan(const Valor& plan, const Valor& variables) {
    if (plan.EsHash() && PorVigilar()) return EvaluateFormulaPlanVigilado(plan, variables);
    try {
        if (!plan.EsHash()) return Valor();
        const Valor& vars = variables.EsHash() ? variables : vacio_;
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

Valor TEvaluadorFormulas::EvaluateFormulaPlanInternal(const Valor& nodo, const Valor& variables) {
    if (!nodo.EsHash()) return Valor();
    return EvaluarNodo(nodo.ComoHash(), variables.EsHash() ? variables : vacio_);
}

bool TEvaluadorFormulas::FormulaPlanTruthy(const Valor& valor) { return operaciones::Veraz(valor); }

Valor TEvaluadorFormulas::EvaluarNodo(const ValorHash& nodo, const Valor& variables) {
    Nivel nivel(*this);
    // Only an evaluation that is already very deep (or a hand-made, cyclic
    // plan) gets here.
    if (nivel.Excedido()) return ErrorTexto(errores::ExpresionNoValida());
    if (Agotado()) return Agotamiento();
    auto evaluar = [&](const Valor& n) { return n.EsHash() ? EvaluarNodo(n.ComoHash(), variables) : Valor(); };
    const std::string_view tipo = TextoDe(Campo(nodo, "tipo"));
    if (tipo == "value") return Campo(nodo, "valor");
    if (tipo == "variable") {
        std::string almacen;
        const std::string_view nombre = ValorAStringVista(Campo(nodo, "nombre"), almacen);
        if (const Valor* v = variables.ComoHash().Buscar(nombre)) return ResolverVariable(nombre, *v, variables);
        if (variables.ComoHash().BuscarSinCaja(nombre)) return VariableVista(nombre, variables);
        return NoEncontrada(nombre);
    }
    if (tipo == "comparison") {
        Valor izquierda = evaluar(Campo(nodo, "left"));
        Valor derecha = evaluar(Campo(nodo, "right"));
        std::string almacen;
        return Valor::Logico(
            operaciones::Comparar(izquierda, ValorAStringVista(Campo(nodo, "operator"), almacen), derecha));
    }
    if (tipo == "and" || tipo == "or") {
        const bool esOr = tipo == "or";
        const Valor& hijos = Campo(nodo, "children");
        if (hijos.EsArray()) {
            for (const Valor& h : hijos.ComoArray().Elementos()) {
                const bool verdad = operaciones::Veraz(evaluar(h));
                if (esOr && verdad) return Valor::Logico(true);
                if (!esOr && !verdad) return Valor::Logico(false);
            }
        }
        return Valor::Logico(!esOr);
    }
    if (tipo == "not") return Valor::Logico(!operaciones::Veraz(evaluar(Campo(nodo, "child"))));
    if (tipo == "sum") {
        std::vector<Valor> valores;
        const Valor& hijos = Campo(nodo, "children");
        if (hijos.EsArray()) {
            valores.reserve(hijos.ComoArray().Tamano());
            for (const Valor& h : hijos.ComoArray().Elementos()) valores.push_back(evaluar(h));
        }
        return vigilando_ ? SumarVigilado(valores) : operaciones::AplicarSuma(valores);
    }
    if (tipo == "if") {
        const bool verdad = operaciones::Veraz(evaluar(Campo(nodo, "condition")));
        return evaluar(Campo(nodo, verdad ? "true" : "false"));
    }
    if (tipo == "engine_function") {
        std::string almacen;
        const Valor& argumentos = Campo(nodo, "arguments");
        return MotorVista(ValorAStringVista(Campo(nodo, "name"), almacen),
                          argumentos.EsArray() ? &argumentos.ComoArray() : nullptr, variables);
    }
    if (tipo == "function") {
        std::vector<Valor> valores;
        const Valor& hijos = Campo(nodo, "children");
        if (hijos.EsArray()) {
            valores.reserve(hijos.ComoArray().Tamano());
            for (const Valor& h : hijos.ComoArray().Elementos()) valores.push_back(evaluar(h));
        }
        return LlamarBiblioteca(Campo(nodo, "name"), valores);
    }
    return Valor();
}


}  // namespace ovrin
