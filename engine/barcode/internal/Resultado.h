// Shapes of the ResultadoBarcode record shared by the symbologies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "values/Valor.h"

namespace ovrin::barras {

// The linear shape, keys in their fixed order: "tipo", "barcodeTipo",
// "texto", "bits", "margenIzquierdoModulos", "margenDerechoModulos",
// "mostrarTexto".
Valor ResultadoLineal(std::string_view tipo, std::string_view texto, std::string_view bits, std::int64_t izquierdo,
                      std::int64_t derecho);

// The matrix shape: "tipo", "barcodeTipo", "texto", "matriz",
// "margenModulos", "mostrarTexto".
Valor ResultadoMatriz(std::string_view tipo, std::string_view texto, Valor matriz, std::int64_t margen);

}  // namespace ovrin::barras
