// The fixture of the PostgreSQL tests: one server of the tests' own per test
// suite, and a connection of the test's own that writes its tables.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>

#include "Ayuda.h"
#include "ServidorPostgres.h"

namespace ovrin::datos::prueba {

class Postgres : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servidor_ = new ServidorPostgres(); }
    static void TearDownTestSuite() {
        delete servidor_;
        servidor_ = nullptr;
    }
    // A test that stopped the server and failed before starting it again
    // leaves it to the next one.
    void SetUp() override { ASSERT_TRUE(servidor_->Listo() || servidor_->Arrancar()) << servidor_->Error(); }

    // Runs SQL through a connection of the test's own; `extra` adds to its
    // connection string (" dbname=other").
    static void Sql(const std::string& sql, const std::string& extra = "") {
        PGconn* pg = PQconnectdb((servidor_->Conexion() + extra).c_str());
        ASSERT_EQ(PQstatus(pg), CONNECTION_OK) << PQerrorMessage(pg);
        PQclear(PQexec(pg, "SET client_min_messages = warning"));
        // One command string: CREATE DATABASE, which no transaction may hold, goes alone.
        PGresult* r = PQexec(pg, sql.c_str());
        EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
            << PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(pg);
    }
    static std::unique_ptr<FuenteDatos> Abrir(const std::string& extra = " options='-c TimeZone=UTC'",
                                              std::int64_t tiempoMaximoMs = 0) {
        return AbrirFuente(
            {.tipo = "postgresql", .conexion = servidor_->Conexion() + extra, .tiempoMaximoMs = tiempoMaximoMs});
    }

    static inline ServidorPostgres* servidor_ = nullptr;
};

}  // namespace ovrin::datos::prueba
