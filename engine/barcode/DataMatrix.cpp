// Data Matrix ECC 200 symbols: ASCII encodation, square sizes 10x10 to 44x44,
// one Reed-Solomon block.
//
// Encoding in numbered steps: 1 encodation, 2 size, 3 padding, 4 error
// correction, 5 placement, 6 symbol assembly. All working storage is
// fixed-size (sized for 44x44) and lives on the stack; the row list of the
// answer is the only allocation (the check codeword tables are made once).
#include <array>
#include <cstdint>

#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/DataMatrix.h"
#include "barcode/internal/Filas.h"
#include "barcode/internal/ReedSolomon.h"

namespace ovrin::barras {

namespace {

// ISO/IEC 16022 Table 7, the square sizes up to 44x44 (all single-block).
constexpr std::array<DmTamano, 13> kDmTamanos{{
    // side  data  check  region side
    {10, 3, 5, 8},
    {12, 5, 7, 10},
    {14, 8, 10, 12},
    {16, 12, 12, 14},
    {18, 18, 14, 16},
    {20, 22, 18, 18},
    {22, 30, 20, 20},
    {24, 36, 24, 22},
    {26, 44, 28, 24},
    {32, 62, 36, 14},
    {36, 86, 42, 16},
    {40, 114, 48, 18},
    {44, 144, 56, 20},
}};

static_assert(kDmTamanos.back().datos == kDmDatosMaximos);
static_assert(kDmTamanos.back().correccion == kDmCorreccionMaxima);

constexpr std::uint8_t kDmDesplazamientoSuperior = 235;  // upper shift: next codeword is byte - 127
constexpr std::uint8_t kDmPrimerRelleno = 129;

constexpr bool EsDigito(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

int RegionesPorLado(const DmTamano& t) noexcept { return t.lado / (t.region + 2); }

// Writes one bit of a codeword to the placement matrix, wrapping positions
// that fall off the top or the left edge (ISO/IEC 16022 Annex F).
void PonerModulo(std::span<std::int8_t> mapa, int filas, int columnas, int fila, int columna, bool oscuro) noexcept {
    if (fila < 0) {
        fila += filas;
        columna += 4 - ((filas + 4) % 8);
    }
    if (columna < 0) {
        columna += columnas;
        fila += 4 - ((columnas + 4) % 8);
    }
    if (fila < 0 || fila >= filas || columna < 0 || columna >= columnas) return;
    mapa[static_cast<std::size_t>(fila * columnas + columna)] = oscuro ? 1 : 0;
}

// The four corner shapes of Annex F: eight (row, column) positions each, in
// bit order 8..1; negative values count from the bottom / right edge.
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

void PonerEsquina(std::span<std::int8_t> mapa, int filas, int columnas, std::span<const std::uint8_t> palabras,
                  int indice, const FormaEsquina& forma) noexcept {
    const unsigned palabra = indice < static_cast<int>(palabras.size()) ? palabras[indice] : 0u;
    for (int b = 0; b < 8; ++b) {
        const int fila = forma[b].fila < 0 ? filas + forma[b].fila : forma[b].fila;
        const int columna = forma[b].columna < 0 ? columnas + forma[b].columna : forma[b].columna;
        PonerModulo(mapa, filas, columnas, fila, columna, (palabra >> (7 - b)) & 1u);
    }
}

bool SinAsignar(std::span<const std::int8_t> mapa, int columnas, int fila, int columna) noexcept {
    return mapa[static_cast<std::size_t>(fila * columnas + columna)] == kDmSinAsignar;
}

}  // namespace

// --- Step 1 -------------------------------------------------------------------

int DmCodificarAscii(std::string_view bytes, std::uint8_t* palabras) noexcept {
    int n = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (EsDigito(b) && i + 1 < bytes.size() && EsDigito(static_cast<unsigned char>(bytes[i + 1]))) {
            if (n + 1 > kDmDatosMaximos) return -1;
            palabras[n++] = static_cast<std::uint8_t>(130 + 10 * (b - '0') + (bytes[i + 1] - '0'));
            i += 2;
        } else if (b > 127) {
            if (n + 2 > kDmDatosMaximos) return -1;
            palabras[n++] = kDmDesplazamientoSuperior;
            palabras[n++] = static_cast<std::uint8_t>(b - 127);
            ++i;
        } else {
            if (n + 1 > kDmDatosMaximos) return -1;
            palabras[n++] = static_cast<std::uint8_t>(b + 1);
            ++i;
        }
    }
    return n;
}

// --- Step 2 -------------------------------------------------------------------

const DmTamano* DmElegirTamano(int cuenta) noexcept {
    for (const DmTamano& t : kDmTamanos)
        if (t.datos >= cuenta) return &t;
    return nullptr;
}

// --- Step 3 -------------------------------------------------------------------

void DmRellenar(std::uint8_t* palabras, int cuenta, int capacidad) noexcept {
    for (int i = cuenta; i < capacidad; ++i) {
        if (i == cuenta) {
            palabras[i] = kDmPrimerRelleno;
            continue;
        }
        const int posicion = i + 1;  // 1-based position in the data codewords
        int valor = (149 * posicion) % 253 + 130;
        if (valor > 254) valor -= 254;
        palabras[i] = static_cast<std::uint8_t>(valor);
    }
}

// --- Step 4 -------------------------------------------------------------------

void DmCorregir(std::uint8_t* palabras, const DmTamano& tamano) noexcept {
    ProductosDataMatrix(tamano.correccion).Resto(palabras, tamano.datos, palabras + tamano.datos);
}

// --- Step 5 -------------------------------------------------------------------

void zelto_dm_utah(std::span<std::int8_t> mapa, int filas, int columnas, std::span<const std::uint8_t> palabras,
                   int indice, int fila, int columna) noexcept {
    const unsigned palabra = indice >= 0 && indice < static_cast<int>(palabras.size()) ? palabras[indice] : 0u;
    // bit 8 ... bit 1 relative to the anchor
    constexpr Posicion kForma[8] = {{-2, -2}, {-2, -1}, {-1, -2}, {-1, -1}, {-1, 0}, {0, -2}, {0, -1}, {0, 0}};
    for (int b = 0; b < 8; ++b)
        PonerModulo(mapa, filas, columnas, fila + kForma[b].fila, columna + kForma[b].columna,
                    (palabra >> (7 - b)) & 1u);
}

void DmColocar(std::span<std::int8_t> mapa, int filas, int columnas, std::span<const std::uint8_t> palabras) noexcept {
    for (int i = 0; i < filas * columnas; ++i) mapa[static_cast<std::size_t>(i)] = kDmSinAsignar;
    int indice = 0;
    int fila = 4;
    int columna = 0;
    do {
        if (fila == filas && columna == 0) PonerEsquina(mapa, filas, columnas, palabras, indice++, kDmEsquinas[0]);
        if (fila == filas - 2 && columna == 0 && columnas % 4 != 0)
            PonerEsquina(mapa, filas, columnas, palabras, indice++, kDmEsquinas[1]);
        if (fila == filas - 2 && columna == 0 && columnas % 8 == 4)
            PonerEsquina(mapa, filas, columnas, palabras, indice++, kDmEsquinas[2]);
        if (fila == filas + 4 && columna == 2 && columnas % 8 == 0)
            PonerEsquina(mapa, filas, columnas, palabras, indice++, kDmEsquinas[3]);
        // Upward-right sweep.
        do {
            if (fila < filas && columna >= 0 && SinAsignar(mapa, columnas, fila, columna))
                zelto_dm_utah(mapa, filas, columnas, palabras, indice++, fila, columna);
            fila -= 2;
            columna += 2;
        } while (fila >= 0 && columna < columnas);
        fila += 1;
        columna += 3;
        // Downward-left sweep.
        do {
            if (fila >= 0 && columna < columnas && SinAsignar(mapa, columnas, fila, columna))
                zelto_dm_utah(mapa, filas, columnas, palabras, indice++, fila, columna);
            fila += 2;
            columna -= 2;
        } while (fila < filas && columna >= 0);
        fila += 3;
        columna += 1;
    } while (fila < filas || columna < columnas);

    // Sizes whose area leaves four modules over fill that corner with a fixed
    // pattern.
    const auto ultima = static_cast<std::size_t>(filas * columnas - 1);
    if (mapa[ultima] == kDmSinAsignar) {
        mapa[ultima] = 1;
        mapa[ultima - static_cast<std::size_t>(columnas) - 1] = 1;
    }
}

// --- Step 6 -------------------------------------------------------------------

void DmEnsamblar(std::span<const std::int8_t> mapa, const DmTamano& tamano, char* celdas) noexcept {
    const int lado = tamano.lado;
    const int r = tamano.region;
    const int regiones = RegionesPorLado(tamano);
    const int columnasMapa = r * regiones;
    for (int i = 0; i < lado * lado; ++i) celdas[i] = '0';

    for (int banda = 0; banda < regiones; ++banda) {
        const int arriba = banda * (r + 2);
        char* filaSuperior = celdas + arriba * lado;
        for (int c = 0; c < lado; ++c) filaSuperior[c] = (c % 2 == 0) ? '1' : '0';
        for (int f = 0; f < r; ++f) {
            char* fila = celdas + (arriba + 1 + f) * lado;
            const std::int8_t* origen = mapa.data() + static_cast<std::ptrdiff_t>(banda * r + f) * columnasMapa;
            for (int region = 0; region < regiones; ++region) {
                const int izquierda = region * (r + 2);
                fila[izquierda] = '1';
                fila[izquierda + r + 1] = (f % 2 == 0) ? '1' : '0';
                for (int c = 0; c < r; ++c)
                    if (origen[region * r + c] == 1) fila[izquierda + 1 + c] = '1';
            }
        }
        char* filaInferior = celdas + (arriba + r + 1) * lado;
        for (int c = 0; c < lado; ++c) filaInferior[c] = '1';
    }
}

bool DmCodificar(std::string_view bytes, DmSimbolo& simbolo) noexcept {
    simbolo.tamano = DmTamano{};
    const int cuenta = DmCodificarAscii(bytes, simbolo.palabras.data());
    if (cuenta < 0) return false;
    const DmTamano* tamano = DmElegirTamano(cuenta);
    if (tamano == nullptr) return false;
    simbolo.cuentaDatos = cuenta;

    DmRellenar(simbolo.palabras.data(), cuenta, tamano->datos);
    DmCorregir(simbolo.palabras.data(), *tamano);

    const int mapeo = tamano->region * RegionesPorLado(*tamano);
    std::array<std::int8_t, kDmMapeoMaximo * kDmMapeoMaximo> mapa{};
    const auto vista = std::span<std::int8_t>(mapa.data(), static_cast<std::size_t>(mapeo * mapeo));
    DmColocar(vista, mapeo, mapeo,
              std::span<const std::uint8_t>(simbolo.palabras.data(),
                                            static_cast<std::size_t>(tamano->datos + tamano->correccion)));
    DmEnsamblar(vista, *tamano, simbolo.celdas.data());
    simbolo.tamano = *tamano;
    return true;
}

}  // namespace ovrin::barras

namespace ovrin {

Valor ZELTODATAMATRIX(const Valor& contenido) {
    const std::string_view bytes = contenido.EsTexto() ? contenido.ComoTexto() : std::string_view();
    barras::DmSimbolo simbolo;
    if (!barras::DmCodificar(bytes, simbolo)) return barras::FilasVacias();
    return barras::FilasComoArray(simbolo.celdas.data(), simbolo.tamano.lado);
}

}  // namespace ovrin
