// CSV files: quoted fields with doubled quotes and line ends inside quotes,
// LF or CRLF line ends, a chosen delimiter, a header row or none. libcsv
// splits the fields; the file is fed to it one line at a time, so that each
// row knows the line it starts on and a file of any length is read in
// constant memory. Each cursor reads the file through its own handle.
#include <csv.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "internal/Comun.h"
#include "internal/Fuentes.h"
#include "internal/LectorLineas.h"
#include "internal/Mapeo.h"

namespace ovrin::datos::detalle {

namespace {

constexpr const char* kSub = "CSV";
// A quote left open makes the rest of the file one field: past this many
// bytes a row is refused instead of read whole into memory.
constexpr std::size_t kMaximoFila = LectorLineas::kMaximoLinea;
// Fields kept of one row; a longer row only counts the rest, to be refused.
constexpr std::size_t kMaximoCampos = 1u << 16;

struct Campo {
    std::string texto;
    bool nulo = false;  // an empty field without quotes
};

// The fields of one row as libcsv hands them over, kept for reuse.
struct Registro {
    std::size_t linea = 0;  // where the row starts
    std::size_t total = 0;  // fields of the row, kept or not
    std::vector<Campo> campos;
};

struct Origen {
    ConfigFuente config;
    std::string descripcion;  // "csv f.csv"
};

// One pass over the file, giving its rows as raw fields.
class LectorCsv {
public:
    LectorCsv(const Origen& o, const std::string& donde) : donde_(donde), lineas_(kSub, o.config.ruta, donde) {
        // Unquoted empty fields come back as null pointers: those are nil.
        if (csv_init(&p_, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL) != 0) throw std::bad_alloc();
        csv_set_delim(&p_, static_cast<unsigned char>(o.config.delimitador));
        // Blanks are part of a field: libcsv would trim them otherwise.
        csv_set_space_func(&p_, [](unsigned char) { return 0; });
        csv_set_blk_size(&p_, 4096);
    }
    ~LectorCsv() { csv_free(&p_); }
    LectorCsv(const LectorCsv&) = delete;
    LectorCsv& operator=(const LectorCsv&) = delete;

    // The next row, valid until the next call; nullptr at the end of the
    // file. Raises (CSV, kErrorDatos) for broken quoting.
    const Registro* Siguiente() {
        while (entregados_ == listos_) {
            entregados_ = listos_ = 0;
            if (fin_) return nullptr;
            std::string_view linea;
            if (!lineas_.Siguiente(linea)) {
                fin_ = true;
                if (csv_fini(&p_, AlCampo, AlFinFila, this) != 0)
                    Fallar(kSub, kErrorDatos,
                           EnLinea(donde_, inicioFila_) +
                               ": a quoted field is never closed: the file ends inside it (is it cut short?)",
                           "read");
                if (sinMemoria_) throw std::bad_alloc();
                continue;
            }
            if (inicioFila_ == 0 && linea.find_first_not_of("\r\n") != std::string_view::npos)
                inicioFila_ = lineas_.Numero();
            if (inicioFila_ != 0 && (bytesFila_ += linea.size()) > kMaximoFila)
                Fallar(kSub, kErrorDatos,
                       EnLinea(donde_, inicioFila_) + ": the row is longer than " + std::to_string(kMaximoFila >> 20) +
                           " MiB (is a quote left open?)",
                       "read");
            const std::size_t leidos = csv_parse(&p_, linea.data(), linea.size(), AlCampo, AlFinFila, this);
            if (sinMemoria_) throw std::bad_alloc();
            if (leidos != linea.size()) {
                const int e = csv_error(&p_);
                if (e != CSV_EPARSE) Fallar(kSub, kErrorDatos, EnLinea(donde_, lineas_.Numero()) + ": " + csv_strerror(e), "read");
                Fallar(kSub, kErrorDatos,
                       EnLinea(donde_, lineas_.Numero()) + ", byte " + std::to_string(leidos + 1) +
                           ": a misplaced quote (a field holding quotes is quoted as a whole and its quotes doubled)",
                       "read");
            }
        }
        return &filas_[entregados_++];
    }

private:
    // libcsv's callbacks run inside its C code: they must not throw.
    static void AlCampo(void* datos, std::size_t n, void* yo) noexcept {
        auto& l = *static_cast<LectorCsv*>(yo);
        try {
            Registro& r = l.actual_;
            if (r.total++ >= kMaximoCampos) return;
            if (r.campos.size() < r.total) r.campos.emplace_back();
            Campo& c = r.campos[r.total - 1];
            c.nulo = datos == nullptr;
            c.texto.assign(datos ? static_cast<const char*>(datos) : "", n);
        } catch (...) {
            l.sinMemoria_ = true;
        }
    }
    static void AlFinFila(int, void* yo) noexcept {
        auto& l = *static_cast<LectorCsv*>(yo);
        try {
            // A row ended by a lone CR shares its line with the row before.
            l.actual_.linea = l.inicioFila_ != 0 ? l.inicioFila_ : l.lineas_.Numero();
            l.inicioFila_ = 0;
            l.bytesFila_ = 0;
            if (l.filas_.size() == l.listos_) l.filas_.emplace_back();
            std::swap(l.filas_[l.listos_++], l.actual_);
            l.actual_.total = 0;
        } catch (...) {
            l.sinMemoria_ = true;
        }
    }

    const std::string donde_;
    LectorLineas lineas_;
    csv_parser p_{};
    Registro actual_;
    // Rows finished by the last line fed (more than one only with lone CRs).
    std::vector<Registro> filas_;
    std::size_t listos_ = 0, entregados_ = 0;
    std::size_t inicioFila_ = 0, bytesFila_ = 0;
    bool fin_ = false;
    bool sinMemoria_ = false;
};

class CursorCsv final : public Cursor {
public:
    CursorCsv(std::shared_ptr<const Origen> o, const Consulta& consulta)
        : o_(std::move(o)), donde_(EnFichero(o_->descripcion, consulta)), lector_(*o_, donde_) {
        const ConfigFuente& config = o_->config;
        if (config.cabecera) {
            Cabecera(lector_.Siguiente());
        } else if (!config.columnas.empty()) {
            for (const auto& [nombre, tipo] : config.columnas) columnas_.push_back(nombre);
        } else {
            // The first row is read to count the columns, and given first.
            pendiente_ = lector_.Siguiente();
            if (pendiente_)
                for (std::size_t i = 0; i < std::min(pendiente_->total, kMaximoCampos); ++i)
                    columnas_.push_back("col" + std::to_string(i + 1));
        }
        for (const auto& nombre : columnas_) tipos_.push_back(TipoDeclarado(config, nombre));
        filtro_.emplace(kSub, o_->descripcion, consulta, columnas_);
    }

    const std::vector<std::string>& Columnas() const noexcept override { return columnas_; }

    bool Siguiente(std::vector<Valor>& fila) override {
        if (terminado_) return false;
        try {
            for (;;) {
                const Registro* r = pendiente_ ? std::exchange(pendiente_, nullptr) : lector_.Siguiente();
                if (r == nullptr) {
                    terminado_ = true;
                    return false;
                }
                Convertir(*r, fila);
                if (filtro_->Vacio() || filtro_->Cumple(fila)) return true;
            }
        } catch (...) {
            terminado_ = true;
            throw;
        }
    }

private:
    void Cabecera(const Registro* r) {
        const ConfigFuente& config = o_->config;
        if (r == nullptr) {  // an empty file: no rows, and the declared columns if any
            for (const auto& [nombre, tipo] : config.columnas) columnas_.push_back(nombre);
            return;
        }
        if (r->total > kMaximoCampos)
            Fallar(kSub, kErrorDatos,
                   EnLinea(donde_, r->linea) + ": the header has more than " + std::to_string(kMaximoCampos) + " fields",
                   "read");
        for (std::size_t i = 0; i < r->total; ++i) {
            const std::string& nombre = r->campos[i].texto;
            if (!Utf8Valido(nombre))
                Fallar(kSub, kErrorDatos,
                       EnLinea(donde_, r->linea) + ", column " + std::to_string(i + 1) +
                           ": the column name is not valid UTF-8",
                       "read");
            // A column the header leaves unnamed is still reachable by position.
            columnas_.push_back(nombre.empty() ? "col" + std::to_string(i + 1) : nombre);
        }
        for (const auto& [nombre, tipo] : config.columnas)
            if (std::find(columnas_.begin(), columnas_.end(), nombre) == columnas_.end())
                Fallar(kSub, kErrorDatos,
                       EnLinea(donde_, r->linea) + ": the header has no column \"" + nombre +
                           "\", which the source declares",
                       "read");
    }

    void Convertir(const Registro& r, std::vector<Valor>& fila) const {
        const std::size_t n = columnas_.size();
        if (r.total > kMaximoCampos)
            Fallar(kSub, kErrorDatos,
                   EnLinea(donde_, r.linea) + ": more than " + std::to_string(kMaximoCampos) + " fields", "read");
        if (r.total != n)
            Fallar(kSub, kErrorDatos,
                   EnLinea(donde_, r.linea) + ": " + std::to_string(r.total) + (r.total == 1 ? " field" : " fields") +
                       " where " + std::to_string(n) + (n == 1 ? " is" : " are") + " expected",
                   "read");
        fila.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Campo& c = r.campos[i];
            const TipoColumna tipo = tipos_[i];
            // A quoted empty field ("") is an empty text where texts are
            // allowed; any other empty field is nil.
            if (c.nulo || (c.texto.empty() && tipo != TipoColumna::Auto && tipo != TipoColumna::Texto)) {
                fila[i] = Valor();
                continue;
            }
            if (!Utf8Valido(c.texto))
                Fallar(kSub, kErrorDatos,
                       EnLinea(donde_, r.linea) + ", column \"" + columnas_[i] + "\": the text is not valid UTF-8",
                       "read");
            auto v = ValorDeclarado(tipo, c.texto);
            if (!v) FallarDeclarado(kSub, EnLinea(donde_, r.linea), columnas_[i], tipo, c.texto);
            fila[i] = std::move(*v);
        }
    }

    std::shared_ptr<const Origen> o_;
    std::string donde_;
    LectorCsv lector_;
    std::vector<std::string> columnas_;
    std::vector<TipoColumna> tipos_;
    const Registro* pendiente_ = nullptr;
    std::optional<Filtro> filtro_;
    bool terminado_ = false;
};

using FuenteCsv = FuenteFichero<CursorCsv, Origen>;

}  // namespace

std::unique_ptr<FuenteDatos> AbrirCsv(const ConfigFuente& config) {
    auto o = std::make_shared<Origen>();
    o->config = config;
    o->descripcion = "csv " + config.ruta;
    const char d = config.delimitador;
    if (d == '"' || d == '\n' || d == '\r')
        Fallar(kSub, kErrorAbrir, o->descripcion + ": the delimiter cannot be a quote or a line end", "open");
    // A missing file fails here rather than at the first query.
    { LectorLineas prueba(kSub, config.ruta, o->descripcion); }
    return std::make_unique<FuenteCsv>(std::move(o));
}

}  // namespace ovrin::datos::detalle
