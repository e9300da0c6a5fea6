// Reads encoded symbols back with zxing-cpp: the modules are rendered with
// their quiet zone into an 8-bit grey image in memory, a few pixels per
// module, and decoded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <ZXing/BarcodeFormat.h>

#include "values/Valor.h"

namespace ovrin::prueba {

struct Lectura {
    bool valida = false;
    std::string bytes;         // the decoded content, raw bytes
    std::string identificador; // symbology identifier, e.g. "]C1"
    std::string texto;         // the content as the reader interprets it (ECI applied), UTF-8
};

// A linear symbol: "1"/"0" modules between quiet zones of the given widths.
Lectura LeerLineal(std::string_view bits, int margenIzquierdo, int margenDerecho, ZXing::BarcodeFormat formato);

// A matrix symbol (square or rectangular): equal-length rows of "1"/"0" with a quiet zone of
// `margen` modules on every side.
Lectura LeerMatriz(const std::vector<std::string>& filas, int margen, ZXing::BarcodeFormat formato);

// The texts of a "matriz" array.
std::vector<std::string> FilasDe(const Valor& matriz);

// Rows and columns of the symbol zint makes of the same content: `simbologia`
// and the options as zint numbers them; {0, 0} when zint refuses it.
struct TamanoZint {
    int filas = 0;
    int columnas = 0;
};
TamanoZint TamanoSegunZint(int simbologia, std::string_view bytes, int opcion1 = 0, int opcion3 = 0, bool gs1 = false);

// `n` pseudo-random bytes over the whole range 0..255, fixed by the seed.
std::string BytesDePrueba(std::size_t n, unsigned semilla = 1);

}  // namespace ovrin::prueba
