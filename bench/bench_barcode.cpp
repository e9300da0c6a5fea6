// Barcode encoding side by side with established encoders, in one run:
// QR Code against libqrencode and zint, Data Matrix against libdmtx and
// zint, EAN-13 and Code 128 through the facade against zint.
//
// Like with like: the same bytes into the same symbol kind; ours includes
// building its row list or record, the peers their own result objects but no
// image. zint's symbol record is made once outside the loop (set-up) and
// cleared per encoding; libdmtx is asked for one pixel per module and no
// margin, the least drawing it allows.
//
// On a shared machine the load drifts over a run, so ratios are read from
// medians of interleaved repetitions, each of ours against its peers in the
// same run:
//   bench_barcode --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//                 --benchmark_report_aggregates_only=true
// Instruction counts under callgrind are the repeatable measure of a change.
#include <benchmark/benchmark.h>

#include <dmtx.h>
#include <qrencode.h>
#include <zint.h>

#include <cstdlib>
#include <string>

#include "barcode/TBarcodeUtil.h"
#include "values/Valor.h"

namespace {

std::string Texto(std::size_t n) {
    static const char kAlfabeto[] = "The quick brown fox jumps over the lazy dog 0123456789";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(kAlfabeto[i % (sizeof kAlfabeto - 1)]);
    return s;
}

std::string Letras(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + i % 26));
    return s;
}

// Contents by benchmark argument.
std::string ContenidoQr(std::int64_t n) { return Texto(static_cast<std::size_t>(n)); }
std::string ContenidoDm(std::int64_t n) { return n == 6 ? std::string("123456") : Letras(static_cast<std::size_t>(n)); }
constexpr const char* kEan13 = "590123412345";
constexpr const char* kCode128 = "ABC-12345678-xyz";

// zint with its symbol made once; `modo` is zint's input mode.
template <class Preparar>
void Zint(benchmark::State& state, const std::string& contenido, Preparar preparar) {
    zint_symbol* s = ZBarcode_Create();
    for (auto _ : state) {
        ZBarcode_Clear(s);
        preparar(s);
        const int rc = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(contenido.data()),
                                       static_cast<int>(contenido.size()));
        if (rc >= ZINT_ERROR) {
            state.SkipWithError(s->errtxt);
            break;
        }
        benchmark::DoNotOptimize(s->encoded_data);
    }
    ZBarcode_Delete(s);
}

// --- QR Code --------------------------------------------------------------------

void BM_QR_Ovrin(benchmark::State& state) {
    const ovrin::Valor contenido = ovrin::Valor::Texto(ContenidoQr(state.range(0)));
    for (auto _ : state) {
        ovrin::Valor filas = ovrin::ZELTOQRMATRIX(contenido);
        benchmark::DoNotOptimize(filas);
    }
}

// The options form, level L, whole record: every version up to 40.
void BM_QR_OvrinOpciones(benchmark::State& state) {
    const ovrin::Valor contenido = ovrin::Valor::Texto(ContenidoQr(state.range(0)));
    const ovrin::Valor tipo = ovrin::Valor::Texto("QR");
    const ovrin::Valor opciones = ovrin::Valor::Texto("ecc=L");
    ovrin::TBarcodeUtil util;
    for (auto _ : state) {
        ovrin::Valor r = util.CrearConOpciones(contenido, tipo, opciones);
        benchmark::DoNotOptimize(r);
    }
}

void BM_QR_Libqrencode(benchmark::State& state) {
    const std::string contenido = ContenidoQr(state.range(0));
    for (auto _ : state) {
        QRcode* qr = QRcode_encodeData(static_cast<int>(contenido.size()),
                                       reinterpret_cast<const unsigned char*>(contenido.data()), 0, QR_ECLEVEL_L);
        if (qr == nullptr) {
            state.SkipWithError("libqrencode failed");
            break;
        }
        benchmark::DoNotOptimize(qr->data);
        QRcode_free(qr);
    }
}

void BM_QR_Zint(benchmark::State& state) {
    Zint(state, ContenidoQr(state.range(0)), [](zint_symbol* s) {
        s->symbology = BARCODE_QRCODE;
        s->option_1 = 1;  // level L
    });
}

// --- Data Matrix ----------------------------------------------------------------

void BM_DataMatrix_Ovrin(benchmark::State& state) {
    const ovrin::Valor contenido = ovrin::Valor::Texto(ContenidoDm(state.range(0)));
    for (auto _ : state) {
        ovrin::Valor filas = ovrin::ZELTODATAMATRIX(contenido);
        benchmark::DoNotOptimize(filas);
    }
}

// The options form: every encodation, every size, whole record.
void BM_DataMatrix_OvrinOpciones(benchmark::State& state) {
    const ovrin::Valor contenido = ovrin::Valor::Texto(ContenidoDm(state.range(0)));
    const ovrin::Valor tipo = ovrin::Valor::Texto("DATAMATRIX");
    const ovrin::Valor opciones = ovrin::Valor::Texto("");
    ovrin::TBarcodeUtil util;
    for (auto _ : state) {
        ovrin::Valor r = util.CrearConOpciones(contenido, tipo, opciones);
        benchmark::DoNotOptimize(r);
    }
}

void BM_DataMatrix_Libdmtx(benchmark::State& state) {
    std::string contenido = ContenidoDm(state.range(0));
    for (auto _ : state) {
        DmtxEncode* enc = dmtxEncodeCreate();
        dmtxEncodeSetProp(enc, DmtxPropScheme, DmtxSchemeAscii);
        dmtxEncodeSetProp(enc, DmtxPropSizeRequest, DmtxSymbolSquareAuto);
        dmtxEncodeSetProp(enc, DmtxPropModuleSize, 1);
        dmtxEncodeSetProp(enc, DmtxPropMarginSize, 0);
        const DmtxPassFail ok = dmtxEncodeDataMatrix(enc, static_cast<int>(contenido.size()),
                                                     reinterpret_cast<unsigned char*>(contenido.data()));
        benchmark::DoNotOptimize(enc);
        dmtxEncodeDestroy(&enc);
        if (ok != DmtxPass) {
            state.SkipWithError("libdmtx failed");
            break;
        }
    }
}

// zint's fastest mode (the look-ahead encodation), square sizes.
void BM_DataMatrix_ZintRapido(benchmark::State& state) {
    Zint(state, ContenidoDm(state.range(0)), [](zint_symbol* s) {
        s->symbology = BARCODE_DATAMATRIX;
        s->input_mode = DATA_MODE | FAST_MODE;
        s->option_3 = DM_SQUARE;
    });
}

// zint's default (least codewords), every size.
void BM_DataMatrix_Zint(benchmark::State& state) {
    Zint(state, ContenidoDm(state.range(0)), [](zint_symbol* s) { s->symbology = BARCODE_DATAMATRIX; });
}

// --- Linear symbols through the facade ---------------------------------------------

void BM_EAN13_Ovrin(benchmark::State& state) {
    const ovrin::Valor contenido = ovrin::Valor::Texto(kEan13);
    const ovrin::Valor tipo = ovrin::Valor::Texto("EAN13");
    ovrin::TBarcodeUtil util;
    for (auto _ : state) {
        ovrin::Valor r = util.Crear(contenido, tipo);
        benchmark::DoNotOptimize(r);
    }
}

void BM_EAN13_Zint(benchmark::State& state) {
    Zint(state, kEan13, [](zint_symbol* s) { s->symbology = BARCODE_EANX; });
}

void BM_Code128_Ovrin(benchmark::State& state) {
    const ovrin::Valor contenido = ovrin::Valor::Texto(kCode128);
    const ovrin::Valor tipo = ovrin::Valor::Texto("CODE128");
    ovrin::TBarcodeUtil util;
    for (auto _ : state) {
        ovrin::Valor r = util.Crear(contenido, tipo);
        benchmark::DoNotOptimize(r);
    }
}

void BM_Code128_Zint(benchmark::State& state) {
    Zint(state, kCode128, [](zint_symbol* s) { s->symbology = BARCODE_CODE128; });
}

}  // namespace

BENCHMARK(BM_QR_Ovrin)->Arg(17)->Arg(100)->Arg(271);
BENCHMARK(BM_QR_OvrinOpciones)->Arg(17)->Arg(100)->Arg(271)->Arg(1000);
BENCHMARK(BM_QR_Libqrencode)->Arg(17)->Arg(100)->Arg(271)->Arg(1000);
BENCHMARK(BM_QR_Zint)->Arg(17)->Arg(100)->Arg(271)->Arg(1000);
BENCHMARK(BM_DataMatrix_Ovrin)->Arg(6)->Arg(44)->Arg(144);
BENCHMARK(BM_DataMatrix_OvrinOpciones)->Arg(6)->Arg(44)->Arg(144);
BENCHMARK(BM_DataMatrix_Libdmtx)->Arg(6)->Arg(44)->Arg(144);
BENCHMARK(BM_DataMatrix_ZintRapido)->Arg(6)->Arg(44)->Arg(144);
BENCHMARK(BM_DataMatrix_Zint)->Arg(6)->Arg(44)->Arg(144);
BENCHMARK(BM_EAN13_Ovrin);
BENCHMARK(BM_EAN13_Zint);
BENCHMARK(BM_Code128_Ovrin);
BENCHMARK(BM_Code128_Zint);

BENCHMARK_MAIN();
