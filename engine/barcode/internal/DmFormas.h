// The ECC 200 sizes, shared by both Data Matrix encoders and the placement
// maps.
#pragma once

#include <array>

#include "barcode/internal/ReedSolomon.h"

namespace ovrin::barras {

struct DmForma {
    int filas, columnas;              // modules, finder and clock patterns included
    int regionFilas, regionColumnas;  // modules of one data region
    int datos;                        // data codewords
    int correccion;                   // check codewords per block
    int bloques;                      // interleaved blocks
};

// ISO/IEC 16022 Table 7, every ECC 200 size in order of data capacity (a
// square size before a rectangular one of the same capacity).
inline constexpr std::array<DmForma, 30> kDmFormas{{
    // rows cols  region    data  check/block  blocks
    {10, 10, 8, 8, 3, 5, 1},
    {12, 12, 10, 10, 5, 7, 1},
    {8, 18, 6, 16, 5, 7, 1},
    {14, 14, 12, 12, 8, 10, 1},
    {8, 32, 6, 14, 10, 11, 1},
    {16, 16, 14, 14, 12, 12, 1},
    {12, 26, 10, 24, 16, 14, 1},
    {18, 18, 16, 16, 18, 14, 1},
    {20, 20, 18, 18, 22, 18, 1},
    {12, 36, 10, 16, 22, 18, 1},
    {22, 22, 20, 20, 30, 20, 1},
    {16, 36, 14, 16, 32, 24, 1},
    {24, 24, 22, 22, 36, 24, 1},
    {26, 26, 24, 24, 44, 28, 1},
    {16, 48, 14, 22, 49, 28, 1},
    {32, 32, 14, 14, 62, 36, 1},
    {36, 36, 16, 16, 86, 42, 1},
    {40, 40, 18, 18, 114, 48, 1},
    {44, 44, 20, 20, 144, 56, 1},
    {48, 48, 22, 22, 174, 68, 1},
    {52, 52, 24, 24, 204, 42, 2},
    {64, 64, 14, 14, 280, 56, 2},
    {72, 72, 16, 16, 368, 36, 4},
    {80, 80, 18, 18, 456, 48, 4},
    {88, 88, 20, 20, 576, 56, 4},
    {96, 96, 22, 22, 696, 68, 4},
    {104, 104, 24, 24, 816, 56, 6},
    {120, 120, 18, 18, 1050, 68, 6},
    {132, 132, 20, 20, 1304, 62, 8},
    {144, 144, 22, 22, 1558, 62, 10},
}};

constexpr int RegionesVerticales(const DmForma& f) noexcept { return f.filas / (f.regionFilas + 2); }
constexpr int RegionesHorizontales(const DmForma& f) noexcept { return f.columnas / (f.regionColumnas + 2); }
constexpr int PalabrasTotales(const DmForma& f) noexcept { return f.datos + f.correccion * f.bloques; }

// Every size's regions tile it, and its placement area holds exactly its
// codewords (a few modules left over go to the fixed corner pattern). Sides
// are even, which the painting of two modules at a time relies on.
constexpr bool FormasCoherentes() noexcept {
    for (const DmForma& f : kDmFormas) {
        if (f.filas % 2 != 0 || f.columnas % 2 != 0) return false;
        const int v = RegionesVerticales(f), h = RegionesHorizontales(f);
        if (v * (f.regionFilas + 2) != f.filas || h * (f.regionColumnas + 2) != f.columnas) return false;
        if (v * f.regionFilas * h * f.regionColumnas / 8 != PalabrasTotales(f)) return false;
        if (f.correccion > kGradoMaximoRS) return false;
    }
    return true;
}
static_assert(FormasCoherentes());

// The size of filas x columnas modules, or nullptr.
constexpr const DmForma* DmFormaDe(int filas, int columnas) noexcept {
    for (const DmForma& f : kDmFormas)
        if (f.filas == filas && f.columnas == columnas) return &f;
    return nullptr;
}

}  // namespace ovrin::barras
