// Formula diagnostics: one formula of a few hundred bytes (the target is
// microseconds), and whole report definitions of thousands of fields (the
// target is well under a second for 10,000).
#include <benchmark/benchmark.h>

#include <string>

#include "Definicion.h"
#include "Revision.h"
#include "evaluator/Diagnostico.h"

namespace {

using namespace ovrin;

// The names the check knows: ten OMEMQUERY fields with no class given, seven LINEAS fields of
// class Numero, SERIE as Texto, TOTAL_FACTURA, three accumulators, and the user variable FECHA_TXT
// with its own formula. OMEMQUERY.NOMBRES, used in kMezcla, is not among them.
diagnostico::Nombres NombresFactura() {
    diagnostico::Nombres n;
    for (const char* c : {"ID", "NUMERO", "FECHA", "VENCIMIENTO", "NOMBRE", "NIF", "DIRECCION", "CP", "CIUDAD", "NOTAS"})
        n.Agregar(std::string("OMEMQUERY.") + c);
    for (const char* c : {"LINEA", "CODIGO", "DESCRIPCION", "CANTIDAD", "PRECIO", "IVA", "IMPORTE"})
        n.Agregar(std::string("LINEAS.") + c, diagnostico::Clase::Numero);
    n.Agregar("SERIE", diagnostico::Clase::Texto);
    n.Agregar("TOTAL_FACTURA");
    for (const char* a : {"BASE21", "BASE10", "BASE4"}) n.AgregarAcumulador(a);
    n.AgregarVariableUsuario("FECHA_TXT", "SubStr(DToS(OMEMQUERY.FECHA), 7, 2) + '/' + SubStr(DToS(OMEMQUERY.FECHA), 5, 2)");
    return n;
}

// The example invoice's payment QR content: 300 bytes, 14 pieces joined.
constexpr const char* kQr =
    "'BCD' + Chr(10) + '002' + Chr(10) + '1' + Chr(10) + 'SCT' + Chr(10) + Chr(10) + 'OVRIN DEMO SL' + Chr(10) + "
    "'ES9121000418450200051332' + Chr(10) + 'EUR' + LTrim(Str(TOTAL_FACTURA, 12, 2)) + Chr(10) + Chr(10) + Chr(10) + "
    "'Factura ' + OMEMQUERY.NUMERO";

// A formula with names, arithmetic, a condition and a few mistakes.
constexpr const char* kMezcla =
    "IIF(LINEAS.IVA == 21 .AND. !Empty(OMEMQUERY.NOTAS), Round(LINEAS.IMPORTE * 0.21, 2), 0) + "
    "Transform(LINEAS.PRECIO ** 2, '@E 99,999.99') + Mod(LINEAS.CANTIDAD, 2) + OMEMQUERY.NOMBRES + "
    "IIF(Year(SERIE) == 2024, 'a' = 'a', DToC(OMEMQUERY.FECHA + 30))";

void Formula(benchmark::State& estado, const char* formula) {
    // One Diagnosticador and one set of names serve every iteration, so only Revisar is timed. The
    // findings counter holds the count from the last iteration.
    diagnostico::Diagnosticador d;
    const diagnostico::Nombres n = NombresFactura();
    std::size_t hallazgos = 0;
    for (auto _ : estado) {
        auto h = d.Revisar(formula, n);
        hallazgos = h.size();
        benchmark::DoNotOptimize(h);
    }
    estado.counters["findings"] = static_cast<double>(hallazgos);
    // Bytes processed is iterations times the formula's length, which makes the report show a
    // throughput per formula byte.
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * std::string_view(formula).size()));
}
BENCHMARK_CAPTURE(Formula, qr_300_bytes, kQr)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Formula, mistakes_250_bytes, kMezcla)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Formula, field, "LINEAS.IMPORTE")->Unit(benchmark::kMicrosecond);

// A formula met for the first time: a different text every iteration, so
// nothing the check's own evaluator cached helps.
void FormulaNueva(benchmark::State& estado) {
    diagnostico::Diagnosticador d;
    const diagnostico::Nombres n = NombresFactura();
    std::size_t i = 0;
    for (auto _ : estado) {
        // The counter is appended as a quoted text, so each iteration checks a new text. For
        // example, i=3 gives kQr + " + '3'".
        const std::string f = std::string(kQr) + " + '" + std::to_string(i++) + "'";
        benchmark::DoNotOptimize(d.Revisar(f, n));
    }
}
BENCHMARK(FormulaNueva)->Unit(benchmark::kMicrosecond);

// A definition with `n` detail fields, each formula different.
std::string Definicion(int n) {
    // The fixed part of the definition holds one parameter, one sqlite source, a master and detail
    // linked by OMEMQUERY.ID, and the BASE21 accumulator. It is left open at the detail band's
    // field list.
    std::string t = R"({"parameters": {"SERIE": {"type": "text", "default": "A"}},
 "sources": {"db": {"type": "sqlite", "path": "x.db"}},
 "master": {"alias": "OMEMQUERY", "sql": "s", "params": ["SERIE"]},
 "detail": {"alias": "LINEAS", "sql": "s", "params": ["OMEMQUERY.ID"]},
 "accumulators": {"BASE21": {"formula": "LINEAS.IMPORTE", "condition": "LINEAS.IVA == 21"}},
 "bands": {"detail": {"fields": [)";
    // i % 4 picks one of four field shapes. For example, i=6 is case 2 and gives "IIF(LINEAS.IVA
    // == 6, SUM.BASE21, Round(LINEAS.PRECIO, 2))" with a mask. Varying the numbers keeps the
    // formula texts distinct.
    for (int i = 0; i < n; ++i) {
        if (i) t += ",\n";
        const std::string k = std::to_string(i);
        switch (i % 4) {
            case 0: t += "{\"formula\": \"LINEAS.IMPORTE * " + std::to_string(i % 97 + 1) + "\"}"; break;
            case 1:
                t += "{\"formula\": \"'L' + LTrim(Str(LINEAS.LINEA + " + k + ")) + ' ' + OMEMQUERY.NOMBRE\"}";
                break;
            case 2:
                t += "{\"formula\": \"IIF(LINEAS.IVA == " + std::to_string(i % 30) +
                     ", SUM.BASE21, Round(LINEAS.PRECIO, 2))\", \"mask\": \"@E 99,999.99\"}";
                break;
            default:
                t += "{\"formula\": \"SubStr(LINEAS.DESCRIPCION, 1, " + std::to_string(i % 40 + 1) + ")\"}";
                break;
        }
    }
    // This closes the field list, the detail band, the bands object and the root object.
    return t + "]}}}";
}

// These are the columns each alias offers, passed to RevisarDefinicion. OMEMQUERY lists five of
// the ten names that NombresFactura gives it.
const std::vector<std::pair<std::string, std::vector<std::string>>> kColumnas = {
    {"OMEMQUERY", {"ID", "NUMERO", "FECHA", "NOMBRE", "NOTAS"}},
    {"LINEAS", {"LINEA", "CODIGO", "DESCRIPCION", "CANTIDAD", "PRECIO", "IVA", "IMPORTE"}},
};

void DefinicionEntera(benchmark::State& estado) {
    const std::string texto = Definicion(static_cast<int>(estado.range(0)));
    for (auto _ : estado) {
        // Both the parse and the review are inside the timed loop, so each iteration costs reading
        // the JSON text plus checking every field.
        const informe::Definicion d = informe::LeerDefinicionTexto(texto, "grande.json", "");
        const informe::Revision r = informe::RevisarDefinicion(d, kColumnas);
        if (r.errores != 0) estado.SkipWithError("the generated definition has errors");
        benchmark::DoNotOptimize(r);
    }
    estado.counters["fields"] = static_cast<double>(estado.range(0));
}
// The runs use 1000 and 10,000 fields and are reported in milliseconds, in line with the target of
// well under a second at 10,000.
BENCHMARK(DefinicionEntera)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
