// The public operations that take Valors and hand views to the private form
// of the same operation: argument conversion and nothing else. The behaviour
// lives in the view forms (Evaluador.cpp, Motor.cpp, Variables.cpp...).
#include <string>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Operaciones.h"
#include "evaluator/internal/Registros.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/Errores.h"

namespace ovrin {

namespace {

// The text form of an argument, viewed for the length of the full
// expression that makes it.
class Vista {
public:
    // The view is taken with almacen_ as its backing store. almacen_ is declared above vista_, so
    // it is already built when ValorAStringVista runs. Keep that member order.
    explicit Vista(const Valor& v) : vista_(ValorAStringVista(v, almacen_)) {}
    // The implicit conversion lets a temporary Vista be passed wherever a std::string_view is
    // expected. The view lasts only until the end of the full expression, so a callee must not
    // keep it.
    operator std::string_view() const noexcept { return vista_; }
    // Copying is deleted because a copy's vista_ could still point into the source's almacen_,
    // which dies with the source.
    Vista(const Vista&) = delete;
    Vista& operator=(const Vista&) = delete;

private:
    std::string almacen_;
    std::string_view vista_;
};

using registros::ArrayDe;

}  // namespace

// --- Lifecycle --------------------------------------------------------------------------

TEvaluadorFormulas& TEvaluadorFormulas::SetFuncFormulas(const Valor& biblioteca) {
    // A Valor that holds no TFuncFormulas object gives null here, and an empty Ref is handed to
    // the other overload instead.
    TFuncFormulas* f = biblioteca.ObjetoComo<TFuncFormulas>();
    return SetFuncFormulas(f ? Ref<TFuncFormulas>(f) : Ref<TFuncFormulas>());
}

// --- Classification and splitting --------------------------------------------------------

Valor TEvaluadorFormulas::PlanFormula(const Valor& texto) { return Clasificar(Vista(texto)); }

// The result is copied into a new text Valor because the Vista's storage ends with this statement.
Valor TEvaluadorFormulas::NormalizarNombreFuncion(const Valor& nombre) {
    return Valor::Texto(escaner::NormalizarNombre(Vista(nombre)));
}

bool TEvaluadorFormulas::ParentesisExternosEnvuelvenTodo(const Valor& texto) {
    return escaner::EnvuelveTodo(Vista(texto));
}

bool TEvaluadorFormulas::EsLiteralTextoCompleto(const Valor& texto) { return escaner::EsLiteralCompleto(Vista(texto)); }

bool TEvaluadorFormulas::IsIdentifier(const Valor& texto) { return escaner::EsIdentificador(Vista(texto)); }

bool TEvaluadorFormulas::EsLlamadaFuncion(const Valor& texto) { return escaner::EsLlamada(Vista(texto)); }

// --- Operands, operators, truth ------------------------------------------------------------

Valor TEvaluadorFormulas::ResolverArgumentoFuncion(const Valor& texto, const Valor& variables) {
    // VariablesDe turns the variables Valor into the form the view operations take; every adapter
    // below that takes variables does the same.
    return ResolverOperando(Vista(texto), VariablesDe(variables));
}

Valor TEvaluadorFormulas::EvaluarOperacionAritmetica(const Valor& partes, const Valor& variables) {
    // Parts that are not an array never reach EvaluarAritmetica; they give the invalid-expression
    // error value.
    if (!partes.EsArray()) return ErrorTexto(errores::ExpresionNoValida());
    return EvaluarAritmetica(partes.ComoArray(), VariablesDe(variables));
}

bool TEvaluadorFormulas::CompararValores(const Valor& izquierda, const Valor& operador, const Valor& derecha) {
    // Only the operator becomes text; both operands go on as Valors, kind untouched.
    return operaciones::Comparar(izquierda, Vista(operador), derecha);
}

Valor TEvaluadorFormulas::ValorBooleanoCondicion(const Valor& texto) {
    // PalabraDeVerdad answers with an optional: text that is no truth word yields an empty Valor,
    // not a false logical.
    auto palabra = operaciones::PalabraDeVerdad(Vista(texto));
    return palabra ? Valor::Logico(*palabra) : Valor();
}

// --- Variables and constants -------------------------------------------------------------------

Valor TEvaluadorFormulas::ValorVariable(const Valor& nombre, const Valor& variables) {
    return VariableVista(Vista(nombre), VariablesDe(variables));
}

Valor TEvaluadorFormulas::ResolveVariableValue(const Valor& nombre, const Valor& valor, const Valor& variables) {
    return ResolverVariable(Vista(nombre), valor, VariablesDe(variables));
}

Valor TEvaluadorFormulas::VariableNoEncontrada(const Valor& nombre) { return NoEncontrada(Vista(nombre)); }

// A name is a constant exactly when the lookup returns a non-null pointer; ValorConstante copies
// the pointed value or gives an empty Valor.
bool TEvaluadorFormulas::EsConstante(const Valor& nombre) { return BuscarConstante(Vista(nombre)) != nullptr; }

Valor TEvaluadorFormulas::ValorConstante(const Valor& nombre) {
    const Valor* v = BuscarConstante(Vista(nombre));
    return v ? *v : Valor();
}

// --- Engine functions and execution state ------------------------------------------------------

bool TEvaluadorFormulas::EsFuncionInternaMotor(const Valor& nombre) { return EsMotor(Vista(nombre)); }

Valor TEvaluadorFormulas::ResolverFuncionInternaMotor(const Valor& nombre, const Valor& argumentos,
                                                      const Valor& variables) {
    // ArrayDe turns the argument Valor into the array form that MotorVista reads.
    return MotorVista(Vista(nombre), ArrayDe(argumentos), VariablesDe(variables));
}

Valor TEvaluadorFormulas::ResolverIf(const Valor& formula, const Valor& argumentos, const Valor& variables) {
    // IF and IIF share one path, so both end in IIfVista with the formula as text.
    return ResolverIIf(formula, argumentos, variables);
}

Valor TEvaluadorFormulas::ResolverIIf(const Valor& formula, const Valor& argumentos, const Valor& variables) {
    return IIfVista(Vista(formula), ArrayDe(argumentos), VariablesDe(variables));
}

Valor TEvaluadorFormulas::AskString(const Valor& argumentos, const Valor& variables) {
    return PreguntaVista(ArrayDe(argumentos), VariablesDe(variables));
}

Valor TEvaluadorFormulas::ProjectPath(const Valor& argumentos, const Valor& variables) {
    return RutaProyectoVista(ArrayDe(argumentos), VariablesDe(variables));
}

Valor TEvaluadorFormulas::Sum(const Valor& formula, const Valor& variables) {
    return SumaVista(Vista(formula), VariablesDe(variables));
}

Valor TEvaluadorFormulas::PageBy(const Valor& clave, const Valor& variables) {
    // The page number is wrapped with Valor::Entero, as is the total in TotalPagesBy.
    return Valor::Entero(PaginaPorClave(Vista(clave), VariablesDe(variables)));
}

Valor TEvaluadorFormulas::TotalPagesBy(const Valor& clave, const Valor& variables) {
    return Valor::Entero(TotalPaginasPorClave(Vista(clave), VariablesDe(variables)));
}

Valor TEvaluadorFormulas::ResolverClavePaginacion(const Valor& clave, const Valor& variables) {
    return Valor::Texto(ClaveVista(Vista(clave), VariablesDe(variables)));
}

Valor TEvaluadorFormulas::PaginasPorClave(const Valor& clave) { return PaginasVista(Vista(clave)); }

Valor TEvaluadorFormulas::EvaluarExpresionRegistroRelativo(const Valor& formula, const Valor& variables,
                                                           const Valor& registro) {
    // A text registro names an entry of the execution state, found with EntradaDeEstado. Any other
    // Valor is passed as the record itself.
    const Valor* r = registro.EsTexto() ? EntradaDeEstado(registro.ComoTexto()) : &registro;
    return RegistroRelativoVista(Vista(formula), VariablesDe(variables), r);
}

Valor TEvaluadorFormulas::GroupChanged(const Valor& formula, const Valor& variables, const Valor& indice) {
    // A numeric indice is cut to its integer part, so 3.7 reads as 3. Otherwise the state's
    // "nIndiceRegistro" number is used, with -1 when it is absent.
    const std::int64_t i = indice.EsNumero() ? ParteEntera(indice).ComoEntero() : NumeroDeEstado("nIndiceRegistro", -1);
    return Valor::Logico(GrupoCambiado(Vista(formula), VariablesDe(variables), i));
}

// --- Plans ------------------------------------------------------------------------------------------

Valor TEvaluadorFormulas::BuildExecutablePlan(const Valor& texto) { return ConstruirPlan(Vista(texto), 0); }

Valor TEvaluadorFormulas::EvaluateFormulaPlanInternal(const Valor& nodo, const Valor& variables) {
    // Only hash nodes are evaluated; any other Valor yields an empty Valor.
    if (!nodo.EsHash()) return Valor();
    return EvaluarNodo(nodo.ComoHash(), VariablesDe(variables));
}

bool TEvaluadorFormulas::FormulaPlanTruthy(const Valor& valor) { return operaciones::Veraz(valor); }

// --- Shared helpers -----------------------------------------------------------------------------------

Valor TEvaluadorFormulas::ValorAString(const Valor& valor) { return Valor::Texto(ovrin::ValorAString(valor)); }

bool TEvaluadorFormulas::EsNumerico(const Valor& valor) { return ovrin::EsNumerico(valor); }

Valor TEvaluadorFormulas::ArgAt(const Valor& lista, const Valor& posicion, const Valor& defecto) {
    // A position that is not a number returns defecto without looking at the list.
    if (!posicion.EsNumero()) return defecto;
    return ovrin::ArgAt(lista, posicion.ComoEntero(), defecto);
}

bool TEvaluadorFormulas::HashHasKey(const Valor& contenedor, const Valor& clave) {
    return ovrin::HashHasKey(contenedor, clave);
}

Valor TEvaluadorFormulas::HashGet(const Valor& contenedor, const Valor& clave, const Valor& defecto) {
    return ovrin::HashGet(contenedor, clave, defecto);
}

Valor TEvaluadorFormulas::HashMerge(const Valor& base, const Valor& overlay) { return ovrin::HashMerge(base, overlay); }

Valor TEvaluadorFormulas::HashMergeVariables(const Valor& base, const Valor& overlay) {
    return ovrin::HashMergeVariables(base, overlay);
}

bool TEvaluadorFormulas::StartsWith(const Valor& texto, const Valor& prefijo) {
    // Each argument gets its own Vista temporary, and both live until the call returns.
    return ovrin::StartsWith(Vista(texto), Vista(prefijo));
}

bool TEvaluadorFormulas::EndsWith(const Valor& texto, const Valor& sufijo) {
    return ovrin::EndsWith(Vista(texto), Vista(sufijo));
}

// The message is turned to text first, so any Valor can serve as the error's message.
Valor TEvaluadorFormulas::ErrorValue(const Valor& mensaje) { return ErrorTexto(ovrin::ValorAString(mensaje)); }

}  // namespace ovrin
