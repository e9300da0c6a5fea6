// The execution-context scenario: a small invoice report walked through its
// life (variables, structured evaluations, pages, a temporary state, local
// variables, detail records with data-variable changes, an accumulator,
// warnings and discards), checked in a fixed order. Every checked value is
// computed by the engine at the moment of the check.
#include <memory>
#include <string>

#include "comun/Construir.h"
#include "context/TContextoEjecucion.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "runner/Comprobaciones.h"
#include "runner/Escenario.h"
#include "context/TFakeConectorDatos.h"
#include "values/Conversiones.h"
#include "values/ErrorOvrin.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {

namespace {

using prueba::L;
using prueba::N;
using prueba::Reg;
using prueba::T;
// Arr is a reference alias, so it calls prueba::Lista itself.
constexpr auto& Arr = prueba::Lista;
// The options give user and accumulator variables as records with a "formula" entry; this builds
// one.
Valor Formula(std::string_view f) { return Reg({{"formula", T(f)}}); }

// An entry of a record read exactly, nil when absent.
Valor Entrada(const Valor& registro, std::string_view clave) {
    // A value that is not a hash reads as nil instead of failing. The entry is returned by copy.
    const Valor* v = registro.EsHash() ? registro.ComoHash().Buscar(clave) : nullptr;
    return v ? *v : Valor();
}

Valor Contiene(const Valor& texto, std::string_view buscado) {
    // Anything that is not text counts as not containing the string.
    return L(texto.EsTexto() && texto.ComoTexto().find(buscado) != std::string_view::npos);
}

// Anything that is not an array counts as 0 entries.
Valor Cuenta(const Valor& lista) { return N(lista.EsArray() ? static_cast<std::int64_t>(lista.ComoArray().Tamano()) : 0); }

// With OMEMQUERY.cantidad 1, ISNULO is false, so the formula takes the Transform branch. IVA 10
// formatted with "@E 99", plus "% " and the concept, gives "10% ARTICULO PRUEBA". It reads the
// user variables through VAR. with different letter case.
const char* const kFormulaTicket =
    "IF(VAR.isNulo,SubStr(OMEMQUERY.concepto,VAR.posNULO+3),Transform(OMEMQUERY.iva,\"@E 99\")+\"% \"+OMEMQUERY.concepto)";

// The fixture is shared by the run and release closures of the scenario.
struct Fixture {
    Ref<TFakeConectorDatos> conector;
    Ref<TEvaluadorFormulas> evaluador;
    Valor opciones;
    Ref<TContextoEjecucion> contexto;
};

void ConstruirFixture(Fixture& f) {
    // The first record holds the connector's variables and the second its data, whose "origen" is
    // checked through GetData. The lower-case OMEMQUERY.tipodoc is later hidden by a detail
    // record's OMEMQUERY.TIPODOC.
    f.conector = TFakeConectorDatos::New(Reg({{"CLIENTE", T("Dulces Prunto")},
                                              {"TOTAL", N(100)},
                                              {"OMEMQUERY.CANTIDAD", N(1)},
                                              {"OMEMQUERY.IVA", N(10)},
                                              {"OMEMQUERY.CONCEPTO", T("ARTICULO PRUEBA")},
                                              {"OMEMQUERY.tipodoc", T("VALOR OBSOLETO")},
                                              {"LINEAS_FACTURA.TOTAL_LINEA", N(0)}}),
                                         Reg({{"origen", T("test")}}));

    f.evaluador = Crear<TEvaluadorFormulas>();
    f.evaluador->Create();

    // The run starts on page 2 of 5. Data-variable changes take effect at detail indexes 0 and 12,
    // with two changes at 12. Key "A-1" spans pages 1 and 2. Z_ERROR_AUXILIAR always fails, so the
    // checks can show that its error does not leak into other evaluations.
    f.opciones = Reg({
        {"nPaginaActualRuntime", N(2)},
        {"nTotalPaginasRuntime", N(5)},
        {"nRegistroBase", N(10)},
        {"modoEjecucion", T("real")},
        {"aDataVarChangesRuntime",
         Arr({Reg({{"nIndiceDetalle", N(0)}, {"hVariables", Reg({{"CABECERA.RUPTURA", T("A")}})}}),
              Reg({{"nIndiceDetalle", N(12)}, {"hVariables", Reg({{"CABECERA.RUPTURA", T("B")}})}}),
              Reg({{"nIndiceDetalle", N(12)}, {"hVariables", Reg({{"CABECERA.EXTRA", T("X")}})}})})},
        {"hUserVars", Reg({{"DOBLE_TOTAL", Formula("TOTAL * 2")},
                           {"PAGINA", Formula("Page()")},
                           {"ISNULO", Formula(".not. isNULL(OMEMQUERY.cantidad) .AND. OMEMQUERY.cantidad==0")},
                           {"POSNULO", Formula("(At(\" x \",OMEMQUERY.concepto)-1)")},
                           {"Z_ERROR_AUXILIAR", Formula("CAMPO_QUE_NO_EXISTE")}})},
        {"hAcumVars", Reg({{"TOTAL_LINEAS", Formula("LINEAS_FACTURA.TOTAL_LINEA")}})},
        {"hPaginacionPorClaveRuntime", Reg({{"A-1", Reg({{"aPaginas", Arr({N(1), N(2)})}})}})},
    });

    auto contexto = Crear<TContextoEjecucion>(f.conector, f.evaluador, f.opciones);
    // A failed Create becomes an ErrorOvrin, so the scenario fails instead of running on without a
    // context. contexto is assigned only after this check.
    if (contexto->Create() == nullptr) {
        throw ErrorOvrin("BASE", kErrorTipo, "Argument error: the execution context could not be created", "Create");
    }
    f.contexto = std::move(contexto);
}

// Returns the number of failed checks. The order matters, because page state, local variables,
// detail records and accumulators carry over from one check to the next.
int EjecutarComprobaciones(Fixture& f) {
    TContextoEjecucion& c = *f.contexto;
    const Valor sinUltimaPagina = Reg({{"lLastPageDisponible", L(false)}});
    const Valor ticket = T(kFormulaTicket);
    int fallos = 0;

    const Valor v1 = c.GetVariables();
    fallos += AssertHashValue("Variable conector", v1, "CLIENTE", T("Dulces Prunto"));
    fallos += AssertHashValue("DataVar ruptura inicial", v1, "CABECERA.RUPTURA", T("A"));
    fallos += AssertHashValue("VAR formula cruda", v1, "VAR.DOBLE_TOTAL", T("TOTAL * 2"));
    // DOBLE_TOTAL is evaluated as TOTAL * 2 = 100 * 2 = 200, while VAR.DOBLE_TOTAL keeps the
    // formula text.
    fallos += AssertHashValue("User var evaluada", v1, "DOBLE_TOTAL", N(200));

    const Valor r1 = c.EvaluarCondicionConEstado(T("OMEMQUERY.IVA == 10"), sinUltimaPagina);
    fallos += AssertHashValue("Condicion valida no hereda error auxiliar", r1, "lVisible", L(true));
    fallos += AssertHashValue("Condicion valida queda libre de error auxiliar", r1, "lError", L(false));
    fallos += AssertHashValue("Condicion valida sin mensaje auxiliar", r1, "cError", T(""));

    const Valor r2 = c.EvaluarFormulaConEstado(T("OMEMQUERY.IVA == 10"));
    fallos += AssertHashValue("Formula valida no hereda error auxiliar", r2, "valor", L(true));
    fallos += AssertHashValue("Formula valida queda libre de error auxiliar", r2, "lError", L(false));
    fallos += AssertHashValue("Formula valida sin mensaje auxiliar", r2, "cError", T(""));

    const Valor plan = c.CompilarPlanFormula(ticket);
    const Valor r3 = c.EvaluarPlanFormulaConEstado(plan, ticket);
    fallos += AssertHashValue("Concepto ticket no hereda error auxiliar", r3, "valor", T("10% ARTICULO PRUEBA"));
    fallos += AssertHashValue("Concepto ticket no queda marcado como error", r3, "lError", L(false));
    fallos += AssertHashValue("Concepto ticket sin mensaje de error heredado", r3, "cError", T(""));

    fallos += AssertHashValue("Acumulador inicial", v1, "SUM.TOTAL_LINEAS", N(0));
    fallos += AssertEqual("Data conector", Entrada(c.GetData(), "origen"), T("test"));
    fallos += AssertEqual("Page sincronizada", c.EvaluarFormula(T("Page()")), N(2));
    fallos += AssertEqual("Pages sincronizada", c.EvaluarFormula(T("Pages()")), N(5));
    fallos += AssertHashValue("User var de pagina", v1, "PAGINA", N(2));

    // Moving to page 3 must discard cached variables, so PAGINA is computed again.
    c.SetEstadoPagina(N(3), N(5));
    fallos += AssertHashValue("Cache invalidada por pagina", c.GetVariables(), "PAGINA", N(3));

    c.SetEstadoPagina(N(2), N(5));
    fallos += AssertEqual("PageBy contexto", c.EvaluarFormula(T("PageBy(\"A-1\")")), N(2));
    fallos += AssertEqual("TotalPagesBy contexto", c.EvaluarFormula(T("TotalPagesBy(\"A-1\")")), N(2));

    // On page 5 of 5, LastPage() is false only under a state that marks the last page as
    // unavailable. The plain call that follows must see true again, so the state lasts for one
    // evaluation only.
    c.SetEstadoPagina(N(5), N(5));
    fallos += AssertEqual("LastPage no disponible en salto de tabla",
                          L(c.CumpleCondicionConEstado(T("LastPage()"), sinUltimaPagina)), L(false));
    fallos += AssertEqual("LastPage restaurada tras salto de tabla", L(c.CumpleCondicion(T("LastPage()"))), L(true));

    const Valor r4 = c.EvaluarCondicionConEstado(T("LastPage()"), sinUltimaPagina);
    fallos += AssertHashValue("Condicion con estado devuelve visibilidad", r4, "lVisible", L(false));
    fallos += AssertHashValue("Condicion con estado valida sin error", r4, "lError", L(false));
    fallos += AssertHashValue("Condicion con estado sin mensaje de error", r4, "cError", T(""));
    fallos += AssertEqual("Estado restaurado tras evaluacion estructurada", L(c.CumpleCondicion(T("LastPage()"))),
                          L(true));

    // An unknown field marks the result as an error and keeps it hidden, and the message keeps the
    // engine's own text.
    const Valor r5 = c.EvaluarCondicionConEstado(T("CAMPO_QUE_NO_EXISTE > 0"), sinUltimaPagina);
    fallos += AssertHashValue("Condicion invalida queda marcada como error", r5, "lError", L(true));
    fallos += AssertHashValue("Condicion invalida nunca queda visible", r5, "lVisible", L(false));
    fallos += AssertEqual("Condicion invalida conserva detalle del error",
                          Contiene(Entrada(r5, "cError"), "Variable no encontrada"), L(true));

    c.SetEstadoPagina(N(2), N(5));
    // Locals are pushed and popped in pairs, so LOCAL_VALOR is gone before the detail records.
    c.PushVariablesLocales(Reg({{"LOCAL_VALOR", N(7)}}));
    fallos += AssertEqual("Variable local", c.EvaluarFormula(T("LOCAL_VALOR + 3")), N(10));

    c.PopVariablesLocales();
    // Index 12 applies both changes recorded for it. This record's TOTAL_LINEA of 5 is not
    // accumulated, since AcumularDetalle is not called before the pop.
    c.PushRegistroDetalle(Reg({{"LINEAS_FACTURA.TOTAL_LINEA", N(5)}}), N(12), N(20), Reg({}), Reg({}));
    fallos += AssertHashValue("DataVar ruptura por indice", c.GetVariables(), "CABECERA.RUPTURA", T("B"));
    fallos += AssertHashValue("DataVar cambios del mismo indice", c.GetVariables(), "CABECERA.EXTRA", T("X"));

    c.PopRegistroDetalle();
    c.MarcarRegistroDetalleConsumido(N(12));
    fallos += AssertHashValue("DataVar ruptura tras detalle", c.GetVariables(), "CABECERA.RUPTURA", T("B"));

    // The arguments are the current record, its index, the record count, the previous record and
    // the next record. Previous and Next read from the last two. Index 11 lies before the change
    // at 12, so RUPTURA goes back to A.
    c.PushRegistroDetalle(Reg({{"LINEAS_FACTURA.CODCLI", T("C002")},
                               {"LINEAS_FACTURA.TOTAL_LINEA", TextoANumero("20.5")},
                               {"OMEMQUERY.TIPODOC", T("B")}}),
                          N(11), N(20), Reg({{"LINEAS_FACTURA.CODCLI", T("C001")}, {"OMEMQUERY.TIPODOC", T("A")}}),
                          Reg({{"LINEAS_FACTURA.CODCLI", T("C003")}}));
    fallos += AssertHashValue("DataVar retroceso de indice", c.GetVariables(), "CABECERA.RUPTURA", T("A"));
    fallos += AssertEqual("Recno detalle", c.EvaluarFormula(T("Recno()")), N(12));
    fallos += AssertEqual("Reccount detalle", c.EvaluarFormula(T("Reccount()")), N(20));
    fallos += AssertEqual("Previous detalle", c.EvaluarFormula(T("Previous(LINEAS_FACTURA.CODCLI)")), T("C001"));
    fallos += AssertEqual("Registro actual sustituye alias con distinta caja", c.EvaluarFormula(T("OMEMQUERY.tipodoc")),
                          T("B"));
    fallos += AssertEqual("Previous sustituye alias con distinta caja",
                          c.EvaluarFormula(T("Previous(OMEMQUERY.tipodoc)")), T("A"));
    fallos += AssertEqual("Next detalle", c.EvaluarFormula(T("Next(LINEAS_FACTURA.CODCLI)")), T("C003"));

    // The accumulator adds this record's 20.5 to 0, giving 20.5.
    c.AcumularDetalle();
    fallos += AssertHashValue("Acumulador detalle", c.GetAcumuladores(), "SUM.TOTAL_LINEAS", TextoANumero("20.5"));

    c.ResetAcumuladoresSeleccionados(Arr({T("TOTAL_LINEAS")}));
    fallos += AssertHashValue("Reset acumulador seleccionado", c.GetAcumuladores(), "SUM.TOTAL_LINEAS", N(0));

    c.PopRegistroDetalle();
    c.MarcarRegistroDetalleConsumido(N(12));
    fallos += AssertEqual("Registros consumidos", N(c.GetRegistrosDetalleConsumidosRuntime()), N(3));

    const Valor r6 = c.EvaluarCondicion(T("TOTAL > 50"));
    fallos += AssertHashValue("Condicion contexto", r6, "lVisible", L(true));

    c.AddAviso(T("Aviso de prueba"));
    fallos += AssertEqual("Avisos", Cuenta(c.GetAvisos()), N(1));

    c.DescartarObjeto(Valor(), T("condicion falsa"));
    fallos += AssertEqual("Descartados", Cuenta(c.GetDescartados()), N(1));
    fallos += AssertEqual("Modo ejecucion", T(c.GetModoEjecucion()), T("real"));
    fallos += AssertEqual("Modo disenador", L(c.EsModoDisenador()), L(false));
    return fallos;
}

}  // namespace

// Both closures hold the shared fixture, so it lives as long as either closure does. Release calls
// End only on what was built, which also covers a build that threw partway. The context is ended
// before the evaluator it was given.
Escenario EscenarioContexto() {
    auto fixture = std::make_shared<Fixture>();
    return Escenario{
        .ejecutar =
            [fixture] {
                ConstruirFixture(*fixture);
                return EjecutarComprobaciones(*fixture);
            },
        .liberar =
            [fixture] {
                if (fixture->contexto) fixture->contexto->End();
                if (fixture->evaluador) fixture->evaluador->End();
            },
    };
}

}  // namespace ovrin
