#include "internal/Comun.h"
#include "internal/Fuentes.h"

namespace ovrin::datos::detalle {
std::unique_ptr<FuenteDatos> AbrirJsonl(const ConfigFuente&) { Fallar("DATOS", kErrorAbrir, "not yet", "open"); }
}  // namespace ovrin::datos::detalle
