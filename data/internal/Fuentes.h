// The constructors of each kind of source, which AbrirFuente picks from.
#pragma once

#include <memory>

#include "FuenteDatos.h"

namespace ovrin::datos::detalle {

std::unique_ptr<FuenteDatos> AbrirSqlite(const ConfigFuente& config);
std::unique_ptr<FuenteDatos> AbrirPostgresql(const ConfigFuente& config);
std::unique_ptr<FuenteDatos> AbrirCsv(const ConfigFuente& config);
std::unique_ptr<FuenteDatos> AbrirJsonl(const ConfigFuente& config);

}  // namespace ovrin::datos::detalle
