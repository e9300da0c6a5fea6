// What every source shares: raising its faults, the row filter of the file
// sources, the UTF-8 check of file contents and the places file faults name.
#pragma once

#include <cstdint>
#include <memory>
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

// "csv f.csv, query "detail"": the start of a message about a query of a
// file source. An unnamed query is left out, as it has no text to stand in.
std::string EnFichero(const std::string& fuente, const Consulta& consulta);
// "<donde>, line 7".
std::string EnLinea(const std::string& donde, std::size_t linea);
// A text of a file quoted for a message, cut short (on a character
// boundary) when long.
std::string Citado(std::string_view texto);
// The kind `config.columnas` declares for the column `nombre`; Auto when
// none does.
TipoColumna TipoDeclarado(const ConfigFuente& config, std::string_view nombre);
// Raises (subsistema, kErrorDatos) for a value that does not read as its
// column's declared kind: "<donde>, column "fecha": "2024-13-01" is not a date".
[[noreturn]] void FallarDeclarado(const char* subsistema, const std::string& donde, std::string_view columna,
                                  TipoColumna tipo, std::string_view texto);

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

// A file source: every query opens a cursor of its own on the shared,
// read-only description of the file (`Origen`), and the column names are
// those a fresh cursor finds.
template <class CursorT, class OrigenT>
class FuenteFichero final : public FuenteDatos {
public:
    explicit FuenteFichero(std::shared_ptr<const OrigenT> o) : o_(std::move(o)) {}

    std::unique_ptr<Cursor> Abrir(const Consulta& consulta) override {
        return std::make_unique<CursorT>(o_, consulta);
    }
    std::vector<std::string> Columnas(const Consulta& consulta) override { return CursorT(o_, consulta).Columnas(); }
    const std::string& Descripcion() const noexcept override { return o_->descripcion; }

private:
    std::shared_ptr<const OrigenT> o_;
};

}  // namespace ovrin::datos::detalle
