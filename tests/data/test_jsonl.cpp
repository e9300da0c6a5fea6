// JSON Lines source against files written by the test: how JSON values
// become engine values, how columns are found and the faults of a broken line.
#include "Ayuda.h"
#include "internal/Mapeo.h"

using namespace ovrin;
using namespace ovrin::datos;
using namespace ovrin::datos::prueba;

namespace {

using Declaradas = std::vector<std::pair<std::string, TipoColumna>>;

// Each Abrir writes its content to a new file, f1.jsonl, f2.jsonl and so on, so cases never
// overwrite each other.
class Jsonl : public ::testing::Test {
protected:
    std::unique_ptr<FuenteDatos> Abrir(const std::string& contenido, Declaradas columnas = {}) {
        return AbrirFuente({.tipo = "jsonl",
                            .ruta = carpeta_.Escribir("f" + std::to_string(++archivos_) + ".jsonl", contenido),
                            .columnas = std::move(columnas)});
    }

    Carpeta carpeta_;
    int archivos_ = 0;
};

// Undeclared values keep their JSON kind. Decimals keep their written places, while an exponent
// form gets none (1.5e3 becomes 1500 with 0 places). Strings stay text even when they read as
// numbers or dates, and arrays or objects become compact JSON text. A declared type converts
// instead: Texto keeps the JSON spelling, Numero also parses a quoted decimal, and an empty string
// declared as a date is nil.
TEST_F(Jsonl, ValuesReadAsTheirJsonKindOrTheDeclaredOne) {
    struct Caso {
        TipoColumna tipo;  // Auto: not declared
        const char* json;
        const char* esperado;
    } casos[] = {
        {TipoColumna::Auto, "12", "N:12/i"},
        {TipoColumna::Auto, "-9223372036854775808", "N:-9223372036854775808/i"},
        {TipoColumna::Auto, "12.50", "N:12.50/2"},
        {TipoColumna::Auto, "-0.000", "N:0.000/3"},
        {TipoColumna::Auto, "1.5e3", "N:1500/0"},
        {TipoColumna::Auto, "null", "U"},
        {TipoColumna::Auto, "true", "L:1"},
        {TipoColumna::Auto, "\"2024-01-05\"", "C:2024-01-05"},
        {TipoColumna::Auto, "\"12.50\"", "C:12.50"},
        {TipoColumna::Auto, "\"a\\\"b\\u00f1\\n€\"", "C:a\"bñ\n€"},
        {TipoColumna::Auto, "[1, 2.50, \"x\\\"\", {\"k\": null, \"t\": true}, []]",
         "C:[1,2.50,\"x\\\"\",{\"k\":null,\"t\":true},[]]"},
        {TipoColumna::Texto, "12.50", "C:12.50"},
        {TipoColumna::Texto, "false", "C:false"},
        {TipoColumna::Texto, "{\"a\": 1}", "C:{\"a\":1}"},
        {TipoColumna::Entero, "7", "N:7/i"},
        {TipoColumna::Numero, "0.10", "N:0.10/2"},
        {TipoColumna::Numero, "\"12.50\"", "N:12.50/2"},
        {TipoColumna::Fecha, "\"2024-01-05\"", "D:2024-01-05"},
        {TipoColumna::Fecha, "\"\"", "U"},
        {TipoColumna::Fecha, "null", "U"},
        {TipoColumna::Marca, "\"2024-01-05T10:20:30.5Z\"", "T:2024-01-05 10:20:30.500"},
        {TipoColumna::Logico, "false", "L:0"},
        {TipoColumna::Logico, "\"yes\"", "L:1"},
    };
    for (const auto& c : casos) {
        Declaradas columnas;
        // Auto means no declaration at all. Every case is one object with the single key "v".
        if (c.tipo != TipoColumna::Auto) columnas = {{"v", c.tipo}};
        auto fuente = Abrir(std::string("{\"v\": ") + c.json + "}\n", columnas);
        EXPECT_EQ(Filas(*fuente, {}), std::vector<std::string>{c.esperado})
            << datos::detalle::NombreTipo(c.tipo) << " " << c.json;
    }
}

// Without declarations the columns are the keys of the first object, in order. Later rows leave
// missing keys nil and drop keys not in that list, and a key repeated in a line keeps its last
// value (id 4). Declared columns replace the list, in their own order.
TEST_F(Jsonl, ColumnsAreDeclaredOrTheKeysOfTheFirstObject) {
    // Blank lines, including one of only spaces and CR, are skipped. The last line has no final
    // newline.
    const std::string contenido =
        "\n{\"id\": 1, \"nombre\": \"Ana\", \"extra\": {\"x\": [1]}}\n   \r\n{\"nombre\": \"Luis\"}\r\n"
        "{\"id\": 3, \"otra\": 5, \"nombre\": null, \"id\": 4}";
    struct Caso {
        Declaradas columnas;
        std::vector<std::string> nombres;
        std::vector<std::string> filas;
    } casos[] = {
        {{}, {"id", "nombre", "extra"}, {"N:1/i | C:Ana | C:{\"x\":[1]}", "U | C:Luis | U", "N:4/i | U | U"}},
        {{{"otra", TipoColumna::Entero}, {"nombre", TipoColumna::Texto}},
         {"otra", "nombre"},
         {"U | C:Ana", "U | C:Luis", "N:5/i | U"}},
    };
    for (const auto& c : casos) {
        auto fuente = Abrir(contenido, c.columnas);
        EXPECT_EQ(fuente->Columnas({}), c.nombres);
        EXPECT_EQ(Filas(*fuente, {}), c.filas);
    }
    // A file of only blank lines has no columns, and an empty file has no rows.
    EXPECT_TRUE(Abrir("\n\n")->Columnas({}).empty());
    EXPECT_TRUE(Filas(*Abrir(""), {}).empty());
}

TEST_F(Jsonl, ABrokenLineNamesItsLine) {
    struct Caso {
        std::string contenido;
        Declaradas columnas;
        std::vector<const char*> mensajes;
    } casos[] = {
        {"{\"a\": 1}\n\n{\"a\": tru}\n", {}, {", line 3, byte ", ": syntax error while parsing value"}},
        {"{\"a\": 1} {\"a\": 2}\n", {}, {", line 1, byte ", "expected end of input"}},
        {"{\"a\": 1}\n{\"a\": 1e400}\n", {}, {", line 2, byte ", "number overflow"}},
        {"{\"a\": 1}\n[1, 2]\n", {}, {", line 2: the line holds no JSON object"}},
        {"\"texto\"\n", {}, {", line 1: the line holds no JSON object"}},
        {"{\"a\": 1, \"b\": \"x\xFFy\"}\n", {}, {", line 1, column \"b\", byte ", "UTF-8"}},
        {"{\"f\": \"2024-01-05\"}\n{\"f\": \"2024-13-01\"}\n",
         {{"f", TipoColumna::Fecha}},
         {", line 2, column \"f\": \"2024-13-01\" is not a date"}},
        {"{\"n\": 1.5}\n", {{"n", TipoColumna::Entero}}, {", line 1, column \"n\": \"1.5\" is not an integer"}},
        {"{\"n\": true}\n", {{"n", TipoColumna::Numero}}, {", line 1, column \"n\": \"true\" is not a number"}},
        {"{\"f\": [1]}\n", {{"f", TipoColumna::Fecha}}, {", line 1, column \"f\": an array where a date is declared"}},
    };
    for (const auto& c : casos) {
        const auto e = Error([&] { Filas(*Abrir(c.contenido, c.columnas), {.nombre = "detail"}); });
        EXPECT_EQ(e.Subsistema(), "JSONL");
        EXPECT_EQ(e.SubCodigo(), kErrorDatos) << e.Descripcion();
        // The first fragment must follow the file name and the query directly.
        EXPECT_NE(e.Descripcion().find(".jsonl, query \"detail\"" + std::string(c.mensajes[0])), std::string::npos)
            << e.Descripcion();
        for (const char* m : c.mensajes) EXPECT_NE(e.Descripcion().find(m), std::string::npos) << e.Descripcion();
    }
}

}  // namespace
