// PostgreSQL through libpq. Rows stream through server-side cursors inside
// one read-only transaction: every query is a DECLARE ... NO SCROLL CURSOR
// fetched in batches, so any number of cursors stay open at once on one
// connection (a master and its details) in constant memory, and all of them
// read the same snapshot. The DECLARE of each SQL text is prepared once per
// cursor name and only rebound after that. Opening a cursor is one round
// trip: the DECLARE and its first FETCH go out together in a pipeline, led by
// the CLOSEs of the cursors finished since (a detail query per document
// would otherwise wait on the server three times).
//
// Secrets: the password of a connection string never reaches a description or
// a message, but it does sit in the caller's memory; keep it in PGPASSWORD, a
// ~/.pgpass file or a service file (PGSERVICEFILE) rather than in the string.
#include <libpq-fe.h>

#include <charconv>
#include <chrono>
#include <unordered_map>
#include <utility>

#include "internal/Comun.h"
#include "internal/Fuentes.h"
#include "internal/Mapeo.h"
#include "values/Conversiones.h"

namespace ovrin::datos::detalle {

namespace {

constexpr const char* kSub = "POSTGRESQL";
constexpr int kLote = 500;                // rows per FETCH
constexpr std::size_t kMaximoRanuras = 256;  // prepared DECLAREs kept

// Type OIDs of the built-in types (pg_type.h).
enum Oid_ : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700,
};

// One prepared DECLARE: its statement and cursor share the name.
struct Ranura {
    std::string nombre;
    bool libre = true;
};

struct Resultado {
    PGresult* r = nullptr;
    explicit Resultado(PGresult* p = nullptr) : r(p) {}
    Resultado(const Resultado&) = delete;
    Resultado& operator=(const Resultado&) = delete;
    Resultado(Resultado&& o) noexcept : r(std::exchange(o.r, nullptr)) {}
    Resultado& operator=(Resultado&& o) noexcept {
        std::swap(r, o.r);
        return *this;
    }
    ~Resultado() { PQclear(r); }
    bool Es(ExecStatusType estado) const { return PQresultStatus(r) == estado; }
};

Valor LeerCampo(const PGresult* r, int fila, int col, Oid tipo) {
    if (PQgetisnull(r, fila, col)) return Valor();
    const char* p = PQgetvalue(r, fila, col);
    const std::string_view t(p, static_cast<std::size_t>(PQgetlength(r, fila, col)));
    switch (tipo) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid: {
            std::int64_t n = 0;
            const auto fin = std::from_chars(t.data(), t.data() + t.size(), n);
            if (fin.ec == std::errc() && fin.ptr == t.data() + t.size()) return Valor::Entero(n);
            return NumeroDeTexto(t);  // an oid beyond 2^63 cannot happen; keep the digits anyway
        }
        case kNumeric: return NumeroDeTexto(t);
        case kFloat4:
        case kFloat8: {
            double d = 0.0;
            const auto fin = std::from_chars(t.data(), t.data() + t.size(), d);
            if (fin.ec != std::errc() || fin.ptr != t.data() + t.size()) return NumeroDeTexto(t);  // NaN, Infinity
            return NumeroDeDoble(d);
        }
        case kBool: return Valor::Logico(t == "t");
        case kDate: {
            auto v = FechaIso(t);
            return v ? *v : Valor::Texto(t);  // infinity, BC dates
        }
        case kTimestamp:
        case kTimestamptz: {
            auto v = MarcaIso(t);
            return v ? *v : Valor::Texto(t);
        }
        case kBytea: {
            std::size_t n = 0;
            unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &n);
            if (b == nullptr) return Valor::Texto(t);
            Valor v = Valor::Texto(std::string_view(reinterpret_cast<const char*>(b), n));
            PQfreemem(b);
            return v;
        }
        default: return Valor::Texto(t);
    }
}

// The connection, the transaction its cursors live in and the prepared
// DECLAREs; cursors share it, so a cursor may outlive its source.
struct Conexion {
    PGconn* pg = nullptr;
    std::string descripcion;
    std::string clave;  // the password, only to scrub it from messages
    bool enTransaccion = false;
    // Bumped whenever a transaction ends: a cursor of an earlier one is gone.
    std::uint64_t generacion = 0;
    int abiertos = 0;  // cursors of the current transaction
    // The transaction outlives its cursors (UnaInstantanea): one snapshot
    // for every query of the source.
    bool mantener = false;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Ranura>>> ranuras;
    std::size_t nRanuras = 0;
    std::uint64_t contador = 0;
    std::int64_t tiempoMaximoMs = 0;  // 0: no limit
    // A command failed in libpq itself (no SQLSTATE): the server is gone,
    // even when libpq still reports the connection as fine.
    bool perdida = false;
    // Cursors finished while the transaction goes on, closed ahead of the
    // next DECLARE (which may reuse the name).
    std::vector<std::string> porCerrar;

    ~Conexion() { PQfinish(pg); }

    bool Perdida() const { return perdida || PQstatus(pg) != CONNECTION_OK; }

    // One line, whatever libpq's layout: its messages break lines with "\n\t".
    std::string Limpio(std::string entrada) const {
        std::string m;
        for (const char ch : entrada) {
            const bool blanco = ch == '\n' || ch == '\r' || ch == '\t' || ch == ' ';
            if (!blanco) m += ch;
            else if (!m.empty() && m.back() != ' ') m += ' ';
        }
        while (!m.empty() && m.back() == ' ') m.pop_back();
        // Too short a password would scrub ordinary words.
        if (clave.size() >= 4)
            for (auto p = m.find(clave); p != std::string::npos; p = m.find(clave, p)) m.replace(p, clave.size(), "***");
        return m;
    }
    // The server's own words: its primary message, and the detail when given.
    std::string Mensaje(const PGresult* r) const {
        const char* primario = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (primario == nullptr) return Limpio(PQerrorMessage(pg));
        std::string m = primario;
        if (const char* d = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) m += std::string(" (") + d + ")";
        return Limpio(std::move(m));
    }

    // A failed command aborts the transaction: it is rolled back at once, so
    // the next query starts afresh, and its cursors are gone.
    void Deshacer() noexcept {
        if (enTransaccion && !Perdida()) PQclear(PQexec(pg, "ROLLBACK"));
        Terminada();
    }
    void Terminada() noexcept {
        enTransaccion = false;
        ++generacion;
        abiertos = 0;
        porCerrar.clear();  // the transaction took its cursors with it
        for (auto& [sql, lista] : ranuras)
            for (auto& r : lista) r->libre = true;
    }

    [[noreturn]] void Fallo(const Consulta& c, std::int64_t codigo, const std::string& que, const char* operacion) {
        Fallar(kSub, codigo, EnConsulta(descripcion, c) + ": " + que, operacion);
    }
    // `donde` is ", rows N-M" when the fault came while fetching them;
    // `vencido` tells that the command took the whole of the source's timeout.
    [[noreturn]] void FalloServidor(const Consulta& c, const PGresult* r, const char* operacion,
                                    const std::string& donde = "", bool vencido = false) {
        std::string m = Mensaje(r);
        std::int64_t codigo = kErrorConsulta;
        const char* estado = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        if (estado == nullptr || PQstatus(pg) != CONNECTION_OK) perdida = true;
        if (perdida) {
            m += " (the connection to the server is lost)";
            codigo = kErrorAbrir;
        } else if (vencido && estado && std::string_view(estado) == "57014") {
            // query_canceled after the whole timeout: the source's own
            // statement_timeout rather than a cancel from elsewhere.
            m += " (the source's timeout is " + std::to_string(tiempoMaximoMs) + " ms)";
            codigo = kErrorTiempo;
        } else if (estado && (std::string_view(estado) == "22021" || std::string_view(estado) == "22P05")) {
            // Bytes the server cannot hand over as UTF-8 (a SQL_ASCII or
            // mislabelled database): the data is at fault, not the query.
            codigo = kErrorDatos;
        }
        Deshacer();
        Fallar(kSub, codigo, EnConsulta(descripcion, c) + donde + ": " + m, operacion);
    }

    void Comando(const Consulta& c, const char* sql, const char* operacion) {
        Resultado r(PQexec(pg, sql));
        if (!r.Es(PGRES_COMMAND_OK)) FalloServidor(c, r.r, operacion);
    }

    void Empezar(const Consulta& c) {
        if (Perdida()) Fallo(c, kErrorAbrir, "the connection to the server is lost", "begin");
        if (enTransaccion) return;
        // One snapshot for a master and all its details; a report only reads.
        Comando(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", "begin");
        enTransaccion = true;
        if (tiempoMaximoMs > 0) {
            // SET LOCAL takes no parameters; set_config(..., true) is the same
            // setting for this transaction only, with the value bound.
            const std::string ms = std::to_string(tiempoMaximoMs);
            const char* valores[] = {ms.c_str()};
            Resultado r(PQexecParams(pg, "SELECT set_config('statement_timeout', $1, true)", 1, nullptr, valores,
                                     nullptr, nullptr, 0));
            if (!r.Es(PGRES_TUPLES_OK)) FalloServidor(c, r.r, "begin");
        }
    }

    std::shared_ptr<Ranura> TomarRanura(const Consulta& c) {
        auto& lista = ranuras[c.sql];
        for (auto& r : lista)
            if (r->libre) return r;
        if (nRanuras >= kMaximoRanuras) {
            // A cursor already declared does not need its statement any more.
            Comando(c, "DEALLOCATE ALL", "prepare");
            ranuras.clear();
            nRanuras = 0;
        }
        auto r = std::make_shared<Ranura>();
        r->nombre = "ovrin_c" + std::to_string(++contador);
        const std::string sql = "DECLARE " + r->nombre + " NO SCROLL CURSOR FOR " + c.sql;
        Resultado p(PQprepare(pg, r->nombre.c_str(), sql.c_str(), 0, nullptr));
        if (!p.Es(PGRES_COMMAND_OK)) FalloServidor(c, p.r, "prepare");
        ranuras[c.sql].push_back(r);
        ++nRanuras;
        return r;
    }

    // Parameters in text form; the server gives each the type its place in
    // the query asks for.
    void Textos(const Consulta& c, std::vector<std::string>& textos, std::vector<const char*>& punteros) {
        textos.resize(c.parametros.size());
        punteros.assign(c.parametros.size(), nullptr);
        for (std::size_t i = 0; i < c.parametros.size(); ++i) {
            const Valor& v = c.parametros[i];
            switch (v.Tipo()) {
                case TipoValor::Nil: continue;
                case TipoValor::Logico: textos[i] = v.ComoLogico() ? "true" : "false"; break;
                case TipoValor::Numero: textos[i] = TextoExactoDeNumero(v); break;
                case TipoValor::Texto:
                    if (v.ComoTexto().find('\0') != std::string_view::npos)
                        Fallo(c, kErrorParametro, "parameter " + std::to_string(i + 1) + " holds a NUL byte", "bind");
                    textos[i] = v.ComoTexto();
                    break;
                case TipoValor::Fecha:
                case TipoValor::Marca:
                    if (v.ComoDia() == kFechaVacia) continue;  // the empty date
                    textos[i] = v.EsFecha() ? TextoIsoFecha(v.ComoDia()) : TextoIsoMarca(v.ComoDia(), v.ComoMs());
                    break;
                case TipoValor::Array:
                case TipoValor::Hash:
                case TipoValor::Objeto:
                case TipoValor::Callable:
                    Fallo(c, kErrorParametro,
                          "parameter " + std::to_string(i + 1) + " is of kind " + std::string(1, v.Codigo()) +
                              ", which a query cannot take",
                          "bind");
            }
            punteros[i] = textos[i].c_str();
        }
    }

    // The next batch; `fila` is the number of its first row, for messages
    // (a fault in a batch is known for the batch, not for one of its rows).
    Resultado Traer(const Consulta& c, const std::string& cursor, std::int64_t fila) {
        const std::string sql = "FETCH " + std::to_string(kLote) + " FROM " + cursor;
        const auto inicio = std::chrono::steady_clock::now();
        Resultado r(PQexec(pg, sql.c_str()));
        if (!r.Es(PGRES_TUPLES_OK)) {
            const bool vencido = tiempoMaximoMs > 0 && std::chrono::steady_clock::now() - inicio >=
                                                           std::chrono::milliseconds(tiempoMaximoMs);
            FalloServidor(c, r.r, "fetch", ", rows " + std::to_string(fila) + "-" + std::to_string(fila + kLote - 1),
                          vencido);
        }
        return r;
    }

    // The cursor is closed with the next DECLARE; the last one of the
    // transaction ends it instead, which closes the cursor too, unless the
    // transaction is kept.
    void Cerrar(Ranura& ranura, std::uint64_t suya) noexcept {
        if (suya != generacion) return;
        ranura.libre = true;
        if (--abiertos > 0 || mantener) {
            try {
                porCerrar.push_back(ranura.nombre);
            } catch (...) {
                Resultado r(PQexec(pg, ("CLOSE " + ranura.nombre).c_str()));
                if (!r.Es(PGRES_COMMAND_OK)) Deshacer();
            }
            return;
        }
        Resultado r(PQexec(pg, "COMMIT"));
        Terminada();
    }

    // The pending CLOSEs, the DECLARE of `ranura` with its parameters and the
    // first FETCH, as one pipeline; fails as each would have failed alone.
    Resultado Declarar(const Consulta& c, const Ranura& ranura, const std::vector<const char*>& punteros) {
        const std::string fetch = "FETCH " + std::to_string(kLote) + " FROM " + ranura.nombre;
        const auto inicio = std::chrono::steady_clock::now();
        const std::size_t cierres = porCerrar.size();
        bool enviado = PQenterPipelineMode(pg) == 1;
        for (std::size_t i = 0; enviado && i < cierres; ++i) {
            const std::string close = "CLOSE " + porCerrar[i];
            enviado = PQsendQueryParams(pg, close.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        }
        enviado = enviado && PQsendQueryPrepared(pg, ranura.nombre.c_str(), static_cast<int>(punteros.size()),
                                                 punteros.data(), nullptr, nullptr, 0) == 1;
        enviado = enviado && PQsendQueryParams(pg, fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        enviado = enviado && PQpipelineSync(pg) == 1;
        // Each command's result, then the end of the pipeline; all are read,
        // so that the connection leaves pipeline mode, before any fault is told.
        std::vector<Resultado> resultados;
        for (std::size_t i = 0; enviado && i < cierres + 2; ++i) {
            resultados.emplace_back(PQgetResult(pg));
            if (resultados.back().r == nullptr) {
                enviado = false;
                break;
            }
            while (PGresult* resto = PQgetResult(pg)) PQclear(resto);
        }
        if (enviado) {
            Resultado fin(PQgetResult(pg));
            enviado = fin.Es(PGRES_PIPELINE_SYNC);
        }
        PQexitPipelineMode(pg);
        porCerrar.clear();
        // A connection lost partway leaves the pipeline unfinished: no
        // command may run on it any more (not even the rollback).
        if (!enviado) perdida = true;
        // The first command that failed is the fault, told as that command
        // alone would have told it, in the server's words when it gave any.
        for (std::size_t i = 0; i < resultados.size(); ++i) {
            const bool fetch = i == cierres + 1;
            if (resultados[i].Es(fetch ? PGRES_TUPLES_OK : PGRES_COMMAND_OK) ||
                resultados[i].Es(PGRES_PIPELINE_ABORTED)) {
                continue;
            }
            if (!fetch) FalloServidor(c, resultados[i].r, "declare");
            const bool vencido = tiempoMaximoMs > 0 && std::chrono::steady_clock::now() - inicio >=
                                                           std::chrono::milliseconds(tiempoMaximoMs);
            FalloServidor(c, resultados[i].r, "fetch", ", rows 1-" + std::to_string(kLote), vencido);
        }
        if (!enviado) FalloServidor(c, nullptr, "declare");
        return std::move(resultados[cierres + 1]);
    }
};

class CursorPostgresql final : public Cursor {
public:
    CursorPostgresql(std::shared_ptr<Conexion> c, Consulta consulta) : c_(std::move(c)), consulta_(std::move(consulta)) {
        std::vector<std::string> textos;
        std::vector<const char*> punteros;
        c_->Textos(consulta_, textos, punteros);
        c_->Empezar(consulta_);
        ranura_ = c_->TomarRanura(consulta_);
        // The first batch is fetched now: it also tells the columns.
        lote_ = c_->Declarar(consulta_, *ranura_, punteros);
        ranura_->libre = false;
        generacion_ = c_->generacion;
        ++c_->abiertos;
        const int n = PQnfields(lote_.r);
        for (int i = 0; i < n; ++i) {
            columnas_.emplace_back(PQfname(lote_.r, i));
            tipos_.push_back(PQftype(lote_.r, i));
        }
    }
    ~CursorPostgresql() override { c_->Cerrar(*ranura_, generacion_); }

    const std::vector<std::string>& Columnas() const noexcept override { return columnas_; }

    bool Siguiente(std::vector<Valor>& fila) override {
        if (terminado_) return false;
        if (generacion_ != c_->generacion) {
            terminado_ = true;
            c_->Fallo(consulta_, kErrorConsulta, "the transaction of this cursor ended after a fault of another query",
                      "fetch");
        }
        if (fila_ >= PQntuples(lote_.r)) {
            if (PQntuples(lote_.r) < kLote) {
                terminado_ = true;
                return false;
            }
            try {
                lote_ = c_->Traer(consulta_, ranura_->nombre, filas_ + 1);
            } catch (...) {
                terminado_ = true;
                throw;
            }
            fila_ = 0;
            if (PQntuples(lote_.r) == 0) {
                terminado_ = true;
                return false;
            }
        }
        ++filas_;
        // Texts need no UTF-8 check: with the client encoding UTF8 the server
        // converts them, or refuses the batch when it cannot.
        fila.resize(columnas_.size());
        for (std::size_t i = 0; i < columnas_.size(); ++i)
            fila[i] = LeerCampo(lote_.r, fila_, static_cast<int>(i), tipos_[i]);
        ++fila_;
        return true;
    }

private:
    std::shared_ptr<Conexion> c_;
    Consulta consulta_;
    std::shared_ptr<Ranura> ranura_;
    std::uint64_t generacion_ = 0;
    Resultado lote_;
    int fila_ = 0;             // within the batch
    std::int64_t filas_ = 0;   // given so far
    bool terminado_ = false;
    std::vector<std::string> columnas_;
    std::vector<Oid> tipos_;
};

class FuentePostgresql final : public FuenteDatos {
public:
    explicit FuentePostgresql(std::shared_ptr<Conexion> c) : c_(std::move(c)) {}

    std::unique_ptr<Cursor> Abrir(const Consulta& consulta) override {
        return std::make_unique<CursorPostgresql>(c_, consulta);
    }

    std::vector<std::string> Columnas(const Consulta& consulta) override {
        if (c_->Perdida())
            c_->Fallo(consulta, kErrorAbrir, "the connection to the server is lost", "describe");
        Resultado p(PQprepare(c_->pg, "", consulta.sql.c_str(), 0, nullptr));
        if (!p.Es(PGRES_COMMAND_OK)) c_->FalloServidor(consulta, p.r, "prepare");
        Resultado d(PQdescribePrepared(c_->pg, ""));
        if (!d.Es(PGRES_COMMAND_OK)) c_->FalloServidor(consulta, d.r, "describe");
        std::vector<std::string> columnas;
        for (int i = 0; i < PQnfields(d.r); ++i) columnas.emplace_back(PQfname(d.r, i));
        return columnas;
    }

    const std::string& Descripcion() const noexcept override { return c_->descripcion; }
    // The transaction begins with the next query, as any does, and then stays.
    void UnaInstantanea() override { c_->mantener = true; }

private:
    std::shared_ptr<Conexion> c_;
};

}  // namespace

std::unique_ptr<FuenteDatos> AbrirPostgresql(const ConfigFuente& config) {
    auto c = std::make_shared<Conexion>();
    // The description is rebuilt from the parsed settings, the password left
    // out; a string that cannot be parsed is not echoed, as it may hold one.
    char* error = nullptr;
    PQconninfoOption* opciones = PQconninfoParse(config.conexion.c_str(), &error);
    if (opciones == nullptr) {
        PQfreemem(error);
        Fallar(kSub, kErrorAbrir, "postgresql: the connection string cannot be read (key=value pairs or a URI)",
               "connect");
    }
    c->descripcion = "postgresql";
    for (const PQconninfoOption* o = opciones; o->keyword; ++o) {
        if (o->val == nullptr || *o->val == '\0') continue;
        const std::string clave = o->keyword;
        if (clave == "password") {
            c->clave = o->val;
        } else if (clave != "sslpassword") {
            c->descripcion += " " + clave + "=" + o->val;
        }
    }
    PQconninfoFree(opciones);
    c->tiempoMaximoMs = config.tiempoMaximoMs;

    c->pg = PQconnectdb(config.conexion.c_str());
    if (c->pg == nullptr) Fallar(kSub, kErrorAbrir, c->descripcion + ": out of memory", "connect");
    if (PQstatus(c->pg) != CONNECTION_OK)
        Fallar(kSub, kErrorAbrir, c->descripcion + ": cannot connect: " + c->Limpio(PQerrorMessage(c->pg)), "connect");
    // Notices (RAISE NOTICE, implicit casts) are no faults: a library keeps
    // them off the standard error of its host.
    PQsetNoticeProcessor(c->pg, [](void*, const char*) {}, nullptr);
    // Values are read as UTF-8 texts and ISO dates whatever the server's defaults.
    if (PQsetClientEncoding(c->pg, "UTF8") != 0)
        Fallar(kSub, kErrorAbrir, c->descripcion + ": " + c->Limpio(PQerrorMessage(c->pg)), "connect");
    Resultado r(PQexec(c->pg, "SET DateStyle = 'ISO, YMD'"));
    if (!r.Es(PGRES_COMMAND_OK))
        Fallar(kSub, kErrorAbrir, c->descripcion + ": " + c->Mensaje(r.r), "connect");
    return std::make_unique<FuentePostgresql>(std::move(c));
}

}  // namespace ovrin::datos::detalle
