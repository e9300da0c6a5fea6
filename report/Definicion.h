// A report definition: where the data comes from, the options of the run and
// the bands that lay it out. Read from a JSON file (docs/report-definition.md,
// docs/report.schema.json) by LeerDefinicion.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FuenteDatos.h"
#include "values/Valor.h"

namespace ovrin::informe {

enum class Alineacion { Izquierda, Derecha, Centro };

struct Campo {
    std::string ruta;     // JSON path, for messages: "/bands/detail/fields/3"
    std::string nombre;   // key in jsonl output
    std::string formula;  // empty for a literal text
    std::string texto;    // the literal, when there is no formula
    std::string barcode;  // barcode type; empty for a text field
    std::string mascara;  // Transform mask; empty = the value's own text
    int fila = 0;
    int columna = -1;  // -1: right after the previous field of its row
    int ancho = 0;     // 0: the text's own width
    Alineacion alineacion = Alineacion::Izquierda;
};

struct Banda {
    std::string ruta;    // "/bands/detail"
    std::string nombre;  // "detail", "group factura header"
    bool presente = false;
    std::string condicion;  // visibility; empty = always
    int alto = 1;           // lines
    std::vector<std::pair<std::string, std::string>> locales;  // name, formula
    std::vector<Campo> campos;
};

struct Grupo {
    std::string nombre;
    std::string clave;  // formula
    bool repetirCabecera = false;
    Banda cabecera;
    Banda pie;
};

enum class Reinicio { Documento, Pagina, Grupo, Nunca };

struct Acumulador {
    std::string nombre;
    std::string formula;  // the amount, with its condition folded in
    // As written, for tools that point into the definition: the amount, its
    // condition ("" for none), and whether the accumulator was a bare
    // formula text rather than an object.
    std::string importe;
    std::string condicion;
    bool soloFormula = false;
    Reinicio reinicio = Reinicio::Documento;
    std::string grupo;  // for Reinicio::Grupo
};

struct ConsultaDef {
    std::string ruta;    // "/master"
    std::string fuente;  // a key of the sources
    std::string alias;   // prefix of the field names: "OMEMQUERY"
    std::string sql;
    std::vector<std::string> filtro;
    std::vector<std::string> parametros;  // formulas
};

struct Parametro {
    std::string nombre;
    std::string tipo;  // "text", "integer", "number", "date", "timestamp", "boolean"
    Valor defecto;     // nil when the parameter is required
    bool requerido = false;
};

struct Definicion {
    std::string fichero;  // as given
    std::string carpeta;  // folder that relative paths resolve against
    std::string titulo;
    std::vector<Parametro> parametros;
    std::vector<std::pair<std::string, datos::ConfigFuente>> fuentes;
    std::optional<ConsultaDef> maestro;
    std::optional<ConsultaDef> detalle;
    std::vector<std::pair<std::string, std::string>> variables;  // user variables: name, formula
    std::vector<Acumulador> acumuladores;
    Valor cambiosDataVar;  // array of {"nIndiceDetalle", "hVariables"}
    std::string modo = "real";
    bool detectarCircularidad = false;
    int lineasPagina = 66;
    Banda cabeceraInforme, pieInforme, cabeceraPagina, piePagina, detalleBanda;
    std::vector<Grupo> grupos;
};

// A definition that cannot be used: the message names the place.
class ErrorDefinicion : public std::runtime_error {
public:
    ErrorDefinicion(std::string fichero, std::size_t linea, std::size_t columna, std::string ruta,
                    std::string mensaje);
    std::string fichero;
    std::size_t linea;
    std::size_t columna;
    std::string ruta;  // JSON path; "" for a syntax error
    std::string mensaje;
};

// Reads and checks a definition file. Raises ErrorDefinicion with line,
// column and JSON path for a file that is not JSON or breaks the rules.
Definicion LeerDefinicion(const std::string& fichero);
Definicion LeerDefinicionTexto(std::string_view texto, const std::string& fichero, const std::string& carpeta);

}  // namespace ovrin::informe
