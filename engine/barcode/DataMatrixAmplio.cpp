// Data Matrix ECC 200 in the general form: the 24 square and 6 rectangular
// sizes, several Reed-Solomon blocks, every encodation.
//
// Encoding in numbered steps: 1 encodation (DmEncodar), 2 size, 3 padding,
// 4 error correction by interleaved blocks, 5 placement, 6 symbol assembly.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "barcode/internal/DataMatrix.h"
#include "barcode/internal/ReedSolomon.h"

namespace ovrin::barras {

namespace {

// ISO/IEC 16022 Table 7, every ECC 200 size in order of data capacity (a
// square size before a rectangular one of the same capacity).
struct DmForma {
    int filas, columnas;                // modules, finder and clock patterns included
    int regionFilas, regionColumnas;    // modules of one data region
    int datos;                          // data codewords
    int correccion;                     // check codewords per block
    int bloques;                        // interleaved blocks
};
constexpr std::array<DmForma, 30> kDmFormas{{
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

// Every size's regions tile it, and its placement area holds exactly its
// codewords (a few modules left over go to the fixed corner pattern).
constexpr bool FormasCoherentes() noexcept {
    for (const DmForma& f : kDmFormas) {
        const int v = RegionesVerticales(f), h = RegionesHorizontales(f);
        if (v * (f.regionFilas + 2) != f.filas || h * (f.regionColumnas + 2) != f.columnas) return false;
        if (v * f.regionFilas * h * f.regionColumnas / 8 != f.datos + f.correccion * f.bloques) return false;
        if (f.correccion > kGradoMaximoRS) return false;
    }
    return true;
}
static_assert(FormasCoherentes());

std::string Tamano(int filas, int columnas) { return std::to_string(filas) + "x" + std::to_string(columnas); }

// Step 4. Data codeword i belongs to block i mod bloques; check codeword j
// of block b goes to position datos + j * bloques + b. The 144x144 size,
// whose last two blocks hold one data codeword less, starts its check
// codewords with those two blocks.
void CorregirBloques(std::vector<std::uint8_t>& palabras, const DmForma& f) {
    const ProductosRS& productos = ProductosDataMatrix(f.correccion);
    palabras.resize(static_cast<std::size_t>(f.datos + f.correccion * f.bloques));
    std::array<std::uint8_t, 175> bloque{};
    std::array<std::uint8_t, kGradoMaximoRS> resto{};
    for (int b = 0; b < f.bloques; ++b) {
        int n = 0;
        for (int i = b; i < f.datos; i += f.bloques) bloque[static_cast<std::size_t>(n++)] = palabras[static_cast<std::size_t>(i)];
        productos.Resto(bloque.data(), n, resto.data());
        const int lugar = (b + f.bloques - f.datos % f.bloques) % f.bloques;
        for (int j = 0; j < f.correccion; ++j)
            palabras[static_cast<std::size_t>(f.datos + j * f.bloques + lugar)] = resto[static_cast<std::size_t>(j)];
    }
}

// Step 6. Finder (left and bottom solid) and clock (top and right
// alternating) around every region, data from the placement matrix.
void Ensamblar(const std::vector<std::int8_t>& mapa, const DmForma& f, std::vector<char>& celdas) {
    const int rf = f.regionFilas, rc = f.regionColumnas;
    const int columnasMapa = rc * RegionesHorizontales(f);
    celdas.assign(static_cast<std::size_t>(f.filas * f.columnas), '0');
    for (int banda = 0; banda < RegionesVerticales(f); ++banda) {
        const int arriba = banda * (rf + 2);
        char* superior = celdas.data() + arriba * f.columnas;
        for (int c = 0; c < f.columnas; ++c) superior[c] = (c % 2 == 0) ? '1' : '0';
        for (int r = 0; r < rf; ++r) {
            char* fila = celdas.data() + (arriba + 1 + r) * f.columnas;
            const std::int8_t* origen = mapa.data() + static_cast<std::ptrdiff_t>(banda * rf + r) * columnasMapa;
            for (int region = 0; region < RegionesHorizontales(f); ++region) {
                const int izquierda = region * (rc + 2);
                fila[izquierda] = '1';
                fila[izquierda + rc + 1] = (r % 2 == 0) ? '1' : '0';
                for (int c = 0; c < rc; ++c)
                    if (origen[region * rc + c] == 1) fila[izquierda + 1 + c] = '1';
            }
        }
        char* inferior = celdas.data() + (arriba + rf + 1) * f.columnas;
        for (int c = 0; c < f.columnas; ++c) inferior[c] = '1';
    }
}

}  // namespace

std::string DmCodificarAmplio(std::string_view bytes, bool gs1, int filas, int columnas, DmResultado& r) {
    // 1. Encodation.
    int unlatchOpcional = -1;
    std::vector<std::uint8_t> palabras = DmEncodar(bytes, gs1, unlatchOpcional);
    const bool unlatchFinal = unlatchOpcional >= 0;
    const int cuenta = static_cast<int>(palabras.size());

    // 2. The size asked for, or the first that holds the codewords; an
    //    unlatch near the end is left out when the data then fill a size
    //    exactly.
    const DmForma* forma = nullptr;
    if (filas > 0) {
        for (const DmForma& f : kDmFormas)
            if (f.filas == filas && f.columnas == columnas) forma = &f;
        if (forma == nullptr) return "Tamano Data Matrix no valido: " + Tamano(filas, columnas) + ".";
        if (forma->datos < cuenta && !(unlatchFinal && forma->datos == cuenta - 1))
            return "El contenido no cabe en el tamano Data Matrix " + Tamano(filas, columnas) + ".";
    } else {
        for (const DmForma& f : kDmFormas)
            if (f.datos >= cuenta || (unlatchFinal && f.datos == cuenta - 1)) {
                forma = &f;
                break;
            }
        if (forma == nullptr) return "Contenido Data Matrix demasiado largo.";
    }
    if (forma->datos < cuenta) palabras.erase(palabras.begin() + unlatchOpcional);

    // 3 and 4. Pads, then check codewords.
    const int usados = static_cast<int>(palabras.size());
    palabras.resize(static_cast<std::size_t>(forma->datos));
    DmRellenar(palabras.data(), usados, forma->datos);
    CorregirBloques(palabras, *forma);

    // 5. Placement over the regions' data modules run together.
    const int filasMapa = forma->regionFilas * RegionesVerticales(*forma);
    const int columnasMapa = forma->regionColumnas * RegionesHorizontales(*forma);
    std::vector<std::int8_t> mapa(static_cast<std::size_t>(filasMapa * columnasMapa));
    DmColocar(mapa, filasMapa, columnasMapa, palabras);

    // 6. The symbol.
    r.filas = forma->filas;
    r.columnas = forma->columnas;
    Ensamblar(mapa, *forma, r.celdas);
    return {};
}

}  // namespace ovrin::barras
