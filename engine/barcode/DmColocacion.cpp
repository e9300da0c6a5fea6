// Data Matrix codeword placement (step 5) and symbol assembly (step 6), and
// the map of each size that does both at once: for every module of the
// symbol, the codeword bit it shows or the fixed value of a finder or clock
// module. The walk depends on the size alone, so it is made once per size
// and an encoding only reads its codewords through the map.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "barcode/internal/BufferCorto.h"
#include "barcode/internal/DataMatrix.h"

namespace ovrin::barras {

namespace {

// The four corner shapes of ISO/IEC 16022 Annex F: eight (row, column)
// positions each, in bit order 8..1; negative values count from the bottom /
// right edge.
struct Posicion {
    int fila, columna;
};
using FormaEsquina = std::array<Posicion, 8>;
constexpr std::array<FormaEsquina, 4> kDmEsquinas{{
    // bit 8 ... bit 1, as (row, column); -k means rows - k or columns - k
    {{{-1, 0}, {-1, 1}, {-1, 2}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}}},
    {{{-3, 0}, {-2, 0}, {-1, 0}, {0, -4}, {0, -3}, {0, -2}, {0, -1}, {1, -1}}},
    {{{-3, 0}, {-2, 0}, {-1, 0}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}}},
    {{{-1, 0}, {-1, -1}, {0, -3}, {0, -2}, {0, -1}, {1, -3}, {1, -2}, {1, -1}}},
}};

// The placement walk over a filas x columnas area, for any destination:
// d.Libre(f, c) tells a module not yet filled, d.Poner(f, c, i, k) fills
// module (f, c) with bit k (0 the least significant) of codeword i, which
// may lie past the last codeword, and d.Oscuro(f, c) with a dark module.
template <class Destino>
struct Colocacion {
    Destino& d;
    int filas, columnas;

    // Positions that fall off the top or the left edge wrap (Annex F).
    void Modulo(int fila, int columna, int indice, int desplazamiento) noexcept {
        if (fila < 0) {
            fila += filas;
            columna += 4 - ((filas + 4) % 8);
        }
        if (columna < 0) {
            columna += columnas;
            fila += 4 - ((columnas + 4) % 8);
        }
        if (fila < 0 || fila >= filas || columna < 0 || columna >= columnas) return;
        d.Poner(fila, columna, indice, desplazamiento);
    }

    void Esquina(int indice, const FormaEsquina& forma) noexcept {
        for (int b = 0; b < 8; ++b) {
            const int fila = forma[b].fila < 0 ? filas + forma[b].fila : forma[b].fila;
            const int columna = forma[b].columna < 0 ? columnas + forma[b].columna : forma[b].columna;
            Modulo(fila, columna, indice, 7 - b);
        }
    }

    // The standard eight-module shape anchored at (fila, columna).
    void Utah(int indice, int fila, int columna) noexcept {
        // bit 8 ... bit 1 relative to the anchor
        constexpr Posicion kForma[8] = {{-2, -2}, {-2, -1}, {-1, -2}, {-1, -1}, {-1, 0}, {0, -2}, {0, -1}, {0, 0}};
        for (int b = 0; b < 8; ++b) Modulo(fila + kForma[b].fila, columna + kForma[b].columna, indice, 7 - b);
    }

    void Recorrer() noexcept {
        int indice = 0;
        int fila = 4;
        int columna = 0;
        do {
            if (fila == filas && columna == 0) Esquina(indice++, kDmEsquinas[0]);
            if (fila == filas - 2 && columna == 0 && columnas % 4 != 0) Esquina(indice++, kDmEsquinas[1]);
            if (fila == filas - 2 && columna == 0 && columnas % 8 == 4) Esquina(indice++, kDmEsquinas[2]);
            if (fila == filas + 4 && columna == 2 && columnas % 8 == 0) Esquina(indice++, kDmEsquinas[3]);
            // Upward-right sweep.
            do {
                if (fila < filas && columna >= 0 && d.Libre(fila, columna)) Utah(indice++, fila, columna);
                fila -= 2;
                columna += 2;
            } while (fila >= 0 && columna < columnas);
            fila += 1;
            columna += 3;
            // Downward-left sweep.
            do {
                if (fila >= 0 && columna < columnas && d.Libre(fila, columna)) Utah(indice++, fila, columna);
                fila += 2;
                columna -= 2;
            } while (fila < filas && columna >= 0);
            fila += 3;
            columna += 1;
        } while (fila < filas || columna < columnas);

        // Sizes whose area leaves four modules over fill that corner with a
        // fixed pattern.
        if (d.Libre(filas - 1, columnas - 1)) {
            d.Oscuro(filas - 1, columnas - 1);
            d.Oscuro(filas - 2, columnas - 2);
        }
    }
};

// Module values into the placement matrix.
struct DestinoValores {
    std::span<std::int8_t> mapa;
    std::span<const std::uint8_t> palabras;
    int columnas;

    std::int8_t& Celda(int fila, int columna) noexcept {
        return mapa[static_cast<std::size_t>(fila * columnas + columna)];
    }
    bool Libre(int fila, int columna) noexcept { return Celda(fila, columna) == kDmSinAsignar; }
    void Poner(int fila, int columna, int indice, int desplazamiento) noexcept {
        const unsigned palabra =
            indice >= 0 && indice < static_cast<int>(palabras.size()) ? palabras[static_cast<std::size_t>(indice)] : 0u;
        Celda(fila, columna) = static_cast<std::int8_t>((palabra >> desplazamiento) & 1u);
    }
    void Oscuro(int fila, int columna) noexcept { Celda(fila, columna) = 1; }
};

// Symbol module k shows placement cell `origen`, or is a fixed finder or
// clock module.
constexpr int kFijoClaro = -1;
constexpr int kFijoOscuro = -2;

// Finder (left and bottom solid) and clock (top and right alternating)
// around every region, data from the regions' cells of the placement area
// run together: calls celda(k, origen) for every module k, row-major.
template <class Celda>
void RecorrerSimbolo(int filas, int columnas, int rf, int rc, Celda celda) noexcept {
    const int verticales = filas / (rf + 2);
    const int horizontales = columnas / (rc + 2);
    const int columnasMapa = rc * horizontales;
    for (int banda = 0; banda < verticales; ++banda) {
        const int arriba = banda * (rf + 2);
        for (int c = 0; c < columnas; ++c) celda(arriba * columnas + c, c % 2 == 0 ? kFijoOscuro : kFijoClaro);
        for (int r = 0; r < rf; ++r) {
            const int fila = (arriba + 1 + r) * columnas;
            const int origen = (banda * rf + r) * columnasMapa;
            for (int region = 0; region < horizontales; ++region) {
                const int izquierda = region * (rc + 2);
                celda(fila + izquierda, kFijoOscuro);
                for (int c = 0; c < rc; ++c) celda(fila + izquierda + 1 + c, origen + region * rc + c);
                celda(fila + izquierda + rc + 1, r % 2 == 0 ? kFijoOscuro : kFijoClaro);
            }
        }
        const int abajo = (arriba + rf + 1) * columnas;
        for (int c = 0; c < columnas; ++c) celda(abajo + c, kFijoOscuro);
    }
}

// Placement map cells as sources: codeword i bit k is 8 * i + k, the cells
// that stay empty read a light extra codeword, the fixed corner a dark one.
struct DestinoFuentes {
    std::vector<std::uint16_t>& fuente;
    int columnas;
    int palabras;
    static constexpr std::uint16_t kLibre = 0xFFFF;

    std::uint16_t& Celda(int fila, int columna) noexcept {
        return fuente[static_cast<std::size_t>(fila * columnas + columna)];
    }
    bool Libre(int fila, int columna) noexcept { return Celda(fila, columna) == kLibre; }
    void Poner(int fila, int columna, int indice, int desplazamiento) noexcept {
        Celda(fila, columna) = indice >= 0 && indice < palabras
                                   ? static_cast<std::uint16_t>(8 * indice + desplazamiento)
                                   : static_cast<std::uint16_t>(8 * palabras);
    }
    void Oscuro(int fila, int columna) noexcept {
        Celda(fila, columna) = static_cast<std::uint16_t>(8 * (palabras + 1));
    }
};

// The largest symbol's codewords and its two extra ones fit the 16-bit
// sources.
static_assert(8 * (PalabrasTotales(kDmFormas.back()) + 2) < 0xFFFF);

std::vector<std::uint16_t> ConstruirFuentes(const DmForma& f) {
    const int filasMapa = f.regionFilas * RegionesVerticales(f);
    const int columnasMapa = f.regionColumnas * RegionesHorizontales(f);
    const int palabras = PalabrasTotales(f);
    std::vector<std::uint16_t> mapa(static_cast<std::size_t>(filasMapa * columnasMapa), DestinoFuentes::kLibre);
    DestinoFuentes destino{mapa, columnasMapa, palabras};
    Colocacion<DestinoFuentes>{destino, filasMapa, columnasMapa}.Recorrer();
    const auto claro = static_cast<std::uint16_t>(8 * palabras);
    const auto oscuro = static_cast<std::uint16_t>(8 * (palabras + 1));
    std::vector<std::uint16_t> simbolo(static_cast<std::size_t>(f.filas * f.columnas));
    RecorrerSimbolo(f.filas, f.columnas, f.regionFilas, f.regionColumnas, [&](int k, int origen) {
        std::uint16_t fuente = origen == kFijoOscuro ? oscuro : claro;
        if (origen >= 0) {
            const std::uint16_t colocada = mapa[static_cast<std::size_t>(origen)];
            fuente = colocada == DestinoFuentes::kLibre ? claro : colocada;
        }
        simbolo[static_cast<std::size_t>(k)] = fuente;
    });
    return simbolo;
}

}  // namespace

// --- Step 5 -------------------------------------------------------------------

void zelto_dm_utah(std::span<std::int8_t> mapa, int filas, int columnas, std::span<const std::uint8_t> palabras,
                   int indice, int fila, int columna) noexcept {
    DestinoValores destino{mapa, palabras, columnas};
    Colocacion<DestinoValores>{destino, filas, columnas}.Utah(indice, fila, columna);
}

void DmColocar(std::span<std::int8_t> mapa, int filas, int columnas, std::span<const std::uint8_t> palabras) noexcept {
    for (int i = 0; i < filas * columnas; ++i) mapa[static_cast<std::size_t>(i)] = kDmSinAsignar;
    DestinoValores destino{mapa, palabras, columnas};
    Colocacion<DestinoValores>{destino, filas, columnas}.Recorrer();
}

// --- Step 6 -------------------------------------------------------------------

void DmEnsamblar(std::span<const std::int8_t> mapa, const DmTamano& tamano, char* celdas) noexcept {
    RecorrerSimbolo(tamano.lado, tamano.lado, tamano.region, tamano.region, [&](int k, int origen) {
        const bool oscuro = origen >= 0 ? mapa[static_cast<std::size_t>(origen)] == 1 : origen == kFijoOscuro;
        celdas[k] = oscuro ? '1' : '0';
    });
}

// --- Steps 5 and 6 at once ----------------------------------------------------------

const std::vector<std::uint16_t>& DmFuentes(const DmForma& forma) {
    // Made by the first caller that needs a size; later callers only read a
    // pointer.
    using Fuentes = std::vector<std::uint16_t>;
    static std::mutex mutex;
    static std::array<std::unique_ptr<const Fuentes>, kDmFormas.size()> propias;
    static std::array<std::atomic<const Fuentes*>, kDmFormas.size()> hechas{};
    const auto i = static_cast<std::size_t>(&forma - kDmFormas.data());
    if (const Fuentes* f = hechas[i].load(std::memory_order_acquire)) return *f;
    std::lock_guard<std::mutex> cierre(mutex);
    if (!propias[i]) {
        propias[i] = std::make_unique<const Fuentes>(ConstruirFuentes(forma));
        hechas[i].store(propias[i].get(), std::memory_order_release);
    }
    return *propias[i];
}

void DmPintar(const DmForma& forma, const std::uint8_t* palabras, char* celdas) {
    // Every bit of the codewords as a cell character first, at its source
    // number, so that each module is one look-up.
    static constexpr auto kCaracteres = [] {
        std::array<std::array<char, 8>, 256> t{};
        for (std::size_t v = 0; v < 256; ++v)
            for (std::size_t k = 0; k < 8; ++k) t[v][k] = ((v >> k) & 1) ? '1' : '0';
        return t;
    }();
    const std::vector<std::uint16_t>& fuentes = DmFuentes(forma);
    const int n = PalabrasTotales(forma);
    BufferCorto<char, 2048> bits(8 * (static_cast<std::size_t>(n) + 2));
    char* b = bits.data();
    for (int i = 0; i < n; ++i) std::memcpy(b + 8 * i, kCaracteres[palabras[i]].data(), 8);
    std::memcpy(b + 8 * n, kCaracteres[0x00].data(), 8);
    std::memcpy(b + 8 * (n + 1), kCaracteres[0xFF].data(), 8);
    const std::size_t celdasTotales = fuentes.size();
    const std::uint16_t* f = fuentes.data();
    // Every size has an even number of modules.
    for (std::size_t k = 0; k < celdasTotales; k += 2) {
        celdas[k] = b[f[k]];
        celdas[k + 1] = b[f[k + 1]];
    }
}

}  // namespace ovrin::barras
