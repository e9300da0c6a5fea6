// Data Matrix ECC 200 symbols: ASCII encodation, square sizes 10x10 to 44x44,
// one Reed-Solomon block.
//
// Encoding in numbered steps: 1 encodation, 2 size, 3 padding, 4 error
// correction, 5 and 6 placement and symbol assembly through the size's map.
// All working storage is fixed-size (sized for 44x44) and lives on the
// stack; the row list of the answer is the only allocation (the check
// codeword tables and the maps are made once).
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

// The square sizes are among the general form's, with the same regions and
// one block.
constexpr bool TamanosEntreLasFormas() noexcept {
    for (const DmTamano& t : kDmTamanos) {
        bool igual = false;
        for (const DmForma& f : kDmFormas)
            if (f.filas == t.lado && f.columnas == t.lado)
                igual = f.regionFilas == t.region && f.datos == t.datos && f.correccion == t.correccion && f.bloques == 1;
        if (!igual) return false;
    }
    return true;
}
static_assert(TamanosEntreLasFormas());

constexpr std::uint8_t kDmDesplazamientoSuperior = 235;  // upper shift: next codeword is byte - 127
constexpr std::uint8_t kDmPrimerRelleno = 129;

constexpr bool EsDigito(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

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

void DmCorregir(std::uint8_t* palabras, const DmTamano& tamano) {
    ProductosDataMatrix(tamano.correccion).Resto(palabras, tamano.datos, palabras + tamano.datos);
}

bool DmCodificar(std::string_view bytes, DmSimbolo& simbolo) {
    simbolo.tamano = DmTamano{};
    const int cuenta = DmCodificarAscii(bytes, simbolo.palabras.data());
    if (cuenta < 0) return false;
    const DmTamano* tamano = DmElegirTamano(cuenta);
    if (tamano == nullptr) return false;
    simbolo.cuentaDatos = cuenta;

    DmRellenar(simbolo.palabras.data(), cuenta, tamano->datos);
    DmCorregir(simbolo.palabras.data(), *tamano);

    DmPintar(*DmFormaDe(tamano->lado, tamano->lado), simbolo.palabras.data(), simbolo.celdas.data());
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
