// Report definitions: a fault is named by line, column and JSON path before
// any data is read; a good definition reads into its parts.
#include <gtest/gtest.h>

#include "Definicion.h"

namespace ovrin::informe {
namespace {

// One definition the reader must refuse, and where it must say the fault lies: a line and column
// counted from 1 (the empty text is faulted at 1:1), a JSON pointer path, and a piece of text that
// has to occur somewhere in the message.
struct CasoMalo {
    const char* texto;
    std::size_t linea, columna;
    const char* ruta;     // "" for a syntax error
    const char* mensaje;  // a part of the message
};

TEST(Definicion, FaultsNameTheirPlace) {
    // Faults found while parsing (a trailing comma, an unclosed object, a repeated member, an
    // exponent, a lone surrogate, a byte that isn't UTF-8) carry an empty path; faults in a
    // well-formed value carry that value's path, and a root that is not an object gets "/".
    const CasoMalo casos[] = {
        {"{\"title\": \"x\",\n  \"page\": {\"lines\": 0}}", 2, 21, "/page/lines", "whole number from 1"},
        {"{\n\"bands\": {\"detail\": {\"fields\": [{\"formula\": \"A\", \"width\": \"5\"}]}}}", 2, 59,
         "/bands/detail/fields/0/width", "whole number"},
        {"{\"bands\": {\"detial\": {}}}", 1, 22, "/bands/detial", "unknown member \"detial\""},
        {"{\"title\": \"x\",}", 1, 15, "", "member name"},
        {"{\"title\": \"x\"", 1, 14, "", "expected ',' or '}'"},
        {"", 1, 1, "", "unexpected end"},
        {"[1, 2]", 1, 1, "/", "expected an object"},
        {"{\"title\": \"a\", \"title\": \"b\"}", 1, 16, "", "duplicate member"},
        {"{\"page\": {\"lines\": 1e3}}", 1, 21, "", "exponent"},
        {"{\"sources\": {\"m\": {\"type\": \"oracle\", \"path\": \"x\"}}}", 1, 28, "/sources/m/type", "unknown source type"},
        {"{\"sources\": {\"m\": {\"type\": \"sqlite\", \"path\": \"x.db\"}},\n \"detail\": {\"alias\": \"L\"}}", 2, 12,
         "/detail", "missing member \"sql\""},
        {"{\"sources\": {\"m\": {\"type\": \"sqlite\", \"path\": \"x.db\"}},\n \"detail\": {\"alias\": \"L.X\", \"sql\": \"s\"}}",
         2, 22, "/detail/alias", "alias"},
        {"{\"sources\": {\"m\": {\"type\": \"sqlite\", \"path\": \"x.db\", \"timeoutMs\": -1}}}", 1, 67,
         "/sources/m/timeoutMs", "whole number from 0 to 2147483647"},
        {"{\"sources\": {\"m\": {\"type\": \"csv\", \"path\": \"x.csv\", \"timeoutMs\": 100}}}", 1, 65,
         "/sources/m/timeoutMs", "only a database source"},
        {"{\"bands\": {\"detail\": {\"fields\": [{\"formula\": \"A\", \"text\": \"B\"}]}}}", 1, 34,
         "/bands/detail/fields/0", "exactly one of"},
        {"{\"bands\": {\"detail\": {\"fields\": [{\"formula\": \"  \"}]}}}", 1, 46, "/bands/detail/fields/0/formula",
         "empty"},
        {"{\"accumulators\": {\"T\": {\"formula\": \"X\", \"reset\": \"group:nada\"}}}", 1, 50, "/accumulators/T/reset",
         "no group named"},
        {"{\"groups\": [{\"name\": \"g\", \"key\": \"K\"}]}", 1, 12, "/groups", "detail query"},
        {"{\"title\": \"\\ud800\"}", 1, 18, "", "surrogate"},
        {"{\"title\": \"\xff\"}", 1, 12, "", "UTF-8"},
        {"{\"bands\": {\"detail\": {\"height\": 1, \"fields\": [{\"text\": \"a\", \"row\": 2}]}}}", 1, 33,
         "/bands/detail/height", "below the band"},
        // Page layouts.
        {"{\"page\": {\"size\": \"B5\"}}", 1, 19, "/page/size", "expected A3, A4"},
        {"{\"page\": {\"size\": \"A4\", \"width\": 100}}", 1, 10, "/page", "not both"},
        {"{\"page\": {\"width\": 100, \"margins\": 50}}", 1, 36, "/page/margins", "less than 5 mm"},
        {"{\"page\": {\"width\": 20}}", 1, 10, "/page", "less than 5 mm"},
        {"{\"page\": {\"margins\": {\"top\": -1}}}", 1, 30, "/page/margins/top", "number from 0 to 1000"},
        {"{\"page\": {\"orientation\": \"sideways\"}}", 1, 26, "/page/orientation", "portrait or landscape"},
        {"{\"page\": {\"font\": {\"size\": 0}}}", 1, 28, "/page/font/size", "number from 1 to 500"},
        {"{\"bands\": {\"detail\": {\"fields\": [{\"text\": \"a\", \"box\": {\"x\": \"3\"}}]}}}", 1, 61,
         "/bands/detail/fields/0/box/x", "number"},
        {"{\"bands\": {\"detail\": {\"fields\": [{\"text\": \"a\", \"color\": \"red\"}]}}}", 1, 57,
         "/bands/detail/fields/0/color", "colour"},
        {"{\"bands\": {\"detail\": {\"fields\": [{\"text\": \"a\", \"valign\": \"center\"}]}}}", 1, 58,
         "/bands/detail/fields/0/valign", "top, middle or bottom"},
        {"{\"bands\": {\"detail\": {\"fields\": [{\"text\": \"a\", \"humanReadable\": true}]}}}", 1, 65,
         "/bands/detail/fields/0/humanReadable", "barcode fields"},
        {"{\"bands\": {\"detail\": {\"lines\": [{\"x1\": 0, \"width\": 0}]}}}", 1, 52,
         "/bands/detail/lines/0/width", "number from 0.01"},
        {"{\"bands\": {\"detail\": {\"boxes\": [{\"fill\": \"#12345\"}]}}}", 1, 42, "/bands/detail/boxes/0/fill",
         "colour"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // The reader must throw ErrorDefinicion; returning at all counts as accepting the text.
        try {
            LeerDefinicionTexto(c.texto, "r.json", "");
            ADD_FAILURE() << "accepted";
        } catch (const ErrorDefinicion& e) {
            EXPECT_EQ(e.linea, c.linea);
            EXPECT_EQ(e.columna, c.columna);
            EXPECT_EQ(e.ruta, c.ruta);
            // Matched by search, so each case gives only a fragment and the rest of the wording is
            // free to change.
            EXPECT_NE(e.mensaje.find(c.mensaje), std::string::npos) << e.mensaje;
            // The full text must begin with the file name passed to the reader, then the line and
            // a colon; rfind at position 0 is a prefix test.
            EXPECT_EQ(std::string(e.what()).rfind("r.json:" + std::to_string(c.linea) + ":", 0), 0u) << e.what();
        }
    }
}

TEST(Definicion, AGoodDefinitionReadsIntoItsParts) {
    const Definicion d = LeerDefinicionTexto(R"({
      "parameters": {"DESDE": {"type": "date", "default": "2024-01-01"}},
      "sources": {"db": {"type": "sqlite", "path": "datos/f.db", "timeoutMs": 30000}},
      "master": {"alias": "M", "sql": "SELECT 1 AS ID WHERE ? IS NOT NULL", "params": ["DESDE"]},
      "detail": {"alias": "L", "sql": "SELECT 2 AS X WHERE ? = 1", "params": ["M.ID"]},
      "accumulators": {"T": "L.X", "C": {"formula": "L.X", "condition": "L.X > 1", "reset": "group:g"}},
      "page": {"lines": 20},
      "groups": [{"name": "g", "key": "M.ID", "footer": {"fields": [{"formula": "SUM.T", "mask": "@E 99.99"}]}}],
      "bands": {"detail": {"visible": "L.X > 0", "fields": [{"name": "x", "formula": "L.X", "row": 2}]}}
    })",
                                             "r.json", "/informes");
    // The relative source path is joined onto the base folder given as the third argument.
    EXPECT_EQ(d.fuentes.at(0).second.ruta, "/informes/datos/f.db");
    EXPECT_EQ(d.fuentes.at(0).second.tiempoMaximoMs, 30000);
    ASSERT_TRUE(d.maestro && d.detalle);
    // The detail names no source and still reads from "db", the one source declared.
    EXPECT_EQ(d.detalle->fuente, "db");
    EXPECT_EQ(d.detalle->parametros, std::vector<std::string>{"M.ID"});
    ASSERT_EQ(d.acumuladores.size(), 2u);
    // A conditional accumulator is read as a single formula that adds 0 for a record failing its
    // condition.
    EXPECT_EQ(d.acumuladores[1].formula, "IIF(L.X > 1, L.X, 0)");
    // "group:g" reads as a group reset; the group it names must exist, as the "group:nada" fault
    // shows.
    EXPECT_EQ(d.acumuladores[1].reinicio, Reinicio::Grupo);
    EXPECT_EQ(d.lineasPagina, 20);
    // No height is given: the band is made tall enough for its field on row 2, three lines.
    EXPECT_EQ(d.detalleBanda.alto, 3);
    EXPECT_EQ(d.detalleBanda.condicion, "L.X > 0");
    EXPECT_EQ(d.grupos.at(0).pie.campos.at(0).mascara, "@E 99.99");
    // A band left out of "bands" reads as not present.
    EXPECT_FALSE(d.cabeceraPagina.presente);
    // A page with only "lines" is not counted as a defined page layout.
    EXPECT_FALSE(d.pagina.definida);
}

TEST(Definicion, PageLayoutsReadIntoTheirParts) {
    const Definicion d = LeerDefinicionTexto(R"({
      "page": {"lines": 40, "size": "A5", "orientation": "landscape", "margins": {"left": 20, "top": 8.5},
               "font": {"family": "DejaVu Serif", "size": 10.5}},
      "bands": {"detail": {
        "lines": [{"x1": 0, "y1": 5, "x2": 100, "y2": 5, "color": "#cccccc"}],
        "boxes": [{"x": 1, "y": 2, "width": 30, "height": 4, "lineWidth": 0, "fill": "#1a3d6d80"}],
        "fields": [{"formula": "A", "box": {"x": 10, "y": 1.5, "width": 40}, "font": {"bold": true}, "wrap": true,
                    "valign": "bottom", "color": "#FF0000"},
                   {"barcode": "QR", "content": "A", "humanReadable": false}]}}
    })",
                                             "r.json", "");
    EXPECT_TRUE(d.pagina.definida);
    // A5 is 148 by 210 mm; landscape swaps the two, giving 210 wide and 148 high.
    EXPECT_EQ(d.pagina.ancho, 210);
    EXPECT_EQ(d.pagina.alto, 148);
    // Margins given as an object set only the sides named; the right side, not named, reads as 15.
    EXPECT_EQ(d.pagina.margenIzquierdo, 20);
    EXPECT_EQ(d.pagina.margenArriba, 8.5);
    EXPECT_EQ(d.pagina.margenDerecho, 15);
    EXPECT_EQ(d.pagina.tipografia.familia, "DejaVu Serif");
    EXPECT_EQ(d.pagina.tipografia.tamano, 10.5);
    const Banda& b = d.detalleBanda;
    ASSERT_EQ(b.lineas.size(), 1u);
    EXPECT_EQ(b.lineas[0].x2, 100);
    EXPECT_EQ(b.lineas[0].color, "#cccccc");
    ASSERT_EQ(b.recuadros.size(), 1u);
    EXPECT_EQ(b.recuadros[0].grosor, 0);
    // The fill keeps its eight hex digits exactly as written.
    EXPECT_EQ(b.recuadros[0].relleno, "#1a3d6d80");
    const Campo& c = b.campos.at(0);
    ASSERT_TRUE(c.caja);
    EXPECT_EQ(c.caja->y, 1.5);
    // A box without a height reads as height 0.
    EXPECT_EQ(c.caja->alto, 0);
    EXPECT_EQ(c.tipografia.negrita, true);
    // Only bold was given, so italic stays unset rather than false, and an unset style can be told
    // from an explicit one.
    EXPECT_FALSE(c.tipografia.cursiva.has_value());
    EXPECT_TRUE(c.ajustar);
    EXPECT_EQ(c.vertical, AlineacionVertical::Abajo);
    // The barcode field has no box, and its humanReadable false is kept.
    EXPECT_EQ(b.campos.at(1).textoLegible, false);
    EXPECT_FALSE(b.campos.at(1).caja);
}

}  // namespace
}  // namespace ovrin::informe
