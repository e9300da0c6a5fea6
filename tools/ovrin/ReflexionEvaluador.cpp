// TEvaluadorFormulas by name: the public entries and every internal step
// (classification, splitters, operators, variables, engine functions, plans
// and the helpers it carries).
#include "Enlace.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "functions/TFuncFormulas.h"

namespace ovrin::herramienta {

namespace {

using T = TEvaluadorFormulas;

// Two C++ forms (a library reference, any value); the value form covers both.
Valor SetFuncFormulas(Objeto& o, Argumentos a) {
    // Exactly one argument is accepted: the mask 1u<<1 sets only bit 1. Zero or two arguments
    // raise "takes 1 argument, 0 given" or "takes 1 argument, 2 given" as an ErrorPeticion, before
    // the engine is reached.
    if (a.size() != 1) AridadInvalida(1u << 1, a.size());
    // The argument is passed as the Valor itself, so overload resolution takes the value form of
    // SetFuncFormulas. That avoids the ambiguity a macro row would meet with two C++ forms.
    return AValor(Receptor<T>(o).SetFuncFormulas(a[0]));
}

}  // namespace

const TablaClase& TablaEvaluador() {
    // A function-local static built on the first call, so the row pointers that BuscarOperacion
    // and BuscarMiembro answer stay valid. Rows are matched by exact name in list order, first
    // match first. Every row but SetFuncFormulas comes from OVRIN_OPERACION. SetFuncFormulas is
    // written by hand with the wrapper above because the method has two C++ forms. Internal steps
    // such as the splitters, plan builders and hash helpers are listed next to the public entries,
    // so a script can call each step on its own. The second list lets ten data members, the caches
    // and the last error among them, be read by name.
    static const TablaClase tabla{
        "TEvaluadorFormulas",
        OVRIN_CONSTRUCTOR(T),
        {
            OVRIN_OPERACION(T, Init),
            OVRIN_OPERACION(T, Create),
            OVRIN_OPERACION(T, End),
            OVRIN_OPERACION(T, SetOpciones),
            {"SetFuncFormulas", SetFuncFormulas},
            OVRIN_OPERACION(T, SetEstadoEjecucion),
            OVRIN_OPERACION(T, ClearResolvedVariableCache),
            OVRIN_OPERACION(T, Evaluar),
            OVRIN_OPERACION(T, EvaluarTexto),
            OVRIN_OPERACION(T, ResolverTexto),
            OVRIN_OPERACION(T, EvaluarFormula),
            OVRIN_OPERACION(T, EsResultadoError),
            OVRIN_OPERACION(T, GetLastError),
            OVRIN_OPERACION(T, ResetLastError),
            OVRIN_OPERACION(T, CompileFormulaPlan),
            OVRIN_OPERACION(T, EvaluateFormulaPlan),
            OVRIN_OPERACION(T, CompileSimpleAccumulatorPlan),
            OVRIN_OPERACION(T, SimpleAccumulatorFalseIsZero),
            OVRIN_OPERACION(T, EvaluateSimpleAccumulatorCondition),
            OVRIN_OPERACION(T, EvaluateSimpleAccumulatorValue),
            OVRIN_OPERACION(T, CumpleCondicion),
            OVRIN_OPERACION(T, EvaluarCondicion),
            OVRIN_OPERACION(T, PlanFormula),
            OVRIN_OPERACION(T, BuildExecutablePlan),
            OVRIN_OPERACION(T, EvaluateFormulaPlanInternal),
            OVRIN_OPERACION(T, BuildSimpleAccumulatorConditions),
            OVRIN_OPERACION(T, BuildSimpleAccumulatorOperand),
            OVRIN_OPERACION(T, EvaluateSimpleAccumulatorOperand),
            OVRIN_OPERACION(T, FormulaPlanTruthy),
            OVRIN_OPERACION(T, ResolveVariableValue),
            OVRIN_OPERACION(T, ResolverIf),
            OVRIN_OPERACION(T, ResolverIIf),
            OVRIN_OPERACION(T, SepararArgumentos),
            OVRIN_OPERACION(T, SepararPorSuma),
            OVRIN_OPERACION(T, SepararPorResta),
            OVRIN_OPERACION(T, SepararPorOperadoresAritmeticos),
            OVRIN_OPERACION(T, EvaluarOperacionAritmetica),
            OVRIN_OPERACION(T, SepararPorOperadorLogico),
            OVRIN_OPERACION(T, SepararTopLevel),
            OVRIN_OPERACION(T, ResolverArgumentoFuncion),
            OVRIN_OPERACION(T, ValorVariable),
            OVRIN_OPERACION(T, SepararComparacion),
            OVRIN_OPERACION(T, CompararValores),
            OVRIN_OPERACION(T, ValorBooleanoCondicion),
            OVRIN_OPERACION(T, ContieneLiteralTextoEnPartes),
            OVRIN_OPERACION(T, EsFuncionInternaMotor),
            OVRIN_OPERACION(T, ResolverFuncionInternaMotor),
            OVRIN_OPERACION(T, AskString),
            OVRIN_OPERACION(T, ProjectPath),
            OVRIN_OPERACION(T, Sum),
            OVRIN_OPERACION(T, PageBy),
            OVRIN_OPERACION(T, TotalPagesBy),
            OVRIN_OPERACION(T, ResolverClavePaginacion),
            OVRIN_OPERACION(T, PaginasPorClave),
            OVRIN_OPERACION(T, EvaluarExpresionRegistroRelativo),
            OVRIN_OPERACION(T, GroupChanged),
            OVRIN_OPERACION(T, EsLlamadaFuncion),
            OVRIN_OPERACION(T, NormalizarNombreFuncion),
            OVRIN_OPERACION(T, EstadoEjecucionPorDefecto),
            OVRIN_OPERACION(T, QuitarParentesisExternos),
            OVRIN_OPERACION(T, ParentesisExternosEnvuelvenTodo),
            OVRIN_OPERACION(T, ValorATexto),
            OVRIN_OPERACION(T, EsConstante),
            OVRIN_OPERACION(T, ValorConstante),
            OVRIN_OPERACION(T, VariableNoEncontrada),
            OVRIN_OPERACION(T, ValorAString),
            OVRIN_OPERACION(T, EsNumerico),
            OVRIN_OPERACION(T, ArgAt),
            OVRIN_OPERACION(T, HashHasKey),
            OVRIN_OPERACION(T, HashGet),
            OVRIN_OPERACION(T, HashMerge),
            OVRIN_OPERACION(T, HashMergeVariables),
            OVRIN_OPERACION(T, StartsWith),
            OVRIN_OPERACION(T, EndsWith),
            OVRIN_OPERACION(T, EsLiteralTextoCompleto),
            OVRIN_OPERACION(T, IsIdentifier),
            OVRIN_OPERACION(T, ErrorValue),
        },
        {
            OVRIN_MIEMBRO(T, hOpciones),
            OVRIN_MIEMBRO(T, hConstantes),
            OVRIN_MIEMBRO(T, hVariablesResolviendo),
            OVRIN_MIEMBRO(T, hEstadoEjecucion),
            OVRIN_MIEMBRO(T, hFormulaPlanCache),
            OVRIN_MIEMBRO(T, hExecutablePlanCache),
            OVRIN_MIEMBRO(T, hResolvedVariableCache),
            OVRIN_MIEMBRO(T, oFuncFormulas),
            OVRIN_MIEMBRO(T, cLastError),
            OVRIN_MIEMBRO(T, lCreated),
        },
    };
    // A reference to the one static table; the caller must not expect a fresh copy.
    return tabla;
}

}  // namespace ovrin::herramienta
