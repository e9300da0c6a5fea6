// QR Code matrix steps shared by both encoders: function patterns (step 4),
// codeword placement (step 5), masks, format information and the mask
// penalty (step 6). Written once for rows of one, two or three 64-bit words.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "barcode/internal/QrCode.h"

namespace ovrin::barras {

namespace {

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

// Every mask repeats its rows with a period dividing 12, so one row pattern
// (three words wide) per mask and row residue covers the whole matrix.
constexpr int kPeriodoMascara = 12;
constexpr auto kQrFilasMascara = [] {
    std::array<std::array<std::array<std::uint64_t, 3>, kPeriodoMascara>, 8> tabla{};
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < kPeriodoMascara; ++i)
            for (int j = 0; j < 192; ++j)
                if (CondicionMascara(m, i, j)) tabla[m][i][j / 64] |= std::uint64_t{1} << (j % 64);
    return tabla;
}();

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

constexpr int Contar(std::uint64_t x) noexcept { return ContarUnos(x); }
template <int W>
constexpr int Contar(const FilaAncha<W>& f) noexcept {
    int n = 0;
    for (int i = 0; i < W; ++i) n += ContarUnos(f.w[i]);
    return n;
}
constexpr bool Vacia(std::uint64_t x) noexcept { return x == 0; }
template <int W>
constexpr bool Vacia(const FilaAncha<W>& f) noexcept {
    for (int i = 0; i < W; ++i)
        if (f.w[i] != 0) return false;
    return true;
}

// The columns 0 .. lado - 1 of a row.
template <class Fila>
constexpr Fila AnchoFila(int lado) noexcept {
    Fila f{};
    constexpr int kW = static_cast<int>(sizeof(Fila) / 8);
    for (int i = 0; i < kW; ++i) {
        const int resto = lado - 64 * i;
        Palabra(f, i) = resto >= 64 ? ~std::uint64_t{0} : resto <= 0 ? 0 : (std::uint64_t{1} << resto) - 1;
    }
    return f;
}

template <class Filas>
inline void Poner(Filas& filas, int fila, int columna, bool oscuro) noexcept {
    const std::uint64_t bit = std::uint64_t{1} << (columna & 63);
    std::uint64_t& w = Palabra(filas[fila], columna >> 6);
    if (oscuro)
        w |= bit;
    else
        w &= ~bit;
}

template <class Filas>
inline void PonerFuncion(Filas& modulos, Filas& funcion, int fila, int columna, bool oscuro) noexcept {
    Poner(modulos, fila, columna, oscuro);
    Palabra(funcion[fila], columna >> 6) |= std::uint64_t{1} << (columna & 63);
}

// Format information of a level and mask: two level bits, three mask bits
// and ten check bits, masked so that it is never all light.
unsigned BitsFormato(NivelQr nivel, int mascara) noexcept {
    const unsigned datos = (kQrBitsNivel[static_cast<std::size_t>(nivel)] << 3) | static_cast<unsigned>(mascara & 7);
    unsigned resto = datos;
    for (int i = 0; i < 10; ++i) resto = (resto << 1) ^ ((resto >> 9) * 0x537u);
    return ((datos << 10) | (resto & 0x3FFu)) ^ 0x5412u;
}

// Calls poner(fila, columna, oscuro) for both copies of the format
// information and for the dark module beside the lower one.
template <class Poner>
void RecorrerFormato(int lado, unsigned bits, Poner poner) noexcept {
    auto bit = [bits](int i) { return ((bits >> i) & 1u) != 0; };
    for (int i = 0; i <= 5; ++i) poner(i, 8, bit(i));
    poner(7, 8, bit(6));
    poner(8, 8, bit(7));
    poner(8, 7, bit(8));
    for (int i = 9; i < 15; ++i) poner(8, 14 - i, bit(i));

    for (int i = 0; i < 8; ++i) poner(8, lado - 1 - i, bit(i));
    for (int i = 8; i < 15; ++i) poner(lado - 15 + i, 8, bit(i));
    poner(lado - 8, 8, true);
}

}  // namespace

// --- Step 4 -------------------------------------------------------------------

template <class Filas>
void QrDibujarPatrones(Filas& modulos, Filas& funcion, int version, NivelQr nivel) noexcept {
    const int lado = 4 * version + 17;
    modulos.fill({});
    funcion.fill({});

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

    const int k = QrCuantasAlineaciones(version);
    const auto& posiciones = kQrAlineacion[static_cast<std::size_t>(version)];
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            // The three corners already hold finders.
            if ((i == 0 && j == 0) || (i == 0 && j == k - 1) || (i == k - 1 && j == 0)) continue;
            for (int dr = -2; dr <= 2; ++dr)
                for (int dc = -2; dc <= 2; ++dc)
                    PonerFuncion(modulos, funcion, posiciones[i] + dr, posiciones[j] + dc,
                                 std::max(std::abs(dr), std::abs(dc)) != 1);
        }

    zelto_qr_format(modulos, funcion, lado, 0, nivel);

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

template <class Filas>
void QrColocarPalabras(Filas& modulos, const Filas& funcion, int lado, const std::uint8_t* palabras,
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
                const int w = columna >> 6;
                if ((Palabra(funcion[fila], w) >> (columna & 63)) & 1u) continue;
                if (i >= totalBits) return;  // remainder modules stay light
                if ((palabras[i >> 3] >> (7 - (i & 7))) & 1u)
                    Palabra(modulos[fila], w) |= std::uint64_t{1} << (columna & 63);
                ++i;
            }
        }
        haciaArriba = !haciaArriba;
    }
}

// --- Step 6 -------------------------------------------------------------------

template <class Filas>
void zelto_qr_mask(Filas& modulos, const Filas& funcion, int lado, int mascara) noexcept {
    if (mascara < 0 || mascara > 7) return;
    constexpr int kW = kPalabrasFila<Filas>;
    using Fila = typename Filas::value_type;
    const Fila ancho = AnchoFila<Fila>(lado);
    const auto& patron = kQrFilasMascara[static_cast<std::size_t>(mascara)];
    for (int r = 0; r < lado; ++r) {
        const auto& p = patron[static_cast<std::size_t>(r % kPeriodoMascara)];
        for (int w = 0; w < kW; ++w)
            Palabra(modulos[r], w) ^= p[static_cast<std::size_t>(w)] & ~Palabra(funcion[r], w) & Palabra(ancho, w);
    }
}

template <class Filas>
void zelto_qr_format(Filas& modulos, Filas& funcion, int lado, int mascara, NivelQr nivel) noexcept {
    RecorrerFormato(lado, BitsFormato(nivel, mascara), [&](int fila, int columna, bool oscuro) {
        PonerFuncion(modulos, funcion, fila, columna, oscuro);
    });
}

template <class Filas>
long QrPenalizacion(const Filas& modulos, int lado) noexcept {
    using Fila = typename Filas::value_type;
    const Fila ancho = AnchoFila<Fila>(lado);
    const Fila interior = AnchoFila<Fila>(lado - 1);

    // Rows first. Bit j of t: modules j..j+4 all dark; a run of L >= 5 sets
    // L - 4 bits and one run start, and costs 3 + (L - 5) = (L - 4) + 2.
    // Dark and light runs never share a bit, nor do the two finder-like
    // shapes (one starts dark, the other light), so each pair is counted at
    // once. The shapes are the 1:1:3:1:1 core (dark, light, three dark,
    // light, dark) with four light modules after it or before it; outside
    // the symbol x and y are both 0, so no window reaching outside matches.
    // Then 2x2 blocks (equal vertically at j and j+1, and equal
    // horizontally) and the dark count.
    Filas claros;
    long rachas = 0, inicios = 0, patrones = 0, bloques = 0, oscuros = 0;
    for (int r = 0; r < lado; ++r) {
        const Fila x = modulos[r];
        const Fila y = ~x & ancho;
        claros[r] = y;
        const Fila x1 = x >> 1, y1 = y >> 1;
        const Fila x2 = x & x1, y2 = y & y1;
        const Fila x4 = x2 & (x2 >> 2), y4 = y2 & (y2 >> 2);
        const Fila t = x4 & (x >> 4);
        const Fila u = y4 & (y >> 4);
        rachas += Contar(t | u);
        inicios += Contar((t & ~(t << 1)) | (u & ~(u << 1)));
        const Fila nucleo = x & y1 & (x2 >> 2) & (x >> 4) & (y >> 5) & (x >> 6);
        const Fila antes = nucleo & (y4 >> 7);
        const Fila despues = y4 & (nucleo >> 4);
        const Fila ambos = antes | despues;
        if (!Vacia(ambos)) patrones += Contar(ambos);
        if (r + 1 < lado) {
            const Fila vertical = ~(x ^ modulos[r + 1]);
            bloques += Contar(vertical & (vertical >> 1) & ~(x ^ x1) & interior);
        }
        oscuros += Contar(x);
    }

    // Columns, all at once: bit c of a word below stands for column c, and
    // stepping one row down plays the part of the shift along a row.
    Fila tPrevia{}, uPrevia{};
    for (int r = 0; r + 5 <= lado; ++r) {
        const Fila x2 = modulos[r] & modulos[r + 1], y2 = claros[r] & claros[r + 1];
        const Fila t = x2 & modulos[r + 2] & modulos[r + 3] & modulos[r + 4];
        const Fila u = y2 & claros[r + 2] & claros[r + 3] & claros[r + 4];
        rachas += Contar(t | u);
        inicios += Contar((t & ~tPrevia) | (u & ~uPrevia));
        tPrevia = t;
        uPrevia = u;
    }
    for (int r = 0; r + 11 <= lado; ++r) {
        auto nucleo = [&](int k) {
            return modulos[k] & claros[k + 1] & modulos[k + 2] & modulos[k + 3] & modulos[k + 4] & claros[k + 5] &
                   modulos[k + 6];
        };
        auto cuatroClaros = [&](int k) { return claros[k] & claros[k + 1] & claros[k + 2] & claros[k + 3]; };
        const Fila ambos = (nucleo(r) & cuatroClaros(r + 7)) | (cuatroClaros(r) & nucleo(r + 4));
        if (!Vacia(ambos)) patrones += Contar(ambos);
    }

    const long modulosTotales = static_cast<long>(lado) * lado;
    return rachas + 2 * inicios + 40 * patrones + 3 * bloques +
           10 * (std::labs(20 * oscuros - 10 * modulosTotales) / modulosTotales);
}

template <class Filas>
int QrElegirMascara(Filas& modulos, Filas& funcion, int lado, NivelQr nivel) noexcept {
    using Fila = typename Filas::value_type;
    constexpr int kW = kPalabrasFila<Filas>;
    const Fila ancho = AnchoFila<Fila>(lado);
    // Each candidate is built masked, with its format information, in a
    // matrix of its own; the best one so far is kept by swapping buffers.
    Filas a, b;
    std::fill(a.begin() + lado, a.end(), Fila{});
    std::fill(b.begin() + lado, b.end(), Fila{});
    Filas* candidata = &a;
    Filas* mejorMatriz = &b;
    long mejor = LONG_MAX;
    int mejorMascara = 0;
    for (int m = 0; m < 8; ++m) {
        const auto& patron = kQrFilasMascara[static_cast<std::size_t>(m)];
        Filas& c = *candidata;
        for (int r = 0; r < lado; ++r) {
            const auto& p = patron[static_cast<std::size_t>(r % kPeriodoMascara)];
            for (int w = 0; w < kW; ++w)
                Palabra(c[r], w) = Palabra(modulos[r], w) ^
                                   (p[static_cast<std::size_t>(w)] & ~Palabra(funcion[r], w) & Palabra(ancho, w));
        }
        RecorrerFormato(lado, BitsFormato(nivel, m),
                        [&c](int fila, int columna, bool oscuro) { Poner(c, fila, columna, oscuro); });
        const long p = QrPenalizacion(c, lado);
        if (p < mejor) {
            mejor = p;
            mejorMascara = m;
            std::swap(candidata, mejorMatriz);
        }
    }
    std::copy_n(mejorMatriz->begin(), lado, modulos.begin());
    zelto_qr_format(modulos, funcion, lado, mejorMascara, nivel);
    return mejorMascara;
}

#define OVRIN_QR_INSTANCIAS(Filas)                                                                          \
    template void QrDibujarPatrones<Filas>(Filas&, Filas&, int, NivelQr) noexcept;                           \
    template void QrColocarPalabras<Filas>(Filas&, const Filas&, int, const std::uint8_t*, int) noexcept;    \
    template int QrElegirMascara<Filas>(Filas&, Filas&, int, NivelQr) noexcept;                              \
    template long QrPenalizacion<Filas>(const Filas&, int) noexcept;                                         \
    template void zelto_qr_mask<Filas>(Filas&, const Filas&, int, int) noexcept;                             \
    template void zelto_qr_format<Filas>(Filas&, Filas&, int, int, NivelQr) noexcept;
OVRIN_QR_INSTANCIAS(QrFilas)
OVRIN_QR_INSTANCIAS(QrFilas2)
OVRIN_QR_INSTANCIAS(QrFilas3)
#undef OVRIN_QR_INSTANCIAS

}  // namespace ovrin::barras
