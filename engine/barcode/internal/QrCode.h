// QR Code encoder internals: the numbered steps of the encoders and the
// mask-dependent functions, reachable by tests.
//
// Two entry points share the steps. QrCodificar is the facade's fixed form
// (byte mode, level L, versions 1 to 10, one 64-bit word per row);
// QrCodificarAmplio takes a level, an optional fixed version, ECI and FNC1,
// mixes numeric, alphanumeric and byte segments and reaches version 40.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "barcode/internal/QrMatriz.h"
#include "barcode/internal/QrTablas.h"

namespace ovrin::barras {

inline constexpr int kQrVersionMaxima = 10;
inline constexpr int kQrLadoMaximo = 4 * kQrVersionMaxima + 17;  // 57
inline constexpr int kQrBytesMaximos = 271;
inline constexpr int kQrDatosMaximos = 274;     // data codewords of version 10-L
inline constexpr int kQrPalabrasMaximas = 346;  // data + check codewords of version 10

// The fixed form's result; all of it lives in this fixed-size record.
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
int QrCorregirEIntercalar(const std::uint8_t* datos, int version, std::uint8_t* palabras,
                          NivelQr nivel = NivelQr::L);

// Step 4. Timing, finder, alignment, format areas (mask 0) and version
// information on an all-light matrix; every drawn module is flagged. The
// matrix type must be wide enough for the version.
template <class Filas>
void QrDibujarPatrones(Filas& modulos, Filas& funcion, int version, NivelQr nivel = NivelQr::L) noexcept;

// Step 5. Zigzag placement of the codewords (most significant bit first) on
// the modules whose flag is clear; remainder modules stay light.
template <class Filas>
void QrColocarPalabras(Filas& modulos, const Filas& funcion, int lado, const std::uint8_t* palabras,
                       int cuenta) noexcept;

// Step 6. Tries the eight masks and leaves the matrix with the one of lowest
// penalty (ties to the lower number) and its format information. Returns it.
template <class Filas>
int QrElegirMascara(Filas& modulos, Filas& funcion, int lado, NivelQr nivel = NivelQr::L) noexcept;

// Penalty of a candidate matrix: runs, 2x2 blocks, finder-like sequences and
// dark/light balance.
template <class Filas>
long QrPenalizacion(const Filas& modulos, int lado) noexcept;

// Inverts every unflagged module where data mask `mascara` (0..7, standard
// numbering) holds; applying the same mask twice restores the matrix.
template <class Filas>
void zelto_qr_mask(Filas& modulos, const Filas& funcion, int lado, int mascara) noexcept;

// Draws the 15-bit format information of `nivel` and `mascara` in both
// copies, sets the dark module and flags all of them.
template <class Filas>
void zelto_qr_format(Filas& modulos, Filas& funcion, int lado, int mascara, NivelQr nivel = NivelQr::L) noexcept;

// All steps of the fixed form; false (and version 0) when the content is
// longer than 271 bytes.
bool QrCodificar(std::string_view bytes, QrSimbolo& simbolo);

// --- The general form -------------------------------------------------------------

struct QrPeticion {
    NivelQr nivel = NivelQr::L;
    int version = 0;          // 0: the smallest that holds the data
    bool soloBytes = false;   // one byte segment, as the fixed form
    bool eci = false;         // ECI 26 (UTF-8) before the data
    bool gs1 = false;         // FNC1 in first position; byte 29 separates fields
};

// One segment of the bit stream: `cuenta` input bytes from `inicio`.
struct QrSegmento {
    ModoQr modo;
    int inicio;
    int cuenta;
};

// The segments that give the shortest bit stream for a version range (0:
// versions 1-9, 1: 10-26, 2: 27-40), and the stream's length in bits
// (headers included). Under `gs1` byte 29 is an alphanumeric "%" and "%"
// counts as two alphanumeric characters.
std::vector<QrSegmento> QrSegmentar(std::string_view bytes, int grupo, const QrPeticion& peticion, long& bits);

// The data codewords of `version` for those segments (terminator and pads
// included); `datos` receives QrCapacidadDatos(version, nivel) codewords.
void QrEscribirSegmentos(std::string_view bytes, const std::vector<QrSegmento>& segmentos, int version,
                         const QrPeticion& peticion, std::uint8_t* datos) noexcept;

enum class FalloQr { Ninguno, NoCabe, VersionPequena };

struct QrResultado {
    int version = 0;
    int lado = 0;
    int mascara = -1;
    NivelQr nivel = NivelQr::L;
    std::vector<char> celdas;  // '1' / '0', lado x lado, row-major
};

// All steps of the general form.
FalloQr QrCodificarAmplio(std::string_view bytes, const QrPeticion& peticion, QrResultado& resultado);

}  // namespace ovrin::barras
