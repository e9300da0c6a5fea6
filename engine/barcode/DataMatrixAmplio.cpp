// Data Matrix ECC 200 in the general form: the 24 square and 6 rectangular
// sizes, several Reed-Solomon blocks, every encodation.
//
// Encoding in numbered steps: 1 encodation (DmEncodar), 2 size, 3 padding,
// 4 error correction by interleaved blocks, 5 and 6 placement and symbol
// assembly through the size's map.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "barcode/internal/DataMatrix.h"
#include "barcode/internal/ReedSolomon.h"

namespace ovrin::barras {

namespace {

std::string Tamano(int filas, int columnas) { return std::to_string(filas) + "x" + std::to_string(columnas); }

// Step 4. Data codeword i belongs to block i mod bloques; check codeword j
// of block b goes to position datos + j * bloques + b. The 144x144 size,
// whose last two blocks hold one data codeword less, starts its check
// codewords with those two blocks.
void CorregirBloques(std::uint8_t* palabras, const DmForma& f) {
    const ProductosRS& productos = ProductosDataMatrix(f.correccion);
    // One block is the data as they are, its check codewords right after.
    if (f.bloques == 1) {
        productos.Resto(palabras, f.datos, palabras + f.datos);
        return;
    }
    std::array<std::uint8_t, 175> bloque;
    std::array<std::uint8_t, kGradoMaximoRS> resto;
    for (int b = 0; b < f.bloques; ++b) {
        int n = 0;
        for (int i = b; i < f.datos; i += f.bloques) bloque[static_cast<std::size_t>(n++)] = palabras[static_cast<std::size_t>(i)];
        productos.Resto(bloque.data(), n, resto.data());
        const int lugar = (b + f.bloques - f.datos % f.bloques) % f.bloques;
        for (int j = 0; j < f.correccion; ++j)
            palabras[static_cast<std::size_t>(f.datos + j * f.bloques + lugar)] = resto[static_cast<std::size_t>(j)];
    }
}

}  // namespace

std::string DmCodificarAmplio(std::string_view bytes, bool gs1, int filas, int columnas, DmResultado& r) {
    // 1. Encodation, into room for the largest symbol's codewords too.
    int unlatchOpcional = -1;
    const auto mayorSimbolo = static_cast<std::size_t>(PalabrasTotales(kDmFormas.back()));
    BufferCorto<std::uint8_t, 2304> almacen(std::max(DmPalabrasEncodadasMaximas(bytes.size()), mayorSimbolo));
    std::uint8_t* palabras = almacen.data();
    int cuenta = DmEncodarEn(bytes, gs1, unlatchOpcional, palabras);
    const bool unlatchFinal = unlatchOpcional >= 0;

    // 2. The size asked for, or the first that holds the codewords; an
    //    unlatch near the end is left out when the data then fill a size
    //    exactly.
    const DmForma* forma = nullptr;
    if (filas > 0) {
        forma = DmFormaDe(filas, columnas);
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
    if (forma->datos < cuenta) {
        std::memmove(palabras + unlatchOpcional, palabras + unlatchOpcional + 1,
                     static_cast<std::size_t>(cuenta - unlatchOpcional - 1));
        --cuenta;
    }

    // 3 and 4. Pads, then check codewords.
    DmRellenar(palabras, cuenta, forma->datos);
    CorregirBloques(palabras, *forma);

    // 5 and 6. Placement and the symbol, through the size's map.
    r.filas = forma->filas;
    r.columnas = forma->columnas;
    DmPintar(*forma, palabras, r.celdas.Preparar(static_cast<std::size_t>(forma->filas * forma->columnas)));
    return {};
}

}  // namespace ovrin::barras
