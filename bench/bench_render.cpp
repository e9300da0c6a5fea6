// Rendering, measured against what it sits on. A report run of the example
// invoice laid out for print (examples/factura/factura-pdf.json, read from
// SQLite) three ways: into an output that keeps nothing (reading the data
// and evaluating every field, the cost rendering adds to), as PDF pages, and
// as JSON Lines for comparison; all written to /dev/null. Pages per second
// is the PDF figure to watch. Times are wall clock; the CPU column counts
// every thread of the process (the PDF writer compresses on its own). Then
// barcode images one at a time.
//
// The argument is the number of invoices (about ten lines each); one invoice
// shows what a document costs whatever its length (fonts, the writer's
// thread):
//   bench_render --benchmark_filter='Informe.*/1000'
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "EjemploFactura.h"
#include "DibujoBarcode.h"
#include "Definicion.h"
#include "Ejecutor.h"
#include "Salida.h"
#include "SalidaPdf.h"
#include "barcode/TBarcodeUtil.h"

namespace {

namespace fs = std::filesystem;

std::string Preparar(std::int64_t facturas) { return ovrin::bench::PrepararFactura(facturas, "factura-pdf.json"); }

// Takes every band and keeps nothing, but asks for the printed texts as the
// PDF output does.
class SalidaVacia final : public ovrin::informe::Salida {
public:
    void Banda(const ovrin::informe::BandaImpresa&) override {}
};

enum class Formato { Nada, Pdf, Jsonl };

void Informe(benchmark::State& state, Formato formato) {
    const std::string fichero = Preparar(state.range(0));
    if (fichero.empty()) {
        state.SkipWithError("the example database could not be generated");
        return;
    }
    const ovrin::informe::Definicion d = ovrin::informe::LeerDefinicion(fichero);
    std::ofstream nulo("/dev/null", std::ios::binary);
    std::int64_t paginas = 0;
    for (auto _ : state) {
        std::unique_ptr<ovrin::informe::Salida> salida;
        switch (formato) {
            case Formato::Nada: salida = std::make_unique<SalidaVacia>(); break;
            case Formato::Pdf: salida = ovrin::render::CrearSalidaPdf(nulo, d); break;
            case Formato::Jsonl: salida = ovrin::informe::CrearSalidaJsonl(nulo); break;
        }
        const auto r = ovrin::informe::EjecutarInforme(d, {}, *salida);
        salida.reset();
        if (!r.fallos.empty() || !r.errorCritico.empty() || !nulo) {
            state.SkipWithError("the report gave errors");
            return;
        }
        paginas += r.paginas;
    }
    state.counters["paginas/s"] = benchmark::Counter(static_cast<double>(paginas), benchmark::Counter::kIsRate);
}

void BM_InformeSinSalida(benchmark::State& state) { Informe(state, Formato::Nada); }
void BM_InformePdf(benchmark::State& state) { Informe(state, Formato::Pdf); }
void BM_InformeJsonl(benchmark::State& state) { Informe(state, Formato::Jsonl); }
BENCHMARK(BM_InformeSinSalida)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_InformePdf)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_InformeJsonl)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void Imagen(benchmark::State& state, const char* tipo, const char* contenido, ovrin::render::FormatoImagen formato) {
    ovrin::TBarcodeUtil util;
    const auto s = ovrin::render::SimboloDe(util.Crear(ovrin::Valor::Texto(contenido), ovrin::Valor::Texto(tipo)));
    ovrin::render::OpcionesBarcode o;
    o.modulo = 4;
    std::string error;
    for (auto _ : state) {
        std::ostringstream salida;
        if (!s || !ovrin::render::EscribirImagen(*s, o, formato, salida, error)) {
            state.SkipWithError("the image could not be drawn");
            return;
        }
        benchmark::DoNotOptimize(salida.str().size());
    }
}

constexpr const char* kPago =
    "BCD\n002\n1\nSCT\n\nOVRIN DEMO SL\nES9121000418450200051332\nEUR1316.61\n\n\nFactura A-000003";
void BM_QrPng(benchmark::State& s) { Imagen(s, "QR", kPago, ovrin::render::FormatoImagen::Png); }
void BM_QrSvg(benchmark::State& s) { Imagen(s, "QR", kPago, ovrin::render::FormatoImagen::Svg); }
void BM_QrPdf(benchmark::State& s) { Imagen(s, "QR", kPago, ovrin::render::FormatoImagen::Pdf); }
void BM_Ean13Png(benchmark::State& s) { Imagen(s, "EAN13", "400638133393", ovrin::render::FormatoImagen::Png); }
void BM_Ean13Pdf(benchmark::State& s) { Imagen(s, "EAN13", "400638133393", ovrin::render::FormatoImagen::Pdf); }
BENCHMARK(BM_QrPng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QrSvg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QrPdf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ean13Png)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ean13Pdf)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
