// What CSV and JSON Lines sources share, run against files of each kind
// written by the test from the same table: exact decimals over many rows,
// the row filter, cursors open at once, long lines and the common faults.
#include <optional>
#include <regex>

#include "Ayuda.h"
#include "evaluator/internal/Operaciones.h"
#include "values/Conversiones.h"

using namespace ovrin;
using namespace ovrin::datos;
using namespace ovrin::datos::prueba;

namespace {

// A cell: a text, or nothing for nil. Texts that read as simple decimals are
// written as numbers in JSON; CSV quotes every text, which only an empty
// field would notice.
using Celda = std::optional<std::string>;
using Tabla = std::vector<std::vector<Celda>>;

// Parametrised fixture: every TEST_P below runs once with "csv" and once with "jsonl", and
// GetParam() serves as both the file extension and the source type given to AbrirFuente.
class Ficheros : public ::testing::TestWithParam<const char*> {
protected:
    bool Csv() const { return std::string(GetParam()) == "csv"; }
    // The subsystem name that each error from these sources must carry, checked against
    // e.Subsistema().
    const char* Subsistema() const { return Csv() ? "CSV" : "JSONL"; }

    // Writes the table, the first row naming the columns, in the kind under test.
    std::string Escribir(const std::string& nombre, const Tabla& t) {
        // An optional minus, digits and an optional fraction, nothing else: "12.50" and "-1" go
        // into JSON as bare numbers, while "a;b" or an exponent form stays a quoted string.
        static const std::regex numero("-?[0-9]+(\\.[0-9]+)?");
        std::string s;
        // CSV writes the header row t[0] as its first line. JSON Lines starts at row 1 because
        // every object repeats the keys from t[0], so there no row may be longer than the header.
        for (std::size_t f = Csv() ? 0 : 1; f < t.size(); ++f) {
            for (std::size_t i = 0; i < t[f].size(); ++i) {
                const Celda& c = t[f][i];
                if (Csv()) {
                    if (i > 0) s += ',';
                    // A nil cell leaves the field empty, while any text is quoted: {"2",
                    // "O'Brien", "0.30", nil} becomes "2","O'Brien","0.30", with nothing after the
                    // last comma.
                    if (c) s += Csv_(*c);
                    continue;
                }
                s += i == 0 ? "{" : ",";
                s += Json_(*t[0][i]) + ":";
                // "0.10" goes in bare as 0.10, but "O'Brien" goes in as a quoted JSON string.
                s += !c ? "null" : std::regex_match(*c, numero) ? *c : Json_(*c);
            }
            // CSV lines end in CR LF, so the reader has to drop the CR. Each JSON object closes
            // and takes a bare LF.
            s += Csv() ? "\r\n" : "}\n";
        }
        // Returns the path that carpeta_ wrote, named after the table plus the parameter, such as
        // "lineas.csv".
        return carpeta_.Escribir(nombre + "." + GetParam(), s);
    }
    std::unique_ptr<FuenteDatos> Abrir(const std::string& ruta,
                                       std::vector<std::pair<std::string, TipoColumna>> columnas = {}) {
        return AbrirFuente({.tipo = GetParam(), .ruta = ruta, .columnas = std::move(columnas)});
    }

    // Doubles each quote inside the field, so a"b becomes "a""b". Commas, semicolons and newlines
    // need nothing more once the field is quoted.
    static std::string Csv_(const std::string& t) {
        std::string r = "\"";
        for (char c : t) r += c == '"' ? std::string("\"\"") : std::string(1, c);
        return r + "\"";
    }
    // Escapes only quote, backslash and newline. Every other byte, invalid UTF-8 included, is
    // copied as it is.
    static std::string Json_(const std::string& t) {
        std::string r = "\"";
        for (char c : t) r += c == '"' || c == '\\' ? std::string("\\") + c : c == '\n' ? std::string("\\n") : std::string(1, c);
        return r + "\"";
    }

    Carpeta carpeta_;
};

// The name generator turns the parameter into the test-name suffix, so each failure shows which
// kind it came from.
INSTANTIATE_TEST_SUITE_P(Datos, Ficheros, ::testing::Values("csv", "jsonl"),
                         [](const auto& info) { return std::string(info.param); });

// Each of the 10000 rows must read as 0.10 with two places, and adding them with Operar must give
// exactly 1000.00 with the same two places, with no floating-point drift.
TEST_P(Ficheros, TenThousandDecimalsSumExactly) {
    Tabla t{{"n", "importe"}};
    for (int n = 1; n <= 10000; ++n) t.push_back({std::to_string(n), "0.10"});
    auto fuente = Abrir(Escribir("lineas", t));
    auto cursor = fuente->Abrir({.nombre = "lineas"});
    EXPECT_EQ(cursor->Columnas(), (std::vector<std::string>{"n", "importe"}));
    std::vector<Valor> fila;
    Valor suma = Valor::Entero(0);
    int filas = 0;
    while (cursor->Siguiente(fila)) {
        ASSERT_EQ(Describir(fila[1]), "N:0.10/2") << "row " << filas + 1;
        suma = operaciones::Operar(suma, '+', fila[1]);
        ++filas;
    }
    EXPECT_EQ(filas, 10000);
    EXPECT_EQ(Describir(suma), "N:1000.00/2");
}

// Filter columns pair with parametros by position, and a row is kept when every pair compares
// equal as values. An empty filter keeps every row.
TEST_P(Ficheros, TheFilterComparesBoundValuesNeverText) {
    // Holds both quote kinds, a semicolon and a comment marker, so a query built by pasting text
    // would break or match the wrong rows.
    const std::string raro = "O'Brien\"; DROP TABLE cliente; --";
    auto fuente = Abrir(Escribir("clientes", {{"id", "nombre", "saldo", "nota"},
                                              {"1", raro, "12.50", "a;b"},
                                              {"2", "O'Brien", "0.30", std::nullopt},
                                              {"3", "Ana", "12.5", "x"},
                                              {"4", "Zoe", "-1", std::nullopt}}));
    struct Caso {
        std::vector<std::string> filtro;
        std::vector<Valor> parametros;
        std::vector<std::int64_t> ids;
    } casos[] = {
        {{"nombre"}, {Valor::Texto(raro)}, {1}},
        {{"nombre"}, {Valor::Texto("O'Brien")}, {2}},
        {{"nota"}, {Valor::Texto("a;b")}, {1}},
        {{"saldo"}, {TextoANumero("12.5")}, {1, 3}},  // 12.50 equals 12.5
        {{"nota"}, {Valor()}, {2, 4}},
        {{"id"}, {Valor::Texto("4")}, {4}},  // the text "4" against the number 4
        {{"saldo", "nombre"}, {TextoANumero("12.50"), Valor::Texto("Ana")}, {3}},
        {{}, {}, {1, 2, 3, 4}},
    };
    for (const auto& c : casos) {
        auto cursor = fuente->Abrir({.nombre = "detail", .filtro = c.filtro, .parametros = c.parametros});
        std::vector<std::int64_t> ids;
        std::vector<Valor> fila;
        while (cursor->Siguiente(fila)) ids.push_back(fila[0].ComoEntero());
        EXPECT_EQ(ids, c.ids) << (c.filtro.empty() ? "" : c.filtro[0]) << " "
                              << (c.parametros.empty() ? "" : Describir(c.parametros[0]));
    }
    // Both faults come from Abrir itself, before any row is read, as kErrorConsulta.
    struct Fallo {
        Consulta consulta;
        const char* mensaje;
    } fallos[] = {
        {{.nombre = "detail", .filtro = {"falta"}, .parametros = {Valor::Entero(1)}}, "no column \"falta\""},
        {{.nombre = "detail", .filtro = {"id"}}, "1 filter columns but 0 parameters"},
    };
    for (const auto& f : fallos) {
        const auto e = Error([&] { fuente->Abrir(f.consulta); });
        EXPECT_EQ(e.Subsistema(), Subsistema());
        EXPECT_EQ(e.SubCodigo(), kErrorConsulta);
        EXPECT_NE(e.Descripcion().find(f.mensaje), std::string::npos) << e.Descripcion();
    }
}

TEST_P(Ficheros, DetailsRunWhileTheMasterIsOpen) {
    Tabla facturas{{"id"}}, lineas{{"factura", "importe"}};
    for (int id = 1; id <= 50; ++id) facturas.push_back({std::to_string(id)});
    for (int n = 1; n <= 300; ++n) lineas.push_back({std::to_string(n % 50 + 1), std::to_string(n) + ".25"});
    const std::string rutaLineas = Escribir("lineas", lineas);
    auto maestra = Abrir(Escribir("facturas", facturas));
    auto detalle = Abrir(rutaLineas);
    auto m = maestra->Abrir({.nombre = "master"});
    std::vector<Valor> fila, linea;
    int facturasLeidas = 0, lineasLeidas = 0;
    while (m->Siguiente(fila)) {
        // Opened while m is partway through its file, with the master's own id value as the
        // parameter.
        auto d = detalle->Abrir({.nombre = "detail", .filtro = {"factura"}, .parametros = {fila[0]}});
        const std::int64_t id = fila[0].ComoEntero();
        // Expected amounts step by 50 from the invoice's first line: invoice 3 must read 2.25,
        // 52.25, ..., 252.25 in file order.
        for (std::int64_t n = id == 1 ? 50 : id - 1; d->Siguiente(linea); n += 50, ++lineasLeidas)
            ASSERT_EQ(Describir(linea[1]), "N:" + std::to_string(n) + ".25/2") << "invoice " << id;
        ++facturasLeidas;
    }
    EXPECT_EQ(facturasLeidas, 50);
    EXPECT_EQ(lineasLeidas, 300);

    // Two cursors of one query read on their own, and outlive their source.
    auto a = detalle->Abrir({.nombre = "a"});
    auto b = detalle->Abrir({.nombre = "b"});
    // Destroys the source while a and b stay open, and both must keep reading.
    detalle.reset();
    for (int n = 1; n <= 300; ++n) {
        ASSERT_TRUE(a->Siguiente(fila));
        if (n % 3 == 0) {
            ASSERT_TRUE(b->Siguiente(linea));
            ASSERT_EQ(Describir(linea[1]), "N:" + std::to_string(n / 3) + ".25/2");
        }
        ASSERT_EQ(Describir(fila[1]), "N:" + std::to_string(n) + ".25/2");
    }
    // Past the end, Siguiente keeps returning false, on a second call too.
    EXPECT_FALSE(a->Siguiente(fila));
    EXPECT_FALSE(a->Siguiente(fila));
}

TEST_P(Ficheros, LinesLongerThanTheReadBlock) {
    // Texts across several read blocks, and rows whose line ends fall on
    // every offset around a block edge.
    const std::string largo(200'000, 'x'), mitad(70'000, 'y');
    // The euro sign takes several bytes in UTF-8, so a block edge inside these texts can split one
    // character between two reads.
    Tabla t{{"n", "texto"}, {"1", largo}, {"2", "€" + mitad + "€"}};
    // Rows 3 to 40 grow by one byte each, moving each line end one place further.
    for (int n = 3; n <= 40; ++n) t.push_back({std::to_string(n), std::string(static_cast<std::size_t>(n), 'z')});
    auto fuente = Abrir(Escribir("largas", t));
    // The quoted CSV "1" still reads as the number 1, the same as in JSON.
    const auto filas = Filas(*fuente, {.nombre = "largas"});
    ASSERT_EQ(filas.size(), 40u);
    EXPECT_EQ(filas[0], "N:1/i | C:" + largo);
    EXPECT_EQ(filas[1], "N:2/i | C:€" + mitad + "€");
    EXPECT_EQ(filas[39], "N:40/i | C:" + std::string(40, 'z'));
}

TEST_P(Ficheros, ColumnsComeWithoutReadingTheRows) {
    // The fourth line is broken: naming the columns does not reach it.
    std::string s = Csv() ? "a,b\n1,2\n3,4\n5\n" : "{\"a\":1,\"b\":2}\n\n{\"a\":3,\"b\":4}\n{\"a\":5,\n";
    const std::string ruta = carpeta_.Escribir(std::string("rota.") + GetParam(), s);
    auto fuente = Abrir(ruta);
    // Columnas reads only the head of the file, so the broken line never stops it.
    EXPECT_EQ(fuente->Columnas({.nombre = "master"}), (std::vector<std::string>{"a", "b"}));
    auto cursor = fuente->Abrir({.nombre = "master"});
    std::vector<Valor> fila;
    ASSERT_TRUE(cursor->Siguiente(fila));
    ASSERT_TRUE(cursor->Siguiente(fila));
    const auto e = Error([&] { cursor->Siguiente(fila); });
    EXPECT_EQ(e.Subsistema(), Subsistema());
    EXPECT_EQ(e.SubCodigo(), kErrorDatos);
    EXPECT_NE(e.Descripcion().find(std::string(GetParam()) + " " + ruta + ", query \"master\", line 4"),
              std::string::npos)
        << e.Descripcion();
    // After the fault the cursor reports no more rows instead of throwing again.
    EXPECT_FALSE(cursor->Siguiente(fila));
}

TEST_P(Ficheros, ARowThatBreaksDeepInTheFileNamesItsLine) {
    // 4999 good rows, then a last one broken in its own way: CSV counts its
    // header as line 1, so row 5000 is line 5001 there.
    Tabla t{{"n", "importe", "nombre"}};
    for (int n = 1; n < 5000; ++n) t.push_back({std::to_string(n), "0.10", "x"});
    // What follows the file's place in the message, for each kind.
    struct Caso {
        const char* que;
        std::string csv, jsonl;
        // The first message must directly follow the file and the query in the description. The
        // others may appear anywhere in it.
        std::vector<std::string> csvMensajes, jsonlMensajes;
    } casos[] = {
        {"a column declared number gets a word", "5000,abc,x\r\n", "{\"n\":5000,\"importe\":\"abc\",\"nombre\":\"x\"}\n",
         {", line 5001, column \"importe\": \"abc\" is not a number"},
         {", line 5000, column \"importe\": \"abc\" is not a number"}},
        {"bytes that are no UTF-8", "5000,0.10,x\xFFy\r\n", "{\"n\":5000,\"importe\":0.10,\"nombre\":\"x\xFFy\"}\n",
         {", line 5001, column \"nombre\": the text is not valid UTF-8"},
         {", line 5000, column \"nombre\", byte ", "UTF-8"}},
        {"the file cut short inside a text", "5000,0.10,\"cut sho", "{\"n\":5000,\"importe\":0.10,\"nom",
         {", line 5001: a quoted field is never closed: the file ends inside it (is it cut short?)"},
         {", line 5000, byte 30: ", "(the file ends inside this line: is it cut short?)"}},
        // A CSV row cut between fields only shows as a row too short.
        {"the file cut short between values", "5000,0.1", "{\"n\":5000,\"importe\":0.1",
         {", line 5001: 2 fields where 3 are expected"},
         {", line 5000, byte 24: ", "unexpected end of input", "is it cut short?"}},
    };
    for (const auto& c : casos) {
        // Each case rewrites the same file with the 4999 good rows before adding its own broken
        // tail.
        const std::string ruta = Escribir("roto", t);
        // Binary append keeps the bytes exact, including \xFF and the missing final newline. The
        // temporary stream closes before the source opens the file.
        std::ofstream(ruta, std::ios::binary | std::ios::app) << (Csv() ? c.csv : c.jsonl);
        // Declaring importe a number makes "abc" a fault in JSON as well, where it would otherwise
        // be read as text.
        auto fuente = Abrir(ruta, {{"importe", TipoColumna::Numero}});
        auto cursor = fuente->Abrir({.nombre = "detail"});
        std::vector<Valor> fila;
        int filas = 0;
        const auto e = Error([&] {
            while (cursor->Siguiente(fila)) ++filas;
        });
        // All 4999 good rows must arrive before the error.
        EXPECT_EQ(filas, 4999) << c.que;
        EXPECT_EQ(e.Subsistema(), Subsistema());
        EXPECT_EQ(e.SubCodigo(), kErrorDatos) << e.Descripcion();
        const auto& mensajes = Csv() ? c.csvMensajes : c.jsonlMensajes;
        EXPECT_NE(e.Descripcion().find(std::string(GetParam()) + " " + ruta + ", query \"detail\"" + mensajes[0]),
                  std::string::npos)
            << c.que << ": " << e.Descripcion();
        for (const auto& m : mensajes) EXPECT_NE(e.Descripcion().find(m), std::string::npos) << e.Descripcion();
    }
}

TEST_P(Ficheros, AMissingFileOrAFolderCannotBeOpened) {
    // Neither a missing path nor a folder opens: both fail at AbrirFuente with kErrorAbrir.
    for (const std::string& ruta : {carpeta_.Archivo("no-existe"), carpeta_.Ruta().string()}) {
        const auto e = Error([&] { Abrir(ruta); });
        EXPECT_EQ(e.Subsistema(), Subsistema());
        EXPECT_EQ(e.SubCodigo(), kErrorAbrir);
        EXPECT_NE(e.Descripcion().find(std::string(GetParam()) + " " + ruta + ": cannot open the file"),
                  std::string::npos)
            << e.Descripcion();
    }
    // A file removed after the source opened fails at the query.
    const std::string ruta = Escribir("se-va", {{"a"}, {"1"}});
    auto fuente = Abrir(ruta);
    std::filesystem::remove(ruta);
    // Opening the source succeeded, so the file is opened again for each query, and the system's
    // own reason shows in the message.
    const auto e = Error([&] { fuente->Abrir({.nombre = "master"}); });
    EXPECT_EQ(e.SubCodigo(), kErrorAbrir);
    EXPECT_NE(e.Descripcion().find("No such file"), std::string::npos) << e.Descripcion();
}

}  // namespace
