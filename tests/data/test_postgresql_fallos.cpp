// PostgreSQL faults against the tests' own server: a server that stops in the
// middle of a run, queries past the source's timeout and texts that are no
// UTF-8. Each names the query and the row it could not give.
#include <chrono>

#include "Postgres.h"

using namespace ovrin;
using namespace ovrin::datos;
using namespace ovrin::datos::prueba;

namespace {

class PostgresFallos : public Postgres {};

TEST_F(PostgresFallos, AServerThatStopsMidQueryFailsItAndEveryQueryAfter) {
    Sql("DROP TABLE IF EXISTS larga; CREATE TABLE larga (n int); INSERT INTO larga SELECT generate_series(1, 2000);");
    auto fuente = Abrir();
    auto cursor = fuente->Abrir({.nombre = "master", .sql = "SELECT n FROM larga ORDER BY n"});
    std::vector<Valor> fila;
    ASSERT_TRUE(cursor->Siguiente(fila));
    ASSERT_TRUE(servidor_->Parar()) << "pg_ctl stop failed";
    // The batch already fetched still reads; the next fetch finds the server gone.
    std::int64_t filas = 1;
    auto e = Error([&] {
        while (cursor->Siguiente(fila)) ++filas;
    });
    EXPECT_EQ(filas, 500);
    EXPECT_EQ(e.Subsistema(), "POSTGRESQL");
    EXPECT_EQ(e.SubCodigo(), kErrorAbrir) << e.Descripcion();
    EXPECT_NE(e.Descripcion().find("query \"master\", rows 501-1000: "), std::string::npos)
        << e.Descripcion();
    EXPECT_NE(e.Descripcion().find("(the connection to the server is lost)"), std::string::npos) << e.Descripcion();
    EXPECT_EQ(e.Descripcion().find('\n'), std::string::npos) << e.Descripcion();
    EXPECT_FALSE(cursor->Siguiente(fila));

    // The source does not reconnect behind a run's back: a detail would read
    // another snapshot than its master.
    const Consulta detalle{.nombre = "detail", .sql = "SELECT 1"};
    for (const auto& f : std::vector<std::function<void()>>{[&] { fuente->Abrir(detalle); },
                                                            [&] { fuente->Columnas(detalle); }}) {
        e = Error(f);
        EXPECT_EQ(e.SubCodigo(), kErrorAbrir) << e.Descripcion();
        EXPECT_NE(e.Descripcion().find("query \"detail\": the connection to the server is lost"), std::string::npos)
            << e.Descripcion();
    }
    cursor.reset();  // closing on a lost connection is quiet
    ASSERT_TRUE(servidor_->Arrancar()) << servidor_->Error();
    EXPECT_EQ(Filas(*Abrir(), detalle), std::vector<std::string>{"N:1/i"});
}

// A session the server ends between two queries: the next cursor's opening
// (its declaration and first fetch sent together, after the closing of the
// cursor before) fails with the lost connection, in one line, under the
// query's own name, and the source does not go on behind the run's back.
TEST_F(PostgresFallos, ASessionEndedBetweenQueriesFailsTheNextOpening) {
    auto fuente = Abrir();
    fuente->UnaInstantanea();
    const std::vector<std::string> pid = Filas(*fuente, {.sql = "SELECT pg_backend_pid()"});
    ASSERT_EQ(pid.size(), 1u);
    // "N:1234/i": the number between the kind and its mark.
    const std::size_t desde = pid[0].find(':') + 1;
    Sql("SELECT pg_terminate_backend(" + pid[0].substr(desde, pid[0].find('/') - desde) + ")");
    const Consulta detalle{.nombre = "detail", .sql = "SELECT 1"};
    for (int vez = 0; vez < 2; ++vez) {
        const auto e = Error([&] { fuente->Abrir(detalle); });
        EXPECT_EQ(e.Subsistema(), "POSTGRESQL");
        EXPECT_EQ(e.SubCodigo(), kErrorAbrir) << e.Descripcion();
        EXPECT_NE(e.Descripcion().find("query \"detail\""), std::string::npos) << e.Descripcion();
        EXPECT_NE(e.Descripcion().find("the connection to the server is lost"), std::string::npos) << e.Descripcion();
        EXPECT_EQ(e.Descripcion().find('\n'), std::string::npos) << e.Descripcion();
        // The first time, in the server's own words.
        if (vez == 0) {
            EXPECT_NE(e.Descripcion().find("terminating connection due to administrator command"), std::string::npos)
                << e.Descripcion();
        }
    }
}

// A session ended while its cursor opens (the query ends its own session
// at the first fetch): the fault is the fetch's, with its rows and the
// server's words, not the declaration's.
TEST_F(PostgresFallos, ASessionEndedAtTheFirstFetchIsTheFetchsFault) {
    auto fuente = Abrir();
    const Consulta fin{.nombre = "fin", .sql = "SELECT pg_terminate_backend(pg_backend_pid())"};
    const auto e = Error([&] { Filas(*fuente, fin); });
    EXPECT_EQ(e.SubCodigo(), kErrorAbrir) << e.Descripcion();
    EXPECT_NE(e.Descripcion().find("query \"fin\", rows 1-500: "), std::string::npos) << e.Descripcion();
    EXPECT_NE(e.Descripcion().find("terminating connection due to administrator command"), std::string::npos)
        << e.Descripcion();
    EXPECT_EQ(e.Operacion(), "fetch");
}

TEST_F(PostgresFallos, ARequestPastTheTimeoutIsCancelledByTheServer) {
    auto fuente = Abrir(" options='-c TimeZone=UTC'", 200);
    // The setting holds in the run's read-only transaction only.
    const Consulta ajuste{.sql = "SELECT current_setting('statement_timeout')"};
    EXPECT_EQ(Filas(*fuente, ajuste), std::vector<std::string>{"C:200ms"});
    EXPECT_EQ(Filas(*Abrir(), ajuste), std::vector<std::string>{"C:0"});
    struct Caso {
        const char* sql;
        const char* filas;  // the batch that took too long
    } casos[] = {
        {"SELECT pg_sleep(5)", "1-500"},
        // The first batch is quick; the second sleeps at row 700.
        {"SELECT n, pg_sleep(CASE WHEN n = 700 THEN 5 ELSE 0 END) FROM generate_series(1, 1000) n", "501-1000"},
    };
    for (const auto& c : casos) {
        const auto inicio = std::chrono::steady_clock::now();
        const auto e = Error([&] { Filas(*fuente, {.nombre = "slow", .sql = c.sql}); });
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(3)) << c.sql;
        EXPECT_EQ(e.SubCodigo(), kErrorTiempo) << e.Descripcion();
        EXPECT_NE(e.Descripcion().find(std::string("query \"slow\", rows ") + c.filas +
                                       ": canceling statement due to statement timeout (the source's timeout is "
                                       "200 ms)"),
                  std::string::npos)
            << e.Descripcion();
    }
    // And the source goes on with the next query.
    EXPECT_EQ(Filas(*fuente, {.sql = "SELECT 1"}), std::vector<std::string>{"N:1/i"});
}

TEST_F(PostgresFallos, TextsThatAreNoUtf8FailTheirBatch) {
    // A SQL_ASCII database stores any bytes; the server refuses to pass
    // those that are no UTF-8 to a UTF8 client.
    Sql("DROP DATABASE IF EXISTS ascii");
    Sql("CREATE DATABASE ascii TEMPLATE template0 ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C'");
    Sql("CREATE TABLE t (n int, foto bytea, nombre text);"
        "INSERT INTO t VALUES (1, NULL, 'Ana'), (2, '\\xff', E'Jos\\xe9');",
        " dbname=ascii");
    auto fuente = Abrir(" dbname=ascii");
    const auto e = Error([&] { Filas(*fuente, {.nombre = "detail", .sql = "SELECT n, foto, nombre FROM t ORDER BY n"}); });
    EXPECT_EQ(e.SubCodigo(), kErrorDatos) << e.Descripcion();
    EXPECT_NE(e.Descripcion().find("dbname=ascii host="), std::string::npos) << e.Descripcion();
    EXPECT_NE(e.Descripcion().find("query \"detail\", rows 1-500: invalid byte sequence for encoding \"UTF8\": 0xe9"),
              std::string::npos)
        << e.Descripcion();
    // A bytea is bytes, whatever they are.
    EXPECT_EQ(Filas(*fuente, {.sql = "SELECT foto FROM t WHERE n = 2"}), std::vector<std::string>{"C:\xFF"});
}

}  // namespace
