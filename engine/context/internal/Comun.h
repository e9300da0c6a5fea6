// Small helpers shared by the context's source files.
#pragma once

#include <cstdint>
#include <string_view>

#include "values/Valor.h"

namespace ovrin::contexto {

// The whole part of a number argument; any other kind raises ErrorOvrin
// naming the operation, since the context converts neither texts nor nil.
std::int64_t ParteEnteraRequerida(const Valor& v, std::string_view operacion);

// The whole part of an option when present (it must then be a number), else
// the default.
std::int64_t OpcionEntera(const Valor* opcion, std::int64_t defecto, std::string_view clave);

// The value itself when it is a text (shared, not copied), else a text of its
// text form.
Valor ComoValorTexto(const Valor& v);

}  // namespace ovrin::contexto
