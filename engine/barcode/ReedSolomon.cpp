// Reed-Solomon check codewords from product tables built once per generator.
#include "barcode/internal/ReedSolomon.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace ovrin::barras {

ProductosRS::ProductosRS(const CampoGalois& campo, int e, int primeraRaiz)
    : e_(e), filas_(static_cast<std::size_t>(256 * e)) {
    std::array<std::uint8_t, kGradoMaximoRS> generador{};
    GeneradorRS(campo, e, primeraRaiz, generador.data());
    for (int f = 0; f < 256; ++f)
        for (int j = 0; j < e; ++j)
            filas_[static_cast<std::size_t>(f * e + j)] = campo.Multiplicar(static_cast<std::uint8_t>(f), generador[j]);
}

void ProductosRS::Resto(const std::uint8_t* datos, int n, std::uint8_t* resto) const noexcept {
    // One byte past the remainder stays 0: it is what shifts in.
    std::array<std::uint8_t, kGradoMaximoRS + 1> r{};
    const std::uint8_t* filas = filas_.data();
    const int e = e_;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* fila = filas + (datos[i] ^ r[0]) * e;
        for (int j = 0; j < e; ++j) r[j] = r[j + 1] ^ fila[j];
    }
    std::memcpy(resto, r.data(), static_cast<std::size_t>(e));
}

namespace {

// A table per check codeword count, made by the first caller that needs it;
// later callers only read a pointer.
class TablasRS {
public:
    TablasRS(const CampoGalois& campo, int primeraRaiz) noexcept : campo_(campo), raiz_(primeraRaiz) {}
    const ProductosRS& De(int e) {
        const auto i = static_cast<std::size_t>(e);
        if (const ProductosRS* t = listas_[i].load(std::memory_order_acquire)) return *t;
        std::lock_guard<std::mutex> cierre(mutex_);
        if (!tablas_[i]) {
            tablas_[i] = std::make_unique<const ProductosRS>(campo_, e, raiz_);
            listas_[i].store(tablas_[i].get(), std::memory_order_release);
        }
        return *tablas_[i];
    }

private:
    const CampoGalois& campo_;
    int raiz_;
    std::mutex mutex_;
    std::array<std::unique_ptr<const ProductosRS>, kGradoMaximoRS + 1> tablas_;
    std::array<std::atomic<const ProductosRS*>, kGradoMaximoRS + 1> listas_{};
};

}  // namespace

const ProductosRS& ProductosQr(int e) {
    static TablasRS tablas(kCampoQr, 0);
    return tablas.De(e);
}

const ProductosRS& ProductosDataMatrix(int e) {
    static TablasRS tablas(kCampoDataMatrix, 1);
    return tablas.De(e);
}

}  // namespace ovrin::barras
