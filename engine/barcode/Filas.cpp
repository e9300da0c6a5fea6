#include "barcode/internal/Filas.h"

#include <string_view>
#include <utility>
#include <vector>

#include "values/ValorArray.h"

namespace ovrin::barras {

Valor FilasComoArray(const char* celdas, int lado) {
    std::vector<Valor> filas;
    filas.reserve(static_cast<std::size_t>(lado));
    for (int i = 0; i < lado; ++i)
        filas.push_back(Valor::Texto(std::string_view(celdas + static_cast<std::ptrdiff_t>(i) * lado,
                                                      static_cast<std::size_t>(lado))));
    return Valor::Array(Crear<ValorArray>(std::move(filas)));
}

Valor FilasVacias() { return Valor::Array(Crear<ValorArray>()); }

}  // namespace ovrin::barras
