// SQLite databases, opened read-only. Prepared statements are kept by their
// SQL text: a detail query that runs once per master row is compiled once and
// only reset and rebound after that.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <unordered_map>

#include "internal/Comun.h"
#include "internal/Fuentes.h"
#include "internal/Mapeo.h"

namespace ovrin::datos::detalle {

namespace {

constexpr const char* kSub = "SQLITE";
// Idle statements kept at most; past it the cache starts over, so that
// queries built on the fly cannot grow it without end.
constexpr std::size_t kMaximoLibres = 256;
// How long a query waits for a writer's lock before it fails (or less,
// when the source's timeout is shorter).
constexpr int kEsperaBloqueoMs = 5000;
// Virtual machine steps between two looks at the clock while a timeout runs.
constexpr int kPasosEntreRelojes = 1000;

using Reloj = std::chrono::steady_clock;

// What the declared type of a column adds to the stored value: dates and
// timestamps are stored as texts, DECIMAL(p,s) values as binary REALs.
enum class Forma { Normal, Fecha, Marca };
struct Declarado {
    Forma forma = Forma::Normal;
    int escala = -1;  // decimals of DECIMAL(p,s) / NUMERIC(p,s), -1 = none
};

Declarado LeerDeclarado(const char* decl) {
    Declarado d;
    if (decl == nullptr) return d;  // an expression: the stored value alone decides
    std::string t;
    for (const char* p = decl; *p; ++p) t += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    if (t.find("TIMESTAMP") != std::string::npos || t.find("DATETIME") != std::string::npos) {
        d.forma = Forma::Marca;
    } else if (t.rfind("DATE", 0) == 0 && t.find_first_not_of(' ', 4) == std::string::npos) {
        d.forma = Forma::Fecha;
    } else if (t.find("DEC") != std::string::npos || t.find("NUMERIC") != std::string::npos ||
               t.find("NUMBER") != std::string::npos) {
        const auto coma = t.find(',');
        const auto cierre = t.find(')', coma == std::string::npos ? 0 : coma);
        if (coma != std::string::npos && cierre != std::string::npos && t.find('(') < coma) {
            int escala = 0;
            bool cifras = false;
            for (std::size_t i = coma + 1; i < cierre; ++i) {
                if (t[i] == ' ') continue;
                if (!std::isdigit(static_cast<unsigned char>(t[i]))) return d;
                escala = std::min(escala * 10 + (t[i] - '0'), 255);
                cifras = true;
            }
            if (cifras) d.escala = escala;
        }
    }
    return d;
}

// The value of column i of the current row; nullopt for a text that is no
// UTF-8, which the engine cannot hold as a text.
std::optional<Valor> LeerColumna(sqlite3_stmt* st, int i, const Declarado& d) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL: return Valor();
        case SQLITE_INTEGER: {
            const std::int64_t n = sqlite3_column_int64(st, i);
            return d.escala >= 0 ? NumeroConEscala(n, d.escala) : Valor::Entero(n);
        }
        case SQLITE_FLOAT: {
            const double x = sqlite3_column_double(st, i);
            return d.escala >= 0 ? NumeroConEscala(x, d.escala) : NumeroDeDoble(x);
        }
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            const std::string_view texto(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
            if (!Utf8Valido(texto)) return std::nullopt;
            std::optional<Valor> v;
            if (d.forma == Forma::Fecha) v = FechaIso(texto);
            if (d.forma == Forma::Marca) v = MarcaIso(texto, true);
            return v ? std::move(*v) : Valor::Texto(texto);
        }
        default: {  // SQLITE_BLOB: bytes by nature, never checked as UTF-8
            const void* p = sqlite3_column_blob(st, i);
            const auto n = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
            return Valor::Texto(p ? std::string_view(static_cast<const char*>(p), n) : std::string_view());
        }
    }
}

struct Sentencia {
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> columnas;
    std::vector<Declarado> declarados;
    Sentencia() = default;
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;
    ~Sentencia() { sqlite3_finalize(st); }
};

// The connection and its idle statements; cursors share it, so a cursor
// that outlives its source still reads from an open database.
struct Conexion {
    sqlite3* db = nullptr;
    std::string descripcion;
    std::unordered_map<std::string, std::vector<std::unique_ptr<Sentencia>>> libres;
    std::size_t nLibres = 0;
    std::int64_t tiempoMaximoMs = 0;  // 0: no limit
    bool conPlazo = false;            // a step is running under the limit
    Reloj::time_point plazo{};

    ~Conexion() {
        libres.clear();
        sqlite3_close_v2(db);
    }

    [[noreturn]] void Fallo(const Consulta& c, std::int64_t codigo, const std::string& que, const char* operacion) {
        Fallar(kSub, codigo, EnConsulta(descripcion, c) + ": " + que, operacion);
    }
    // A failed call of the library: a damaged file and an interrupted step
    // say so, and get codes of their own.
    [[noreturn]] void FalloSqlite(const Consulta& c, const std::string& donde, int rc, const char* operacion) {
        std::string m = EnConsulta(descripcion, c) + donde + ": " + sqlite3_errmsg(db);
        switch (rc & 0xFF) {
            case SQLITE_INTERRUPT:
                Fallar(kSub, kErrorTiempo,
                       EnConsulta(descripcion, c) + donde + ": the query ran longer than the source's timeout of " +
                           std::to_string(tiempoMaximoMs) + " ms",
                       operacion);
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB: Fallar(kSub, kErrorDatos, m + " (is the file damaged or cut short?)", operacion);
            default: Fallar(kSub, kErrorConsulta, m, operacion);
        }
    }

    // Runs sqlite3_step under the source's timeout, if it has one.
    int Paso(sqlite3_stmt* st) {
        if (tiempoMaximoMs > 0) {
            plazo = Reloj::now() + std::chrono::milliseconds(tiempoMaximoMs);
            conPlazo = true;
        }
        const int rc = sqlite3_step(st);
        conPlazo = false;
        return rc;
    }
    static int AlProgreso(void* yo) noexcept {
        const auto& c = *static_cast<const Conexion*>(yo);
        return c.conPlazo && Reloj::now() > c.plazo ? 1 : 0;  // non-zero interrupts the step
    }

    std::unique_ptr<Sentencia> Tomar(const Consulta& c) {
        if (auto it = libres.find(c.sql); it != libres.end() && !it->second.empty()) {
            auto s = std::move(it->second.back());
            it->second.pop_back();
            --nLibres;
            return s;
        }
        auto s = std::make_unique<Sentencia>();
        const char* resto = nullptr;
        const int rc = sqlite3_prepare_v3(db, c.sql.data(), static_cast<int>(c.sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &s->st, &resto);
        if (rc != SQLITE_OK) FalloSqlite(c, "", rc, "prepare");
        if (s->st == nullptr) Fallo(c, kErrorConsulta, "the query holds no statement", "prepare");
        // A read-only connection still lets VACUUM INTO write a file anywhere
        // the process may: a definition's SQL only ever reads.
        if (!sqlite3_stmt_readonly(s->st)) Fallo(c, kErrorConsulta, "only a query that reads is allowed here", "prepare");
        for (; resto && *resto; ++resto)
            if (!std::isspace(static_cast<unsigned char>(*resto)) && *resto != ';')
                Fallo(c, kErrorConsulta, "a query holds one statement only", "prepare");
        const int n = sqlite3_column_count(s->st);
        for (int i = 0; i < n; ++i) {
            const char* nombre = sqlite3_column_name(s->st, i);
            s->columnas.emplace_back(nombre ? nombre : "");
            s->declarados.push_back(LeerDeclarado(sqlite3_column_decltype(s->st, i)));
        }
        return s;
    }

    void Devolver(const std::string& sql, std::unique_ptr<Sentencia> s) noexcept {
        sqlite3_reset(s->st);
        sqlite3_clear_bindings(s->st);
        try {
            if (nLibres >= kMaximoLibres) {
                libres.clear();
                nLibres = 0;
            }
            libres[sql].push_back(std::move(s));
            ++nLibres;
        } catch (...) {
            // Out of memory: the statement is simply finalized.
        }
    }

    void Enlazar(const Consulta& c, sqlite3_stmt* st) {
        const int esperados = sqlite3_bind_parameter_count(st);
        if (esperados != static_cast<int>(c.parametros.size()))
            Fallo(c, kErrorParametro,
                  "the query has " + std::to_string(esperados) + " placeholders and " +
                      std::to_string(c.parametros.size()) + " parameters were given",
                  "bind");
        for (int i = 1; i <= esperados; ++i) {
            const Valor& v = c.parametros[static_cast<std::size_t>(i - 1)];
            int rc = SQLITE_OK;
            std::string texto;
            switch (v.Tipo()) {
                case TipoValor::Nil: rc = sqlite3_bind_null(st, i); break;
                case TipoValor::Logico: rc = sqlite3_bind_int(st, i, v.ComoLogico() ? 1 : 0); break;
                case TipoValor::Numero:
                    // A floating parameter is bound as the double nearest to its
                    // 15 significant digits: the value a REAL column stores for
                    // the same decimal, so that equal amounts compare equal.
                    rc = v.EsEntero() ? sqlite3_bind_int64(st, i, v.ComoEntero())
                                      : sqlite3_bind_double(st, i, DobleExacto(v.ComoDoble()));
                    break;
                case TipoValor::Texto:
                    rc = sqlite3_bind_text64(st, i, v.ComoTexto().data(), v.ComoTexto().size(), SQLITE_TRANSIENT,
                                             SQLITE_UTF8);
                    break;
                case TipoValor::Fecha:
                case TipoValor::Marca:
                    if (v.ComoDia() == 0) {
                        rc = sqlite3_bind_null(st, i);  // the empty date
                        break;
                    }
                    texto = v.EsFecha() ? TextoIsoFecha(v.ComoDia()) : TextoIsoMarca(v.ComoDia(), v.ComoMs());
                    rc = sqlite3_bind_text(st, i, texto.c_str(), static_cast<int>(texto.size()), SQLITE_TRANSIENT);
                    break;
                case TipoValor::Array:
                case TipoValor::Hash:
                case TipoValor::Objeto:
                case TipoValor::Callable:
                    Fallo(c, kErrorParametro,
                          "parameter " + std::to_string(i) + " is of kind " + std::string(1, v.Codigo()) +
                              ", which a query cannot take",
                          "bind");
            }
            if (rc != SQLITE_OK) Fallo(c, kErrorParametro, sqlite3_errmsg(db), "bind");
        }
    }
};

class CursorSqlite final : public Cursor {
public:
    CursorSqlite(std::shared_ptr<Conexion> conexion, Consulta consulta, std::unique_ptr<Sentencia> sentencia)
        : conexion_(std::move(conexion)), consulta_(std::move(consulta)), s_(std::move(sentencia)) {}
    ~CursorSqlite() override { conexion_->Devolver(consulta_.sql, std::move(s_)); }

    const std::vector<std::string>& Columnas() const noexcept override { return s_->columnas; }

    bool Siguiente(std::vector<Valor>& fila) override {
        if (terminado_) return false;
        const int rc = conexion_->Paso(s_->st);
        if (rc == SQLITE_DONE) {
            // Stepping a finished statement would run it again.
            terminado_ = true;
            return false;
        }
        ++filas_;
        if (rc != SQLITE_ROW) {
            terminado_ = true;
            conexion_->FalloSqlite(consulta_, Fila(), rc, "step");
        }
        const std::size_t n = s_->columnas.size();
        fila.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto v = LeerColumna(s_->st, static_cast<int>(i), s_->declarados[i]);
            if (!v) {
                terminado_ = true;
                Fallar(kSub, kErrorDatos,
                       EnConsulta(conexion_->descripcion, consulta_) + Fila() + ", column \"" + s_->columnas[i] +
                           "\": the text is not valid UTF-8",
                       "read");
            }
            fila[i] = std::move(*v);
        }
        return true;
    }

private:
    std::shared_ptr<Conexion> conexion_;
    Consulta consulta_;
    std::unique_ptr<Sentencia> s_;
    std::int64_t filas_ = 0;  // rows reached, the one being read included
    bool terminado_ = false;

    std::string Fila() const { return ", row " + std::to_string(filas_); }
};

class FuenteSqlite final : public FuenteDatos {
public:
    explicit FuenteSqlite(std::shared_ptr<Conexion> c) : c_(std::move(c)) {}

    std::unique_ptr<Cursor> Abrir(const Consulta& consulta) override {
        auto s = c_->Tomar(consulta);
        try {
            c_->Enlazar(consulta, s->st);
        } catch (...) {
            c_->Devolver(consulta.sql, std::move(s));
            throw;
        }
        return std::make_unique<CursorSqlite>(c_, consulta, std::move(s));
    }

    std::vector<std::string> Columnas(const Consulta& consulta) override {
        auto s = c_->Tomar(consulta);
        std::vector<std::string> columnas = s->columnas;
        c_->Devolver(consulta.sql, std::move(s));
        return columnas;
    }

    const std::string& Descripcion() const noexcept override { return c_->descripcion; }

    void UnaInstantanea() override {
        // A read transaction begins with its first read, and holds that
        // state until it ends; closing the connection ends it. Should the
        // file be locked by a writer, queries go on as before.
        if (!sqlite3_get_autocommit(c_->db)) return;
        if (sqlite3_exec(c_->db, "BEGIN; SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr) != SQLITE_OK &&
            !sqlite3_get_autocommit(c_->db)) {
            sqlite3_exec(c_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

private:
    std::shared_ptr<Conexion> c_;
};

}  // namespace

std::unique_ptr<FuenteDatos> AbrirSqlite(const ConfigFuente& config) {
    auto c = std::make_shared<Conexion>();
    c->descripcion = "sqlite " + config.ruta;
    // Read-only and without the create flag: a mistyped path must fail, not
    // leave a new empty database behind. A connection serves one run on one
    // thread (side-by-side runs open their own), so it takes no lock of its
    // own at every call.
    const int rc = sqlite3_open_v2(config.ruta.c_str(), &c->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::error_code ec;
        const std::string motivo = !std::filesystem::exists(config.ruta, ec) ? "no such file"
                                   : c->db                                   ? sqlite3_errmsg(c->db)
                                                                             : sqlite3_errstr(rc);
        Fallar(kSub, kErrorAbrir, c->descripcion + ": cannot open the database: " + motivo, "open");
    }
    c->tiempoMaximoMs = config.tiempoMaximoMs;
    sqlite3_busy_timeout(c->db, static_cast<int>(c->tiempoMaximoMs > 0 ? std::min<std::int64_t>(c->tiempoMaximoMs, kEsperaBloqueoMs)
                                                                        : kEsperaBloqueoMs));
    if (c->tiempoMaximoMs > 0) sqlite3_progress_handler(c->db, kPasosEntreRelojes, Conexion::AlProgreso, c.get());
    sqlite3_extended_result_codes(c->db, 1);
    // ATTACH counts as reading, but would open any other file by name.
    sqlite3_limit(c->db, SQLITE_LIMIT_ATTACHED, 0);
    // Opening is lazy: a file that is no database shows only when read.
    char* error = nullptr;
    if (const int rc = sqlite3_exec(c->db, "PRAGMA schema_version", nullptr, nullptr, &error); rc != SQLITE_OK) {
        std::string motivo = error ? error : sqlite3_errmsg(c->db);
        if ((rc & 0xFF) == SQLITE_CORRUPT) motivo += " (is the file damaged or cut short?)";
        sqlite3_free(error);
        Fallar(kSub, kErrorAbrir, c->descripcion + ": cannot read the database: " + motivo, "open");
    }
    return std::make_unique<FuenteSqlite>(std::move(c));
}

}  // namespace ovrin::datos::detalle
