// Data sources: databases and files that stream rows as engine values.
//
// A report asks a source for rows through a Consulta and reads them one at a
// time from a Cursor, so a query of any length runs in constant memory. The
// engine never sees a source: the report runner turns rows into connector
// variables and detail records.
//
// Column values map to engine values: integers stay integers; DECIMAL/NUMERIC
// columns and numbers in files are read from their text with the engine's own
// number reading (TextoANumero), so they keep their decimal count; texts are
// UTF-8; DATE and TIMESTAMP become dates and timestamps; NULL becomes nil.
//
// Faults (a query that fails, a missing file, a broken row, a lost server)
// raise ovrin::ErrorOvrin whose subsystem names the kind of source ("SQLITE",
// "POSTGRESQL", "CSV", "JSONL") and whose description names the source and
// the query and quotes the underlying message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ovrin/values/Valor.h"

namespace ovrin::datos {

// One request for rows. Every member has a default, so designated
// initializers may name only the ones they need.
struct Consulta {
    // For messages only ("master", "detail LINEAS").
    std::string nombre{};
    // Databases: the SQL text, with placeholders "?" / "?N" (SQLite) or "$N"
    // (PostgreSQL). File sources: unused.
    std::string sql{};
    // File sources: a row is kept when each named column equals the
    // parameter at the same position (compared by display text; nil matches
    // an empty field). Databases: unused.
    std::vector<std::string> filtro{};
    // Bound in order; never spliced into the SQL text.
    std::vector<Valor> parametros{};
};

class Cursor {
public:
    virtual ~Cursor() = default;
    // Column names in the order the row gives them.
    virtual const std::vector<std::string>& Columnas() const noexcept = 0;
    // Puts the next row in `fila` (one value per column) and answers true, or
    // answers false after the last row.
    virtual bool Siguiente(std::vector<Valor>& fila) = 0;
};

class FuenteDatos {
public:
    virtual ~FuenteDatos() = default;
    // Starts a query. Several cursors of one source may be open at once (a
    // master query stays open while its detail queries run). Opening the same
    // SQL text again reuses its prepared statement.
    virtual std::unique_ptr<Cursor> Abrir(const Consulta& consulta) = 0;
    // The column names a query gives, found without fetching rows.
    virtual std::vector<std::string> Columnas(const Consulta& consulta) = 0;
    // "sqlite factura.db", "postgresql host=... dbname=..." (never a
    // password), for messages.
    virtual const std::string& Descripcion() const noexcept = 0;
    // From the next query until the source is closed, every query reads one
    // state of the data, whatever is written meanwhile: a report run asks it
    // of its connections, so that a document's queries agree with each
    // other and the next document's. Databases hold one read-only
    // transaction for it (so a query no longer starts and ends one of its
    // own); a query that fails ends it, and the next starts another. A source
    // that cannot hold a snapshot (a file read anew by each query, a database
    // locked by a writer) goes on as before.
    virtual void UnaInstantanea() {}
};

// Declared kind of a column of a file source; Auto reads numbers that are
// written as numbers, everything else as text.
enum class TipoColumna { Auto, Texto, Entero, Numero, Fecha, Marca, Logico };

struct ConfigFuente {
    std::string tipo{};      // "sqlite", "postgresql", "csv", "jsonl"
    std::string ruta{};      // sqlite, csv, jsonl: the file
    std::string conexion{};  // postgresql: a libpq connection string
    char delimitador = ',';
    bool cabecera = true;  // csv: the first row names the columns
    std::vector<std::pair<std::string, TipoColumna>> columnas{};  // csv, jsonl
    // sqlite, postgresql: the longest one request for rows may keep the
    // database busy, in milliseconds (0: no limit, up to kMaximoTiempoMs).
    // A request is the start of a query and each step (SQLite) or batch
    // (PostgreSQL) after it, so a long report of quick queries never trips it.
    std::int64_t tiempoMaximoMs = 0;
};

inline constexpr std::int64_t kMaximoTiempoMs = 2147483647;  // what a PostgreSQL setting holds

// Sub-codes of the raised ErrorOvrin, the same for every kind of source.
inline constexpr std::int64_t kErrorAbrir = 2001;      // missing file, refused connection, unknown kind
inline constexpr std::int64_t kErrorConsulta = 2002;   // the query failed (syntax, missing table...)
inline constexpr std::int64_t kErrorParametro = 2003;  // a parameter that cannot be bound
inline constexpr std::int64_t kErrorDatos = 2004;      // a row or value that breaks its source's format
inline constexpr std::int64_t kErrorTiempo = 2005;     // a query ran past the source's tiempoMaximoMs

// Opens (connects to) a source. A missing database file is an error, never a
// new empty database; so is a tiempoMaximoMs out of its range. Raises
// ErrorOvrin on failure.
std::unique_ptr<FuenteDatos> AbrirFuente(const ConfigFuente& config);

}  // namespace ovrin::datos
