// A whole report run, end to end: the example invoice layout (8 fields per
// detail line, 3 accumulators, a group per invoice, page N of M, a payment QR
// code per invoice) read from SQLite, or from PostgreSQL, and written as JSON
// Lines to /dev/null.
//
// The argument is the number of invoices; the example averages about ten
// lines each. Peak memory is the process's high-water mark, so compare sizes
// in separate runs:
//   bench_informe --benchmark_filter='/10000/'   (about 100,000 lines)
//   bench_informe --benchmark_filter='/100000/'  (about 1,000,000 lines)
// The PostgreSQL cases start a server of their own in a scratch folder and
// copy the same invoices into it.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "EjemploFactura.h"
#include "Definicion.h"
#include "Ejecutor.h"
#include "Salida.h"
#include "ServidorPostgres.h"

namespace {

namespace fs = std::filesystem;

std::string Preparar(std::int64_t facturas) { return ovrin::bench::PrepararFactura(facturas, "factura.json"); }

// The server and the sizes already copied into it, for the whole run.
ovrin::datos::prueba::ServidorPostgres& Servidor() {
    static ovrin::datos::prueba::ServidorPostgres servidor;
    return servidor;
}

bool Ejecutar(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    const bool bien = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return bien;
}

// Copies one SQLite table into PostgreSQL through COPY.
bool Copiar(sqlite3* origen, PGconn* destino, const std::string& tabla, int columnas) {
    if (!Ejecutar(destino, "COPY " + tabla + " FROM STDIN")) {
        PGresult* r = PQgetResult(destino);
        PQclear(r);
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(origen, ("SELECT * FROM " + tabla).c_str(), -1, &st, nullptr);
    std::string buf;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < columnas; ++i) {
            if (i) buf += '\t';
            const unsigned char* t = sqlite3_column_text(st, i);
            if (!t) {
                buf += "\\N";
                continue;
            }
            for (const unsigned char* p = t; *p; ++p) {
                if (*p == '\t' || *p == '\n' || *p == '\\') buf += '\\';
                buf += static_cast<char>(*p);
            }
        }
        buf += '\n';
        if (buf.size() > (1 << 20)) {
            PQputCopyData(destino, buf.data(), static_cast<int>(buf.size()));
            buf.clear();
        }
    }
    sqlite3_finalize(st);
    PQputCopyData(destino, buf.data(), static_cast<int>(buf.size()));
    PQputCopyEnd(destino, nullptr);
    PGresult* r = PQgetResult(destino);
    const bool bien = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return bien;
}

// The example's definition turned to PostgreSQL: its source and the two
// spots where the SQL dialects differ.
std::string DefinicionPostgres(const std::string& sqlite, const std::string& conexion) {
    std::ifstream f(sqlite);
    std::string t{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    auto cambiar = [&](const std::string& de, const std::string& a) {
        const auto p = t.find(de);
        if (p != std::string::npos) t.replace(p, de.size(), a);
    };
    cambiar("{\"type\": \"sqlite\", \"path\": \"factura.db\"}", "{\"type\": \"postgresql\", \"connection\": \"" + conexion + "\"}");
    cambiar("printf('%06d', f.numero)", "lpad(f.numero::text, 6, '0')");
    cambiar("f.serie = ?", "f.serie = $1");
    cambiar("factura_id = ?", "factura_id = $1");
    const std::string destino = sqlite.substr(0, sqlite.size() - 5) + "-pg.json";
    std::ofstream(destino) << t;
    return destino;
}

// Copies the invoices of one size into a database of their own on the
// server; answers the definition that reads them, or "".
std::string PrepararPostgres(std::int64_t facturas, std::string& error) {
    const std::string sqlite = Preparar(facturas);
    auto& servidor = Servidor();
    if (sqlite.empty() || !servidor.Listo()) {
        error = sqlite.empty() ? "the example database could not be generated" : servidor.Error();
        return "";
    }
    const std::string base = "facturas_" + std::to_string(facturas);
    PGconn* c = PQconnectdb(servidor.Conexion().c_str());
    Ejecutar(c, "CREATE DATABASE " + base);
    PQfinish(c);
    const std::string conexion = "host=" + servidor.Carpeta() + " port=5432 user=ovrin dbname=" + base;
    c = PQconnectdb(conexion.c_str());
    sqlite3* origen = nullptr;
    sqlite3_open_v2((std::filesystem::path(sqlite).parent_path() / "factura.db").c_str(), &origen, SQLITE_OPEN_READONLY, nullptr);
    const bool hecho =
        PQstatus(c) == CONNECTION_OK &&
        Ejecutar(c, "CREATE TABLE IF NOT EXISTS clientes (id integer PRIMARY KEY, nombre text NOT NULL, nif text NOT NULL, "
                    "direccion text, cp text, ciudad text)") &&
        Ejecutar(c, "CREATE TABLE IF NOT EXISTS facturas (id integer PRIMARY KEY, serie text NOT NULL, numero integer NOT NULL, "
                    "fecha date NOT NULL, vencimiento date, cliente_id integer NOT NULL, notas text)") &&
        Ejecutar(c, "CREATE TABLE IF NOT EXISTS lineas (factura_id integer NOT NULL, linea integer NOT NULL, codigo text NOT NULL, "
                    "descripcion text NOT NULL, cantidad integer NOT NULL, precio numeric(10,2) NOT NULL, iva integer NOT NULL, "
                    "importe numeric(12,2) NOT NULL, PRIMARY KEY (factura_id, linea))") &&
        Ejecutar(c, "TRUNCATE clientes, facturas, lineas") && Copiar(origen, c, "clientes", 6) &&
        Copiar(origen, c, "facturas", 7) && Copiar(origen, c, "lineas", 8) && Ejecutar(c, "ANALYZE");
    sqlite3_close(origen);
    PQfinish(c);
    if (!hecho) {
        error = "the invoices could not be copied into PostgreSQL";
        return "";
    }
    return DefinicionPostgres(sqlite, conexion);
}

void Medir(benchmark::State& state, const std::string& fichero, int trabajadores = 1) {
    const ovrin::informe::Definicion d = ovrin::informe::LeerDefinicion(fichero);
    std::ofstream nulo("/dev/null");
    std::int64_t lineas = 0;
    for (auto _ : state) {
        auto salida = ovrin::informe::CrearSalidaJsonl(nulo);
        ovrin::informe::OpcionesEjecucion opciones;
        opciones.trabajadores = trabajadores;
        const auto r = ovrin::informe::EjecutarInforme(d, opciones, *salida);
        if (!r.fallos.empty() || !r.errorCritico.empty()) {
            state.SkipWithError("the report gave errors");
            return;
        }
        lineas += r.registros;
        state.counters["paginas"] = static_cast<double>(r.paginas);
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    state.counters["lineas/s"] = benchmark::Counter(static_cast<double>(lineas), benchmark::Counter::kIsRate);
    state.counters["paginas/s"] = benchmark::Counter(state.counters["paginas"] * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["rss_max_MiB"] = static_cast<double>(uso.ru_maxrss) / 1024.0;
}
// The invoices from SQLite or from PostgreSQL, by one worker or by two, one
// per core (ovrin run --jobs 2).
void Informe(benchmark::State& state, bool postgres, int trabajadores) {
    std::string error = "the example database could not be generated";
    const std::string fichero = postgres ? PrepararPostgres(state.range(0), error) : Preparar(state.range(0));
    if (fichero.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    Medir(state, fichero, trabajadores);
}
void BM_InformeFactura(benchmark::State& state) { Informe(state, false, 1); }
void BM_InformeFacturaDosTrabajadores(benchmark::State& state) { Informe(state, false, 2); }
void BM_InformeFacturaPostgres(benchmark::State& state) { Informe(state, true, 1); }
void BM_InformeFacturaPostgresDosTrabajadores(benchmark::State& state) { Informe(state, true, 2); }
void Tamanos(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}
BENCHMARK(BM_InformeFactura)->Apply(Tamanos);
BENCHMARK(BM_InformeFacturaDosTrabajadores)->Apply(Tamanos);
BENCHMARK(BM_InformeFacturaPostgres)->Apply(Tamanos);
BENCHMARK(BM_InformeFacturaPostgresDosTrabajadores)->Apply(Tamanos);

}  // namespace

BENCHMARK_MAIN();
