// SQLite source against real database files written by the test.
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Ayuda.h"
#include "internal/Mapeo.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

using namespace ovrin;
using namespace ovrin::datos;
using namespace ovrin::datos::prueba;

namespace {

// Fixture for the SQLite tests. Each test writes its database with Crear, through a connection of
// its own, and then opens it as a source with Abrir. ruta_ is declared after carpeta_, and members
// are initialized in declaration order, so carpeta_ already exists when its Archivo gives the path
// "factura.db".
class Sqlite : public ::testing::Test {
protected:
    // Writes the database with a read-write connection of the test's own.
    void Crear(const std::string& sql) {
        // sqlite3_open with its default flags creates the file if it is missing. That is how Crear
        // makes a new database. If the open fails, ASSERT_EQ returns from this void helper before
        // exec runs.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(ruta_.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        // sqlite3_exec runs every statement in the string in turn and stops at the first that
        // fails. The message it allocates must be released with sqlite3_free, which does nothing
        // for a null pointer.
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        // The connection is closed before the source under test reads, so every write is committed
        // and visible to that separate connection.
        sqlite3_close(db);
    }
    // A timeout of 0 means no limit; the timeout test checks the range 0 to 2147483647.
    std::unique_ptr<FuenteDatos> Abrir(std::int64_t tiempoMaximoMs = 0) {
        return AbrirFuente({.tipo = "sqlite", .ruta = ruta_, .tiempoMaximoMs = tiempoMaximoMs});
    }

    Carpeta carpeta_;
    std::string ruta_ = carpeta_.Archivo("factura.db");
};

// Each case gets its own table with a single column of the declared type, so the declared type,
// not the stored value alone, decides how the value reads. For example, DECIMAL(10,2) holding 12
// reads "N:12.00/2". NUMERIC(12,3) holding 1.0005 rounds to "N:1.001/3". A DATE that is no real
// date, such as '2024-02-30', falls back to text "C:". NULL reads "U" whatever the type.
TEST_F(Sqlite, ColumnValuesFollowTheDeclaredType) {
    struct Caso {
        const char* tipo;
        const char* literal;
        const char* esperado;
    } casos[] = {
        {"INTEGER", "42", "N:42/i"},
        {"INTEGER", "-9223372036854775808", "N:-9223372036854775808/i"},
        {"DECIMAL(10,2)", "12.50", "N:12.50/2"},
        {"DECIMAL(10,2)", "12", "N:12.00/2"},  // stored as an integer
        {"NUMERIC(12,3)", "1.0005", "N:1.001/3"},
        {"NUMERIC(12, 3)", "0.1 + 0.2", "N:0.300/3"},
        {"REAL", "0.1 + 0.2", "N:0.3/1"},
        {"REAL", "2.0", "N:2/0"},
        {"REAL", "1e14", "N:100000000000000/0"},
        {"NUMERIC", "7", "N:7/i"},
        {"DATE", "'2024-01-05'", "D:2024-01-05"},
        {"DATE", "'2024-02-30'", "C:2024-02-30"},
        {"DATE", "'mañana'", "C:mañana"},
        {"TIMESTAMP", "'2024-01-05 10:20:30.123'", "T:2024-01-05 10:20:30.123"},
        {"DATETIME", "'2024-01-05T10:20:30'", "T:2024-01-05 10:20:30.000"},
        {"DATETIME", "'2024-01-05 10:20'", "T:2024-01-05 10:20:00.000"},
        {"TIMESTAMP", "'25:00'", "C:25:00"},
        {"TEXT", "'Ñandú €'", "C:Ñandú €"},
        {"TEXT", "''", "C:"},
        {"BLOB", "x'414243'", "C:ABC"},
        {"DECIMAL(10,2)", "NULL", "U"},
        {"DATE", "NULL", "U"},
        {"TEXT", "NULL", "U"},
    };
    // One script builds every table. For case 0 it adds "CREATE TABLE t0 (v INTEGER);INSERT INTO
    // t0 VALUES (42);".
    std::string sql;
    for (std::size_t i = 0; i < std::size(casos); ++i)
        sql += "CREATE TABLE t" + std::to_string(i) + " (v " + casos[i].tipo + ");INSERT INTO t" + std::to_string(i) +
               " VALUES (" + casos[i].literal + ");";
    Crear(sql);
    auto fuente = Abrir();
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const auto filas = Filas(*fuente, {.nombre = "caso", .sql = "SELECT v FROM t" + std::to_string(i)});
        // Asserting a single row first keeps filas[0] in range below.
        ASSERT_EQ(filas.size(), 1u);
        EXPECT_EQ(filas[0], casos[i].esperado) << casos[i].tipo << " " << casos[i].literal;
    }
    // An expression has no declared type: the stored kind alone decides.
    EXPECT_EQ(Filas(*fuente, {.sql = "SELECT 1, 2.5, 'x', NULL"})[0], "N:1/i | N:2.5/1 | C:x | U");
}

// Each row stores (n * 7919 % 100000) / 100.0, which is a double in SQLite, in a DECIMAL(10,2)
// column. All 10000 rows must read back as exact two-decimal numbers, not as the nearest double.
TEST_F(Sqlite, TenThousandDecimalsReadExactly) {
    Crear(
        "CREATE TABLE linea (n INTEGER, importe DECIMAL(10,2));"
        "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 10000)"
        "INSERT INTO linea SELECT n, (n * 7919 % 100000) / 100.0 FROM s;");
    auto fuente = Abrir();
    auto cursor = fuente->Abrir({.nombre = "lineas", .sql = "SELECT n, importe FROM linea ORDER BY n"});
    std::vector<Valor> fila;
    int filas = 0;
    while (cursor->Siguiente(fila)) {
        const std::int64_t n = fila[0].ComoEntero();
        // The expected text is built from the integer c, so no double rounding enters it. For n =
        // 100: 791900 % 100000 = 91900, giving "N:919.00/2". For n = 1: c = 7919, giving
        // "N:79.19/2".
        const std::int64_t c = n * 7919 % 100000;
        char texto[32];
        std::snprintf(texto, sizeof texto, "N:%lld.%02lld/2", static_cast<long long>(c / 100),
                      static_cast<long long>(c % 100));
        ASSERT_EQ(Describir(fila[1]), texto) << "row " << n;
        ++filas;
    }
    EXPECT_EQ(filas, 10000);
}

// Three rows whose names differ only by an injected tail. Row 3 holds NULL in every typed column
// so that the IS ? case has one match.
TEST_F(Sqlite, ParametersAreBoundNeverSpliced) {
    Crear(
        "CREATE TABLE cliente (id INTEGER, nombre TEXT, saldo DECIMAL(10,2), alta DATE, visto TIMESTAMP, activo "
        "BOOLEAN);"
        "INSERT INTO cliente VALUES (1, 'O''Brien\"; DROP TABLE cliente; --', 12.50, '2024-01-05', "
        "'2024-01-05 10:20:30.123', 1);"
        "INSERT INTO cliente VALUES (2, 'O''Brien', 0.30, '2024-01-06', '2024-01-05 10:20:30.000', 0);"
        "INSERT INTO cliente VALUES (3, 'Ana', NULL, NULL, NULL, NULL);");
    auto fuente = Abrir();
    struct Caso {
        const char* condicion;
        Valor parametro;
        std::vector<std::int64_t> ids;
    } casos[] = {
        {"nombre = ?", Valor::Texto("O'Brien\"; DROP TABLE cliente; --"), {1}},
        {"nombre = ?1", Valor::Texto("O'Brien"), {2}},
        {"id = ?", Valor::Entero(3), {3}},
        {"saldo = ?", TextoANumero("12.5"), {1}},
        {"saldo = ?", Valor::Flotante(0.1 + 0.2, 2), {2}},
        {"alta = ?", Valor::Fecha(FechaDesdePartes(2024, 1, 6)), {2}},
        {"visto = ?", Valor::Marca(FechaDesdePartes(2024, 1, 5), 37230123), {1}},
        {"activo = ?", Valor::Logico(false), {2}},
        {"saldo IS ?", Valor(), {3}},
    };
    for (const auto& c : casos) {
        // Each case opens its own cursor; it is destroyed at the end of the iteration.
        auto cursor = fuente->Abrir({.nombre = "buscar",
                                     .sql = std::string("SELECT id FROM cliente WHERE ") + c.condicion + " ORDER BY id",
                                     .parametros = {c.parametro}});
        std::vector<std::int64_t> ids;
        std::vector<Valor> fila;
        while (cursor->Siguiente(fila)) ids.push_back(fila[0].ComoEntero());
        EXPECT_EQ(ids, c.ids) << c.condicion << " " << Describir(c.parametro);
    }
    // The count is still 3. Had the first name been spliced into the SQL, its DROP TABLE would
    // have run.
    EXPECT_EQ(Filas(*fuente, {.sql = "SELECT count(*) FROM cliente"}), std::vector<std::string>{"N:3/i"});

    // A second statement is refused, not run.
    const auto e = Error([&] { fuente->Abrir({.nombre = "dos", .sql = "SELECT 1; DROP TABLE cliente"}); });
    // A text with two statements fails in Abrir itself, before any row is asked for.
    EXPECT_EQ(e.Subsistema(), "SQLITE");
    EXPECT_NE(e.Descripcion().find("one statement"), std::string::npos) << e.Descripcion();
}

// 2000 invoices and 6000 lines, where line n belongs to invoice n % 2000 + 1 and has amount n /
// 100.0. Each invoice gets three lines, 2000 apart in n. The master cursor stays open while a new
// detail cursor opens and closes for every master row.
TEST_F(Sqlite, MasterStaysOpenWhileOneDetailStatementRunsPerRow) {
    Crear(
        "CREATE TABLE factura (id INTEGER);"
        "CREATE TABLE linea (factura INTEGER, importe DECIMAL(10,2));"
        "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 2000)"
        "INSERT INTO factura SELECT n FROM s;"
        "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 6000)"
        "INSERT INTO linea SELECT n % 2000 + 1, n / 100.0 FROM s;");
    auto fuente = Abrir();
    const Consulta detalle{.nombre = "detail LINEAS",
                           .sql = "SELECT importe FROM linea WHERE factura = ? ORDER BY importe"};
    auto maestro = fuente->Abrir({.nombre = "master", .sql = "SELECT id FROM factura ORDER BY id"});
    std::vector<Valor> fila, linea;
    int facturas = 0, lineas = 0;
    while (maestro->Siguiente(fila)) {
        Consulta c = detalle;
        c.parametros = {fila[0]};
        // d is local to the loop body, so each detail cursor is closed before the next master row
        // is read.
        auto d = fuente->Abrir(c);
        const std::int64_t id = fila[0].ComoEntero();
        // n runs from 1, so invoice 1's first line is n = 2000, not 0. For id 2, k starts at 1,
        // and the amounts are 0.01, 20.01 and 40.01, because the detail is ordered by amount.
        std::int64_t k = id - 1 == 0 ? 2000 : id - 1;  // first n with n % 2000 + 1 == id
        for (; d->Siguiente(linea); k += 2000) {
            ++lineas;
            char texto[32];
            std::snprintf(texto, sizeof texto, "N:%lld.%02lld/2", static_cast<long long>(k / 100),
                          static_cast<long long>(k % 100));
            ASSERT_EQ(Describir(linea[0]), texto) << "invoice " << id;
        }
        ++facturas;
    }
    EXPECT_EQ(facturas, 2000);
    EXPECT_EQ(lineas, 6000);

    // The same SQL open twice at once takes a second statement.
    Consulta a = detalle, b = detalle;
    a.parametros = {Valor::Entero(1)};
    b.parametros = {Valor::Entero(2)};
    auto ca = fuente->Abrir(a);
    auto cb = fuente->Abrir(b);
    EXPECT_EQ(Filas(*cb), (std::vector<std::string>{"N:0.01/2", "N:20.01/2", "N:40.01/2"}));
    EXPECT_EQ(Filas(*ca), (std::vector<std::string>{"N:20.00/2", "N:40.00/2", "N:60.00/2"}));
}

// A source asked for one snapshot reads the data as it was then, query after
// query, while a writer goes on; a plain source sees each write.
TEST_F(Sqlite, OneSnapshotHoldsWhileAWriterGoesOn) {
    // In WAL mode a reader can keep reading its snapshot while another connection writes. The mode
    // is stored in the file, so each later Crear connection writes in WAL too.
    Crear("PRAGMA journal_mode=WAL; CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1);");
    auto fija = Abrir();
    fija->UnaInstantanea();
    fija->UnaInstantanea();  // asked again: the same snapshot
    auto viva = Abrir();
    const Consulta cuenta{.nombre = "count", .sql = "SELECT count(*) FROM t"};
    // fija reads once before any write. After each insert, fija still counts 1 while viva counts
    // 2, then 3.
    EXPECT_EQ(Filas(*fija, cuenta), std::vector<std::string>{"N:1/i"});
    for (int k = 2; k <= 3; ++k) {
        Crear("INSERT INTO t VALUES (" + std::to_string(k) + ");");
        EXPECT_EQ(Filas(*fija, cuenta), std::vector<std::string>{"N:1/i"}) << k;
        EXPECT_EQ(Filas(*viva, cuenta), std::vector<std::string>{"N:" + std::to_string(k) + "/i"}) << k;
    }
    // Closed, it lets go: a new source sees every row.
    fija.reset();
    auto nueva = Abrir();
    nueva->UnaInstantanea();
    EXPECT_EQ(Filas(*nueva, cuenta), std::vector<std::string>{"N:3/i"});
}

// z is abs(-9223372036854775807 - 1), which is abs of the smallest 64-bit integer. SQLite's abs
// fails with "integer overflow" on that value, but only when the row is stepped.
TEST_F(Sqlite, ColumnsComeWithoutRunningTheQuery) {
    Crear("CREATE TABLE t (a INTEGER, \"b c\" TEXT); INSERT INTO t VALUES (1, 'x');");
    auto fuente = Abrir();
    // Running this query fails on its first row; naming its columns does not run it.
    const Consulta c{.nombre = "overflow", .sql = "SELECT a, \"b c\", abs(-9223372036854775807 - a) AS z FROM t"};
    // The source lists the column names, including the quoted "b c", without running the query.
    // The cursor has them before its first step.
    EXPECT_EQ(fuente->Columnas(c), (std::vector<std::string>{"a", "b c", "z"}));
    auto cursor = fuente->Abrir(c);
    EXPECT_EQ(cursor->Columnas(), (std::vector<std::string>{"a", "b c", "z"}));
    std::vector<Valor> fila;
    const auto e = Error([&] { cursor->Siguiente(fila); });
    EXPECT_NE(e.Descripcion().find("query \"overflow\""), std::string::npos) << e.Descripcion();
    EXPECT_NE(e.Descripcion().find("integer overflow"), std::string::npos) << e.Descripcion();
    // After a failed step, the cursor reports no more rows instead of failing again.
    EXPECT_FALSE(cursor->Siguiente(fila));
}

// Each case has the error code and the message fragment it must produce. "2 placeholders" comes
// from binding one value to two question marks, and "kind H" comes from a hash parameter, which
// has no SQL form. Writes are refused with "only a query that reads". ATTACH fails with SQLite's
// limit message for attached databases.
TEST_F(Sqlite, FaultsNameTheSourceAndTheQuery) {
    Crear("CREATE TABLE t (a INTEGER);");
    auto fuente = Abrir();
    struct Caso {
        Consulta consulta;
        std::int64_t codigo;
        const char* mensaje;
    } casos[] = {
        {{.nombre = "master", .sql = "SELECT * FROM facturas"}, kErrorConsulta, "no such table: facturas"},
        {{.nombre = "detail", .sql = "SELEC 1"}, kErrorConsulta, "syntax error"},
        {{.nombre = "p", .sql = "SELECT ? + ?", .parametros = {Valor::Entero(1)}}, kErrorParametro, "2 placeholders"},
        {{.nombre = "h", .sql = "SELECT ?", .parametros = {Valor::NuevoHash()}}, kErrorParametro, "kind H"},
        // A definition's SQL only reads: no writes, no files written or opened
        // beside the source.
        {{.nombre = "w", .sql = "INSERT INTO t VALUES (1)"}, kErrorConsulta, "only a query that reads"},
        {{.nombre = "v", .sql = "VACUUM INTO '" + ruta_ + ".copia'"}, kErrorConsulta, "only a query that reads"},
        {{.nombre = "a", .sql = "ATTACH DATABASE '" + ruta_ + "' AS otra"}, kErrorConsulta, "too many attached"},
    };
    for (const auto& c : casos) {
        // Both the opening and the first step are inside Error, so a fault is caught whichever of
        // the two raises it.
        const auto e = Error([&] {
            auto cursor = fuente->Abrir(c.consulta);
            std::vector<Valor> fila;
            cursor->Siguiente(fila);
        });
        EXPECT_EQ(e.Subsistema(), "SQLITE");
        EXPECT_EQ(e.SubCodigo(), c.codigo) << e.Descripcion();
        // Every description names the source as "sqlite " followed by its path, as well as the
        // query's name.
        EXPECT_NE(e.Descripcion().find("sqlite " + ruta_), std::string::npos) << e.Descripcion();
        EXPECT_NE(e.Descripcion().find("query \"" + c.consulta.nombre + "\""), std::string::npos) << e.Descripcion();
        EXPECT_NE(e.Descripcion().find(c.mensaje), std::string::npos) << e.Descripcion();
    }
    // VACUUM INTO was refused, so its target file never appeared. The count of 0 below also shows
    // the refused INSERT wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(ruta_ + ".copia"));
    // The source is still usable after each fault.
    EXPECT_EQ(Filas(*fuente, {.sql = "SELECT count(*) FROM t"}), std::vector<std::string>{"N:0/i"});
}

// A missing path must fail without creating the file, unlike a default sqlite3_open. A text file
// fails with SQLite's "not a database". An unknown type fails with a message that lists the
// supported types.
TEST_F(Sqlite, AMissingOrForeignFileIsAnErrorAndNothingIsCreated) {
    const std::string falta = carpeta_.Archivo("no-existe.db");
    auto e = Error([&] { AbrirFuente({.tipo = "sqlite", .ruta = falta}); });
    EXPECT_EQ(e.Subsistema(), "SQLITE");
    EXPECT_EQ(e.SubCodigo(), kErrorAbrir);
    EXPECT_NE(e.Descripcion().find(falta), std::string::npos) << e.Descripcion();
    EXPECT_FALSE(std::filesystem::exists(falta));

    const std::string texto = carpeta_.Escribir("texto.db", "this is not a database, just some text\n");
    e = Error([&] { AbrirFuente({.tipo = "sqlite", .ruta = texto}); });
    EXPECT_NE(e.Descripcion().find("not a database"), std::string::npos) << e.Descripcion();

    e = Error([&] { AbrirFuente({.tipo = "oracle", .ruta = texto}); });
    EXPECT_NE(e.Descripcion().find("sqlite, postgresql, csv, jsonl"), std::string::npos) << e.Descripcion();
}

// A row that cannot be read fails its query with the row's number; the rows
// before it were given. A damaged file says so.
TEST_F(Sqlite, AFaultInTheMiddleOfAQueryNamesItsRow) {
    // Enough rows for many pages.
    Crear("CREATE TABLE t (n INTEGER, nombre TEXT, foto BLOB);"
          "INSERT INTO t WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 3000)"
          " SELECT n, printf('%0200d', n), NULL FROM s;"
          "UPDATE t SET nombre = CAST(x'41FF42' AS TEXT), foto = x'FF' WHERE n = 7;");
    // Row 7 has a text holding an invalid UTF-8 byte and a blob of the same byte. Only the text
    // column fails, and its message names the row and the column.
    auto fuente = Abrir();
    const auto e = Error([&] { Filas(*fuente, {.nombre = "detail", .sql = "SELECT foto, nombre FROM t ORDER BY n"}); });
    EXPECT_EQ(e.SubCodigo(), kErrorDatos);
    EXPECT_NE(e.Descripcion().find("sqlite " + ruta_ + ", query \"detail\", row 7, column \"nombre\": the text is not "
                                   "valid UTF-8"),
              std::string::npos)
        << e.Descripcion();
    // A blob is bytes, whatever they are.
    EXPECT_EQ(Filas(*fuente, {.sql = "SELECT foto FROM t WHERE n = 7"}), std::vector<std::string>{"C:\xFF"});

    // A page in the middle of the table overwritten: the rows before it read.
    fuente.reset();
    // One 4096-byte block, the size of SQLite's default page, is overwritten, starting at the
    // midpoint of the file rounded down to a multiple of 4096. For a file of 1000000 bytes that is
    // offset 499712.
    const auto tamano = std::filesystem::file_size(ruta_);
    {
        std::fstream f(ruta_, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(tamano / 2 / 4096 * 4096));
        f << std::string(4096, '\xFF');
    }
    fuente = Abrir();
    std::int64_t filas = 0;
    const auto cortado = Error([&] {
        // In rowid order, so that rows stream rather than sort at the first step.
        auto cursor = fuente->Abrir({.nombre = "master", .sql = "SELECT n FROM t"});
        std::vector<Valor> fila;
        while (cursor->Siguiente(fila)) ASSERT_EQ(fila[0].ComoEntero(), ++filas);
    });
    EXPECT_GT(filas, 0);
    EXPECT_LT(filas, 3000);
    EXPECT_EQ(cortado.SubCodigo(), kErrorDatos);
    // The fault names the first row that could not be read, which is filas + 1.
    EXPECT_NE(cortado.Descripcion().find("query \"master\", row " + std::to_string(filas + 1) + ": "), std::string::npos)
        << cortado.Descripcion();
    EXPECT_NE(cortado.Descripcion().find("(is the file damaged or cut short?)"), std::string::npos)
        << cortado.Descripcion();

    // A file cut short fails when opened.
    fuente.reset();
    // The file is cut to a third of its size with the source closed. Opening it then fails at once
    // with "malformed", rather than at some later row.
    std::filesystem::resize_file(ruta_, tamano / 3);
    const auto abrir = Error([&] { Abrir(); });
    EXPECT_EQ(abrir.SubCodigo(), kErrorAbrir);
    EXPECT_NE(abrir.Descripcion().find("sqlite " + ruta_ + ": cannot read the database: database disk image is "
                                       "malformed (is the file damaged or cut short?)"),
              std::string::npos)
        << abrir.Descripcion();
}

TEST_F(Sqlite, AStepPastTheTimeoutIsInterrupted) {
    Crear("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2), (3);");
    // A 100 ms timeout. A single step of the recursive count to 300000000 takes seconds, so the
    // test ends in under 2 s only if that step is interrupted.
    auto fuente = Abrir(100);
    // Seconds of work for one step: without the timeout the test still ends.
    const Consulta lenta{.nombre = "slow",
                         .sql = "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 300000000)"
                                " SELECT count(*) FROM s"};
    const auto inicio = std::chrono::steady_clock::now();
    const auto e = Error([&] { Filas(*fuente, lenta); });
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
    EXPECT_EQ(e.Subsistema(), "SQLITE");
    EXPECT_EQ(e.SubCodigo(), kErrorTiempo) << e.Descripcion();
    // The only step is the one that produces row 1, so the fault names row 1.
    EXPECT_NE(e.Descripcion().find("query \"slow\", row 1: the query ran longer than the source's timeout of 100 ms"),
              std::string::npos)
        << e.Descripcion();
    // The limit is per step: time the report spends between rows is its own.
    auto cursor = fuente->Abrir({.sql = "SELECT n FROM t ORDER BY n"});
    std::vector<Valor> fila;
    ASSERT_TRUE(cursor->Siguiente(fila));
    // The 150 ms sleep exceeds the 100 ms limit. The remaining rows still read, because the limit
    // is measured per step and not for the cursor's life.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(Filas(*cursor), (std::vector<std::string>{"N:2/i", "N:3/i"}));

    // -1 and one past kMaximoTiempoMs are both refused when the source is opened, with a message
    // that gives the valid range.
    for (const std::int64_t malo : {std::int64_t{-1}, kMaximoTiempoMs + 1}) {
        const auto m = Error([&] { Abrir(malo); });
        EXPECT_EQ(m.SubCodigo(), kErrorAbrir);
        EXPECT_NE(m.Descripcion().find("the timeout must be from 0 (none) to 2147483647 ms"), std::string::npos)
            << m.Descripcion();
    }
}

// Both rows must read after the source object is destroyed, so a cursor cannot depend on its
// source being alive.
TEST_F(Sqlite, CursorsOutliveTheirSource) {
    Crear("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2);");
    auto fuente = Abrir();
    auto cursor = fuente->Abrir({.sql = "SELECT a FROM t ORDER BY a"});
    fuente.reset();
    EXPECT_EQ(Filas(*cursor), (std::vector<std::string>{"N:1/i", "N:2/i"}));
}

}  // namespace

// A scaled column's double becomes the number its fixed text reads as; the
// short way for amounts that are exact decimals must give the very same
// value, decimal count and width as printing the double in full.
TEST(Mapeo, ScaledDoublesReadAsTheirFixedText) {
    // A fixed seed with xorshift shifts 13, 7 and 17. The sequence is the same on every run, so
    // any failure repeats, and a nonzero state never reaches zero.
    std::uint64_t semilla = 88172645463325252ULL;
    auto azar = [&semilla] {
        semilla ^= semilla << 13;
        semilla ^= semilla >> 7;
        semilla ^= semilla << 17;
        return semilla;
    };
    // Hand-picked edges: both signed zeros; values such as 2.675 and 1.005 that are not exact in
    // binary; the largest whole numbers near 1e15; 1e300; and the smallest subnormal, 5e-324.
    std::vector<double> dobles = {0.0, -0.0, 0.01, -0.01, 0.5, 17.4, 17.40000001, 1e-7, 9.999999e-8, 123456789012345.0,
                                  999999999999999.0, 1e15, 1e16, 0.1 + 0.2, 2.675, -2.675, 1.005, 1e300, 5e-324};
    for (int i = 0; i < 20000; ++i) {
        const int s = static_cast<int>(azar() % 16);
        // k is below 10^15 and shifted right by 0 to 49 bits to vary its size. Dividing by 10^s,
        // with s from 0 to 15, gives values that look decimal, and odd iterations negate them.
        const auto k = static_cast<std::int64_t>(azar() % 1000000000000000ULL) >> (azar() % 50);
        const double base = static_cast<double>(k) / std::pow(10.0, s);
        dobles.push_back((i & 1) ? -base : base);
        std::uint64_t bits = azar();
        double cualquiera;
        // memcpy reinterprets random bits as a double without aliasing issues. Infinities and NaNs
        // are skipped because they have no fixed text.
        std::memcpy(&cualquiera, &bits, sizeof cualquiera);
        if (std::isfinite(cualquiera)) dobles.push_back(cualquiera);
    }
    for (const double d : dobles) {
        for (const int escala : {0, 1, 2, 3, 4, 6, 9, 15, 16, 20}) {
            // NumeroConEscala is the fast path under test. Formatting with TextoFijo and parsing
            // with TextoANumero is the reference, and Identicos must find the two the same at
            // every scale listed.
            const Valor rapido = datos::detalle::NumeroConEscala(d, escala);
            const Valor lento = TextoANumero(datos::detalle::TextoFijo(d, escala));
            ASSERT_TRUE(Identicos(rapido, lento)) << d << " scale " << escala << ": " << datos::detalle::TextoFijo(d, escala);
        }
    }
}
