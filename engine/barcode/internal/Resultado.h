// Shapes of the ResultadoBarcode record shared by the symbologies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "values/Valor.h"

namespace ovrin::barras {

// The linear shape, keys in their fixed order: "tipo", "barcodeTipo",
// "texto", "bits", "margenIzquierdoModulos", "margenDerechoModulos",
// "mostrarTexto". `texto` is a text.
Valor ResultadoLineal(std::string_view tipo, Valor texto, std::string_view bits, std::int64_t izquierdo,
                      std::int64_t derecho);

// The matrix shape: "tipo", "barcodeTipo", "texto", "matriz",
// "margenModulos", "mostrarTexto".
Valor ResultadoMatriz(std::string_view tipo, Valor texto, Valor matriz, std::int64_t margen);

// The text a record shows: `contenido` itself when `texto` is a view of its
// own bytes (the copy shares them rather than copying them), else a new
// text of `texto`.
Valor TextoDe(const Valor& contenido, std::string_view texto);

}  // namespace ovrin::barras
