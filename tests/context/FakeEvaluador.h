// A small scriptable evaluator for the context's unit tests. It understands
// just enough to exercise the context: names looked up exactly, whole-number
// and quoted literals, handlers registered per formula text, and plans made
// of "value", "variable", "comparison" ("==", ">"), "if" nodes. It counts the
// calls the tests care about. `Completo(false)` makes it offer none of the
// optional operations.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "comun/Construir.h"
#include "context/IConectorDatos.h"
#include "evaluator/IEvaluador.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::prueba {

// Each entry point answers from the public maps and counters, so a test sets manejadores, planes
// and retirados before handing the fake to a context, then reads the counters afterwards.
// Positions in its arrays are counted from 1: En(1) is the first element.
class FakeEvaluador : public IEvaluador {
public:
    using Manejador = std::function<Valor(FakeEvaluador&, const ValorHash& variables)>;

    // With completo false, Ofrece reports no operation as offered, whatever retirados holds.
    explicit FakeEvaluador(bool completo = true) : completo_(completo) {}
    std::string_view NombreClase() const noexcept override { return "FakeEvaluador"; }

    bool Ofrece(Operacion op) const noexcept override { return completo_ && !retirados.count(op); }

    // Formula text -> handler that answers it.
    std::map<std::string, Manejador, std::less<>> manejadores;
    // Formula text -> plan handed out by CompileFormulaPlan.
    std::map<std::string, Valor, std::less<>> planes;
    // Optional operations withdrawn one by one.
    std::set<Operacion> retirados;

    // Kept in call order so that Estado can read the latest one.
    std::vector<Valor> estados;  // every SetEstadoEjecucion argument
    Valor opciones;
    std::string ultimoError;
    // Counts every EvaluarFormula call, including those made through Evaluar, EvaluarTexto and
    // EvaluarCondicion. Plan evaluation does not count.
    int evaluacionesFormula = 0;
    int limpiezasCacheResuelta = 0;
    int compilaciones = 0;
    // Counts calls, not comparisons: one call that checks several conditions adds 1.
    int condicionesSimples = 0;
    // Counts every comparison node evaluated, including one nested inside an if node's condition.
    int nodosCondicion = 0;
    // When set, EvaluarCondicion throws before evaluating anything, so evaluacionesFormula does
    // not move.
    bool fallarEnCondicion = false;

    // Only valid after at least one SetEstadoEjecucion call, and only when that last state is a
    // record.
    const ValorHash& Estado() const { return estados.back().ComoHash(); }

    IEvaluador& SetEstadoEjecucion(const Valor& estado) override {
        estados.push_back(estado);
        return *this;
    }

    Valor Evaluar(const Valor& formula, const Valor& variables) override {
        // Only Evaluar clears the error first. EvaluarFormula called directly, as EvaluarCondicion
        // does, keeps any error already set.
        ultimoError.clear();
        return EvaluarFormula(formula, variables);
    }

    Valor EvaluarTexto(const Valor& formula, const Valor& variables) override {
        // Goes through Evaluar, so it also clears the last error.
        return Valor::Texto(ValorAString(Evaluar(formula, variables)));
    }

    Valor EvaluarFormula(const Valor& formula, const Valor& variables) override {
        ++evaluacionesFormula;
        // Variables that are not a record are treated as an empty set of variables.
        static const ValorHash kVacio;
        const ValorHash& vars = variables.EsHash() ? variables.ComoHash() : kVacio;
        const std::string texto(RecortarAmbos(ValorAString(formula)));
        // A handler takes priority over every literal rule. For example, a handler registered for
        // "5" replaces the number 5.
        if (auto m = manejadores.find(texto); m != manejadores.end()) return m->second(*this, vars);
        // "'abc'" gives the text abc. A lone "'" is too short and falls through to the later
        // rules.
        if (texto.size() >= 2 && texto.front() == '\'' && texto.back() == '\'') {
            return Valor::Texto(std::string_view(texto).substr(1, texto.size() - 2));
        }
        // Only unsigned digit strings count as numbers. "-1" and "1.5" are looked up as variable
        // names instead.
        if (!texto.empty() && texto.find_first_not_of("0123456789") == std::string::npos) {
            return TextoANumero(texto);
        }
        // The lookup is exact, with no change of case, against the trimmed text.
        if (const Valor* v = vars.Buscar(std::string_view(texto))) return *v;
        // The error is returned as an ordinary text value. Callers can tell it from a real text
        // only through GetLastError or EsResultadoError.
        return Error("[Variable no encontrada: " + texto + "]");
    }

    bool CumpleCondicion(const Valor& condicion, const Valor& variables) override {
        const Valor r = EvaluarCondicion(condicion, variables);
        // Reads the "lVisible" field of the record that EvaluarCondicion builds.
        return r.ComoHash().Obtener("lVisible").ComoLogico();
    }

    Valor EvaluarCondicion(const Valor& condicion, const Valor& variables) override {
        if (fallarEnCondicion) throw std::runtime_error("fallo del evaluador");
        const Valor v = EvaluarFormula(condicion, variables);
        auto r = Crear<ValorHash>();
        // Any error set, even one left from an earlier call, makes the condition invalid instead
        // of false.
        if (!ultimoError.empty()) {
            r->Asignar("lVisible", Valor::Logico(false));
            r->Asignar("cMotivo", Valor::Texto("condicion no valida"));
        } else {
            // A logical is taken as it is. Any other value counts as true when its text form is
            // not empty.
            const bool visible = v.EsLogico() ? v.ComoLogico() : !ValorAString(v).empty();
            r->Asignar("lVisible", Valor::Logico(visible));
            r->Asignar("cMotivo", Valor::Texto(visible ? "" : "condicion falsa"));
        }
        return Valor::Hash(std::move(r));
    }

    Valor Error(std::string texto) {
        // Error both records the message and returns it, so handlers can fail with `return
        // ev.Error(...)`.
        ultimoError = texto;
        return Valor::Texto(texto);
    }

    IEvaluador& SetOpciones(const Valor& o) override {
        opciones = o;
        return *this;
    }
    IEvaluador& ClearResolvedVariableCache() override {
        ++limpiezasCacheResuelta;
        return *this;
    }
    IEvaluador& ResetLastError() override {
        ultimoError.clear();
        return *this;
    }
    Valor GetLastError() override { return Valor::Texto(ultimoError); }
    // Ignores both arguments and reports only whether an error is currently set.
    bool EsResultadoError(const Valor&, const Valor&) override { return !ultimoError.empty(); }

    Valor CompileFormulaPlan(const Valor& formula) override {
        ++compilaciones;
        // The lookup uses the exact text, without the trimming that EvaluarFormula applies. A miss
        // still counts as a compilation and gives a nil value.
        auto p = planes.find(ValorAString(formula));
        return p == planes.end() ? Valor() : p->second;
    }

    Valor EvaluateFormulaPlan(const Valor& plan, const Valor& variables) override {
        // A plan that is not a record, or a node of unknown type, evaluates to nil without setting
        // an error.
        if (!plan.EsHash()) return Valor();
        const ValorHash& nodo = plan.ComoHash();
        const std::string_view tipo = nodo.Obtener("tipo").ComoTexto();
        if (tipo == "value") return nodo.Obtener("valor");
        if (tipo == "variable") {
            const std::string nombre = ValorAString(nodo.Obtener("nombre"));
            // Looks in the Valor passed in, not in a record copy. A missing name sets the error,
            // as the formula path does.
            if (const Valor* v = HashBuscar(variables, nombre)) return *v;
            return Error("[Variable no encontrada: " + nombre + "]");
        }
        if (tipo == "comparison") {
            ++nodosCondicion;
            return Valor::Logico(Comparar(EvaluateFormulaPlan(nodo.Obtener("left"), variables),
                                          ValorAString(nodo.Obtener("operator")),
                                          EvaluateFormulaPlan(nodo.Obtener("right"), variables)));
        }
        if (tipo == "if") {
            const Valor c = EvaluateFormulaPlan(nodo.Obtener("condition"), variables);
            // Uses the same truth rule as EvaluarCondicion, and evaluates only the branch that is
            // chosen.
            const bool si = c.EsLogico() ? c.ComoLogico() : !ValorAString(c).empty();
            return EvaluateFormulaPlan(nodo.Obtener(si ? "true" : "false"), variables);
        }
        return Valor();
    }

    // Simple plans: [[[left, op, right]], trueOperand, falseOperand] with
    // operands [1, constant] or [2, field].
    Valor CompileSimpleAccumulatorPlan(const Valor& plan) override {
        const ValorHash& nodo = plan.ComoHash();
        const Valor& c = nodo.Obtener("condition");
        // Only a comparison at the top gives a simple plan. Any other condition gives nil, which
        // tells the caller to take another path.
        if (ValorAString(c.ComoHash().Obtener("tipo")) != "comparison") return Valor();
        // A value node becomes [1, value]. Any other node becomes [2, nombre], so a nested node
        // that has no "nombre" key gives [2, nil].
        const auto operando = [](const Valor& n) {
            const ValorHash& h = n.ComoHash();
            if (ValorAString(h.Obtener("tipo")) == "value") return Lista({N(1), h.Obtener("valor")});
            return Lista({N(2), h.Obtener("nombre")});
        };
        const ValorHash& ch = c.ComoHash();
        Valor condicion = Lista({operando(ch.Obtener("left")), ch.Obtener("operator"), operando(ch.Obtener("right"))});
        // PlanPorTipo("A") gives [[[[2, "OMEMQUERY.TIPODOC"], "==", [1, "A"]]], [2,
        // "LINEAS_FACTURA.TOTAL_LINEA"], [1, 0]].
        return Lista({Lista({condicion}), operando(nodo.Obtener("true")), operando(nodo.Obtener("false"))});
    }

    bool EvaluateSimpleAccumulatorCondition(const Valor& simple, const Valor& variables) override {
        ++condicionesSimples;
        // Every condition in the list must hold. An empty list counts as met.
        for (const Valor& c : simple.ComoArray().En(1).ComoArray().Elementos()) {
            const ValorArray& a = c.ComoArray();
            if (!Comparar(Operando(a.En(1), variables), ValorAString(a.En(2)), Operando(a.En(3), variables))) {
                return false;
            }
        }
        return true;
    }

    Valor EvaluateSimpleAccumulatorValue(const Valor& simple, bool cumple, const Valor& variables) override {
        // Position 2 holds the true operand and position 3 the false operand.
        return Operando(simple.ComoArray().En(cumple ? 2 : 3), variables);
    }

    bool SimpleAccumulatorFalseIsZero(const Valor& simple) override {
        const ValorArray& f = simple.ComoArray().En(3).ComoArray();
        // True only for a constant false operand that is a number equal to 0. A false branch of
        // [1, 0] passes, while [1, 1] and [2, field] do not.
        return f.En(1).ComoEntero() == 1 && f.En(2).EsNumero() && f.En(2).ComoDoble() == 0;
    }

private:
    bool completo_;

    static Valor Operando(const Valor& operando, const Valor& variables) {
        const ValorArray& a = operando.ComoArray();
        // A field that is missing gives nil without setting ultimoError, unlike the plan and
        // formula paths.
        if (a.En(1).ComoEntero() == 1) return a.En(2);
        const Valor* v = HashBuscar(variables, ValorAString(a.En(2)));
        return v ? *v : Valor();
    }

    static bool Comparar(const Valor& a, const std::string& op, const Valor& b) {
        const std::string ta = ValorAString(a), tb = ValorAString(b);
        // "==" needs the same type and the same text, so the number 5 and the text "5" are not
        // equal. ">" compares only numbers. Any other operator is false.
        if (op == "==") return a.Tipo() == b.Tipo() && ta == tb;
        if (op == ">") return a.EsNumero() && b.EsNumero() && a.ComoDoble() > b.ComoDoble();
        return false;
    }
};

// Plan nodes for the fake's plans.
inline Valor NodoValor(Valor v) { return Hash({{"tipo", T("value")}, {"valor", std::move(v)}}); }
// The keys match the ones that EvaluateFormulaPlan and CompileSimpleAccumulatorPlan read.
inline Valor NodoVariable(std::string_view nombre) {
    return Hash({{"tipo", T("variable")}, {"nombre", T(nombre)}});
}
inline Valor NodoComparacion(Valor izq, std::string_view op, Valor der) {
    return Hash({{"tipo", T("comparison")}, {"left", std::move(izq)}, {"operator", T(op)}, {"right", std::move(der)}});
}
inline Valor NodoSi(Valor condicion, Valor si, Valor no) {
    return Hash({{"tipo", T("if")}, {"condition", std::move(condicion)}, {"true", std::move(si)}, {"false", std::move(no)}});
}

// In-memory connector whose records can be changed by the test.
class FakeConector : public IConectorDatos {
public:
    std::string_view NombreClase() const noexcept override { return "FakeConector"; }
    Valor variables = Valor::NuevoHash();
    Valor datos = Valor::NuevoHash();
    // Counts only GetVariables calls. GetData is not counted.
    int llamadas = 0;
    Valor GetVariables() override {
        ++llamadas;
        return variables;
    }
    Valor GetData() override { return datos; }
};

}  // namespace ovrin::prueba
