// QR Code encoder internals: the numbered steps of ZELTOQRMATRIX and the
// mask-dependent functions, reachable by tests.
//
// The module matrix and the function map are bit sets, one 64-bit word per
// row: bit c of word r is the module (row r, column c). Rows and columns from
// N on are always 0. Masking, pattern counting and copying then work on a
// whole row at once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ovrin::barras {

inline constexpr int kQrVersionMaxima = 10;
inline constexpr int kQrLadoMaximo = 4 * kQrVersionMaxima + 17;  // 57
inline constexpr int kQrBytesMaximos = 271;
inline constexpr int kQrDatosMaximos = 274;     // data codewords of version 10
inline constexpr int kQrPalabrasMaximas = 346;  // data + check codewords of version 10

using QrFilas = std::array<std::uint64_t, 64>;

inline bool QrModulo(const QrFilas& filas, int fila, int columna) noexcept {
    return (filas[fila] >> columna) & 1u;
}

// Everything one encoding produces; all of it lives in this fixed-size record.
struct QrSimbolo {
    int version = 0;   // 1..10; 0 when the content does not fit
    int lado = 0;      // N = 4 * version + 17
    int mascara = -1;  // 0..7, the one the penalty chose
    QrFilas modulos{};
};

// Step 1. Smallest version holding `bytes` bytes in byte mode at level L, or 0.
int QrElegirVersion(std::size_t bytes) noexcept;

// Step 2. Mode indicator, count, the bytes, terminator and pad codewords:
// writes the version's data capacity of codewords to `datos` and returns that
// count. `bytes` must fit `version`.
int QrCodificarDatos(std::string_view bytes, int version, std::uint8_t* datos) noexcept;

// Step 3. Splits the data codewords into the version's blocks, adds each
// block's check codewords and interleaves: writes the whole codeword sequence
// to `palabras` and returns its length.
int QrCorregirEIntercalar(const std::uint8_t* datos, int version, std::uint8_t* palabras) noexcept;

// Step 4. Timing, finder, alignment, format areas (mask 0) and version
// information on an all-light matrix; every drawn module is flagged.
void QrDibujarPatrones(QrFilas& modulos, QrFilas& funcion, int version) noexcept;

// Step 5. Zigzag placement of the codewords (most significant bit first) on
// the modules whose flag is clear; remainder modules stay light.
void QrColocarPalabras(QrFilas& modulos, const QrFilas& funcion, int lado, const std::uint8_t* palabras,
                       int cuenta) noexcept;

// Step 6. Tries the eight masks and leaves the matrix with the one of lowest
// penalty (ties to the lower number) and its format information. Returns it.
int QrElegirMascara(QrFilas& modulos, QrFilas& funcion, int lado) noexcept;

// Penalty of a candidate matrix: runs, 2x2 blocks, finder-like sequences and
// dark/light balance.
long QrPenalizacion(const QrFilas& modulos, int lado) noexcept;

// Inverts every unflagged module where data mask `mascara` (0..7, standard
// numbering) holds; applying the same mask twice restores the matrix.
void zelto_qr_mask(QrFilas& modulos, const QrFilas& funcion, int lado, int mascara) noexcept;

// Draws the 15-bit format information of level L and `mascara` in both
// copies, sets the dark module and flags all of them.
void zelto_qr_format(QrFilas& modulos, QrFilas& funcion, int lado, int mascara) noexcept;

// All steps; false (and version 0) when the content is longer than 271 bytes.
bool QrCodificar(std::string_view bytes, QrSimbolo& simbolo) noexcept;

// Bit-matrix transpose of 64 x 64: bit c of word r moves to bit r of word c.
void Transponer64(QrFilas& filas) noexcept;

}  // namespace ovrin::barras
