// Data Matrix encoder internals: the numbered steps of ZELTODATAMATRIX and the
// codeword placement, reachable by tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "barcode/internal/BufferCorto.h"
#include "barcode/internal/DmFormas.h"

namespace ovrin::barras {

inline constexpr int kDmLadoMaximo = 44;
inline constexpr int kDmMapeoMaximo = 40;  // 44 minus two finder/clock pairs
inline constexpr int kDmDatosMaximos = 144;
inline constexpr int kDmCorreccionMaxima = 56;

// One square ECC 200 size.
struct DmTamano {
    int lado;        // modules per side, finder and clock patterns included
    int datos;       // data codewords
    int correccion;  // error-correction codewords (one block)
    int region;      // modules per side of one data region
};

// Placement matrix cells: unset, or the module value 0 / 1.
inline constexpr std::int8_t kDmSinAsignar = -1;

// Everything one encoding produces; all of it lives in this fixed-size record.
struct DmSimbolo {
    DmTamano tamano{};  // lado 0 when the content does not fit
    int cuentaDatos = 0;  // codewords the content needs before padding
    std::array<std::uint8_t, kDmDatosMaximos + kDmCorreccionMaxima> palabras{};  // data then check
    std::array<char, kDmLadoMaximo * kDmLadoMaximo> celdas{};  // '1' / '0', row-major, lado per row
};

// Step 1. ASCII encodation (digit pairs, upper shift above 127) into at most
// kDmDatosMaximos codewords. Returns the count, or -1 when more are needed.
int DmCodificarAscii(std::string_view bytes, std::uint8_t* palabras) noexcept;

// Step 2. The smallest size holding `cuenta` data codewords, or nullptr.
const DmTamano* DmElegirTamano(int cuenta) noexcept;

// Step 3. Pads codewords cuenta+1 .. capacidad (129, then the 253-state
// randomised pads).
void DmRellenar(std::uint8_t* palabras, int cuenta, int capacidad) noexcept;

// Step 4. Appends the size's check codewords after its data codewords.
void DmCorregir(std::uint8_t* palabras, const DmTamano& tamano);

// Places bits 8..1 of palabras[indice] (most significant first) on the
// standard eight-module shape anchored at (fila, columna), wrapping around the
// edges. An index past the codewords places light modules.
void zelto_dm_utah(std::span<std::int8_t> mapa, int filas, int columnas, std::span<const std::uint8_t> palabras,
                   int indice, int fila, int columna) noexcept;

// Step 5. Fills the filas x columnas placement matrix (row-major) with all
// codewords, corner shapes included.
void DmColocar(std::span<std::int8_t> mapa, int filas, int columnas, std::span<const std::uint8_t> palabras) noexcept;

// Step 6. Finder and clock patterns around each region, data modules from the
// placement matrix: writes lado x lado characters to `celdas`.
void DmEnsamblar(std::span<const std::int8_t> mapa, const DmTamano& tamano, char* celdas) noexcept;

// Steps 5 and 6 at once, for a size of kDmFormas: for every module of the
// symbol (row-major), the bit it shows, 8 * i + k for bit k (0 the least
// significant) of codeword i, with i one past the last codeword for a light
// module and two past it for a dark one. Made on first use of the size;
// safe to call from several threads.
const std::vector<std::uint16_t>& DmFuentes(const DmForma& forma);

// Writes the symbol's cells ('1' / '0', row-major) from its data and check
// codewords through the size's map: the same cells as DmColocar and the
// assembly.
void DmPintar(const DmForma& forma, const std::uint8_t* palabras, char* celdas);

// All steps; false (and lado 0) when the content needs more than 144
// codewords.
bool DmCodificar(std::string_view bytes, DmSimbolo& simbolo);

}  // namespace ovrin::barras

namespace ovrin::barras {

// The general form's result: any size, rows of `columnas` cells.
struct DmResultado {
    int filas = 0;
    int columnas = 0;
    BufferCorto<char, 2048> celdas;  // '1' / '0', row-major; sizes to 44x44 need no heap
};

// Step 1 of the general form: the codewords of the encodations that give
// the fewest, FNC1 first under `gs1`. `unlatchOpcional` is the index of an
// unlatch that a symbol whose data end exactly without it may leave out, or
// -1. `completa` runs the full search even where a shortcut gives the same
// answer (for tests).
std::vector<std::uint8_t> DmEncodar(std::string_view bytes, bool gs1, int& unlatchOpcional, bool completa = false);

// No encodation takes more than ASCII, at most two codewords a byte, and
// FNC1 comes on top.
constexpr std::size_t DmPalabrasEncodadasMaximas(std::size_t bytes) noexcept { return 2 * bytes + 8; }

// DmEncodar into `salida`, which has room for DmPalabrasEncodadasMaximas;
// returns the codeword count.
int DmEncodarEn(std::string_view bytes, bool gs1, int& unlatchOpcional, std::uint8_t* salida, bool completa = false);

// Encodes with the encodations that give the smallest symbol among the 24
// square and 6 rectangular sizes (or in the size filas x columnas when given),
// FNC1 first and for byte 29 under `gs1`. Returns "" or the failure message.
std::string DmCodificarAmplio(std::string_view bytes, bool gs1, int filas, int columnas, DmResultado& resultado);

}  // namespace ovrin::barras
