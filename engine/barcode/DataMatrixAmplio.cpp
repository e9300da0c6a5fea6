#include "barcode/internal/DataMatrix.h"

namespace ovrin::barras {

std::string DmCodificarAmplio(std::string_view bytes, bool gs1, int filas, int columnas, DmResultado& r) {
    (void)gs1;
    (void)filas;
    (void)columnas;
    DmSimbolo s;
    if (!DmCodificar(bytes, s)) return "Contenido Data Matrix demasiado largo.";
    r.filas = r.columnas = s.tamano.lado;
    r.celdas.assign(s.celdas.begin(), s.celdas.begin() + s.tamano.lado * s.tamano.lado);
    return {};
}

}  // namespace ovrin::barras
