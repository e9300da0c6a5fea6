/*
 * Turns a flat row-major buffer of cells into an array value of text rows, one string of
 * `columnas` characters per row; the square overload passes the side as both counts, and
 * FilasVacias yields an empty array.
 */
#include "barcode/internal/Filas.h"

#include <string_view>
#include <utility>
#include <vector>

#include "values/ValorArray.h"

namespace ovrin::barras {

Valor FilasComoArray(const char* celdas, int lado) { return FilasComoArray(celdas, lado, lado); }

Valor FilasComoArray(const char* celdas, int filas, int columnas) {
    std::vector<Valor> lista;
    lista.reserve(static_cast<std::size_t>(filas));
    for (int i = 0; i < filas; ++i)
        lista.push_back(Valor::Texto(std::string_view(celdas + static_cast<std::ptrdiff_t>(i) * columnas,
                                                      static_cast<std::size_t>(columnas))));
    return Valor::Array(Crear<ValorArray>(std::move(lista)));
}

Valor FilasVacias() { return Valor::Array(Crear<ValorArray>()); }

}  // namespace ovrin::barras
