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

#include "ovrin/data/FuenteDatos.h"
#include "ovrin/values/Valor.h"

namespace ovrin::informe {

enum class Alineacion { Izquierda, Derecha, Centro };
enum class AlineacionVertical { Arriba, Centro, Abajo };

// Page layouts (PDF): every length in millimetres, colours "#RRGGBB" or
// "#RRGGBBAA". Text and JSON Lines outputs do not read them.

// A font; members left empty or 0 are taken from the page's font.
struct Tipografia {
    std::string familia;
    double tamano = 0;  // points
    std::optional<bool> negrita;
    std::optional<bool> cursiva;
};

// A rectangle relative to its band's top-left corner (the left margin, the
// band's first line). A width of 0 reaches the right margin; a height of 0
// is one line.
struct Caja {
    double x = 0, y = 0, ancho = 0, alto = 0;
};

struct Linea {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double grosor = 0.2;
    std::string color = "#000000";
};

struct Recuadro {
    Caja caja;
    double grosor = 0.2;  // 0: no border
    std::string color = "#000000";
    std::string relleno;  // "" for none
};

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
    // Page layouts. Without a box a field sits on the page's character grid
    // at its row and column.
    std::optional<Caja> caja;
    Tipografia tipografia;
    std::string color;  // "" black
    bool ajustar = false;  // wrap within the box's width; otherwise one line, clipped
    AlineacionVertical vertical = AlineacionVertical::Arriba;
    std::optional<bool> textoLegible;  // barcodes: human-readable text; nullopt as the record says
};

struct Banda {
    std::string ruta;    // "/bands/detail"
    std::string nombre;  // "detail", "group factura header"
    bool presente = false;
    std::string condicion;  // visibility; empty = always
    int alto = 1;           // lines
    std::vector<std::pair<std::string, std::string>> locales;  // name, formula
    std::vector<Campo> campos;
    std::vector<Linea> lineas;  // page layouts
    std::vector<Recuadro> recuadros;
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

// The printed page. `definida` tells whether the definition gave any of its
// measures; the defaults are an A4 portrait page with 15 mm margins.
struct Pagina {
    bool definida = false;
    double ancho = 210, alto = 297;
    double margenArriba = 15, margenDerecho = 15, margenAbajo = 15, margenIzquierdo = 15;
    int columnas = 80;  // character grid across the text area, for fields without a box
    Tipografia tipografia;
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
    Pagina pagina;  // page layouts: the lines above divide its text area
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
