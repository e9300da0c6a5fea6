// Costs that layout code feels: one formula through a compiled plan, one
// formula through the interpretive path, and a whole detail record of an
// invoice report (push, twenty formulas, three conditions, accumulation, pop,
// consumed mark), reported as records per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "comun/Construir.h"
#include "context/TContextoEjecucion.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "values/Conversiones.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {
namespace {

using prueba::N;
using prueba::Reg;
using prueba::T;

// Wraps formula text in a record whose only key is "formula"; the option lists hUserVars and
// hAcumVars take their entries in this form.
Valor Formula(std::string_view f) { return Reg({{"formula", T(f)}}); }

// prefix + decimal digits of n (built by appending: GCC 12 warns falsely on
// "literal" + std::to_string).
std::string ConNumero(std::string_view prefijo, std::int64_t n, std::string_view sufijo = "") {
    // Examples: ConNumero("CAB.CAMPO", 7) gives "CAB.CAMPO7", and ConNumero("", 36, ".50") gives
    // "36.50", which is how the line amounts are built.
    std::string s(prefijo);
    s.append(std::to_string(n)).append(sufijo);
    return s;
}

// A connector with fixed data. GetVariables returns the record given to the constructor on every
// call, and GetData always returns a new empty hash, so rows reach the context only through the
// detail pushes.
class Conector : public IConectorDatos {
public:
    explicit Conector(Valor variables) : variables_(std::move(variables)) {}
    std::string_view NombreClase() const noexcept override { return "Conector"; }
    Valor GetVariables() override { return variables_; }
    Valor GetData() override { return Valor::NuevoHash(); }

private:
    Valor variables_;
};

// The self-check program's fixture: the ticket formula's context.
struct FixtureTicket {
    // The evaluator exists as soon as the fixture does. Create is called on it before the context
    // is built over it, and the destructor ends the two in the reverse order.
    Ref<TEvaluadorFormulas> evaluador = Crear<TEvaluadorFormulas>();
    Ref<TContextoEjecucion> contexto;

    FixtureTicket() {
        evaluador->Create();
        // The connector's variables are what the formulas read as CLIENTE, TOTAL and the
        // OMEMQUERY.* and LINEAS_FACTURA.* fields.
        auto conector = Crear<Conector>(Reg({{"CLIENTE", T("Dulces Prunto")},
                                             {"TOTAL", N(100)},
                                             {"OMEMQUERY.CANTIDAD", N(1)},
                                             {"OMEMQUERY.IVA", N(10)},
                                             {"OMEMQUERY.CONCEPTO", T("ARTICULO PRUEBA")},
                                             {"OMEMQUERY.tipodoc", T("VALOR OBSOLETO")},
                                             {"LINEAS_FACTURA.TOTAL_LINEA", N(0)}}));
        // The context runs on page 2 of 5 in "real" mode, with one accumulator and five user
        // variables. Z_ERROR_AUXILIAR names a field that the connector does not give.
        Valor opciones = Reg({
            {"nPaginaActualRuntime", N(2)},
            {"nTotalPaginasRuntime", N(5)},
            {"nRegistroBase", N(10)},
            {"modoEjecucion", T("real")},
            {"hUserVars", Reg({{"DOBLE_TOTAL", Formula("TOTAL * 2")},
                               {"PAGINA", Formula("Page()")},
                               {"ISNULO", Formula(".not. isNULL(OMEMQUERY.cantidad) .AND. OMEMQUERY.cantidad==0")},
                               {"POSNULO", Formula("(At(\" x \",OMEMQUERY.concepto)-1)")},
                               {"Z_ERROR_AUXILIAR", Formula("CAMPO_QUE_NO_EXISTE")}})},
            {"hAcumVars", Reg({{"TOTAL_LINEAS", Formula("LINEAS_FACTURA.TOTAL_LINEA")}})},
        });
        // The context takes the connector, the evaluator and the options, and Create is called
        // before anything is evaluated.
        contexto = Crear<TContextoEjecucion>(conector, evaluador, opciones);
        contexto->Create();
    }
    ~FixtureTicket() {
        // The context is ended first because it was built over the evaluator.
        contexto->End();
        evaluador->End();
    }
};

void BM_PlanTicket(benchmark::State& state) {
    FixtureTicket f;
    // VAR.isNulo and VAR.posNULO are the user variables ISNULO and POSNULO from the fixture,
    // written here in a different case.
    const Valor ticket = T(
        "IF(VAR.isNulo,SubStr(OMEMQUERY.concepto,VAR.posNULO+3),Transform(OMEMQUERY.iva,\"@E 99\")+\"% \"+"
        "OMEMQUERY.concepto)");
    // The plan is compiled once, outside the timed loop. If the result is not a hash,
    // SkipWithError is called before the loop, so the loop body never runs.
    const Valor plan = f.contexto->CompilarPlanFormula(ticket);
    if (!plan.EsHash()) state.SkipWithError("the ticket formula has no plan");
    for (auto _ : state) benchmark::DoNotOptimize(f.contexto->EvaluarPlanFormula(plan, ticket));
}
BENCHMARK(BM_PlanTicket);

void BM_FormulaTotalPorDos(benchmark::State& state) {
    FixtureTicket f;
    const Valor formula = T("TOTAL * 2");
    // This is the same text as the DOBLE_TOTAL user variable, evaluated here from its text with no
    // compiled plan, as the interpretive counterpart of BM_PlanTicket.
    for (auto _ : state) benchmark::DoNotOptimize(f.contexto->EvaluarFormula(formula));
}
BENCHMARK(BM_FormulaTotalPorDos);

// An invoice: 30 header variables from the connector, 10 fields per line,
// 5 user variables, 5 accumulators (two plain, two conditional of the simple
// shape sharing their condition, one general conditional) and a group break
// every 50 lines through the data-variable changes.
struct FixtureFactura {
    // The invoice has 1000 lines. With a change every 50 lines, `cambios` gets 20 entries, at
    // indexes 0, 50, ... 950, named "Grupo 0" to "Grupo 19".
    static constexpr std::int64_t kLineas = 1000;

    Ref<TEvaluadorFormulas> evaluador = Crear<TEvaluadorFormulas>();
    Ref<TContextoEjecucion> contexto;
    std::vector<Valor> lineas;
    std::vector<Valor> formulas;
    std::vector<Valor> condiciones;

    // `limites`: options laid over the invoice's (the evaluation budgets);
    // `variablesCabecera`: how many variables the connector gives.
    explicit FixtureFactura(const Valor& limites = Valor(), int variablesCabecera = 30) {
        evaluador->Create();
        auto cabecera = Crear<ValorHash>();
        cabecera->Asignar("CAB.CLIENTE", T("Dulces Prunto"));
        cabecera->Asignar("CAB.NUMERO", T("F-2024-000123"));
        cabecera->Asignar("CAB.PAIS", T("ES"));
        cabecera->Asignar("CAB.IVA", N(21));
        cabecera->Asignar("CAB.BASE", TextoANumero("1520.40"));
        cabecera->Asignar("CAB.IMPUESTOS", TextoANumero("319.28"));
        cabecera->Asignar("TOTAL", TextoANumero("1839.68"));
        // The loop starts after the seven fixed entries, so the connector ends up with
        // `variablesCabecera` variables in all. With 30 it adds CAB.CAMPO7 to CAB.CAMPO29, with 10
        // it adds three, and with 7 or fewer it adds none.
        for (int i = static_cast<int>(cabecera->Tamano()); i < variablesCabecera; ++i) {
            cabecera->Asignar(ConNumero("CAB.CAMPO", i), T(ConNumero("valor de cabecera ", i)));
        }
        auto conector = Crear<Conector>(Valor::Hash(cabecera));

        auto cambios = Crear<ValorArray>();
        for (std::int64_t i = 0; i < kLineas; i += 50) {
            cambios->Agregar(Reg({{"nIndiceDetalle", N(i)},
                                  {"hVariables", Reg({{"GRUPO.NOMBRE", T(ConNumero("Grupo ", i / 50))}})}}));
        }

        Valor opciones = Reg({
            {"nPaginaActualRuntime", N(1)},
            {"nTotalPaginasRuntime", N(40)},
            {"aDataVarChangesRuntime", Valor::Array(cambios)},
            {"hUserVars", Reg({{"DOBLE_TOTAL", Formula("TOTAL * 2")},
                               {"PAGINA", Formula("Page()")},
                               {"IVA_TXT", Formula("Transform(CAB.IVA, '@E 99') + '%'")},
                               {"CLIENTE_MAY", Formula("Upper(CAB.CLIENTE)")},
                               {"NETO", Formula("CAB.BASE + CAB.IMPUESTOS")}})},
            {"hAcumVars", Reg({{"IMPORTE", Formula("LINEAS.IMPORTE")},
                               {"UNIDADES", Formula("LINEAS.CANTIDAD")},
                               {"IMPORTE_A", Formula("IIF(LINEAS.TIPO == 'A', LINEAS.IMPORTE, 0)")},
                               {"UNIDADES_A", Formula("IIF(LINEAS.TIPO == 'A', LINEAS.CANTIDAD, 0)")},
                               {"DESCONTADO", Formula("IIF(LINEAS.DESCUENTO > 0 .OR. LINEAS.CANTIDAD > 5, "
                                                      "LINEAS.IMPORTE, 0)")}})},
        });
        // Each entry of `limites` is assigned into the options record, adding it or replacing an
        // entry of the same key. A default-constructed `limites` is not a hash and leaves the
        // options as they are.
        if (limites.EsHash()) {
            for (const auto& [clave, valor] : limites.ComoHash().Entradas()) opciones.ComoHash().Asignar(clave, valor);
        }
        contexto = Crear<TContextoEjecucion>(conector, evaluador, opciones);
        contexto->Create();

        for (std::int64_t i = 0; i < kLineas; ++i) {
            // Traced example: cantidad cycles from 1 to 7, and the amount is cantidad*12 followed
            // by ".50", so i=5 gives cantidad 6 and "72.50". Every fourth line has discount 5.
            // Every third line has TIPO "S" and the rest "A". LOTE changes every 10 lines, and
            // FECHA cycles through 30 day numbers.
            const std::int64_t cantidad = 1 + i % 7;
            lineas.push_back(Reg({
                {"LINEAS.CODIGO", T(ConNumero("ART", 1000 + i))},
                {"LINEAS.DESCRIPCION", T(ConNumero("Articulo de prueba numero ", i))},
                {"LINEAS.CANTIDAD", N(cantidad)},
                {"LINEAS.PRECIO", TextoANumero("12.50")},
                {"LINEAS.IMPORTE", TextoANumero(ConNumero("", cantidad * 12, ".50"))},
                {"LINEAS.DESCUENTO", N(i % 4 == 0 ? 5 : 0)},
                {"LINEAS.TIPO", T(i % 3 == 0 ? "S" : "A")},
                {"LINEAS.ALMACEN", T("CENTRAL")},
                {"LINEAS.LOTE", T(ConNumero("L", i / 10))},
                {"LINEAS.FECHA", Valor::Fecha(2460000 + static_cast<std::int32_t>(i % 30))},
            }));
        }

        // These are the twenty formulas evaluated for each record: line fields, a header field,
        // the group variable, comparisons, text functions, page and record functions, the IMPORTE
        // accumulator and a user variable.
        for (const char* f : {
                 "LINEAS.CODIGO",
                 "LINEAS.DESCRIPCION",
                 "LINEAS.CANTIDAD",
                 "LINEAS.PRECIO",
                 "LINEAS.IMPORTE",
                 "CAB.CLIENTE",
                 "GRUPO.NOMBRE",
                 "LINEAS.CANTIDAD > 1",
                 "LINEAS.TIPO == 'A'",
                 "LINEAS.CODIGO + ' ' + LINEAS.DESCRIPCION",
                 "Transform(LINEAS.IMPORTE, '@E 999,999.99')",
                 "Str(LINEAS.CANTIDAD) + ' uds'",
                 "Transform(LINEAS.PRECIO, '@E 9,999.99') + ' EUR'",
                 "IIF(LINEAS.DESCUENTO > 0, 'Dto ' + Str(LINEAS.DESCUENTO), '')",
                 "IIF(LINEAS.TIPO == 'A', 'Articulo', 'Servicio')",
                 "Page()",
                 "Recno()",
                 "'Pagina ' + Str(Page())",
                 "SUM.IMPORTE",
                 "DOBLE_TOTAL",
             }) {
            formulas.push_back(T(f));
        }
        // The three conditions are checked for each record through CumpleCondicion rather than
        // evaluated as formulas.
        for (const char* c : {"LINEAS.IMPORTE > 0", "LINEAS.TIPO == 'A' .AND. LINEAS.CANTIDAD > 1",
                              "CAB.PAIS == 'ES'"}) {
            condiciones.push_back(T(c));
        }
    }
    ~FixtureFactura() {
        contexto->End();
        evaluador->End();
    }
};

void RecorrerFactura(benchmark::State& state, const Valor& limites, int variablesCabecera = 30) {
    FixtureFactura f(limites, variablesCabecera);
    TContextoEjecucion& c = *f.contexto;
    const Valor total = N(FixtureFactura::kLineas);
    const Valor vacio = Valor::NuevoHash();
    // A run that measured error values would measure the wrong thing.
    c.PushRegistroDetalle(f.lineas[1], N(1), total, f.lineas[0], f.lineas[2]);
    for (const Valor& formula : f.formulas) {
        const Valor v = c.EvaluarFormula(formula);
        if (v.EsTexto() && !v.ComoTexto().empty() && v.ComoTexto().front() == '[') {
            state.SkipWithError((std::string(formula.ComoTexto()) + " gives " + std::string(v.ComoTexto())).c_str());
        }
    }
    // The check's record is popped so that the timed loop starts with no detail record pushed.
    c.PopRegistroDetalle();
    std::int64_t i = 0;
    for (auto _ : state) {
        // One iteration is one record. The index cycles 0..999, so over many iterations the whole
        // invoice is walked again and again.
        const std::int64_t indice = i % FixtureFactura::kLineas;
        const auto pos = static_cast<std::size_t>(indice);
        // The first line has an empty hash as its previous line, and the last line has one as its
        // next line.
        c.PushRegistroDetalle(f.lineas[pos], N(indice), total, pos > 0 ? f.lineas[pos - 1] : vacio,
                              pos + 1 < f.lineas.size() ? f.lineas[pos + 1] : vacio);
        for (const Valor& formula : f.formulas) benchmark::DoNotOptimize(c.EvaluarFormula(formula));
        for (const Valor& condicion : f.condiciones) benchmark::DoNotOptimize(c.CumpleCondicion(condicion));
        // Accumulation happens while the record is still pushed. It is followed by the pop, and
        // the record is marked consumed by its index only after the pop.
        c.AcumularDetalle();
        c.PopRegistroDetalle();
        c.MarcarRegistroDetalleConsumido(N(indice));
        // Without this reset, the accumulators would keep summing across passes, and SUM.IMPORTE
        // would keep growing through the run.
        if (indice == FixtureFactura::kLineas - 1) {
            // A new pass of the report over the same lines.
            c.ResetAcumuladores();
        }
        ++i;
    }
    // kIsRate divides the iteration count by the elapsed time. Because each iteration is one
    // record, the counter reads as records per second.
    state.counters["registros/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

void BM_RegistroDetalleFactura(benchmark::State& state) { RecorrerFactura(state, Valor()); }
BENCHMARK(BM_RegistroDetalleFactura);

// The same under the budgets `ovrin run` sets; with argument 1 also a
// deadline (an hour away), which reads the clock now and then.
void BM_RegistroDetalleFacturaConLimites(benchmark::State& state) {
    // 16 << 20 is 16,777,216. These three entries are laid over the invoice's options by the
    // fixture.
    Valor limites = Reg({{"nLimiteTexto", N(16 << 20)}, {"nLimiteAncho", N(4096)}, {"nLimitePasos", N(10'000'000)}});
    if (state.range(0) == 1) limites.ComoHash().Asignar("nPlazoMs", N(3'600'000));
    RecorrerFactura(state, limites);
}
BENCHMARK(BM_RegistroDetalleFacturaConLimites)->Arg(0)->Arg(1);

// The same record with the connector giving from 10 to 10,000 variables: the
// cost of a record should not grow with them.
void BM_RegistroDetallePorVariablesDelConector(benchmark::State& state) {
    // With RangeMultiplier(10) the arguments are 10, 100, 1000 and 10,000. At 10 the connector
    // gets the seven fixed variables plus CAB.CAMPO7 to CAB.CAMPO9.
    RecorrerFactura(state, Valor(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RegistroDetallePorVariablesDelConector)->RangeMultiplier(10)->Range(10, 10'000);

}  // namespace
}  // namespace ovrin

BENCHMARK_MAIN();
