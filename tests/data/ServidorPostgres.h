// A PostgreSQL server of the tests' own: a new cluster in a scratch folder,
// reached through a unix socket in that folder only (no TCP port), started on
// demand and stopped again.
//
// The server refuses to run as root, so a root test runs initdb and pg_ctl as
// the "postgres" user (or "nobody"), which owns the folder. A watchdog
// process waits on a pipe from the test process: when the test process ends
// in any way (a crash, a kill, a failed assertion), the pipe closes and the
// watchdog stops the server and removes the folder.
#pragma once

#include <string>

namespace ovrin::datos::prueba {

class ServidorPostgres {
public:
    // Starts the server; on failure Listo() is false and Error() says why.
    ServidorPostgres();
    // Stops the server and removes its folder.
    ~ServidorPostgres();
    ServidorPostgres(const ServidorPostgres&) = delete;
    ServidorPostgres& operator=(const ServidorPostgres&) = delete;

    // Stops the server at once (pg_ctl's immediate mode): its backends end
    // in the middle of whatever they run, as in a crash. Answers whether
    // pg_ctl did.
    bool Parar();
    // Starts it again after Parar (the server recovers as after a crash).
    bool Arrancar();
    bool Listo() const noexcept { return listo_; }
    const std::string& Error() const noexcept { return error_; }
    // A libpq connection string for the superuser "ovrin" and database "postgres".
    std::string Conexion() const { return "host=" + carpeta_ + " port=5432 user=ovrin dbname=postgres"; }
    const std::string& Carpeta() const noexcept { return carpeta_; }

private:
    // Runs a server program as the server's user; its exit status.
    int Ejecutar(const std::string& programa, const std::string& argumentos);

    std::string bin_;      // /usr/lib/postgresql/<version>/bin
    std::string usuario_;  // empty: the current user
    std::string carpeta_;
    int guardian_ = -1;  // write end of the watchdog's pipe
    int guardianPid_ = -1;
    bool creado_ = false;  // initdb made the cluster
    bool listo_ = false;
    std::string error_;
};

}  // namespace ovrin::datos::prueba
