// The formula evaluator: turns a formula text into a Valor against a
// variable set.
//
// A formula is never parsed into a syntax tree: it is classified by a fixed
// ladder of top-level splitters (.OR., .AND., a leading negation, one
// comparison, "+", "-", "*" and "/", a call, a single operand) and the
// pieces are classified again when they are evaluated.
//
// Glossary.
//   Classification: the record of one exact formula text ("tipo": the rung
//     that cut it, and its pieces as texts); made once, cached in
//     hFormulaPlanCache.
//   Plan: a tree of records ("tipo" per node) built from the classifications
//     of a text and its pieces when every piece has one (no "-", "*" or
//     "/"); cached in hExecutablePlanCache, handed out by CompileFormulaPlan.
//   Native form: the C++ tree made from a text's plan, or else from its
//     classification (internal/Nativo.h), when the text is evaluated a
//     second time; what the pipeline runs from then on. A text's first
//     evaluation takes the reference path.
//     The records stay the reference path: evaluated as they are for plans
//     handed in from outside, and compared with the native forms in tests.
//   Adapter: a public operation on Valors that converts its arguments and
//     calls the private form of the same operation on views
//     (Adaptadores.cpp).
//
// Failures are values: a text "[...]" that is also kept in `cLastError`
// until `Evaluar`, `ResetLastError` or `Init` clears it. Only argument errors
// of the value model (ordering values without an order) are raised.
//
// Budgets. The options record may limit the text a formula builds, the width
// or decimals it asks of Str and Transform, the steps of one evaluation and
// the time of the whole run (keys in functions/Presupuesto.h). They are read
// when the options are handed over (New/Init, SetOpciones) and apply to the
// evaluation entries (EvaluarFormula and the entries built on it,
// EvaluateFormulaPlan, CumpleCondicion, EvaluarCondicion). A formula past a
// budget stops its work and answers "[Limite de evaluacion excedido: ...]",
// kept in `cLastError` like any error value; the next one starts afresh.
// The options may also name the library's file policy ("cPoliticaFicheros":
// "ninguno", "carpetas" or "todos"; "aCarpetasFicheros": folder texts).
//
// Every operation takes and returns Valors (predicates answer bool) and is
// public, so that tools can call any of them by name; those marked internal
// are not meant for layout code.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ovrin/evaluator/IEvaluador.h"
#include "ovrin/functions/TFuncFormulas.h"
#include "ovrin/values/Valor.h"
#include "ovrin/values/ValorArray.h"
#include "ovrin/values/ValorHash.h"

namespace ovrin {

class TEvaluadorFormulas;
namespace nativo {
struct Almacen;
struct Compilado;
struct Enlace;
struct Interpretado;
struct NodoPlan;
struct SelloBiblioteca;
}  // namespace nativo
namespace prueba_interna {
// Tests that ask for the native path get native forms from a text's first
// evaluation on; DiferirNativo brings back the default (second evaluation).
void UsarNativo(TEvaluadorFormulas& evaluador, bool si);
void DiferirNativo(TEvaluadorFormulas& evaluador);
}

class TEvaluadorFormulas : public IEvaluador {
public:
    // The options record, shared by reference with the execution context.
    Ref<ValorHash> hOpciones;
    // Named constants: the colour table, then CRLF, NULL, TRUE, FALSE.
    Ref<ValorHash> hConstantes;
    // Names of the user variables whose formulas are being evaluated now.
    Ref<ValorHash> hVariablesResolviendo;
    // The run's execution state (page, record position, neighbours...).
    Ref<ValorHash> hEstadoEjecucion;
    // Exact formula text -> classification record ("tipo" and its parts).
    Ref<ValorHash> hFormulaPlanCache;
    // Formula text -> executable plan, or false when the text has none.
    Ref<ValorHash> hExecutablePlanCache;
    // User-variable name as written -> the value its formula gave.
    Ref<ValorHash> hResolvedVariableCache;
    // The function library; nil until given or made by Create.
    Ref<TFuncFormulas> oFuncFormulas;
    std::string cLastError;
    bool lCreated = false;

    // One limit for nesting. Beyond this many evaluation levels (sub-formulas,
    // user variables, plan nodes) an operand answers "[Expresion no valida: "
    // + operand + "]" instead of recursing further, so no text can exhaust the
    // stack; and a formula whose plan would be taller answers that error for
    // the whole formula, rather than quietly taking the interpretive path,
    // whose truth rules differ from the plan's.
    static constexpr int kProfundidadMaxima = 200;

    // New: both arguments optional; options that are not a hash count as none.
    explicit TEvaluadorFormulas(const Valor& opciones = Valor(), Ref<TFuncFormulas> biblioteca = nullptr);
    ~TEvaluadorFormulas() override;
    std::string_view NombreClase() const noexcept override { return "TEvaluadorFormulas"; }
    bool Ofrece(Operacion op) const noexcept override;

    // --- Lifecycle and setters ------------------------------------------------
    TEvaluadorFormulas& Init(const Valor& opciones = Valor(), Ref<TFuncFormulas> biblioteca = nullptr);
    // Makes a function library (New, Create) when none is held.
    TEvaluadorFormulas& Create();
    // Empties every hash member, ends the library (given or made) and drops
    // it; `cLastError` is kept. Answers nil.
    Valor End();
    // Options become `opciones` when it is a hash, else a new empty hash;
    // clears the resolved-variable cache.
    TEvaluadorFormulas& SetOpciones(const Valor& opciones) override;
    TEvaluadorFormulas& SetFuncFormulas(Ref<TFuncFormulas> biblioteca);
    // The library held by an object value; anything else sets nil.
    TEvaluadorFormulas& SetFuncFormulas(const Valor& biblioteca);
    // State = defaults merged with `estado` (extra keys kept); clears the
    // resolved-variable cache.
    TEvaluadorFormulas& SetEstadoEjecucion(const Valor& estado) override;
    TEvaluadorFormulas& ClearResolvedVariableCache() override;
    // Frees the native forms compiled for every formula text met so far
    // (made again on demand), so that a long-lived evaluator fed endless
    // distinct formulas can be kept small; the caches above keep their
    // entries. Not to be called from inside an evaluation.
    TEvaluadorFormulas& LiberarFormasCompiladas();
    // Bounds the same store: once it holds forms for more than `n` formula
    // texts, the next evaluation started from outside frees them all first.
    // 0, the default, sets no bound.
    TEvaluadorFormulas& SetLimiteFormasCompiladas(std::size_t n) noexcept {
        limiteCompilados_ = n;
        return *this;
    }
    // How many formula texts the store holds: those evaluated more than once
    // with their native forms, those met once with an entry only.
    std::size_t FormasCompiladas() const noexcept;

    // --- Evaluation entries ------------------------------------------------------
    // Clears `cLastError`, then EvaluarFormula.
    Valor Evaluar(const Valor& formula, const Valor& variables) override;
    // ValorATexto of EvaluarFormula (EvaluarTexto is the same operation).
    Valor EvaluarTexto(const Valor& formula, const Valor& variables) override;
    Valor ResolverTexto(const Valor& formula, const Valor& variables);
    // The pipeline: text form of the formula, trimmed, enclosing parentheses
    // removed; "" for an empty text; the executable plan when the text has
    // one; otherwise its classification. Does not clear `cLastError`.
    Valor EvaluarFormula(const Valor& formula, const Valor& variables) override;
    // Whether `cLastError` is set (the arguments are ignored).
    bool EsResultadoError(const Valor& a = Valor(), const Valor& b = Valor()) override;
    Valor GetLastError() override;
    TEvaluadorFormulas& ResetLastError() override;
    // nil "", logical "true"/"false", anything else its text form.
    Valor ValorATexto(const Valor& valor);

    // --- Plans -------------------------------------------------------------------
    // The cached plan of the formula text (built once), or nil.
    Valor CompileFormulaPlan(const Valor& formula) override;
    // nil when the plan is not a hash.
    Valor EvaluateFormulaPlan(const Valor& plan, const Valor& variables) override;
    // A three-element array (conditions, true operand, false operand) or nil.
    Valor CompileSimpleAccumulatorPlan(const Valor& plan) override;
    bool SimpleAccumulatorFalseIsZero(const Valor& simple) override;
    bool EvaluateSimpleAccumulatorCondition(const Valor& simple, const Valor& variables) override;
    Valor EvaluateSimpleAccumulatorValue(const Valor& simple, bool cumple, const Valor& variables) override;
    // Internal: the parts of those reduced plans.
    Valor BuildSimpleAccumulatorConditions(const Valor& nodo);
    Valor BuildSimpleAccumulatorOperand(const Valor& nodo);
    Valor EvaluateSimpleAccumulatorOperand(const Valor& operando, const Valor& variables);

    // --- Conditions --------------------------------------------------------------
    bool CumpleCondicion(const Valor& condicion, const Valor& variables) override;
    // {"lVisible": logical, "cMotivo": "" | "condicion falsa" | "condicion no valida"}.
    Valor EvaluarCondicion(const Valor& condicion, const Valor& variables) override;
    // Internal: the default execution state.
    Valor EstadoEjecucionPorDefecto();

    // --- Internal: splitting (Separadores.cpp) -------------------------------------
    Valor SepararArgumentos(const Valor& texto);
    Valor SepararPorSuma(const Valor& texto);
    Valor SepararPorResta(const Valor& texto);
    // `operadores`: an array of one-byte texts (or one text of operator bytes).
    Valor SepararPorOperadoresAritmeticos(const Valor& texto, const Valor& operadores, bool permitirSigno);
    Valor SepararPorOperadorLogico(const Valor& texto, const Valor& operador);
    // `separadores`: an array of one-byte texts (or one text of separator bytes).
    Valor SepararTopLevel(const Valor& texto, const Valor& separadores);
    // {"left", "operator", "right"} or nil.
    Valor SepararComparacion(const Valor& texto);
    bool ContieneLiteralTextoEnPartes(const Valor& partes);
    Valor QuitarParentesisExternos(const Valor& texto);

    // --- Internal adapters (Adaptadores.cpp) -----------------------------------------
    // Classification and text predicates. PlanFormula: the classification
    // record of a trimmed, unwrapped text (cached).
    Valor PlanFormula(const Valor& texto);
    bool EsLlamadaFuncion(const Valor& texto);
    Valor NormalizarNombreFuncion(const Valor& nombre);
    bool ParentesisExternosEnvuelvenTodo(const Valor& texto);
    bool EsLiteralTextoCompleto(const Valor& texto);
    bool IsIdentifier(const Valor& texto);
    // Operands, operators, truth.
    Valor ResolverArgumentoFuncion(const Valor& texto, const Valor& variables);
    // `partes`: the array of (operand text, operator) pairs of a split.
    Valor EvaluarOperacionAritmetica(const Valor& partes, const Valor& variables);
    bool CompararValores(const Valor& izquierda, const Valor& operador, const Valor& derecha);
    // true, false, or nil when the text is no truth word.
    Valor ValorBooleanoCondicion(const Valor& texto);
    // Variables and constants.
    Valor ValorVariable(const Valor& nombre, const Valor& variables);
    Valor ResolveVariableValue(const Valor& nombre, const Valor& valor, const Valor& variables);
    Valor VariableNoEncontrada(const Valor& nombre);
    bool EsConstante(const Valor& nombre);
    Valor ValorConstante(const Valor& nombre);
    // Engine functions and the execution state. `argumentos`: array of
    // unevaluated argument texts.
    bool EsFuncionInternaMotor(const Valor& nombre);
    Valor ResolverFuncionInternaMotor(const Valor& nombre, const Valor& argumentos, const Valor& variables);
    Valor ResolverIf(const Valor& formula, const Valor& argumentos, const Valor& variables);
    Valor ResolverIIf(const Valor& formula, const Valor& argumentos, const Valor& variables);
    Valor AskString(const Valor& argumentos, const Valor& variables);
    Valor ProjectPath(const Valor& argumentos, const Valor& variables);
    Valor Sum(const Valor& formula, const Valor& variables);
    Valor PageBy(const Valor& clave, const Valor& variables);
    Valor TotalPagesBy(const Valor& clave, const Valor& variables);
    Valor ResolverClavePaginacion(const Valor& clave, const Valor& variables);
    Valor PaginasPorClave(const Valor& clave);
    // `registro`: the state key of the neighbour record ("hRegistroAnterior"
    // or "hRegistroSiguiente"), or the record itself when it is a hash.
    Valor EvaluarExpresionRegistroRelativo(const Valor& formula, const Valor& variables, const Valor& registro);
    Valor GroupChanged(const Valor& formula, const Valor& variables, const Valor& indice);
    // Plans.
    Valor BuildExecutablePlan(const Valor& texto);
    Valor EvaluateFormulaPlanInternal(const Valor& nodo, const Valor& variables);
    bool FormulaPlanTruthy(const Valor& valor);
    // Helpers of the value model.
    Valor ValorAString(const Valor& valor);
    bool EsNumerico(const Valor& valor);
    Valor ArgAt(const Valor& lista, const Valor& posicion, const Valor& defecto = Valor());
    bool HashHasKey(const Valor& contenedor, const Valor& clave);
    Valor HashGet(const Valor& contenedor, const Valor& clave, const Valor& defecto = Valor());
    Valor HashMerge(const Valor& base, const Valor& overlay);
    Valor HashMergeVariables(const Valor& base, const Valor& overlay);
    bool StartsWith(const Valor& texto, const Valor& prefijo);
    bool EndsWith(const Valor& texto, const Valor& sufijo);
    // Records the text form of `mensaje` in `cLastError` and answers it.
    Valor ErrorValue(const Valor& mensaje);

private:
    // === Budgets and nesting (every path) =============================================
    // The budget of the evaluation an entry starts, for as long as it lives:
    // steps counted from 0, the library lent the budget.
    class Vigilancia {
    public:
        explicit Vigilancia(TEvaluadorFormulas& e);
        ~Vigilancia();
        // Past a budget (a deadline seen gone earlier counts from the start).
        bool Excedida() const noexcept { return e_.presupuesto_.Excedido(); }
        Vigilancia(const Vigilancia&) = delete;
        Vigilancia& operator=(const Vigilancia&) = delete;

    private:
        TEvaluadorFormulas& e_;
        TFuncFormulas* biblioteca_ = nullptr;
        PresupuestoEvaluacion* anterior_ = nullptr;
    };
    // Counts one level of evaluation for as long as it lives.
    struct Nivel {
        TEvaluadorFormulas& e;
        explicit Nivel(TEvaluadorFormulas& ev) noexcept : e(ev) { ++e.profundidad_; }
        ~Nivel() { --e.profundidad_; }
        bool Excedido() const noexcept { return e.profundidad_ > kProfundidadMaxima; }
        Nivel(const Nivel&) = delete;
        Nivel& operator=(const Nivel&) = delete;
    };

    int profundidad_ = 0;
    // Budgets read from the options; `limitado_` when any is set, and
    // `vigilando_` while an evaluation under them runs. Without budgets the
    // hot paths test one flag and nothing else.
    PresupuestoEvaluacion presupuesto_;
    // Changes whenever the budgets are read again: a remembered answer made
    // under budgets holds only for the budgets it was made under.
    std::uint64_t presupuestosLeidos_ = 0;
    bool limitado_ = false;
    bool vigilando_ = false;
    // Reads the budgets and the file policy from the options and hands the
    // policy to the library.
    void LeerOpcionesMotor();
    void PasarPoliticaFicheros();
    // Whether an entry must start watching before it evaluates.
    bool PorVigilar() const noexcept { return limitado_ && !vigilando_; }
    // The entries under a budget: each runs its entry again, watched.
    Valor EvaluarFormulaVigilada(const Valor& formula, const Valor& variables);
    Valor EvaluateFormulaPlanVigilado(const Valor& plan, const Valor& variables);
    bool CumpleCondicionVigilada(const Valor& condicion, const Valor& variables);
    Valor EvaluarCondicionVigilada(const Valor& condicion, const Valor& variables);
    // One evaluation step; true when the evaluation is past a budget.
    bool Agotado() { return vigilando_ && presupuesto_.Paso(); }
    // Whether the evaluation is past a budget already (no step taken).
    bool Pasado() const noexcept { return vigilando_ && presupuesto_.Excedido(); }
    // The budget error value, recorded in cLastError.
    Valor Agotamiento();
    // The "+" rule under a budget, refusing a text past it before building it.
    Valor SumarVigilado(std::span<const Valor> valores);
    // A library result past the text budget becomes the budget error.
    Valor Vigilar(Valor resultado);
    // The error value of a formula that ran out of memory.
    Valor MemoriaAgotada();

    // === Shared by both paths ==========================================================
    // The empty variable set used when a caller passes no hash.
    Valor vacio_;
    const Valor& VariablesDe(const Valor& variables) const noexcept { return variables.EsHash() ? variables : vacio_; }
    // EstadoEjecucionPorDefecto, built on the first SetEstadoEjecucion and
    // only ever copied.
    Ref<ValorHash> estadoPorDefecto_;
    // SetEstadoEjecucion's memory of key layouts: the state record's own,
    // last found to be the defaults' keys; the last given record's, with the
    // default each of its keys goes to (the defaults' count: appended).
    ValorHash::Sello selloEstadoPropio_{};
    ValorHash::Sello selloEstadoDado_{};
    std::vector<std::size_t> destinosEstado_;
    // Where each key of a given state goes among the defaults, worked out
    // again only when the given record's keys changed.
    const std::vector<std::size_t>& DestinosEstado(const ValorHash& dado);
    // Accumulator operands' field names and where they stand in a variable
    // set of one key layout (see CampoRecordado).
    struct CampoVisto {
        Valor nombre;
        ValorHash::Sello sello{};
        std::ptrdiff_t posicion = -1;
    };
    CampoVisto camposVistos_[16];
    // The exact entry named by a text value in a set, found through the
    // remembered places; nullptr when the set has no such key.
    const Valor* CampoRecordado(const ValorHash& variables, const Valor& nombre);
    enum class Motivo : std::uint8_t { Cumple, Falsa, NoValida };

    // The pipeline on a view: unwraps the text, then runs its native form,
    // or its plan, or its classification.
    Valor EvaluarVista(std::string_view texto, const Valor& variables);
    // The reference path's part of it, for an unwrapped text at its level:
    // the plan, or else the classification.
    Valor EvaluarPorReferencia(std::string_view texto, const Valor& variables);
    // Error values, recorded in cLastError.
    Valor ErrorTexto(std::string mensaje);
    Valor ErrorExpresion(std::string_view operando);
    // The records both paths start from: a text's classification and its
    // plan (nil when it has none, or when DemasiadoHondo), each cached.
    // `propio`: a value holding the text (a part of a record), whose buffer
    // a new cache key shares when it is exactly that text.
    Valor Clasificar(std::string_view texto, const Valor* propio = nullptr);
    Valor Clasificacion(std::string_view texto);
    // The text as a value for a cache key: the one a cache or native form
    // already holds for it when there is one, so that a formula's text is
    // stored once however many caches know it.
    Valor TextoCompartido(std::string_view texto) const;
    Valor PlanCompilado(std::string_view texto);
    bool DemasiadoHondo(std::string_view texto) const;
    Valor ConstruirPlan(std::string_view texto, int profundidad, const Valor* propio = nullptr);
    // Texts whose plan would be taller than kProfundidadMaxima.
    std::unordered_set<std::string> textosHondos_;
    // Set by ConstruirPlan when it gave up for height.
    bool planHondo_ = false;
    // Operands, conditions and library calls. `fila`: the library's row of
    // the function when known (-1: look the name up).
    Valor ResolverOperando(std::string_view texto, const Valor& variables);
    Motivo CondicionVista(std::string_view condicion, const Valor& variables);
    bool CumpleVista(std::string_view condicion, const Valor& variables);
    Valor LlamarBiblioteca(const Valor& nombre, std::span<const Valor> valores, int fila = -1);
    // Variables and constants.
    Valor VariableVista(std::string_view nombre, const Valor& variables);
    Valor ResolverVariable(std::string_view nombre, const Valor& valor, const Valor& variables);
    const Valor* BuscarConstante(std::string_view nombre) const;
    Valor NoEncontrada(std::string_view nombre);
    bool CondicionCircularidad() const;
    // Engine functions. State and option reads use case-insensitive keys; a
    // state entry of the wrong kind raises ErrorOvrin.
    bool EsMotor(std::string_view nombre) const;
    Valor MotorVista(std::string_view nombre, const ValorArray* argumentos, const Valor& variables);
    std::int64_t NumeroDeEstado(std::string_view clave, std::int64_t defecto) const;
    bool LogicoDeEstado(std::string_view clave) const;
    const Valor* EntradaDeEstado(std::string_view clave) const;
    const Valor* Opcion(std::string_view clave) const;
    std::string ClaveVista(std::string_view formula, const Valor& variables);
    Valor PaginasVista(std::string_view clave);
    std::int64_t PaginaPorClave(std::string_view formula, const Valor& variables);
    std::int64_t TotalPaginasPorClave(std::string_view formula, const Valor& variables);
    Valor SumaVista(std::string_view formula, const Valor& variables);
    Valor RutaProyectoVista(const ValorArray* argumentos, const Valor& variables);
    Valor PreguntaVista(const ValorArray* argumentos, const Valor& variables);
    Valor RegistroRelativoVista(std::string_view formula, const Valor& variables, const Valor* registro);
    bool GrupoCambiado(std::string_view formula, const Valor& variables, std::int64_t indice);
    // The rules both paths share, over "the value of the k-th child"
    // (defined in internal/Reglas.h).
    struct PiezaAritmetica {
        Valor propio;                       // the operand's value, when evaluated
        const Valor* prestado = nullptr;    // or read in place (a literal, a variable): no copy
        char operador;           // '-', '*', '/', or 0 (first operand, or no such operator)
        const Valor& Dato() const noexcept { return prestado ? *prestado : propio; }
    };
    static Motivo MotivoDeValor(const Valor& r);
    template <class Hijo>
    Valor ReglaComparacion(std::string_view operador, Hijo&& hijo);
    // `partes`: a range; `verdad(parte)`: whether that part holds.
    template <class Partes, class Verdad>
    Valor ReglaConjuncion(bool esOr, Partes&& partes, Verdad&& verdad);
    template <class Hijo>
    Valor ReglaSuma(std::size_t n, Hijo&& hijo);
    template <class Hijo>
    Valor ReglaLlamada(const Valor& nombre, int fila, std::size_t n, Hijo&& hijo);
    // `texto(k)`: the k-th operand's text, for the error value.
    template <class Pieza, class Texto>
    Valor ReglaAritmetica(std::size_t n, Pieza&& pieza, Texto&& texto);
    template <class Condicion, class Rama>
    Valor ReglaIIf(std::string_view formula, bool aridadValida, Condicion&& condicion, Rama&& rama);

    // === Reference path: the records evaluated as they are ================================
    // Classification records.
    Valor EvaluarClasificado(std::string_view texto, const ValorHash& registro, const Valor& variables);
    Valor EvaluarFuncion(std::string_view texto, const ValorHash& registro, const Valor& variables);
    Valor EvaluarAritmetica(const ValorArray& pares, const Valor& variables);
    Valor IIfVista(std::string_view formula, const ValorArray* argumentos, const Valor& variables);
    // Plan records.
    Valor EvaluarNodo(const ValorHash& nodo, const Valor& variables);

    // === Native path (Nativo.cpp) ===========================================================
    friend void prueba_interna::UsarNativo(TEvaluadorFormulas& evaluador, bool si);
    friend void prueba_interna::DiferirNativo(TEvaluadorFormulas& evaluador);
    bool usarNativo_ = true;
    // A text met from outside is evaluated by the reference path the first
    // time (see EvaluarCompilado).
    bool diferirNativo_ = true;
    std::size_t limiteCompilados_ = 0;
    std::unique_ptr<nativo::Almacen> nativo_;
    // The store of native forms, made anew whenever the caches it was built
    // against are replaced.
    nativo::Almacen& Nativos();
    nativo::Almacen& NuevoAlmacen();
    void OlvidarCompilados();
    nativo::Compilado& Compilar(std::string_view texto, const Valor* propio = nullptr);
    // Formula values seen lately, by their text's buffer (or, held inside
    // the value, its bytes), with the native form of the unwrapped text: a
    // layout hands the same values over and over, and this spares hashing
    // and unwrapping their texts each time.
    struct Atajo {
        Valor formula;
        nativo::Compilado* compilado = nullptr;  // nullptr: the text is empty once unwrapped
        std::uint64_t almacen = 0;               // the store `compilado` belongs to
        // As a condition: a truth word or a blank decides without evaluating.
        enum : std::uint8_t { kSinSaber, kEvaluada, kSiempre, kNunca } condicion = kSinSaber;
    };
    static constexpr std::size_t kAtajos = 256;
    std::unique_ptr<Atajo[]> atajos_;
    std::size_t enAtajos_ = 0;
    std::uint64_t almacenes_ = 0;
    // EvaluarVista and CondicionVista for a text value, through the table
    // above.
    Atajo& AtajoDe(const Valor& formula);
    Valor EvaluarPorAtajo(const Valor& formula, const Valor& variables);
    Motivo CondicionPorAtajo(const Valor& condicion, const Valor& variables);
    Valor EvaluarCompilado(nativo::Compilado& compilado, const Valor& variables);
    // A native plan through its remembered answer (Memoria.cpp).
    Valor EvaluarPlanRecordado(nativo::Compilado& compilado, const Valor& variables);
    // A plan's call to a library function, through its remembered answer.
    Valor LlamadaRecordada(const nativo::NodoPlan& nodo, const Valor& variables);
    nativo::SelloBiblioteca SelloDeBiblioteca() const;
    // Counts the writes of cLastError, so that an evaluation that made none
    // is known without comparing texts.
    std::uint64_t erroresEscritos_ = 0;
    // From plans.
    void NodoNativo(const Valor& nodo, nativo::NodoPlan& hecho);
    // The native tree of a plan: the one made for it by identity when there
    // is one, else a new one, kept by the plan's identity when `registrar`.
    nativo::NodoPlan* RegistrarPlan(const Valor& plan, bool registrar = true);
    Valor EvaluarNativo(const nativo::NodoPlan& nodo, const Valor& variables);
    // From classifications.
    void PrepararInterpretado(nativo::Compilado& compilado);
    Valor EvaluarInterpretado(nativo::Compilado& compilado, const Valor& variables);
    Valor EvaluarEnlace(nativo::Enlace& enlace, const Valor& variables);
    // The value of a part whose native form is a literal or a plain variable,
    // read where it lies; nullptr when the part must be evaluated (not yet
    // compiled, not found, a user variable's formula, a budget due to be
    // looked at, or near the nesting limit).
    const Valor* LeerHoja(const nativo::Enlace& enlace, const Valor& variables);
    Motivo MotivoDe(nativo::Enlace& condicion, const Valor& variables);
    // Sums and arithmetic chains over operands read in place (Calculo.cpp):
    // the answer in `salida`, or false when an operand cannot be read so,
    // or the budgets are due to be looked at among its steps (the
    // part-by-part evaluation then gives the answer).
    bool Calcular(nativo::Compilado& compilado, const Valor& variables, Valor& salida);
    Valor CadenaContada(nativo::Interpretado& cadena, const Valor* const*& operandos);
    // Makes the Calculo of a sum or chain whose parts all have their forms.
    void ArmarCalculo(nativo::Compilado& compilado);
};

// Decodes the inside of a quoted literal (`contenido`, without its quotes)
// that was delimited by the quote byte `comilla`: a doubled quote gives one,
// then backslash escapes \n, \r, \t and backslash-any-byte; a final lone
// backslash is kept.
Valor ZELTOUNESCAPEFORMULALITERAL(const Valor& contenido, const Valor& comilla);

// A new hash of the "QZ.COLOR.*" constants ("#rrggbb" texts).
Valor QZCOLORCONSTANTS();

}  // namespace ovrin
