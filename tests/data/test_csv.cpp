// CSV source against files written by the test: quoting, delimiters, line
// ends, headers, declared kinds and the faults of a broken file.
#include "Ayuda.h"
#include "internal/Mapeo.h"

using namespace ovrin;
using namespace ovrin::datos;
using namespace ovrin::datos::prueba;

namespace {

using Declaradas = std::vector<std::pair<std::string, TipoColumna>>;

// Each Abrir writes its contents to a new file in the fixture's folder and opens it as a CSV
// source. The folder and all its files are removed with the fixture.
class Csv : public ::testing::Test {
protected:
    std::unique_ptr<FuenteDatos> Abrir(const std::string& contenido, char delimitador = ',', bool cabecera = true,
                                       Declaradas columnas = {}) {
        // The pre-increment gives the files f1.csv, f2.csv and so on, so no file written earlier
        // in the same test is overwritten.
        return AbrirFuente({.tipo = "csv",
                            .ruta = carpeta_.Escribir("f" + std::to_string(++archivos_) + ".csv", contenido),
                            .delimitador = delimitador,
                            .cabecera = cabecera,
                            .columnas = std::move(columnas)});
    }
    // Joins column names with commas for comparison with the expected names; an empty list gives
    // "".
    static std::string Unidas(const std::vector<std::string>& columnas) {
        std::string r;
        for (const auto& c : columnas) r += (r.empty() ? "" : ",") + c;
        return r;
    }

    Carpeta carpeta_;
    int archivos_ = 0;
};

TEST_F(Csv, QuotingDelimitersLineEndsAndHeaders) {
    struct Caso {
        const char* que;
        std::string contenido;
        char delimitador;
        bool cabecera;
        Declaradas columnas;
        // Column names joined by commas. An unnamed column, or any column of a file without a
        // header, gets colN by its position, so "a,,c" gives "a,col2,c".
        const char* nombres;
        // Each row in its Describir form, joined by DescribirFila. For example, the tab case " x
        // \t\"\"" gives "C: x  | C:", because blanks stay in the field and quoted empty text is
        // not nil.
        std::vector<std::string> filas;
    } casos[] = {
        {"quotes, doubled quotes, delimiters and CRLF inside quotes",
         "id,texto\r\n1,\"a,\"\"b\"\"\"\r\n2,\"l1\r\nl2\"\r\n3,plain\r\n", ',', true, {}, "id,texto",
         {"N:1/i | C:a,\"b\"", "N:2/i | C:l1\r\nl2", "N:3/i | C:plain"}},
        {"line ends of a lone CR", "a,b\r1,2\r3,\"x\ry\"", ',', true, {}, "a,b", {"N:1/i | N:2/i", "N:3/i | C:x\ry"}},
        {"another delimiter", "a;b\n\"1;5\";2,5\n", ';', true, {}, "a,b", {"C:1;5 | C:2,5"}},
        {"blanks are part of a field", "a\tb\n x \t\"\"\n", '\t', true, {}, "a,b", {"C: x  | C:"}},
        {"empty fields: nil unquoted, an empty text quoted", "a,b,c\n,\"\",x\n", ',', true, {}, "a,b,c",
         {"U | C: | C:x"}},
        {"no header: columns by position, last line without its end", "1,2\n3,4", ',', false, {}, "col1,col2",
         {"N:1/i | N:2/i", "N:3/i | N:4/i"}},
        {"no header: the declared columns name them", "1,x\n", ',', false,
         {{"n", TipoColumna::Entero}, {"t", TipoColumna::Texto}}, "n,t", {"N:1/i | C:x"}},
        {"declared kinds apply by name, in the header's order", "fecha,importe,otra\n2024-01-05,12.50,7\n", ',', true,
         {{"importe", TipoColumna::Numero}, {"fecha", TipoColumna::Fecha}}, "fecha,importe,otra",
         {"D:2024-01-05 | N:12.50/2 | N:7/i"}},
        {"a byte order mark, blank lines", "\xEF\xBB\xBFid\n\n7\r\n\r\n8\n", ',', true, {}, "id", {"N:7/i", "N:8/i"}},
        {"a header column without a name", "a,,c\n1,2,3\n", ',', true, {}, "a,col2,c", {"N:1/i | N:2/i | N:3/i"}},
        {"a header alone", "a,b\r\n", ',', true, {}, "a,b", {}},
        {"an empty file", "", ',', true, {}, "", {}},
        {"an empty file with declared columns", "", ',', true, {{"x", TipoColumna::Auto}}, "x", {}},
    };
    for (const auto& c : casos) {
        auto fuente = Abrir(c.contenido, c.delimitador, c.cabecera, c.columnas);
        // The names are checked both from the source, before any cursor is opened, and from the
        // cursor, and the two must agree.
        EXPECT_EQ(Unidas(fuente->Columnas({})), c.nombres) << c.que;
        auto cursor = fuente->Abrir({});
        EXPECT_EQ(Unidas(cursor->Columnas()), c.nombres) << c.que;
        EXPECT_EQ(Filas(*cursor), c.filas) << c.que;
    }
}

TEST_F(Csv, FieldsReadAsTheirDeclaredKind) {
    struct Caso {
        TipoColumna tipo;
        const char* campo;  // as written in the file
        // The Describir form of the first column's value. Under Auto, "12.50" becomes a number
        // with 2 decimals and "007" becomes 7, while "1e5" and a date stay text.
        const char* esperado;
    } casos[] = {
        {TipoColumna::Auto, "12.50", "N:12.50/2"},
        {TipoColumna::Auto, "-3", "N:-3/i"},
        {TipoColumna::Auto, "007", "N:7/i"},  // declare codes as text to keep their zeros
        {TipoColumna::Auto, "1e5", "C:1e5"},
        {TipoColumna::Auto, "2024-01-05", "C:2024-01-05"},
        {TipoColumna::Auto, "Ñandú €", "C:Ñandú €"},
        {TipoColumna::Auto, "", "U"},
        {TipoColumna::Texto, "0012.50", "C:0012.50"},
        {TipoColumna::Texto, "\"\"", "C:"},
        {TipoColumna::Entero, "+42", "N:42/i"},
        {TipoColumna::Numero, "0.10", "N:0.10/2"},
        {TipoColumna::Numero, "\"\"", "U"},
        {TipoColumna::Fecha, "2024-01-05", "D:2024-01-05"},
        {TipoColumna::Fecha, "", "U"},
        {TipoColumna::Marca, "2024-01-05 10:20:30.123", "T:2024-01-05 10:20:30.123"},
        {TipoColumna::Marca, "2024-01-05T10:20", "T:2024-01-05 10:20:00.000"},
        {TipoColumna::Marca, "2024-01-05", "T:2024-01-05 00:00:00.000"},
        {TipoColumna::Logico, "yes", "L:1"},
        {TipoColumna::Logico, "F", "L:0"},
    };
    for (const auto& c : casos) {
        // A second column: in a file of one column an empty field is a blank line.
        auto fuente = Abrir(std::string("v,z\n") + c.campo + ",z\n", ',', true, {{"v", c.tipo}});
        // The second column is always the auto-read text "z", so its form is appended to the
        // expected value.
        EXPECT_EQ(Filas(*fuente, {}), std::vector<std::string>{c.esperado + std::string(" | C:z")})
            << datos::detalle::NombreTipo(c.tipo) << " " << c.campo;
    }
}

// Each broken file must raise an ErrorOvrin from the "CSV" subsystem with kErrorDatos. Its
// description names the file, the query and the place of the fault.
TEST_F(Csv, ABrokenFileNamesTheLineAndColumn) {
    struct Caso {
        std::string contenido;
        Declaradas columnas;
        // This is the tail that follows the query name. Lines count from 1 and include the header;
        // a byte number counts within the line, so in ab"c the quote is byte 3.
        const char* mensaje;
    } casos[] = {
        {"a,b\n1,2\n3\n", {}, ", line 3: 1 field where 2 are expected"},
        // A row is counted from the line it starts on.
        {"a,b\n1,\"x\ny\"\n2,\"p\nq\",r\n", {}, ", line 4: 3 fields where 2 are expected"},
        {"a\nab\"c\n", {}, ", line 2, byte 3: a misplaced quote"},
        {"a\n\"ab\"c\n", {}, ", line 2, byte 5: a misplaced quote"},
        {"a\n1\n\"abc\nmore\n", {}, ", line 3: a quoted field is never closed"},
        {"a,b\n1,x\xFFy\n", {}, ", line 2, column \"b\": the text is not valid UTF-8"},
        {"a\xC3\n1\n", {}, ", line 1, column 1: the column name is not valid UTF-8"},
        {"n,fecha\n1,2024-01-05\n2,2024-13-01\n",
         {{"fecha", TipoColumna::Fecha}},
         ", line 3, column \"fecha\": \"2024-13-01\" is not a date"},
        {"n\n12.5\n", {{"n", TipoColumna::Entero}}, ", line 2, column \"n\": \"12.5\" is not an integer"},
        {"a\n1\n", {{"b", TipoColumna::Texto}}, ", line 1: the header has no column \"b\""},
    };
    for (const auto& c : casos) {
        // Reading the rows through Filas makes faults that only appear while reading surface here.
        // The query name "detail" is expected in the description.
        const auto e = Error([&] { Filas(*Abrir(c.contenido, ',', true, c.columnas), {.nombre = "detail"}); });
        EXPECT_EQ(e.Subsistema(), "CSV");
        EXPECT_EQ(e.SubCodigo(), kErrorDatos) << e.Descripcion();
        // A substring search is used because the description starts with the file's path, which is
        // inside the changing temporary folder.
        EXPECT_NE(e.Descripcion().find(".csv, query \"detail\"" + std::string(c.mensaje)), std::string::npos)
            << e.Descripcion();
    }
    // A quote as the delimiter is refused when the source is opened, with kErrorAbrir, before any
    // row is read.
    const auto e = Error([&] { Abrir("a\n", '"'); });
    EXPECT_EQ(e.SubCodigo(), kErrorAbrir);
    EXPECT_NE(e.Descripcion().find("delimiter"), std::string::npos) << e.Descripcion();
}

}  // namespace
