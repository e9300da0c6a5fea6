// Formula evaluation: cached plans, the interpretive path, user variables,
// and first evaluations of long texts.
#include <benchmark/benchmark.h>

#include <string>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Operaciones.h"

namespace {

using ovrin::Valor;

Valor Variables() {
    Valor v = Valor::NuevoHash();
    auto& h = v.ComoHash();
    h.Asignar("TOTAL", Valor::Entero(100));
    h.Asignar("PRECIO", Valor::Flotante(20.5, 1));
    h.Asignar("OMEMQUERY.IVA", Valor::Entero(10));
    h.Asignar("OMEMQUERY.CONCEPTO", Valor::Texto("ARTICULO PRUEBA"));
    h.Asignar("OMEMQUERY.CANTIDAD", Valor::Entero(1));
    h.Asignar("VAR.isNulo", Valor::Texto(".not. isNULL(OMEMQUERY.cantidad) .AND. OMEMQUERY.cantidad==0"));
    h.Asignar("VAR.posNULO", Valor::Texto("(At(\" x \",OMEMQUERY.concepto)-1)"));
    h.Asignar("VAR.DOBLE_TOTAL", Valor::Texto("TOTAL * 2"));
    return v;
}

void Evaluar(benchmark::State& estado, const char* formula) {
    auto ev = ovrin::Crear<ovrin::TEvaluadorFormulas>();
    ev->Create();
    const Valor vars = Variables();
    const Valor f = Valor::Texto(formula);
    for (auto _ : estado) benchmark::DoNotOptimize(ev->Evaluar(f, vars));
}

BENCHMARK_CAPTURE(Evaluar, variable, "TOTAL");
BENCHMARK_CAPTURE(Evaluar, variable_sin_caja, "omemquery.iva");
BENCHMARK_CAPTURE(Evaluar, comparacion, "OMEMQUERY.IVA == 10");
BENCHMARK_CAPTURE(Evaluar, producto, "TOTAL * 2");
BENCHMARK_CAPTURE(Evaluar, producto_flotante, "PRECIO * 2");
BENCHMARK_CAPTURE(Evaluar, cociente_releido, "10 / 3 * 3");
BENCHMARK_CAPTURE(Evaluar, variable_de_usuario, "VAR.DOBLE_TOTAL");
BENCHMARK_CAPTURE(Evaluar, ticket,
                  "IF(VAR.isNulo,SubStr(OMEMQUERY.concepto,VAR.posNULO+3),Transform(OMEMQUERY.iva,\"@E 99\")+"
                  "\"% \"+OMEMQUERY.concepto)");
BENCHMARK_CAPTURE(Evaluar, pagina, "Page()");

void PlanCompilado(benchmark::State& estado) {
    auto ev = ovrin::Crear<ovrin::TEvaluadorFormulas>();
    ev->Create();
    const Valor vars = Variables();
    const Valor plan = ev->CompileFormulaPlan(Valor::Texto("IF(OMEMQUERY.IVA == 10, OMEMQUERY.CANTIDAD, 0)"));
    for (auto _ : estado) benchmark::DoNotOptimize(ev->EvaluateFormulaPlan(plan, vars));
}
BENCHMARK(PlanCompilado);

// First evaluation of "1+1+...+1" (a fresh evaluator each time): linear in
// the length.
void FormulaLarga(benchmark::State& estado) {
    std::string f = "1";
    while (f.size() < static_cast<std::size_t>(estado.range(0))) f += "+1";
    const Valor texto = Valor::Texto(f);
    for (auto _ : estado) {
        auto ev = ovrin::Crear<ovrin::TEvaluadorFormulas>();
        benchmark::DoNotOptimize(ev->Evaluar(texto, Valor()));
    }
    estado.SetComplexityN(estado.range(0));
}
BENCHMARK(FormulaLarga)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity();

void Releer(benchmark::State& estado) {
    const Valor x = Valor::Flotante(10.0 / 3, 2);
    for (auto _ : estado) benchmark::DoNotOptimize(ovrin::operaciones::Releer(x));
}
BENCHMARK(Releer);

void ReleerPorTexto(benchmark::State& estado) {
    const Valor x = Valor::Flotante(10.0 / 3, 2);
    for (auto _ : estado) benchmark::DoNotOptimize(ovrin::operaciones::ReleerPorTexto(x));
}
BENCHMARK(ReleerPorTexto);

}  // namespace

BENCHMARK_MAIN();
