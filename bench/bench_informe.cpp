// A whole report run, end to end: the example invoice layout (8 fields per
// detail line, 3 accumulators, a group per invoice, page N of M, a payment QR
// code per invoice) read from SQLite and written as JSON Lines to /dev/null.
//
// The argument is the number of invoices; the example averages about ten
// lines each. Peak memory is the process's high-water mark, so compare sizes
// in separate runs:
//   bench_informe --benchmark_filter='/10000/'   (about 100,000 lines)
//   bench_informe --benchmark_filter='/100000/'  (about 1,000,000 lines)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Definicion.h"
#include "Ejecutor.h"
#include "Salida.h"

namespace {

namespace fs = std::filesystem;

// The example's definition next to a database of `facturas` invoices, made
// once and kept in the build tree.
std::string Preparar(std::int64_t facturas) {
    const fs::path carpeta = fs::path(OVRIN_DATOS_BENCH) / ("facturas_" + std::to_string(facturas));
    const fs::path db = carpeta / "factura.db";
    if (!fs::exists(db)) {
        fs::create_directories(carpeta);
        const std::string orden = std::string(OVRIN_PYTHON) + " " + OVRIN_EJEMPLO + "/generar.py --invoices " +
                                  std::to_string(facturas) + " " + (carpeta / "tmp.db").string();
        if (std::system(orden.c_str()) != 0) return "";
        fs::rename(carpeta / "tmp.db", db);
    }
    fs::copy_file(fs::path(OVRIN_EJEMPLO) / "factura.json", carpeta / "factura.json",
                  fs::copy_options::overwrite_existing);
    return (carpeta / "factura.json").string();
}

void BM_InformeFactura(benchmark::State& state) {
    const std::string fichero = Preparar(state.range(0));
    if (fichero.empty()) {
        state.SkipWithError("the example database could not be generated");
        return;
    }
    const ovrin::informe::Definicion d = ovrin::informe::LeerDefinicion(fichero);
    std::ofstream nulo("/dev/null");
    std::int64_t lineas = 0;
    for (auto _ : state) {
        auto salida = ovrin::informe::CrearSalidaJsonl(nulo);
        const auto r = ovrin::informe::EjecutarInforme(d, {}, *salida);
        if (!r.fallos.empty() || !r.errorCritico.empty()) {
            state.SkipWithError("the report gave errors");
            return;
        }
        lineas += r.registros;
        state.counters["paginas"] = static_cast<double>(r.paginas);
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    state.counters["lineas/s"] = benchmark::Counter(static_cast<double>(lineas), benchmark::Counter::kIsRate);
    state.counters["paginas/s"] = benchmark::Counter(state.counters["paginas"] * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["rss_max_MiB"] = static_cast<double>(uso.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_InformeFactura)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
