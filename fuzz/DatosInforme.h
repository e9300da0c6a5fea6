// Shared by the report harnesses: the data every fuzzed definition reads,
// made once per process in the harnesses' temporary folder, and the limits
// that keep a fuzzed definition's SQL to reading that data briefly.
//
// A definition names its own sources; the harness points every one at these
// files (kind kept, path replaced), so that no input reads a file of the
// machine or reaches a server: a PostgreSQL source becomes the SQLite one.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Carpeta.h"
#include "Definicion.h"

namespace ovrin::fuzz {

// The invoices of the example reports: clients, invoices and their lines.
inline constexpr const char* kEsquemaFactura = R"sql(
CREATE TABLE clientes (id INTEGER PRIMARY KEY, nombre TEXT NOT NULL, nif TEXT NOT NULL, direccion TEXT, cp TEXT,
                       ciudad TEXT);
CREATE TABLE facturas (id INTEGER PRIMARY KEY, serie TEXT NOT NULL, numero INTEGER NOT NULL, fecha DATE NOT NULL,
                       vencimiento DATE, cliente_id INTEGER NOT NULL, notas TEXT, alta TIMESTAMP);
CREATE TABLE lineas (factura_id INTEGER NOT NULL, linea INTEGER NOT NULL, codigo TEXT NOT NULL,
                     descripcion TEXT NOT NULL, cantidad INTEGER NOT NULL, precio DECIMAL(10,2) NOT NULL,
                     iva INTEGER NOT NULL, importe DECIMAL(12,2) NOT NULL, PRIMARY KEY (factura_id, linea));
INSERT INTO clientes VALUES (1, 'Ana Pérez', 'B00000001', 'Calle Mayor, 3', '28013', 'Madrid'),
                            (2, 'Café O''Brien', 'B00000002', NULL, '08014', 'Barcelona'),
                            (3, 'Zoë Müller', 'B00000003', 'Plaza del Sol, 1', '', 'València');
INSERT INTO facturas VALUES (1, 'A', 1, '2024-01-05', '2024-02-04', 1, NULL, '2024-01-05 10:20:30.123'),
                            (2, 'A', 2, '2024-01-08', NULL, 2, 'Entrega en horario de mañana', NULL),
                            (3, 'A', 3, '2024-02-29', '2024-03-30', 3, '', '2024-02-29 23:59:59'),
                            (4, 'B', 1, '2024-03-01', '2024-03-31', 1, NULL, NULL);
-- Invoice 1 is long enough to continue on a second page of a short page.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 14)
INSERT INTO lineas SELECT 1, i, 'TOR-M8', 'Tornillo M8 x 40 zincado', i, '7.35', 21, printf('%.2f', i * 7.35) FROM n;
INSERT INTO lineas VALUES (2, 1, 'PAN-INT', 'Pan integral 500 g', 2, '2.10', 4, '4.20'),
                          (2, 2, 'ACE-OLV', 'Aceite de oliva «virgen extra» 1 l', 1, '8.95', 10, '8.95'),
                          (3, 1, 'SRV-INST', 'Instalación (hora)', 3, '45.00', 21, '135.00'),
                          (4, 1, 'LEC-ENT', 'Leche entera 1 l', 12, '0.98', 4, '11.76');
)sql";

// The same lines as files, with the corners of each format.
inline constexpr const char* kLineasCsv =
    "factura_id,LINEA,CODIGO,DESCRIPCION,CANTIDAD,PRECIO,IVA,IMPORTE,FECHA\r\n"
    "1,1,TOR-M8,\"Tornillo M8, zincado\",3,7.35,21,22.05,2024-01-05\r\n"
    "1,2,PAN-INT,Pan integral,2,2.10,4,4.20,2024-01-05\r\n"
    "2,1,ACE-OLV,\"Aceite \"\"virgen\"\"\",1,8.95,10,8.95,\r\n"
    "3,1,SRV-INST,\"Instalación\nen dos líneas\",3,45.00,21,135.00,2024-02-29\r\n"
    "4,1,LEC-ENT,,12,0.98,4,11.76,2024-03-01\r\n";
inline constexpr const char* kLineasJsonl =
    "{\"factura_id\": 1, \"LINEA\": 1, \"CODIGO\": \"TOR-M8\", \"DESCRIPCION\": \"Tornillo\", \"IMPORTE\": 22.05, "
    "\"FECHA\": \"2024-01-05\", \"OK\": true}\n"
    "{\"factura_id\": 1, \"LINEA\": 2, \"CODIGO\": \"PAN-INT\", \"DESCRIPCION\": \"Pan \\u00f1\", \"IMPORTE\": 4.20}\n"
    "\n"
    "{\"factura_id\": 2, \"LINEA\": 1, \"CODIGO\": null, \"DESCRIPCION\": [1, 2], \"IMPORTE\": -0.5e1, \"OK\": false}\n"
    "{\"factura_id\": 3, \"LINEA\": 1, \"CODIGO\": \"SRV\", \"DESCRIPCION\": {\"k\": \"v\"}, \"IMPORTE\": 135}\n";

// SQLite work allowed to one input, in units of a thousand virtual machine
// steps: a join of the tables with themselves or a recursive query would
// otherwise run for hours inside one call.
inline constexpr std::int64_t kPasosSqlite = 2000;
inline std::int64_t& PasosSqlite() {
    static std::int64_t pasos = 0;
    return pasos;
}

// Every connection the process opens: a step budget, texts of at most 1 MiB,
// no attached databases (ATTACH and VACUUM INTO would reach other files) and
// no PRAGMA that sets something (the source reads one when it opens).
inline int LimitarConexion(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_progress_handler(
        db, 1000, [](void*) { return ++PasosSqlite() > kPasosSqlite ? 1 : 0; }, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(
        db, [](void*, int accion, const char*, const char* valor, const char*, const char*) {
            if (accion == SQLITE_PRAGMA) return valor ? SQLITE_DENY : SQLITE_OK;
            return accion == SQLITE_ATTACH || accion == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    return SQLITE_OK;
}

struct DatosInforme {
    std::string sqlite, csv, jsonl;
};

// Made on first use.
inline const DatosInforme& Datos() {
    static const DatosInforme datos = [] {
        const Carpeta& c = Carpeta::Comun();
        DatosInforme d{c.Ruta() + "/factura.db", c.Escribir("lineas.csv", kLineasCsv),
                       c.Escribir("lineas.jsonl", kLineasJsonl)};
        sqlite3* db = nullptr;
        char* error = nullptr;
        if (sqlite3_open(d.sqlite.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, kEsquemaFactura, nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "fuzz: cannot make %s: %s\n", d.sqlite.c_str(), error ? error : sqlite3_errmsg(db));
            std::abort();
        }
        sqlite3_close(db);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&LimitarConexion));
        return d;
    }();
    return datos;
}

// Points the definition's sources at the fixed data and gives the input a
// fresh SQLite budget.
inline void AtarFuentes(informe::Definicion& d) {
    const DatosInforme& datos = Datos();
    PasosSqlite() = 0;
    for (auto& [nombre, config] : d.fuentes) {
        if (config.tipo == "csv") {
            config.ruta = datos.csv;
        } else if (config.tipo == "jsonl") {
            config.ruta = datos.jsonl;
        } else {
            config.tipo = "sqlite";
            config.ruta = datos.sqlite;
            config.conexion.clear();
        }
    }
}

}  // namespace ovrin::fuzz
