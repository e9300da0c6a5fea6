// QR Code symbol tables for versions 1 to 40: error-correction blocks by
// level, alignment pattern centres, codeword counts and character-count
// widths. Everything here is constant and checked at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace ovrin::barras {

inline constexpr int kQrVersionMaximaTotal = 40;
inline constexpr int kQrLadoMaximoTotal = 4 * kQrVersionMaximaTotal + 17;  // 177

// Error-correction levels in the order of the tables below. The format
// information carries them as 01, 00, 11, 10.
enum class NivelQr : std::uint8_t { L = 0, M = 1, Q = 2, H = 3 };
inline constexpr std::array<unsigned, 4> kQrBitsNivel{{1, 0, 3, 2}};

// ISO/IEC 18004 Table 9: check codewords per block and number of blocks, by
// version and level. The codewords of a version are shared out as equally as
// possible, the longer blocks last.
struct QrCorreccionVersion {
    std::array<std::uint8_t, 4> porBloque;   // check codewords per block: L, M, Q, H
    std::array<std::uint8_t, 4> bloques;     // blocks: L, M, Q, H
};
inline constexpr std::array<QrCorreccionVersion, kQrVersionMaximaTotal + 1> kQrCorreccion{{
    // check per block (L M Q H)   blocks (L M Q H)          version
    {{0, 0, 0, 0}, {0, 0, 0, 0}},  // (no version 0)
    {{7, 10, 13, 17}, {1, 1, 1, 1}},      // 1
    {{10, 16, 22, 28}, {1, 1, 1, 1}},     // 2
    {{15, 26, 18, 22}, {1, 1, 2, 2}},     // 3
    {{20, 18, 26, 16}, {1, 2, 2, 4}},     // 4
    {{26, 24, 18, 22}, {1, 2, 4, 4}},     // 5
    {{18, 16, 24, 28}, {2, 4, 4, 4}},     // 6
    {{20, 18, 18, 26}, {2, 4, 6, 5}},     // 7
    {{24, 22, 22, 26}, {2, 4, 6, 6}},     // 8
    {{30, 22, 20, 24}, {2, 5, 8, 8}},     // 9
    {{18, 26, 24, 28}, {4, 5, 8, 8}},     // 10
    {{20, 30, 28, 24}, {4, 5, 8, 11}},    // 11
    {{24, 22, 26, 28}, {4, 8, 10, 11}},   // 12
    {{26, 22, 24, 22}, {4, 9, 12, 16}},   // 13
    {{30, 24, 20, 24}, {4, 9, 16, 16}},   // 14
    {{22, 24, 30, 24}, {6, 10, 12, 18}},  // 15
    {{24, 28, 24, 30}, {6, 10, 17, 16}},  // 16
    {{28, 28, 28, 28}, {6, 11, 16, 19}},  // 17
    {{30, 26, 28, 28}, {6, 13, 18, 21}},  // 18
    {{28, 26, 26, 26}, {7, 14, 21, 25}},  // 19
    {{28, 26, 30, 28}, {8, 16, 20, 25}},  // 20
    {{28, 26, 28, 30}, {8, 17, 23, 25}},  // 21
    {{28, 28, 30, 24}, {9, 17, 23, 34}},  // 22
    {{30, 28, 30, 30}, {9, 18, 25, 30}},  // 23
    {{30, 28, 30, 30}, {10, 20, 27, 32}}, // 24
    {{26, 28, 30, 30}, {12, 21, 29, 35}}, // 25
    {{28, 28, 28, 30}, {12, 23, 34, 37}}, // 26
    {{30, 28, 30, 30}, {12, 25, 34, 40}}, // 27
    {{30, 28, 30, 30}, {13, 26, 35, 42}}, // 28
    {{30, 28, 30, 30}, {14, 28, 38, 45}}, // 29
    {{30, 28, 30, 30}, {15, 29, 40, 48}}, // 30
    {{30, 28, 30, 30}, {16, 31, 43, 51}}, // 31
    {{30, 28, 30, 30}, {17, 33, 45, 54}}, // 32
    {{30, 28, 30, 30}, {18, 35, 48, 57}}, // 33
    {{30, 28, 30, 30}, {19, 37, 51, 60}}, // 34
    {{30, 28, 30, 30}, {19, 38, 53, 63}}, // 35
    {{30, 28, 30, 30}, {20, 40, 56, 66}}, // 36
    {{30, 28, 30, 30}, {21, 43, 59, 70}}, // 37
    {{30, 28, 30, 30}, {22, 45, 62, 74}}, // 38
    {{30, 28, 30, 30}, {24, 47, 65, 77}}, // 39
    {{30, 28, 30, 30}, {25, 49, 68, 81}}, // 40
}};

// ISO/IEC 18004 Annex E: row/column coordinates of the alignment pattern
// centres; 0 ends a shorter list.
inline constexpr std::array<std::array<std::uint8_t, 7>, kQrVersionMaximaTotal + 1> kQrAlineacion{{
    // centres                        version
    {{0}},                            // (no version 0)
    {{0}},                            // 1
    {{6, 18}},                        // 2
    {{6, 22}},                        // 3
    {{6, 26}},                        // 4
    {{6, 30}},                        // 5
    {{6, 34}},                        // 6
    {{6, 22, 38}},                    // 7
    {{6, 24, 42}},                    // 8
    {{6, 26, 46}},                    // 9
    {{6, 28, 50}},                    // 10
    {{6, 30, 54}},                    // 11
    {{6, 32, 58}},                    // 12
    {{6, 34, 62}},                    // 13
    {{6, 26, 46, 66}},                // 14
    {{6, 26, 48, 70}},                // 15
    {{6, 26, 50, 74}},                // 16
    {{6, 30, 54, 78}},                // 17
    {{6, 30, 56, 82}},                // 18
    {{6, 30, 58, 86}},                // 19
    {{6, 34, 62, 90}},                // 20
    {{6, 28, 50, 72, 94}},            // 21
    {{6, 26, 50, 74, 98}},            // 22
    {{6, 30, 54, 78, 102}},           // 23
    {{6, 28, 54, 80, 106}},           // 24
    {{6, 32, 58, 84, 110}},           // 25
    {{6, 30, 58, 86, 114}},           // 26
    {{6, 34, 62, 90, 118}},           // 27
    {{6, 26, 50, 74, 98, 122}},       // 28
    {{6, 30, 54, 78, 102, 126}},      // 29
    {{6, 26, 52, 78, 104, 130}},      // 30
    {{6, 30, 56, 82, 108, 134}},      // 31
    {{6, 34, 60, 86, 112, 138}},      // 32
    {{6, 30, 58, 86, 114, 142}},      // 33
    {{6, 34, 62, 90, 118, 146}},      // 34
    {{6, 30, 54, 78, 102, 126, 150}}, // 35
    {{6, 24, 50, 76, 102, 128, 154}}, // 36
    {{6, 28, 54, 80, 106, 132, 158}}, // 37
    {{6, 32, 58, 84, 110, 136, 162}}, // 38
    {{6, 26, 54, 82, 110, 138, 166}}, // 39
    {{6, 30, 58, 86, 114, 142, 170}}, // 40
}};

constexpr int QrCuantasAlineaciones(int version) noexcept { return version < 2 ? 0 : version / 7 + 2; }

// All codewords (data and check) of a version: its modules less the function
// patterns, format and version areas, in whole codewords.
constexpr int QrPalabrasTotales(int version) noexcept {
    int modulos = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int k = QrCuantasAlineaciones(version);
        modulos -= (25 * k - 10) * k - 55;
        if (version >= 7) modulos -= 36;
    }
    return modulos / 8;
}

constexpr int QrBloques(int version, NivelQr nivel) noexcept {
    return kQrCorreccion[version].bloques[static_cast<int>(nivel)];
}
constexpr int QrCorreccionPorBloque(int version, NivelQr nivel) noexcept {
    return kQrCorreccion[version].porBloque[static_cast<int>(nivel)];
}
constexpr int QrCapacidadDatos(int version, NivelQr nivel) noexcept {
    return QrPalabrasTotales(version) - QrBloques(version, nivel) * QrCorreccionPorBloque(version, nivel);
}

inline constexpr int kQrPalabrasTotalesMaximas = 3706;  // version 40
inline constexpr int kQrBloquesMaximosTotal = 81;        // version 40, level H
inline constexpr int kQrCorreccionMaximaTotal = 30;

// Segment modes and the widths of their character counts in the three
// version ranges 1-9, 10-26 and 27-40 (ISO/IEC 18004 Table 3).
enum class ModoQr : std::uint8_t { Numerico = 0, Alfanumerico = 1, Bytes = 2 };
inline constexpr std::array<std::array<std::uint8_t, 3>, 3> kQrBitsCuenta{{
    // v1-9  v10-26  v27-40   mode
    {{10, 12, 14}},  // numeric
    {{9, 11, 13}},   // alphanumeric
    {{8, 16, 16}},   // byte
}};
inline constexpr std::array<unsigned, 3> kQrIndicadorModo{{0b0001, 0b0010, 0b0100}};

constexpr int QrGrupoVersion(int version) noexcept { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }
constexpr int QrBitsCuenta(ModoQr modo, int version) noexcept {
    return kQrBitsCuenta[static_cast<int>(modo)][QrGrupoVersion(version)];
}

// The alphanumeric value of a byte (ISO/IEC 18004 Table 5), or -1.
constexpr int QrValorAlfanumerico(unsigned char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    switch (c) {
        case ' ': return 36;
        case '$': return 37;
        case '%': return 38;
        case '*': return 39;
        case '+': return 40;
        case '-': return 41;
        case '.': return 42;
        case '/': return 43;
        case ':': return 44;
        default: return -1;
    }
}

// The alignment table agrees with the spacing rule it was drawn from: the
// centres run from 6 to N - 7 in equal even steps, except for the first gap.
constexpr bool AlineacionCoherente() noexcept {
    for (int v = 2; v <= kQrVersionMaximaTotal; ++v) {
        const int k = QrCuantasAlineaciones(v);
        const int lado = 4 * v + 17;
        const int paso = v == 32 ? 26 : (v * 4 + k * 2 + 1) / (k * 2 - 2) * 2;
        if (kQrAlineacion[v][0] != 6) return false;
        for (int i = k - 1, p = lado - 7; i >= 1; --i, p -= paso)
            if (kQrAlineacion[v][i] != p) return false;
        if (k < 7 && kQrAlineacion[v][k] != 0) return false;
    }
    return true;
}
static_assert(AlineacionCoherente());
static_assert(QrPalabrasTotales(1) == 26 && QrPalabrasTotales(10) == 346 &&
              QrPalabrasTotales(kQrVersionMaximaTotal) == kQrPalabrasTotalesMaximas);
// Known data capacities: version 1-L 19, 10-L 274, 40-L 2956, 40-H 1276.
static_assert(QrCapacidadDatos(1, NivelQr::L) == 19 && QrCapacidadDatos(10, NivelQr::L) == 274 &&
              QrCapacidadDatos(40, NivelQr::L) == 2956 && QrCapacidadDatos(40, NivelQr::H) == 1276 &&
              QrCapacidadDatos(1, NivelQr::H) == 9 && QrCapacidadDatos(40, NivelQr::M) == 2334 &&
              QrCapacidadDatos(40, NivelQr::Q) == 1666);

}  // namespace ovrin::barras
