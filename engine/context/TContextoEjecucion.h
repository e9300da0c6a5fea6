// The execution context: the state of one report run and the evaluation API
// that layout code calls. It owns no collaborator: the data connector, the
// evaluator and the options record belong to the caller and are shared.
//
// Records are ValorHash, arrays ValorArray. Operations that change the
// context return it so that calls chain; End returns nullptr (nil). Number
// arguments (pages, indexes, totals, lines) must be numbers, their whole part
// is taken; any other kind raises ErrorOvrin (nil is accepted only as the page
// total).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ovrin/context/IConectorDatos.h"
#include "ovrin/evaluator/IEvaluador.h"
#include "ovrin/values/Valor.h"
#include "ovrin/values/ValorArray.h"
#include "ovrin/values/ValorHash.h"

namespace ovrin {

namespace contexto {
struct PrefijoVariables;
}

class TContextoEjecucion : public Objeto {
public:
    // Runs Init with the same arguments. `opciones` that is not a record is
    // replaced by a new empty one.
    explicit TContextoEjecucion(Ref<IConectorDatos> conector = nullptr, Ref<IEvaluador> evaluador = nullptr,
                                const Valor& opciones = Valor());
    ~TContextoEjecucion() override;

    std::string_view NombreClase() const noexcept override { return "TContextoEjecucion"; }

    // --- Members, in declaration order --------------------------------------
    Ref<IConectorDatos> oConectorDatos;
    Ref<IEvaluador> oEvaluador;
    Ref<ValorArray> aAvisos;
    Ref<ValorArray> aDescartados;
    // Shared with the caller and the evaluator, never copied.
    Ref<ValorHash> hOpciones;
    // Local-variable frames, bottom first; frames are held, not copied.
    Ref<ValorArray> aVariablesLocales;
    // "SUM." name to value; may be the caller's "hAcumuladoresIniciales".
    Ref<ValorHash> hAcumuladores;
    // Accumulator formula text to its plan, or false when it has none.
    Ref<ValorHash> hAccumulatorFormulaPlans;
    // One nine-field array per accumulator (see PrepareAccumulatorRuntimePlans).
    Ref<ValorArray> aAccumulatorRuntimePlans;
    // The assembled variable set; null while it must be assembled again.
    Ref<ValorHash> hVariablesCache;
    Ref<ValorHash> hDataVarRuntimeCache;
    std::int64_t nDataVarChangeCursor = 0;
    std::int64_t nDataVarActiveIndex = -1;
    std::int64_t nDataVarChangesCount = -1;
    // Logical, or nil while the change list has not been examined.
    Valor lDataVarChangesOrdered;
    std::int64_t nPaginaActual = 1;
    std::int64_t nTotalPaginas = 1;
    std::int64_t nIndiceRegistro = -1;
    std::int64_t nTotalRegistros = 0;
    Ref<ValorHash> hRegistroAnterior;
    Ref<ValorHash> hRegistroSiguiente;
    bool lEvaluatorStateSynchronized = false;
    std::int64_t nUltimoRegistroConsumido = -1;
    Ref<ValorHash> hContinuacionesTabla;
    std::string cErrorCriticoComposicion;
    bool lCreated = false;

    // --- Lifecycle, collaborators, options ----------------------------------
    TContextoEjecucion* Init(Ref<IConectorDatos> conector, Ref<IEvaluador> evaluador, const Valor& opciones);
    // Prepares a run from the options; nullptr (and no change) without a
    // connector or an evaluator.
    TContextoEjecucion* Create();
    // Drops every reference (the evaluator is not ended). Returns nullptr.
    TContextoEjecucion* End();
    TContextoEjecucion* SetConectorDatos(Ref<IConectorDatos> conector);
    // Forgets the accumulator plans; AcumularDetalle adds nothing until the
    // next Create.
    TContextoEjecucion* SetEvaluador(Ref<IEvaluador> evaluador);
    // Forgets the accumulator runtime plans (not the plan cache).
    TContextoEjecucion* SetOpciones(const Valor& opciones);

    // --- Variables ------------------------------------------------------------
    // The assembled variable record: the cache itself, to be read only.
    Valor GetVariables();
    // The connector's GetData() unchanged, or a new empty record.
    Valor GetData();
    TContextoEjecucion* PushVariablesLocales(const Valor& marco);
    TContextoEjecucion* PopVariablesLocales();

    // --- Pages and detail records ---------------------------------------------
    // Page and total at least 1 (total 1 when nil); synchronises at once.
    TContextoEjecucion* SetEstadoPagina(const Valor& pagina, const Valor& total = Valor());
    // Makes a detail record current: its fields become the top local frame.
    TContextoEjecucion* PushRegistroDetalle(const Valor& campos, const Valor& indice, const Valor& total,
                                            const Valor& anterior, const Valor& siguiente);
    // Pops the top local frame whichever it is and clears the position.
    TContextoEjecucion* PopRegistroDetalle();

    // --- Accumulators ---------------------------------------------------------
    TContextoEjecucion* ResetAcumuladores();
    // The live accumulator record itself.
    Valor GetAcumuladores();

    TContextoEjecucion* MarcarRegistroDetalleConsumido(const Valor& indice);
    // Records consumed by this run, counted from the "nRegistroBase" option.
    std::int64_t GetRegistrosDetalleConsumidosRuntime();
    // The stored continuation record itself, or a new empty record.
    Valor GetContinuacionTabla(const Valor& clave);
    TContextoEjecucion* SetContinuacionTabla(const Valor& clave, const Valor& registro, const Valor& linea);
    TContextoEjecucion* ClearContinuacionTabla(const Valor& clave);
    // A deep copy: changing it does not reach the context.
    Valor GetContinuacionesTabla();

    // Sets each named accumulator ("X" or "SUM.X") to 0; a non-array does
    // nothing.
    TContextoEjecucion* ResetAcumuladoresSeleccionados(const Valor& nombres);
    // Adds the current detail record's amounts to every accumulator.
    TContextoEjecucion* AcumularDetalle();

    // --- Evaluation -------------------------------------------------------------
    // Without an evaluator: the formula/text unchanged; conditions hold.
    Valor EvaluarTexto(const Valor& texto);
    Valor EvaluarFormula(const Valor& formula);
    // {"valor", "lError", "cError"}; a failed formula adds a warning.
    Valor EvaluarFormulaConEstado(const Valor& formula);
    // The evaluator's plan, or nil when there is none.
    Valor CompilarPlanFormula(const Valor& formula);
    // Evaluates the plan, or the text when the plan is not usable.
    Valor EvaluarPlanFormula(const Valor& plan, const Valor& formula);
    Valor EvaluarPlanFormulaConEstado(const Valor& plan, const Valor& formula);
    bool CumpleCondicion(const Valor& condicion);
    // True only when EvaluarCondicionConEstado's "lVisible" is exactly true.
    bool CumpleCondicionConEstado(const Valor& condicion, const Valor& estadoTemporal = Valor());
    Valor EvaluarCondicion(const Valor& condicion);
    // {"lVisible", "cMotivo", "lError", "cError"}. A record `estadoTemporal`
    // holds for this evaluation only; the context's own state is written back
    // afterwards, also when a failure escapes.
    Valor EvaluarCondicionConEstado(const Valor& condicion, const Valor& estadoTemporal = Valor());
    // Keeps the first non-blank error (trimmed) and adds it as a warning.
    TContextoEjecucion* SetErrorCriticoComposicion(const Valor& error);
    bool HasErrorCriticoComposicion() const;
    std::string GetErrorCriticoComposicion() const;

    bool CapaActiva(const Valor& capa) const;

    // --- Diagnostics --------------------------------------------------------------
    void DescartarObjeto(const Valor& objeto, const Valor& motivo);
    void AddAviso(const Valor& aviso);
    Valor GetAvisos();
    Valor GetDescartados();

    // --- Options and progress -------------------------------------------------------
    Valor GetOpciones();
    std::string GetModoEjecucion() const;
    bool EsModoDisenador() const;
    bool TieneProgreso() const;
    // False only when the progress callable answered the logical false.
    bool InformarRegistroExaminado(const Valor& valor);
    bool InformarPaginaGenerada(const Valor& valor);

    // --- Internal operations -----------------------------------------------------
    // Not meant for layout code; public so that the command layer and the
    // tests can reach them by name.
    void ResetEstadoEjecucion();
    // Writes the run position into the evaluator when it changed, or always
    // when a temporary state record is given (merged over the own state).
    void SincronizarEstadoEvaluador(const Valor& estadoTemporal = Valor());
    Valor VariablesConector();
    // The data-variable values in force at the active detail index.
    Valor VariablesDataVarRuntime();
    void ResetDataVarRuntimeCache();
    Valor DataConector();
    // Exact-key record helpers (no case-insensitive second search).
    bool HashHasKey(const Valor& contenedor, const Valor& clave) const;
    Valor HashGet(const Valor& contenedor, const Valor& clave, const Valor& defecto = Valor()) const;
    Valor HashMerge(const Valor& base, const Valor& encima) const;
    Valor HashMergeVariables(const Valor& base, const Valor& encima) const;
    void InvalidarVariables();
    bool StartsWith(std::string_view texto, std::string_view prefijo) const;
    std::string ValorAString(const Valor& v) const;
    // A number, or a non-blank text that reads as a number other than zero.
    bool EsNumerico(const Valor& v) const;
    void PrepareAccumulatorRuntimePlans();

private:
    // The state Init and End both leave (collaborators and options aside).
    void VaciarEstado();
    // The lighter set of AcumularDetalle: connector, data variables, "VAR."
    // formulas, every accumulator entry, then the local frames.
    Ref<ValorHash> ArmarVariablesLigeras();
    // The loop of AcumularDetalle over the runtime plans.
    void AcumularConPlanes(const Valor& variables);
    // The full set's first part (through the "SUM." entries) as a new record,
    // from the kept prefix when its sources are unchanged.
    Ref<ValorHash> ArmarPrefijo(const Valor& conector, const Valor& datos, const Valor* userVars,
                                const Valor* acumVars);
    // An option by exact key, or nullptr.
    const Valor* Opcion(std::string_view clave) const;
    // The options read at every record, with where they stood while the
    // options record keeps its keys (-1: absent). A key's slot follows from
    // where its text lies: the literals the context reads them by always lie
    // in the same place, so each finds its slot at once.
    struct OpcionVista {
        std::string clave;
        std::ptrdiff_t posicion = -1;
        ValorHash::Sello sello{};
    };
    mutable OpcionVista opcionesVistas_[32];

    std::unique_ptr<contexto::PrefijoVariables> prefijo_;
    // Where each runtime accumulator plan last found its entry in
    // hAcumuladores (-1: not yet), checked against the name before use.
    std::vector<std::ptrdiff_t> posicionesSuma_;
    // The execution-state record last written to the evaluator.
    Ref<ValorHash> estadoEscrito_;
};

}  // namespace ovrin
