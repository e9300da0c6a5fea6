// Reduced plans of simple conditional accumulator formulas:
// IF(field op constant .AND. ..., operand, operand), evaluated per record
// without any formula machinery.
#include <string>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Operaciones.h"
#include "evaluator/internal/Registros.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

namespace {

// Operand kinds: [1, constant] or [2, field name].
constexpr std::int64_t kConstante = 1;
constexpr std::int64_t kCampo = 2;

using registros::Campo;
using TipoNodo = registros::Nodo;

// Builds the two-element operand form [kind, content] that EsOperandoDe and
// EvaluateSimpleAccumulatorOperand read back. For example, Par(kCampo, Valor::Texto("CLI.SALDO"))
// gives [2, "CLI.SALDO"].
Valor Par(std::int64_t clase, Valor contenido) {
    Valor a = Valor::NuevoArray();
    a.ComoArray().Agregar(Valor::Entero(clase));
    a.ComoArray().Agregar(std::move(contenido));
    return a;
}

// The three elements of a simple plan, or nullptr.
const std::vector<Valor>* Elementos(const Valor& plan) {
    // A reduced plan is [conditions, true operand, false operand]. Any further elements are
    // ignored, and anything that is not an array of at least three gives nullptr, so callers
    // answer false or nil.
    if (!plan.EsArray() || plan.ComoArray().Tamano() < 3) return nullptr;
    return &plan.ComoArray().Elementos();
}

// True only for an array of at least two elements whose first element is a number equal to clase.
// Element 1 is the content.
bool EsOperandoDe(const Valor& operando, std::int64_t clase) {
    if (!operando.EsArray() || operando.ComoArray().Tamano() < 2) return false;
    const Valor& c = operando.ComoArray().Elementos()[0];
    return c.EsNumero() && c.ComoEntero() == clase;
}

}  // namespace

// Turns an If plan node into [condition list, true operand, false operand]. If any part cannot be
// reduced, the result is nil, meaning this formula has no reduced plan.
Valor TEvaluadorFormulas::CompileSimpleAccumulatorPlan(const Valor& plan) {
    if (registros::NodoDe(plan) != TipoNodo::Si) return Valor();
    const ValorHash& h = plan.ComoHash();
    Valor condiciones = BuildSimpleAccumulatorConditions(Campo(h, "condition"));
    // An empty list is refused: EvaluateSimpleAccumulatorCondition would treat it as always met.
    // This can happen with an And node that has no children.
    if (!condiciones.EsArray() || condiciones.ComoArray().Vacio()) return Valor();
    Valor siCumple = BuildSimpleAccumulatorOperand(Campo(h, "true"));
    if (siCumple.EsNil()) return Valor();
    Valor siNo = BuildSimpleAccumulatorOperand(Campo(h, "false"));
    if (siNo.EsNil()) return Valor();
    Valor r = Valor::NuevoArray();
    r.ComoArray().Agregar(std::move(condiciones));
    r.ComoArray().Agregar(std::move(siCumple));
    r.ComoArray().Agregar(std::move(siNo));
    return r;
}

// Flattens a condition tree into a list of [left operand, operator text, right operand] triples.
// Only comparisons and Ands of them qualify; Or, Not and every other node give nil. Nested Ands
// flatten, so AND(a=1, AND(b>2, c<3)) gives three triples.
Valor TEvaluadorFormulas::BuildSimpleAccumulatorConditions(const Valor& nodo) {
    const TipoNodo tipo = registros::NodoDe(nodo);
    // Nada means the node is not a hash. Checking it first keeps ComoHash below on hash nodes
    // only.
    if (tipo == TipoNodo::Nada) return Valor();
    const ValorHash& h = nodo.ComoHash();
    if (tipo == TipoNodo::Comparacion) {
        Valor izquierda = BuildSimpleAccumulatorOperand(Campo(h, "left"));
        Valor derecha = BuildSimpleAccumulatorOperand(Campo(h, "right"));
        if (izquierda.EsNil() || derecha.EsNil()) return Valor();
        Valor condicion = Valor::NuevoArray();
        condicion.ComoArray().Agregar(std::move(izquierda));
        condicion.ComoArray().Agregar(Campo(h, "operator"));
        condicion.ComoArray().Agregar(std::move(derecha));
        Valor lista = Valor::NuevoArray();
        lista.ComoArray().Agregar(std::move(condicion));
        return lista;
    }
    if (tipo == TipoNodo::And) {
        const Valor& hijos = Campo(h, "children");
        if (!hijos.EsArray()) return Valor();
        Valor lista = Valor::NuevoArray();
        for (const Valor& hijo : hijos.ComoArray().Elementos()) {
            Valor parte = BuildSimpleAccumulatorConditions(hijo);
            // One child that cannot be reduced discards the whole And. A child And with no
            // children returns an empty array, which is accepted here and adds no triple.
            if (!parte.EsArray()) return Valor();
            for (const Valor& c : parte.ComoArray().Elementos()) lista.ComoArray().Agregar(c);
        }
        return lista;
    }
    return Valor();
}

// A value node becomes [1, value] and a variable node naming a record field becomes [2, name].
// Every other node gives nil.
Valor TEvaluadorFormulas::BuildSimpleAccumulatorOperand(const Valor& nodo) {
    const TipoNodo tipo = registros::NodoDe(nodo);
    if (tipo == TipoNodo::Valor) return Par(kConstante, Campo(nodo, "valor"));
    if (tipo != TipoNodo::Variable) return Valor();
    const std::string nombre = ovrin::ValorAString(Campo(nodo.ComoHash(), "nombre"));
    // Only record fields ("TABLE.FIELD") qualify; user variables and
    // accumulators need the evaluator.
    if (nombre.empty() || nombre.find('.') == std::string::npos) return Valor();
    // At most the first four characters are upper-cased, so the test ignores case. "var.total" is
    // refused, while "VARIOS.X" gives "VARI" and is kept.
    const std::string prefijo = AMayusculas(std::string_view(nombre).substr(0, 4));
    if (prefijo == "VAR." || prefijo == "SUM.") return Valor();
    return Par(kCampo, Valor::Texto(nombre));
}

// Constants return their content as stored. A field name is looked up through the remembered
// position, then by name in the set, then through VariableVista. An operand of any other form
// gives nil.
Valor TEvaluadorFormulas::EvaluateSimpleAccumulatorOperand(const Valor& operando, const Valor& variables) {
    if (!operando.EsArray() || operando.ComoArray().Tamano() < 2) return Valor();
    const Valor& contenido = operando.ComoArray().Elementos()[1];
    if (EsOperandoDe(operando, kConstante)) return contenido;
    if (!EsOperandoDe(operando, kCampo)) return Valor();
    const Valor& vars = VariablesDe(variables);
    const ValorHash& set = vars.ComoHash();  // read only: a look-up is no change
    // Only a text content can use the remembered position, because CampoRecordado reads it with
    // ComoTexto.
    if (contenido.EsTexto()) {
        if (const Valor* v = CampoRecordado(set, contenido)) return *v;
    }
    // almacen holds the converted name when the content is not a text, so the view stays valid for
    // both look-ups below.
    std::string almacen;
    const std::string_view nombre = ValorAStringVista(contenido, almacen);
    if (const Valor* v = set.Buscar(nombre)) return *v;
    return VariableVista(nombre, vars);
}

const Valor* TEvaluadorFormulas::CampoRecordado(const ValorHash& variables, const Valor& nombre) {
    // The same few names are read from a set that keeps its keys from one
    // record to the next: their places are remembered by the set's key
    // layout. The entry holds the name, so a long name's buffer, which
    // identifies it, stays alive and unique.
    CampoVisto& e = camposVistos_[(nombre.HuellaTexto() * 0x9E3779B97F4A7C15ULL) >> 60];
    const ValorHash::Sello sello = variables.SelloClaves();
    // Both tests are needed. The seal shows the key layout is unchanged, so the stored position
    // still points at the same key. The name test rules out a different name that landed in the
    // same slot.
    if (e.sello == sello && nombre.MismoTextoSabido(e.nombre))
        return &variables.Entradas()[static_cast<std::size_t>(e.posicion)].second;
    const std::ptrdiff_t posicion = variables.Posicion(nombre.ComoTexto());
    // A missing name leaves the slot untouched. The caller then tries a by-name look-up.
    if (posicion < 0) return nullptr;
    e.nombre = nombre;
    e.sello = sello;
    e.posicion = posicion;
    return &variables.Entradas()[static_cast<std::size_t>(posicion)].second;
}

// Every triple must hold, and the first failing comparison returns false. A malformed plan or
// triple is also false, and an empty list would be true.
bool TEvaluadorFormulas::EvaluateSimpleAccumulatorCondition(const Valor& simple, const Valor& variables) {
    const std::vector<Valor>* e = Elementos(simple);
    if (!e || !(*e)[0].EsArray()) return false;
    const Valor& vars = VariablesDe(variables);
    // One buffer serves every operator text. Each view is used only within its own Comparar call.
    std::string almacen;
    for (const Valor& condicion : (*e)[0].ComoArray().Elementos()) {
        if (!condicion.EsArray() || condicion.ComoArray().Tamano() < 3) return false;
        const auto& c = condicion.ComoArray().Elementos();
        Valor izquierda = EvaluateSimpleAccumulatorOperand(c[0], vars);
        Valor derecha = EvaluateSimpleAccumulatorOperand(c[2], vars);
        if (!operaciones::Comparar(izquierda, ValorAStringVista(c[1], almacen), derecha)) return false;
    }
    return true;
}

// cumple picks element 1, the true operand, otherwise element 2, the false operand.
Valor TEvaluadorFormulas::EvaluateSimpleAccumulatorValue(const Valor& simple, bool cumple, const Valor& variables) {
    const std::vector<Valor>* e = Elementos(simple);
    if (!e) return Valor();
    return EvaluateSimpleAccumulatorOperand((*e)[cumple ? 1 : 2], VariablesDe(variables));
}

// True only when the false operand is a numeric constant equal to zero: integer 0, or 0.0 and
// -0.0. A text "0" or a field operand gives false.
bool TEvaluadorFormulas::SimpleAccumulatorFalseIsZero(const Valor& simple) {
    const std::vector<Valor>* e = Elementos(simple);
    if (!e || !EsOperandoDe((*e)[2], kConstante)) return false;
    const Valor& v = (*e)[2].ComoArray().Elementos()[1];
    return v.EsNumero() && (v.EsEntero() ? v.ComoEntero() == 0 : v.ComoDoble() == 0);
}

}  // namespace ovrin
