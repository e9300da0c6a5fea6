// The row list both matrix encoders answer.
#pragma once

#include "values/Valor.h"

namespace ovrin::barras {

// A ValorArray of `lado` texts of `lado` characters each, row i taken from
// celdas[i * lado .. i * lado + lado - 1]. This is the only allocation an
// encoding makes.
Valor FilasComoArray(const char* celdas, int lado);

// `filas` texts of `columnas` characters (rectangular Data Matrix).
Valor FilasComoArray(const char* celdas, int filas, int columnas);

// The empty ValorArray: content that does not fit.
Valor FilasVacias();

}  // namespace ovrin::barras
