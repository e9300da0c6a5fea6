// QR Code error correction and interleaving (step 3) for every version and
// level.
#include <algorithm>
#include <array>
#include <cstdint>

#include "barcode/internal/QrCode.h"
#include "barcode/internal/ReedSolomon.h"

namespace ovrin::barras {

namespace {

// Compile-time check over all 40 versions and four levels. It confirms that block counts and
// correction lengths fit the fixed `control` arrays used below.
constexpr bool TablaCoherente() noexcept {
    for (int v = 1; v <= kQrVersionMaximaTotal; ++v)
        for (int n = 0; n < 4; ++n) {
            const auto nivel = static_cast<NivelQr>(n);
            if (QrBloques(v, nivel) < 1 || QrBloques(v, nivel) > kQrBloquesMaximosTotal) return false;
            if (QrCorreccionPorBloque(v, nivel) > kQrCorreccionMaximaTotal) return false;
            // Every block keeps at least one data codeword.
            if (QrPalabrasTotales(v) / QrBloques(v, nivel) <= QrCorreccionPorBloque(v, nivel)) return false;
        }
    return true;
}
static_assert(TablaCoherente());

}  // namespace

int QrCorregirEIntercalar(const std::uint8_t* datos, int version, std::uint8_t* palabras, NivelQr nivel) {
    const int total = QrPalabrasTotales(version);
    const int bloques = QrBloques(version, nivel);
    const int correccion = QrCorreccionPorBloque(version, nivel);
    // The first blocks are one data codeword shorter when the codewords do
    // not share out evenly.
    const int cortos = bloques - total % bloques;
    const int datosCortos = total / bloques - correccion;
    const ProductosRS& productos = ProductosQr(correccion);

    std::array<std::array<std::uint8_t, kQrCorreccionMaximaTotal>, kQrBloquesMaximosTotal> control;
    int desplazamiento = 0;
    for (int k = 0; k < bloques; ++k) {
        const int longitud = datosCortos + (k < cortos ? 0 : 1);
        // Each block's data is consecutive in `datos`; Resto writes its `correccion` check
        // codewords.
        productos.Resto(datos + desplazamiento, longitud, control[static_cast<std::size_t>(k)].data());
        desplazamiento += longitud;
    }

    int n = 0;
    // Data codewords go out column by column, codeword i of each block in turn. The last column, i
    // == datosCortos, exists only in the longer blocks.
    for (int i = 0; i <= datosCortos; ++i) {
        int inicio = 0;
        for (int k = 0; k < bloques; ++k) {
            const int longitud = datosCortos + (k < cortos ? 0 : 1);
            if (i < longitud) palabras[n++] = datos[inicio + i];
            inicio += longitud;
        }
    }
    // Check codewords follow, interleaved the same way. The count returned is the data length plus
    // bloques * correccion.
    for (int i = 0; i < correccion; ++i)
        for (int k = 0; k < bloques; ++k) palabras[n++] = control[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
    return n;
}

}  // namespace ovrin::barras
