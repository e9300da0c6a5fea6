// Lifecycle, evaluation entries and the interpretive pipeline.
#include <new>
#include <string>
#include <vector>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Nativo.h"
#include "evaluator/internal/Operaciones.h"
#include "evaluator/internal/Registros.h"
#include "evaluator/internal/Reglas.h"
#include "functions/TFuncFormulas.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/Errores.h"

namespace ovrin {

namespace {

// Returns a fresh, empty hash. Init, End and SetOpciones give each hash field a new one of these
// instead of emptying the one it held.
Ref<ValorHash> HashNuevo() { return Crear<ValorHash>(); }

}  // namespace

// --- Lifecycle -------------------------------------------------------------------

TEvaluadorFormulas::TEvaluadorFormulas(const Valor& opciones, Ref<TFuncFormulas> biblioteca) {
    // All setup is in Init, so the library passed here is stored but not created, and lCreated
    // stays false until Create.
    Init(opciones, std::move(biblioteca));
}

TEvaluadorFormulas::~TEvaluadorFormulas() = default;

// Every optional operation of IEvaluador is reported as offered, whatever is asked.
bool TEvaluadorFormulas::Ofrece(Operacion) const noexcept { return true; }

TEvaluadorFormulas& TEvaluadorFormulas::Init(const Valor& opciones, Ref<TFuncFormulas> biblioteca) {
    // Options that are not a hash count as none.
    hOpciones = opciones.EsHash() ? opciones.RefHash() : HashNuevo();
    Valor constantes = QZCOLORCONSTANTS();
    hConstantes = constantes.RefHash();
    hConstantes->Asignar("CRLF", Valor::Texto("\r\n"));
    hConstantes->Asignar("NULL", Valor());
    hConstantes->Asignar("TRUE", Valor::Logico(true));
    hConstantes->Asignar("FALSE", Valor::Logico(false));
    hVariablesResolviendo = HashNuevo();
    hEstadoEjecucion = EstadoEjecucionPorDefecto().RefHash();
    hFormulaPlanCache = HashNuevo();
    hExecutablePlanCache = HashNuevo();
    textosHondos_.clear();
    hResolvedVariableCache = HashNuevo();
    cLastError.clear();
    oFuncFormulas = std::move(biblioteca);
    lCreated = false;
    vacio_ = Valor::NuevoHash();
    OlvidarCompilados();
    // Engine options are read last, after hOpciones has been replaced, so they come from the
    // options just given.
    LeerOpcionesMotor();
    return *this;
}

// A library is built and created here only when none was given. A library passed to the
// constructor or SetFuncFormulas is kept as it is. lCreated is set either way.
TEvaluadorFormulas& TEvaluadorFormulas::Create() {
    if (!oFuncFormulas) {
        oFuncFormulas = Crear<TFuncFormulas>();
        oFuncFormulas->Create();
        PasarPoliticaFicheros();
    }
    lCreated = true;
    return *this;
}

// Every hash is replaced by an empty one, and unlike Init the constants are not refilled. The
// library is ended and dropped, so a later Create builds a new one. cLastError is left as it was.
Valor TEvaluadorFormulas::End() {
    hOpciones = HashNuevo();
    hConstantes = HashNuevo();
    hVariablesResolviendo = HashNuevo();
    hEstadoEjecucion = HashNuevo();
    hFormulaPlanCache = HashNuevo();
    hExecutablePlanCache = HashNuevo();
    textosHondos_.clear();
    hResolvedVariableCache = HashNuevo();
    if (oFuncFormulas) oFuncFormulas->End();
    oFuncFormulas = nullptr;
    lCreated = false;
    OlvidarCompilados();
    LeerOpcionesMotor();
    return Valor();
}

// Only the resolved-variable cache is dropped. Plan caches and compiled forms are kept, and engine
// options are read again from the new hash.
TEvaluadorFormulas& TEvaluadorFormulas::SetOpciones(const Valor& opciones) {
    hOpciones = opciones.EsHash() ? opciones.RefHash() : HashNuevo();
    ClearResolvedVariableCache();
    LeerOpcionesMotor();
    return *this;
}

// A null library is accepted; LlamarBiblioteca then answers each call as a function not
// implemented.
TEvaluadorFormulas& TEvaluadorFormulas::SetFuncFormulas(Ref<TFuncFormulas> biblioteca) {
    oFuncFormulas = std::move(biblioteca);
    PasarPoliticaFicheros();
    return *this;
}

// --- Entries ------------------------------------------------------------------------

Valor TEvaluadorFormulas::Evaluar(const Valor& formula, const Valor& variables) {
    // This entry is the only one that clears the last error first. Calls made straight to
    // EvaluarFormula keep an earlier error until a new one overwrites it.
    cLastError.clear();
    return EvaluarFormula(formula, variables);
}

Valor TEvaluadorFormulas::EvaluarFormula(const Valor& formula, const Valor& variables) {
    // Under budgets the whole evaluation takes the watched path. Otherwise, `almacen` holds the
    // text of a non-text formula for the view passed down, and it lives until EvaluarVista
    // returns.
    if (PorVigilar()) return EvaluarFormulaVigilada(formula, variables);
    try {
        if (usarNativo_ && formula.EsTexto()) return EvaluarPorAtajo(formula, VariablesDe(variables));
        std::string almacen;
        return EvaluarVista(ValorAStringVista(formula, almacen), VariablesDe(variables));
    } catch (const std::bad_alloc&) {
        // Running out of memory anywhere inside the evaluation becomes an error value instead of
        // an exception.
        return MemoriaAgotada();
    }
}

Valor TEvaluadorFormulas::MemoriaAgotada() {
    // The value being built has been freed by now: the formula fails with an
    // error value and the evaluator, and whoever called it, go on.
    return ErrorTexto(errores::LimiteExcedido("memoria agotada"));
}

Valor TEvaluadorFormulas::ResolverTexto(const Valor& formula, const Valor& variables) {
    return ValorATexto(EvaluarFormula(formula, variables));
}

Valor TEvaluadorFormulas::EvaluarTexto(const Valor& formula, const Valor& variables) {
    return ResolverTexto(formula, variables);
}

// Both arguments are ignored. The answer is whether any error text was written since the last
// clear.
bool TEvaluadorFormulas::EsResultadoError(const Valor&, const Valor&) { return !cLastError.empty(); }

Valor TEvaluadorFormulas::GetLastError() { return Valor::Texto(cLastError); }

TEvaluadorFormulas& TEvaluadorFormulas::ResetLastError() {
    cLastError.clear();
    return *this;
}

// The message becomes both the last error and the returned value, so a caller can tell it from an
// ordinary text only through cLastError or the error count.
Valor TEvaluadorFormulas::ErrorTexto(std::string mensaje) {
    cLastError = std::move(mensaje);
    ++erroresEscritos_;
    return Valor::Texto(cLastError);
}

Valor TEvaluadorFormulas::ErrorExpresion(std::string_view operando) {
    return ErrorTexto(errores::OperandoNoValido(operando));
}

// Nil gives "" and a logical gives "true" or "false". A text is returned as it is, and anything
// else goes through ValorAString.
Valor TEvaluadorFormulas::ValorATexto(const Valor& valor) {
    if (valor.EsNil()) return Valor::Texto("");
    if (valor.EsLogico()) return Valor::Texto(valor.ComoLogico() ? "true" : "false");
    if (valor.EsTexto()) return valor;
    return Valor::Texto(ovrin::ValorAString(valor));
}

// --- The pipeline ------------------------------------------------------------------

Valor TEvaluadorFormulas::EvaluarVista(std::string_view texto, const Valor& variables) {
    // Outer parentheses come off first, so "((a))" becomes "a", and "()" becomes empty and answers
    // the empty text.
    std::string_view t = escaner::QuitarParentesis(texto);
    if (t.empty()) return Valor::Texto("");
    // The native state is rebuilt at the top level, or whenever it is missing at any depth.
    if (usarNativo_ && (profundidad_ == 0 || !nativo_)) Nativos();
    // The guard counts this level before the depth check, so the limit includes the current call.
    Nivel nivel(*this);
    // Nesting that deep only comes from a pathological text; answering it
    // as an invalid operand keeps the recursion off the end of the stack.
    if (nivel.Excedido()) return ErrorExpresion(t);
    if (Agotado()) return Agotamiento();
    if (usarNativo_) return EvaluarCompilado(Compilar(t), variables);
    return EvaluarPorReferencia(t, variables);
}

Valor TEvaluadorFormulas::EvaluarPorReferencia(std::string_view t, const Valor& variables) {
    // A cached plan wins. Without one, the depth check runs before classification, and the record
    // is read in place from its hash.
    if (Valor plan = PlanCompilado(t); plan.EsHash()) return EvaluarNodo(plan.ComoHash(), variables);
    if (DemasiadoHondo(t)) return ErrorExpresion(t);
    Valor registro = Clasificar(t);
    return EvaluarClasificado(t, registro.ComoHash(), variables);
}

using registros::ArrayDe;
using registros::Campo;
using registros::TextoDe;

// Dispatches on the record's class. Sub-texts such as parts, sides and operands are evaluated
// again through EvaluarVista, so each one is stripped and classified on its own.
Valor TEvaluadorFormulas::EvaluarClasificado(std::string_view texto, const ValorHash& registro,
                                             const Valor& variables) {
    using registros::Clase;
    // A record of no known kind is read as a single operand.
    const Clase clase = registros::ClaseDe(registro).value_or(Clase::Argumento);
    // The static empty vector keeps `partes` a valid reference when the record has no parts array.
    static const std::vector<Valor> kNinguna;
    const ValorArray* lista = ArrayDe(Campo(registro, "partes"));
    const std::vector<Valor>& partes = lista ? lista->Elementos() : kNinguna;
    auto parte = [&](std::size_t k) { return EvaluarVista(TextoDe(partes[k]), variables); };
    switch (clase) {
        case Clase::Literal:
        case Clase::Argumento: return ResolverOperando(texto, variables);
        case Clase::Not: return Valor::Logico(!CumpleVista(TextoDe(Campo(registro, "expresion")), variables));
        case Clase::Or:
        case Clase::And:
            return ReglaConjuncion(clase == Clase::Or, partes,
                                   [&](const Valor& p) { return CumpleVista(TextoDe(p), variables); });
        case Clase::Comparacion:
            // The rule asks for the sides by index: 0 reads "left" and any other index reads
            // "right".
            return ReglaComparacion(TextoDe(Campo(registro, "operator")), [&](std::size_t k) {
                return EvaluarVista(TextoDe(Campo(registro, k == 0 ? "left" : "right")), variables);
            });
        case Clase::Suma: return ReglaSuma(partes.size(), parte);
        case Clase::Aritmetica:
            // Arithmetic without a parts array cannot be paired into operands, so it fails as an
            // invalid expression.
            if (!lista) return ErrorTexto(errores::ExpresionNoValida());
            return EvaluarAritmetica(*lista, variables);
        case Clase::Funcion: return EvaluarFuncion(texto, registro, variables);
    }
    return Valor();
}

Valor TEvaluadorFormulas::EvaluarFuncion(std::string_view texto, const ValorHash& registro, const Valor& variables) {
    const Valor& nombre = Campo(registro, "funcion");
    const ValorArray* argumentos = ArrayDe(Campo(registro, "argumentos"));
    // For a conditional key the argument texts go unevaluated to IIfVista, which evaluates only
    // what it chooses. Engine functions are answered from the run's state, not the library.
    if (registros::EsCondicional(TextoDe(Campo(registro, "clave")))) return IIfVista(texto, argumentos, variables);
    if (EsMotor(TextoDe(nombre))) return MotorVista(TextoDe(nombre), argumentos, variables);
    const std::size_t n = argumentos ? argumentos->Tamano() : 0;
    // Row -1 makes LlamarBiblioteca call by name. n is 0 when the record has no argument array.
    return ReglaLlamada(nombre, -1, n, [&](std::size_t k) {
        // An empty argument is the empty text, not an evaluation.
        const std::string_view t = TextoDe(argumentos->Elementos()[k]);
        return t.empty() ? Valor::Texto("") : EvaluarVista(t, variables);
    });
}

Valor TEvaluadorFormulas::LlamarBiblioteca(const Valor& nombre, std::span<const Valor> valores, int fila) {
    if (!oFuncFormulas) return ErrorTexto(errores::FuncionNoImplementada(TextoDe(nombre)));
    if (Pasado()) return Agotamiento();
    // A row switched off answers by name, so that its text names the
    // function as the call wrote it, whichever path made the call.
    const bool porFila = fila >= 0 && (oFuncFormulas->Apagadas() >> fila & 1) == 0;
    Valor r = porFila ? oFuncFormulas->EjecutarFila(fila, valores) : oFuncFormulas->Ejecutar(nombre, valores);
    if (vigilando_) r = Vigilar(std::move(r));
    // Library failures are recorded here directly, not through ErrorTexto, so the returned value
    // stays the library's own text.
    if (r.EsTexto() && errores::EsFalloDeBiblioteca(r.ComoTexto())) {
        cLastError.assign(r.ComoTexto());
        ++erroresEscritos_;
    }
    return r;
}

// --- Single operands -------------------------------------------------------------------

Valor TEvaluadorFormulas::ResolverOperando(std::string_view texto, const Valor& variables) {
    // The order of the tests decides ambiguous names. Truth words come before constants, and
    // constants before variables, so a variable named like a constant is never read here.
    std::string_view t = escaner::QuitarParentesis(texto);
    if (t.empty()) return Valor::Texto("");
    const char primero = t.front();
    if ((primero == '"' || primero == '\'') && t.back() == primero) {
        // A lone quote character also passes the test above and yields the empty text. "'it''s'"
        // yields it's once doubled quotes and backslash escapes are undone.
        std::string_view dentro = t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string_view();
        return Valor::Texto(escaner::Desescapar(dentro, primero));
    }
    if (EsTextoNumerico(t)) {
        Valor n = TextoANumero(t);
        // Without a decimal point only the integer part is kept: "12" gives the whole number and
        // "12.50" keeps its fraction.
        return t.find('.') != std::string_view::npos ? n : ParteEntera(n);
    }
    if (auto verdad = operaciones::PalabraDeVerdad(t)) return Valor::Logico(*verdad);
    if (const Valor* constante = BuscarConstante(t)) return *constante;
    if (const Valor* v = HashBuscar(variables, t)) return ResolverVariable(t, *v, variables);
    // "@total" tries "VAR.total" and then "SUM.total", and the first one present is read.
    if (t.size() > 1 && t.front() == '@') {
        std::string nombre;
        for (std::string_view prefijo : {std::string_view("VAR."), std::string_view("SUM.")}) {
            nombre.assign(prefijo).append(t.substr(1));
            if (HashBuscar(variables, nombre)) return VariableVista(nombre, variables);
        }
    }
    // A call goes back through EvaluarVista to be classified as a function. A bare name that
    // nothing resolved is reported as not found, and anything else is an invalid operand.
    if (escaner::EsLlamada(t)) return EvaluarVista(t, variables);
    if (escaner::EsIdentificador(t)) return NoEncontrada(t);
    return ErrorExpresion(t);
}

}  // namespace ovrin
