// Formula evaluation: cached plans, the interpretive path, user variables,
// and first evaluations of long texts.
#include <benchmark/benchmark.h>
#include <muParser.h>
#include <malloc.h>

#include <string>
#include <vector>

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

// Plain arithmetic on three variables, against muparser's evaluation of the
// same expression once it has parsed it (its fastest form).
constexpr const char* kAritmetica = "A * 2 + B / 4 - C";

void AritmeticaOvrin(benchmark::State& estado) {
    auto ev = ovrin::Crear<ovrin::TEvaluadorFormulas>();
    ev->Create();
    Valor vars = Valor::NuevoHash();
    vars.ComoHash().Asignar("A", Valor::Entero(10));
    vars.ComoHash().Asignar("B", Valor::Entero(6));
    vars.ComoHash().Asignar("C", Valor::Entero(3));
    const Valor f = Valor::Texto(kAritmetica);
    for (auto _ : estado) benchmark::DoNotOptimize(ev->Evaluar(f, vars));
}
BENCHMARK(AritmeticaOvrin)->Name("Aritmetica/ovrin");

void AritmeticaMuparser(benchmark::State& estado) {
    mu::Parser p;
    double a = 10, b = 6, c = 3;
    p.DefineVar("A", &a);
    p.DefineVar("B", &b);
    p.DefineVar("C", &c);
    p.SetExpr(kAritmetica);
    for (auto _ : estado) benchmark::DoNotOptimize(p.Eval());
}
BENCHMARK(AritmeticaMuparser)->Name("Aritmetica/muparser");

// The heap the process holds in use, malloc's own overhead included: unlike
// the resident size it does not hide what an earlier case freed and this one
// reuses.
double BytesEnUso() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// What a long-lived evaluator keeps for each distinct 100-byte formula it has
// evaluated: the growth of the heap in use over many of them, each evaluated
// once (second argument 1), or four times, when it also keeps the native
// forms of the formula and its parts and a remembered answer (4).
void MemoriaPorFormula(benchmark::State& estado) {
    const auto n = static_cast<int>(estado.range(0));
    const auto veces = static_cast<int>(estado.range(1));
    double bytes = 0;
    for (auto _ : estado) {
        auto ev = ovrin::Crear<ovrin::TEvaluadorFormulas>();
        ev->Create();
        const Valor vars = Variables();
        std::vector<Valor> formulas;
        formulas.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // About 100 bytes, each distinct.
            std::string f = "IIF(OMEMQUERY.IVA == " + std::to_string(i) +
                            ", Transform(TOTAL * 2, '@E 999,999.99'), Upper(OMEMQUERY.CONCEPTO) + ' ' + Str(PRECIO))";
            formulas.push_back(Valor::Texto(f));
        }
        const double antes = BytesEnUso();
        for (int vez = 0; vez < veces; ++vez) {
            for (const Valor& f : formulas) benchmark::DoNotOptimize(ev->Evaluar(f, vars));
        }
        bytes = (BytesEnUso() - antes) / n;
    }
    estado.counters["bytes_por_formula"] = bytes;
}
BENCHMARK(MemoriaPorFormula)->Args({20000, 1})->Args({20000, 4})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
