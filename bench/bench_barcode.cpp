// Matrix barcode encoding side by side with established encoders: QR Code
// against libqrencode (level L, 8-bit mode) and Data Matrix against libdmtx
// (ASCII scheme). Each pair encodes the same bytes into the same symbol size;
// ours includes building its row list, the peers their own result objects.
#include <benchmark/benchmark.h>

#include <dmtx.h>
#include <qrencode.h>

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

void BM_QR_Ovrin(benchmark::State& state) {
    const ovrin::Valor contenido = ovrin::Valor::Texto(ContenidoQr(state.range(0)));
    for (auto _ : state) {
        ovrin::Valor filas = ovrin::ZELTOQRMATRIX(contenido);
        benchmark::DoNotOptimize(filas);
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

void BM_DataMatrix_Ovrin(benchmark::State& state) {
    const ovrin::Valor contenido = ovrin::Valor::Texto(ContenidoDm(state.range(0)));
    for (auto _ : state) {
        ovrin::Valor filas = ovrin::ZELTODATAMATRIX(contenido);
        benchmark::DoNotOptimize(filas);
    }
}

void BM_DataMatrix_Libdmtx(benchmark::State& state) {
    std::string contenido = ContenidoDm(state.range(0));
    for (auto _ : state) {
        DmtxEncode* enc = dmtxEncodeCreate();
        dmtxEncodeSetProp(enc, DmtxPropScheme, DmtxSchemeAscii);
        dmtxEncodeSetProp(enc, DmtxPropSizeRequest, DmtxSymbolSquareAuto);
        // One pixel per module and no margin: the least drawing it allows.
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

}  // namespace

BENCHMARK(BM_QR_Ovrin)->Arg(17)->Arg(100)->Arg(271);
BENCHMARK(BM_QR_Libqrencode)->Arg(17)->Arg(100)->Arg(271);
BENCHMARK(BM_DataMatrix_Ovrin)->Arg(6)->Arg(44)->Arg(144);
BENCHMARK(BM_DataMatrix_Libdmtx)->Arg(6)->Arg(44)->Arg(144);

BENCHMARK_MAIN();
