// What every source shares: raising its faults, the row filter of the file
// sources and the UTF-8 check of file contents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuenteDatos.h"

namespace ovrin::datos::detalle {

// Raises ErrorOvrin(subsistema, codigo, descripcion, operacion).
[[noreturn]] void Fallar(const char* subsistema, std::int64_t codigo, std::string descripcion, std::string operacion);

// "sqlite f.db, query "master"" (the SQL text stands in for a missing name),
// the start of every message about one query.
std::string EnConsulta(const std::string& fuente, const Consulta& consulta);

bool Utf8Valido(std::string_view s) noexcept;

// The filter of a file source, resolved against its columns once: a row is
// kept when each filter column holds the same value as its parameter (12.5
// matches 12.50) or the same display text (the number 7 matches the text
// "7", nil matches "").
class Filtro {
public:
    // Raises (subsistema, kErrorConsulta) for an unknown column or a count of
    // parameters other than the count of filter columns.
    Filtro(const char* subsistema, const std::string& fuente, const Consulta& consulta,
           const std::vector<std::string>& columnas);
    bool Vacio() const noexcept { return indices_.empty(); }
    bool Cumple(const std::vector<Valor>& fila) const;

private:
    std::vector<std::size_t> indices_;
    std::vector<Valor> valores_;
    std::vector<std::string> textos_;
};

}  // namespace ovrin::datos::detalle
