// PostgreSQL source against a real server that the test starts itself.
#include "Postgres.h"
#include "values/Conversiones.h"

using namespace ovrin;
using namespace ovrin::datos;
using namespace ovrin::datos::prueba;

namespace {

// The one table row holds one column per case, named c0, c1 and so on, with that case's type. Each
// literal is read back in the same position.
TEST_F(Postgres, ColumnValuesFollowTheColumnType) {
    struct Caso {
        const char* tipo;
        const char* literal;
        const char* esperado;
    } casos[] = {
        {"int2", "-7", "N:-7/i"},
        {"int4", "42", "N:42/i"},
        {"int8", "-9223372036854775808", "N:-9223372036854775808/i"},
        {"numeric(10,2)", "12.5", "N:12.50/2"},
        {"numeric(12,3)", "7", "N:7.000/3"},
        {"numeric", "0.1", "N:0.1/1"},
        {"float8", "0.1::float8 + 0.2::float8", "N:0.3/1"},
        {"float8", "2", "N:2/0"},
        {"float4", "1.5", "N:1.5/1"},
        {"float8", "'NaN'", "C:NaN"},
        {"bool", "true", "L:1"},
        {"bool", "false", "L:0"},
        {"date", "'2024-01-05'", "D:2024-01-05"},
        {"date", "'infinity'", "C:infinity"},
        {"timestamp", "'2024-01-05 10:20:30.123456'", "T:2024-01-05 10:20:30.123"},
        {"timestamp", "'2024-01-05'", "T:2024-01-05 00:00:00.000"},
        {"timestamptz", "'2024-01-05 10:20:30+02'", "T:2024-01-05 08:20:30.000"},
        {"text", "'Ñandú €'", "C:Ñandú €"},
        {"varchar(10)", "'O''Brien'", "C:O'Brien"},
        {"char(4)", "'ab'", "C:ab  "},
        {"bytea", "'\\x414243'", "C:ABC"},
        {"numeric(10,2)", "NULL", "U"},
        {"date", "NULL", "U"},
        {"text", "NULL", "U"},
    };
    std::string sql = "DROP TABLE IF EXISTS tipos; CREATE TABLE tipos (n int, v text);";
    std::string seleccion = "SELECT";
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const std::string columna = "c" + std::to_string(i);
        sql += "ALTER TABLE tipos ADD COLUMN " + columna + " " + casos[i].tipo + ";";
        // The select lists columns in case order, so fila[i] answers casos[i].
        seleccion += std::string(i ? "," : "") + " " + columna;
    }
    sql += "INSERT INTO tipos (n) VALUES (1);";
    // One UPDATE per column, so each literal is cast by its own column's type.
    for (std::size_t i = 0; i < std::size(casos); ++i)
        sql += "UPDATE tipos SET c" + std::to_string(i) + " = " + casos[i].literal + ";";
    Sql(sql);
    auto fuente = Abrir();
    auto cursor = fuente->Abrir({.nombre = "tipos", .sql = seleccion + " FROM tipos"});
    std::vector<Valor> fila;
    ASSERT_TRUE(cursor->Siguiente(fila));
    // Numeric keeps its declared places (7 in numeric(12,3) reads 7.000). NaN and an infinite date
    // come back as text, and timestamps keep milliseconds. The +02 timestamptz reads two hours
    // earlier, char keeps its padding, and bytea gives its raw bytes.
    ASSERT_EQ(fila.size(), std::size(casos));
    for (std::size_t i = 0; i < std::size(casos); ++i)
        EXPECT_EQ(Describir(fila[i]), casos[i].esperado) << casos[i].tipo << " " << casos[i].literal;
    EXPECT_FALSE(cursor->Siguiente(fila));
}

// Amounts are (n * 7919 % 100000) / 100, stored in numeric(10,2), and each must read back with its
// exact cents.
TEST_F(Postgres, TenThousandDecimalsReadExactly) {
    Sql("DROP TABLE IF EXISTS linea; CREATE TABLE linea (n int, importe numeric(10,2));"
        "INSERT INTO linea SELECT n, (n * 7919 % 100000) / 100.0 FROM generate_series(1, 10000) n;");
    auto fuente = Abrir();
    auto cursor = fuente->Abrir({.nombre = "lineas", .sql = "SELECT n, importe FROM linea ORDER BY n"});
    std::vector<Valor> fila;
    int filas = 0;
    while (cursor->Siguiente(fila)) {
        // The same amount in integer cents: n = 13 gives 102947 % 100000 = 2947, so the expected
        // text is "N:29.47/2".
        const std::int64_t c = fila[0].ComoEntero() * 7919 % 100000;
        char texto[32];
        std::snprintf(texto, sizeof texto, "N:%lld.%02lld/2", static_cast<long long>(c / 100),
                      static_cast<long long>(c % 100));
        ASSERT_EQ(Describir(fila[1]), texto) << "row " << fila[0].ComoEntero();
        ++filas;
    }
    EXPECT_EQ(filas, 10000);
}

// Values reach the server as bound parameters. A text full of quotes matches only its own row, and
// the number kinds compare by value.
TEST_F(Postgres, ParametersAreBoundNeverSpliced) {
    Sql("DROP TABLE IF EXISTS cliente; CREATE TABLE cliente (id int, nombre text, saldo numeric(10,2), alta date,"
        " visto timestamp, activo bool);"
        "INSERT INTO cliente VALUES (1, 'O''Brien\"; DROP TABLE cliente; --', 12.50, '2024-01-05',"
        " '2024-01-05 10:20:30.123', true), (2, 'O''Brien', 0.30, '2024-01-06', '2024-01-05 10:20:30', false),"
        " (3, 'Ana', NULL, NULL, NULL, NULL);");
    auto fuente = Abrir();
    // Flotante(3.0, 0) finds id 3, and 0.1 + 0.2 with two places finds 0.30. 37230123 ms after
    // midnight is 10:20:30.123, and nil with IS NOT DISTINCT FROM finds row 3.
    struct Caso {
        const char* condicion;
        Valor parametro;
        std::vector<std::int64_t> ids;
    } casos[] = {
        {"nombre = $1", Valor::Texto("O'Brien\"; DROP TABLE cliente; --"), {1}},
        {"nombre = $1", Valor::Texto("O'Brien"), {2}},
        {"id = $1", Valor::Entero(3), {3}},
        {"id = $1", Valor::Flotante(3.0, 0), {3}},
        {"saldo = $1", TextoANumero("12.5"), {1}},
        {"saldo = $1", Valor::Flotante(0.1 + 0.2, 2), {2}},
        {"alta = $1", Valor::Fecha(FechaDesdePartes(2024, 1, 6)), {2}},
        {"visto = $1", Valor::Marca(FechaDesdePartes(2024, 1, 5), 37230123), {1}},
        {"activo = $1", Valor::Logico(false), {2}},
        {"saldo IS NOT DISTINCT FROM $1", Valor(), {3}},
    };
    for (const auto& c : casos) {
        auto cursor = fuente->Abrir({.nombre = "buscar",
                                     .sql = std::string("SELECT id FROM cliente WHERE ") + c.condicion + " ORDER BY id",
                                     .parametros = {c.parametro}});
        std::vector<std::int64_t> ids;
        std::vector<Valor> fila;
        while (cursor->Siguiente(fila)) ids.push_back(fila[0].ComoEntero());
        EXPECT_EQ(ids, c.ids) << c.condicion << " " << Describir(c.parametro);
    }
    // All three rows remain: row 1's text acted only as data.
    EXPECT_EQ(Filas(*fuente, {.sql = "SELECT count(*) FROM cliente"}), std::vector<std::string>{"N:3/i"});
}

// Line n goes to invoice n % 1200 + 1 with amount n / 100. Invoice 1 gets 12.00, 24.00 and 36.00,
// and invoice id > 1 starts at (id - 1) / 100 and climbs in steps of 12.00.
TEST_F(Postgres, MasterStaysOpenWhileOnePreparedDetailRunsPerRow) {
    Sql("DROP TABLE IF EXISTS factura, linea; CREATE TABLE factura (id int); CREATE TABLE linea (factura int,"
        " importe numeric(10,2));"
        "INSERT INTO factura SELECT n FROM generate_series(1, 1200) n;"
        "INSERT INTO linea SELECT n % 1200 + 1, n / 100.0 FROM generate_series(1, 3600) n;");
    auto fuente = Abrir();
    const Consulta detalle{.nombre = "detail LINEAS",
                           .sql = "SELECT importe FROM linea WHERE factura = $1 ORDER BY importe"};
    // More master rows than one batch brings.
    auto maestro = fuente->Abrir({.nombre = "master", .sql = "SELECT id FROM factura ORDER BY id"});
    std::vector<Valor> fila, linea;
    int facturas = 0, lineas = 0;
    while (maestro->Siguiente(fila)) {
        Consulta c = detalle;
        c.parametros = {fila[0]};
        auto d = fuente->Abrir(c);
        const std::int64_t id = fila[0].ComoEntero();
        // k is the amount in cents, in ORDER BY importe order: id 2 reads 0.01, 12.01, 24.01.
        for (std::int64_t k = id == 1 ? 1200 : id - 1; d->Siguiente(linea); k += 1200) {
            ++lineas;
            char texto[32];
            std::snprintf(texto, sizeof texto, "N:%lld.%02lld/2", static_cast<long long>(k / 100),
                          static_cast<long long>(k % 100));
            ASSERT_EQ(Describir(linea[0]), texto) << "invoice " << id;
        }
        ++facturas;
    }
    EXPECT_EQ(facturas, 1200);
    EXPECT_EQ(lineas, 3600);

    // The same SQL open twice at once, then the session's prepared statements:
    // one per cursor that was open at the same time, not one per run.
    Consulta a = detalle, b = detalle;
    a.parametros = {Valor::Entero(1)};
    b.parametros = {Valor::Entero(2)};
    auto ca = fuente->Abrir(a);
    // ca and cb run the same SQL at the same time, so they cannot share one prepared statement.
    auto cb = fuente->Abrir(b);
    // cb is read to the end while ca is still open and unread.
    EXPECT_EQ(Filas(*cb), (std::vector<std::string>{"N:0.01/2", "N:12.01/2", "N:24.01/2"}));
    EXPECT_EQ(Filas(*ca), (std::vector<std::string>{"N:12.00/2", "N:24.00/2", "N:36.00/2"}));
    // Four matches the master, the detail, the second detail held by cb, and the counting query
    // itself.
    EXPECT_EQ(Filas(*fuente, {.sql = "SELECT count(*) FROM pg_prepared_statements"}),
              std::vector<std::string>{"N:4/i"});
}

// While a cursor of the source stays open, its queries share one read-only transaction. Once the
// last cursor closes, the next query starts a new one.
TEST_F(Postgres, EachRunSeesTheDataOfItsTimeOnceItsCursorsAreClosed) {
    Sql("DROP TABLE IF EXISTS cuenta; CREATE TABLE cuenta (n int); INSERT INTO cuenta VALUES (1);"
        "CREATE SEQUENCE IF NOT EXISTS serie;");
    auto fuente = Abrir();
    const Consulta c{.nombre = "cuenta", .sql = "SELECT count(*) FROM cuenta"};
    {
        // Kept open only to hold the transaction across the next two queries.
        auto abierto = fuente->Abrir({.sql = "SELECT 1"});
        EXPECT_EQ(Filas(*fuente, c), std::vector<std::string>{"N:1/i"});
        // The insert goes through Sql, outside the source's transaction.
        Sql("INSERT INTO cuenta VALUES (2);");
        // One snapshot while a cursor stays open: a master and its details agree.
        EXPECT_EQ(Filas(*fuente, c), std::vector<std::string>{"N:1/i"});
    }
    // abierto closed at the end of the block, so this query sees the second row.
    EXPECT_EQ(Filas(*fuente, c), std::vector<std::string>{"N:2/i"});
    // And the transaction only reads.
    const auto e = Error([&] { fuente->Abrir({.nombre = "w", .sql = "SELECT nextval('serie')"}); });
    // nextval writes to the sequence, which the read-only transaction refuses.
    EXPECT_NE(e.Descripcion().find("read-only transaction"), std::string::npos) << e.Descripcion();
}

// Asked for one snapshot, a source keeps its transaction when its cursors
// close: every later query reads the data as it was, and still only reads;
// a failed query ends that transaction, and the next one starts afresh.
TEST_F(Postgres, OneSnapshotOutlivesTheCursors) {
    Sql("DROP TABLE IF EXISTS cuenta2; CREATE TABLE cuenta2 (n int); INSERT INTO cuenta2 VALUES (1);"
        "CREATE SEQUENCE IF NOT EXISTS serie2;");
    // fija keeps one snapshot from its first query on, while viva sees each new commit.
    auto fija = Abrir();
    fija->UnaInstantanea();
    auto viva = Abrir();
    const Consulta c{.nombre = "cuenta", .sql = "SELECT count(*) FROM cuenta2"};
    EXPECT_EQ(Filas(*fija, c), std::vector<std::string>{"N:1/i"});
    Sql("INSERT INTO cuenta2 VALUES (2);");
    EXPECT_EQ(Filas(*fija, c), std::vector<std::string>{"N:1/i"});
    EXPECT_EQ(Filas(*viva, c), std::vector<std::string>{"N:2/i"});
    const auto e = Error([&] { fija->Abrir({.nombre = "w", .sql = "SELECT nextval('serie2')"}); });
    EXPECT_NE(e.Descripcion().find("read-only transaction"), std::string::npos) << e.Descripcion();
    // The failed nextval ended fija's transaction, so this query takes a new snapshot that already
    // holds row 2.
    EXPECT_EQ(Filas(*fija, c), std::vector<std::string>{"N:2/i"});
    Sql("INSERT INTO cuenta2 VALUES (3);");
    // That new snapshot is kept as well, so the third row stays unseen.
    EXPECT_EQ(Filas(*fija, c), std::vector<std::string>{"N:2/i"});
    // A fault in a declaration itself, sent with the closing of the cursors
    // before it: told the same way, and the next query starts afresh.
    const auto d = Error([&] {
        // "x" cannot bind as an integer, so the server rejects the statement.
        fija->Abrir({.nombre = "d", .sql = "SELECT n FROM cuenta2 WHERE n = $1", .parametros = {Valor::Texto("x")}});
    });
    EXPECT_NE(d.Descripcion().find("query \"d\""), std::string::npos) << d.Descripcion();
    EXPECT_NE(d.Descripcion().find("invalid input syntax for type integer"), std::string::npos) << d.Descripcion();
    // Again a new snapshot, now holding all three rows, and the next query keeps it.
    EXPECT_EQ(Filas(*fija, c), std::vector<std::string>{"N:3/i"});
    EXPECT_EQ(Filas(*fija, c), std::vector<std::string>{"N:3/i"});
}

// Every fault carries the query's name, the server's message and the connection's dbname. Fewer
// parameters than placeholders, or a bad value, is kErrorConsulta, while an array parameter is
// kErrorParametro.
TEST_F(Postgres, FaultsNameTheQueryAndQuoteTheServer) {
    Sql("DROP TABLE IF EXISTS t; CREATE TABLE t (a int); INSERT INTO t VALUES (1), (0);");
    auto fuente = Abrir();
    struct Caso {
        Consulta consulta;
        std::int64_t codigo;
        const char* mensaje;
    } casos[] = {
        {{.nombre = "master", .sql = "SELECT * FROM facturas"}, kErrorConsulta, "relation \"facturas\" does not exist"},
        {{.nombre = "detail", .sql = "SELEC 1"}, kErrorConsulta, "syntax error"},
        {{.nombre = "zero", .sql = "SELECT 1 / a FROM t"}, kErrorConsulta, "division by zero"},
        {{.nombre = "p", .sql = "SELECT a FROM t WHERE a = $1 AND a = $2", .parametros = {Valor::Entero(1)}},
         kErrorConsulta, "2"},
        {{.nombre = "h", .sql = "SELECT $1::text", .parametros = {Valor::NuevoArray()}}, kErrorParametro, "kind A"},
        {{.nombre = "bad int", .sql = "SELECT a FROM t WHERE a = $1", .parametros = {Valor::Texto("x")}},
         kErrorConsulta, "invalid input syntax for type integer"},
    };
    for (const auto& c : casos) {
        const auto e = Error([&] { Filas(*fuente, c.consulta); });
        EXPECT_EQ(e.Subsistema(), "POSTGRESQL");
        EXPECT_EQ(e.SubCodigo(), c.codigo) << e.Descripcion();
        EXPECT_NE(e.Descripcion().find("query \"" + c.consulta.nombre + "\""), std::string::npos) << e.Descripcion();
        EXPECT_NE(e.Descripcion().find(c.mensaje), std::string::npos) << e.Descripcion();
        EXPECT_NE(e.Descripcion().find("dbname=postgres"), std::string::npos) << e.Descripcion();
    }
    // A fault while a master is open ends the master's transaction too: the
    // master says so, and the source goes on with the next query.
    auto maestro = fuente->Abrir({.nombre = "master", .sql = "SELECT a FROM t"});
    // The failing detail runs while the master is still open.
    EXPECT_THROW(fuente->Abrir({.nombre = "detail", .sql = "SELECT * FROM nada"}), ErrorOvrin);
    std::vector<Valor> fila;
    // The master's next read fails because its transaction ended, and the error names the master.
    const auto e = Error([&] { maestro->Siguiente(fila); });
    EXPECT_NE(e.Descripcion().find("query \"master\""), std::string::npos) << e.Descripcion();
    // The source carries on: a new query runs and sees both rows of t.
    EXPECT_EQ(Filas(*fuente, {.sql = "SELECT count(*) FROM t"}), std::vector<std::string>{"N:2/i"});
}

// Columnas names the columns without running the query, so the division by zero shows only when
// rows are read. The quoted alias keeps its space.
TEST_F(Postgres, ColumnsComeWithoutRunningTheQuery) {
    auto fuente = Abrir();
    const Consulta c{.nombre = "zero", .sql = "SELECT g AS \"y z\", 1 / (g - g) AS x FROM generate_series(1, 3) g"};
    EXPECT_EQ(fuente->Columnas(c), (std::vector<std::string>{"y z", "x"}));
    const auto e = Error([&] { Filas(*fuente, c); });
    EXPECT_NE(e.Descripcion().find("division by zero"), std::string::npos) << e.Descripcion();
    // A query that returns no rows still gives its column names.
    auto cursor = fuente->Abrir({.sql = "SELECT 1 AS uno, 'a' AS dos WHERE false"});
    EXPECT_EQ(cursor->Columnas(), (std::vector<std::string>{"uno", "dos"}));
}

// The password must appear neither in the source's description nor in any error, while the user
// name does.
TEST_F(Postgres, ThePasswordIsNeverShown) {
    const std::string clave = "Sekreto-9f3a";
    // Trust authentication lets any password in: the description leaves it out.
    auto fuente = Abrir(" password=" + clave);
    EXPECT_EQ(fuente->Descripcion().find(clave), std::string::npos) << fuente->Descripcion();
    EXPECT_NE(fuente->Descripcion().find("user=ovrin"), std::string::npos) << fuente->Descripcion();
    auto e = Error([&] { fuente->Abrir({.nombre = "m", .sql = "SELECT * FROM nada"}); });
    EXPECT_EQ(e.Descripcion().find(clave), std::string::npos) << e.Descripcion();

    const std::string uri = "postgresql://ovrin:" + clave + "@/nodb?host=" + servidor_->Carpeta();
    // Three failing connections: a URI and a keyword form, both naming a missing database, and one
    // whose unclosed quote makes the string unreadable. e keeps the last error.
    for (const std::string& conexion : {uri, servidor_->Conexion() + " dbname=nodb password=" + clave,
                                        "host=" + servidor_->Carpeta() + " password=" + clave + " dbname='unclosed"}) {
        e = Error([&] { AbrirFuente({.tipo = "postgresql", .conexion = conexion}); });
        EXPECT_EQ(e.Subsistema(), "POSTGRESQL");
        EXPECT_EQ(e.SubCodigo(), kErrorAbrir);
        // what() is checked as well, not only Descripcion.
        EXPECT_EQ(std::string(e.what()).find(clave), std::string::npos) << e.what();
    }
    // The last connection, with the unclosed quote, fails with "cannot be read".
    EXPECT_NE(e.Descripcion().find("cannot be read"), std::string::npos) << e.Descripcion();
}

}  // namespace
