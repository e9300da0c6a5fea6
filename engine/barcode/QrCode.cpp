// QR Code symbols: byte mode, error-correction level L, versions 1 to 10.
//
// Encoding in numbered steps: 1 version, 2 data codewords, 3 error correction
// and interleaving, 4 function patterns, 5 codeword placement, 6 mask choice.
// All working storage is fixed-size (sized for version 10) and lives on the
// stack; the row list of the answer is the only allocation.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/Filas.h"
#include "barcode/internal/QrCode.h"
#include "barcode/internal/ReedSolomon.h"

namespace ovrin::barras {

namespace {

// ISO/IEC 18004 Table 9, the level-L rows for versions 1 to 10.
struct QrBloques {
    int bloques1, total1, datos1;  // first group: blocks, codewords per block, data codewords per block
    int bloques2, total2, datos2;  // second group (version 10 only)
};
constexpr std::array<QrBloques, kQrVersionMaxima + 1> kQrBloquesL{{
    // blocks  total  data   blocks  total  data
    {0, 0, 0, 0, 0, 0},  // (no version 0)
    {1, 26, 19, 0, 0, 0},
    {1, 44, 34, 0, 0, 0},
    {1, 70, 55, 0, 0, 0},
    {1, 100, 80, 0, 0, 0},
    {1, 134, 108, 0, 0, 0},
    {2, 86, 68, 0, 0, 0},
    {2, 98, 78, 0, 0, 0},
    {2, 121, 97, 0, 0, 0},
    {2, 146, 116, 0, 0, 0},
    {2, 86, 68, 2, 87, 69},
}};

constexpr int kQrBloquesMaximos = 4;
constexpr int kQrDatosPorBloqueMaximos = 116;
constexpr int kQrCorreccionMaxima = 30;

constexpr int CapacidadDatos(int version) noexcept {
    const QrBloques& b = kQrBloquesL[version];
    return b.bloques1 * b.datos1 + b.bloques2 * b.datos2;
}

static_assert(CapacidadDatos(kQrVersionMaxima) == kQrDatosMaximos);
static_assert(kQrBloquesL[9].datos1 == kQrDatosPorBloqueMaximos);

// ISO/IEC 18004 Table 10, data mask conditions; i is the row, j the column.
constexpr bool CondicionMascara(int mascara, int i, int j) noexcept {
    switch (mascara) {
        case 0: return (i + j) % 2 == 0;
        case 1: return i % 2 == 0;
        case 2: return j % 3 == 0;
        case 3: return (i + j) % 3 == 0;
        case 4: return (i / 2 + j / 3) % 2 == 0;
        case 5: return (i * j) % 2 + (i * j) % 3 == 0;
        case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
        default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

// Every mask repeats its rows with a period dividing 12, so one 64-bit row
// pattern per mask and row residue covers the whole matrix.
constexpr int kPeriodoMascara = 12;
constexpr auto kQrFilasMascara = [] {
    std::array<std::array<std::uint64_t, kPeriodoMascara>, 8> tabla{};
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < kPeriodoMascara; ++i)
            for (int j = 0; j < 64; ++j)
                if (CondicionMascara(m, i, j)) tabla[m][i] |= std::uint64_t{1} << j;
    return tabla;
}();

constexpr std::uint64_t AnchoFila(int lado) noexcept {
    return lado >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << lado) - 1;
}

// Number of set bits. Written out (rather than std::popcount) because on the
// baseline x86-64 target the standard one becomes a library call, which
// dominated the mask trials.
constexpr int ContarUnos(std::uint64_t x) noexcept {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}
static_assert(ContarUnos(0) == 0 && ContarUnos(~std::uint64_t{0}) == 64 && ContarUnos(0x8000000000000101ull) == 3);

inline void Poner(QrFilas& filas, int fila, int columna, bool oscuro) noexcept {
    const std::uint64_t bit = std::uint64_t{1} << columna;
    if (oscuro)
        filas[fila] |= bit;
    else
        filas[fila] &= ~bit;
}

inline void PonerFuncion(QrFilas& modulos, QrFilas& funcion, int fila, int columna, bool oscuro) noexcept {
    Poner(modulos, fila, columna, oscuro);
    funcion[fila] |= std::uint64_t{1} << columna;
}

// Appends bits, most significant first, to a zero-filled codeword buffer.
class EscritorBits {
public:
    explicit EscritorBits(std::uint8_t* destino) noexcept : destino_(destino) {}
    void Poner(unsigned valor, int cuantos) noexcept {
        for (int i = cuantos - 1; i >= 0; --i, ++bits_)
            if ((valor >> i) & 1u) destino_[bits_ >> 3] |= static_cast<std::uint8_t>(0x80u >> (bits_ & 7));
    }
    int Bits() const noexcept { return bits_; }

private:
    std::uint8_t* destino_;
    int bits_ = 0;
};

// Penalty of rows (or, transposed, columns): runs of five or more and
// finder-like 1:1:3:1:1 sequences with four light modules on one side.
long PenalizacionLineas(const QrFilas& lineas, int lado) noexcept {
    const std::uint64_t ancho = AnchoFila(lado);
    long total = 0;
    for (int r = 0; r < lado; ++r) {
        const std::uint64_t x = lineas[r];
        const std::uint64_t y = ~x & ancho;
        // Bit j of t: modules j..j+4 all dark; a run of L >= 5 sets L - 4
        // bits and one run start, and costs 3 + (L - 5) = (L - 4) + 2.
        const std::uint64_t t = x & (x >> 1) & (x >> 2) & (x >> 3) & (x >> 4);
        const std::uint64_t u = y & (y >> 1) & (y >> 2) & (y >> 3) & (y >> 4);
        total += ContarUnos(t) + 2 * ContarUnos(t & ~(t << 1));
        total += ContarUnos(u) + 2 * ContarUnos(u & ~(u << 1));
        // Windows of eleven starting at bit j; x and y are 0 from the edge
        // on, so a window reaching outside the symbol never matches.
        const std::uint64_t antes = x & (y >> 1) & (x >> 2) & (x >> 3) & (x >> 4) & (y >> 5) & (x >> 6) & (y >> 7) &
                                    (y >> 8) & (y >> 9) & (y >> 10);
        const std::uint64_t despues = y & (y >> 1) & (y >> 2) & (y >> 3) & (x >> 4) & (y >> 5) & (x >> 6) &
                                      (x >> 7) & (x >> 8) & (y >> 9) & (x >> 10);
        if ((antes | despues) != 0) total += 40L * (ContarUnos(antes) + ContarUnos(despues));
    }
    return total;
}

}  // namespace

void Transponer64(QrFilas& a) noexcept {
    // Swap the off-diagonal halves of ever smaller blocks: the high columns of
    // the upper rows with the low columns of the lower rows.
    std::uint64_t m = 0x00000000FFFFFFFFull;
    for (int j = 32; j != 0; j >>= 1, m ^= (m << j)) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
    }
}

// --- Step 1 -------------------------------------------------------------------

int QrElegirVersion(std::size_t bytes) noexcept {
    if (bytes > static_cast<std::size_t>(kQrBytesMaximos)) return 0;
    const long bits = 8L * static_cast<long>(bytes);
    // Versions 1 to 9 count bytes in 8 bits; version 10 in 16.
    for (int v = 1; v < kQrVersionMaxima; ++v)
        if (8L * CapacidadDatos(v) >= 12 + bits) return v;
    return 8L * CapacidadDatos(kQrVersionMaxima) >= 20 + bits ? kQrVersionMaxima : 0;
}

// --- Step 2 -------------------------------------------------------------------

int QrCodificarDatos(std::string_view bytes, int version, std::uint8_t* datos) noexcept {
    const int capacidad = CapacidadDatos(version);
    const int capacidadBits = 8 * capacidad;
    std::memset(datos, 0, static_cast<std::size_t>(capacidad));
    EscritorBits escritor(datos);
    escritor.Poner(0b0100, 4);
    escritor.Poner(static_cast<unsigned>(bytes.size()), version < 10 ? 8 : 16);
    for (const char c : bytes) escritor.Poner(static_cast<unsigned char>(c), 8);
    // Terminator and the zero bits up to a whole codeword are already zero in
    // the buffer; only the pad codewords remain.
    const int terminador = std::min(4, capacidadBits - escritor.Bits());
    const int usados = (escritor.Bits() + terminador + 7) / 8;
    for (int i = usados; i < capacidad; ++i) datos[i] = ((i - usados) % 2 == 0) ? 0xEC : 0x11;
    return capacidad;
}

// --- Step 3 -------------------------------------------------------------------

int QrCorregirEIntercalar(const std::uint8_t* datos, int version, std::uint8_t* palabras) noexcept {
    const QrBloques& b = kQrBloquesL[version];
    const int correccion = b.total1 - b.datos1;  // the same in both groups
    const int bloques = b.bloques1 + b.bloques2;

    std::array<std::uint8_t, kQrCorreccionMaxima> generador{};
    GeneradorRS(kCampoQr, correccion, 0, generador.data());

    std::array<const std::uint8_t*, kQrBloquesMaximos> inicio{};
    std::array<int, kQrBloquesMaximos> longitud{};
    std::array<std::array<std::uint8_t, kQrCorreccionMaxima>, kQrBloquesMaximos> control{};
    int desplazamiento = 0;
    int masLargo = 0;
    for (int k = 0; k < bloques; ++k) {
        longitud[k] = k < b.bloques1 ? b.datos1 : b.datos2;
        inicio[k] = datos + desplazamiento;
        desplazamiento += longitud[k];
        masLargo = std::max(masLargo, longitud[k]);
        RestoRS(kCampoQr, inicio[k], longitud[k], generador.data(), correccion, control[k].data());
    }

    int n = 0;
    for (int i = 0; i < masLargo; ++i)
        for (int k = 0; k < bloques; ++k)
            if (i < longitud[k]) palabras[n++] = inicio[k][i];
    for (int i = 0; i < correccion; ++i)
        for (int k = 0; k < bloques; ++k) palabras[n++] = control[k][i];
    return n;
}

// --- Step 4 -------------------------------------------------------------------

void QrDibujarPatrones(QrFilas& modulos, QrFilas& funcion, int version) noexcept {
    const int lado = 4 * version + 17;
    modulos.fill(0);
    funcion.fill(0);

    for (int i = 0; i < lado; ++i) {
        PonerFuncion(modulos, funcion, 6, i, i % 2 == 0);
        PonerFuncion(modulos, funcion, i, 6, i % 2 == 0);
    }

    // Finders with their separators: dark except at Chebyshev distance 2 and 4.
    const int centros[3][2] = {{3, 3}, {3, lado - 4}, {lado - 4, 3}};
    for (const auto& c : centros)
        for (int dr = -4; dr <= 4; ++dr)
            for (int dc = -4; dc <= 4; ++dc) {
                const int r = c[0] + dr;
                const int col = c[1] + dc;
                if (r < 0 || r >= lado || col < 0 || col >= lado) continue;
                const int d = std::max(std::abs(dr), std::abs(dc));
                PonerFuncion(modulos, funcion, r, col, d != 2 && d != 4);
            }

    if (version >= 2) {
        const int k = version / 7 + 2;
        int posiciones[3] = {6, 0, 0};
        posiciones[k - 1] = lado - 7;
        if (k == 3) {
            const int paso = 2 * ((4 * version + 2 * k + 1) / (2 * k - 2));
            posiciones[1] = lado - 7 - paso;
        }
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                // The three corners already hold finders.
                if ((i == 0 && j == 0) || (i == 0 && j == k - 1) || (i == k - 1 && j == 0)) continue;
                for (int dr = -2; dr <= 2; ++dr)
                    for (int dc = -2; dc <= 2; ++dc)
                        PonerFuncion(modulos, funcion, posiciones[i] + dr, posiciones[j] + dc,
                                     std::max(std::abs(dr), std::abs(dc)) != 1);
            }
    }

    zelto_qr_format(modulos, funcion, lado, 0);

    if (version >= 7) {
        unsigned resto = static_cast<unsigned>(version);
        for (int i = 0; i < 12; ++i) resto = (resto << 1) ^ ((resto >> 11) * 0x1F25u);
        const unsigned bits = (static_cast<unsigned>(version) << 12) | (resto & 0xFFFu);
        for (int i = 0; i < 18; ++i) {
            const bool oscuro = (bits >> i) & 1u;
            PonerFuncion(modulos, funcion, i / 3, lado - 11 + i % 3, oscuro);
            PonerFuncion(modulos, funcion, lado - 11 + i % 3, i / 3, oscuro);
        }
    }
}

// --- Step 5 -------------------------------------------------------------------

void QrColocarPalabras(QrFilas& modulos, const QrFilas& funcion, int lado, const std::uint8_t* palabras,
                       int cuenta) noexcept {
    const int totalBits = 8 * cuenta;
    int i = 0;
    bool haciaArriba = true;
    for (int derecha = lado - 1; derecha >= 1; derecha -= 2) {
        if (derecha == 6) derecha = 5;  // the timing column is never part of a pair
        for (int paso = 0; paso < lado; ++paso) {
            const int fila = haciaArriba ? lado - 1 - paso : paso;
            for (int j = 0; j < 2; ++j) {
                const int columna = derecha - j;
                if ((funcion[fila] >> columna) & 1u) continue;
                if (i >= totalBits) return;  // remainder modules stay light
                if ((palabras[i >> 3] >> (7 - (i & 7))) & 1u) modulos[fila] |= std::uint64_t{1} << columna;
                ++i;
            }
        }
        haciaArriba = !haciaArriba;
    }
}

// --- Step 6 -------------------------------------------------------------------

void zelto_qr_mask(QrFilas& modulos, const QrFilas& funcion, int lado, int mascara) noexcept {
    if (mascara < 0 || mascara > 7) return;
    const std::uint64_t ancho = AnchoFila(lado);
    const auto& patron = kQrFilasMascara[static_cast<std::size_t>(mascara)];
    for (int r = 0; r < lado; ++r) modulos[r] ^= patron[r % kPeriodoMascara] & ~funcion[r] & ancho;
}

void zelto_qr_format(QrFilas& modulos, QrFilas& funcion, int lado, int mascara) noexcept {
    // Level L is 01, followed by the three mask bits.
    const unsigned datos = 8u + static_cast<unsigned>(mascara & 7);
    unsigned resto = datos;
    for (int i = 0; i < 10; ++i) resto = (resto << 1) ^ ((resto >> 9) * 0x537u);
    const unsigned bits = ((datos << 10) | (resto & 0x3FFu)) ^ 0x5412u;
    auto bit = [bits](int i) { return ((bits >> i) & 1u) != 0; };

    for (int i = 0; i <= 5; ++i) PonerFuncion(modulos, funcion, i, 8, bit(i));
    PonerFuncion(modulos, funcion, 7, 8, bit(6));
    PonerFuncion(modulos, funcion, 8, 8, bit(7));
    PonerFuncion(modulos, funcion, 8, 7, bit(8));
    for (int i = 9; i < 15; ++i) PonerFuncion(modulos, funcion, 8, 14 - i, bit(i));

    for (int i = 0; i < 8; ++i) PonerFuncion(modulos, funcion, 8, lado - 1 - i, bit(i));
    for (int i = 8; i < 15; ++i) PonerFuncion(modulos, funcion, lado - 15 + i, 8, bit(i));
    PonerFuncion(modulos, funcion, lado - 8, 8, true);
}

long QrPenalizacion(const QrFilas& modulos, int lado) noexcept {
    long total = PenalizacionLineas(modulos, lado);
    QrFilas columnas = modulos;
    Transponer64(columnas);
    total += PenalizacionLineas(columnas, lado);

    // 2x2 blocks: equal vertically at j and j+1, and equal horizontally.
    const std::uint64_t interior = AnchoFila(lado - 1);
    long bloques = 0;
    for (int r = 0; r + 1 < lado; ++r) {
        const std::uint64_t a = modulos[r];
        const std::uint64_t vertical = ~(a ^ modulos[r + 1]);
        bloques += ContarUnos(vertical & (vertical >> 1) & ~(a ^ (a >> 1)) & interior);
    }
    total += 3 * bloques;

    long oscuros = 0;
    for (int r = 0; r < lado; ++r) oscuros += ContarUnos(modulos[r]);
    const long modulosTotales = static_cast<long>(lado) * lado;
    total += 10 * (std::labs(20 * oscuros - 10 * modulosTotales) / modulosTotales);
    return total;
}

int QrElegirMascara(QrFilas& modulos, QrFilas& funcion, int lado) noexcept {
    long mejor = LONG_MAX;
    int mejorMascara = 0;
    QrFilas copia{};
    for (int m = 0; m < 8; ++m) {
        zelto_qr_mask(modulos, funcion, lado, m);
        zelto_qr_format(modulos, funcion, lado, m);
        const long p = QrPenalizacion(modulos, lado);
        if (p < mejor) {
            mejor = p;
            mejorMascara = m;
            copia = modulos;
        }
        zelto_qr_mask(modulos, funcion, lado, m);
    }
    modulos = copia;
    zelto_qr_format(modulos, funcion, lado, mejorMascara);
    return mejorMascara;
}

bool QrCodificar(std::string_view bytes, QrSimbolo& simbolo) noexcept {
    simbolo = QrSimbolo{};
    const int version = QrElegirVersion(bytes.size());
    if (version == 0) return false;

    std::array<std::uint8_t, kQrDatosMaximos> datos{};
    QrCodificarDatos(bytes, version, datos.data());
    std::array<std::uint8_t, kQrPalabrasMaximas> palabras{};
    const int cuenta = QrCorregirEIntercalar(datos.data(), version, palabras.data());

    const int lado = 4 * version + 17;
    QrFilas funcion{};
    QrDibujarPatrones(simbolo.modulos, funcion, version);
    QrColocarPalabras(simbolo.modulos, funcion, lado, palabras.data(), cuenta);
    simbolo.mascara = QrElegirMascara(simbolo.modulos, funcion, lado);
    simbolo.version = version;
    simbolo.lado = lado;
    return true;
}

}  // namespace ovrin::barras

namespace ovrin {

Valor ZELTOQRMATRIX(const Valor& contenido) {
    const std::string_view bytes = contenido.EsTexto() ? contenido.ComoTexto() : std::string_view();
    barras::QrSimbolo simbolo;
    if (!barras::QrCodificar(bytes, simbolo)) return barras::FilasVacias();

    std::array<char, barras::kQrLadoMaximo * barras::kQrLadoMaximo> celdas;
    const int lado = simbolo.lado;
    for (int r = 0; r < lado; ++r) {
        const std::uint64_t fila = simbolo.modulos[r];
        char* destino = celdas.data() + r * lado;
        for (int c = 0; c < lado; ++c) destino[c] = static_cast<char>('0' + ((fila >> c) & 1u));
    }
    return barras::FilasComoArray(celdas.data(), lado);
}

}  // namespace ovrin
