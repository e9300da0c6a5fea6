// JSON Lines files: one JSON object per line, blank lines skipped. Each line
// is parsed on its own through nlohmann's event (SAX) interface, which hands
// over the text of every number: fractions are read from that text as the
// engine reads numbers, never through a binary double. Each cursor reads the
// file through its own handle, one line at a time.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "internal/Comun.h"
#include "internal/Fuentes.h"
#include "internal/LectorLineas.h"
#include "internal/Mapeo.h"

namespace ovrin::datos::detalle {

namespace {

using Json = nlohmann::json;
constexpr const char* kSub = "JSONL";

struct Origen {
    ConfigFuente config;
    std::string descripcion;  // "jsonl f.jsonl"
};

bool EnBlanco(std::string_view linea) noexcept { return linea.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A message of the parser, with the bytes that broke it: kept readable
// when they are no UTF-8.
std::string Legible(std::string m) {
    if (!Utf8Valido(m))
        for (char& c : m)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return m;
}

void AgregarTextoJson(std::string& s, std::string_view t) {
    static constexpr char kHex[] = "0123456789abcdef";
    s += '"';
    for (const char c : t) {
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    s += "\\u00";
                    s += kHex[(c >> 4) & 0xF];
                    s += kHex[c & 0xF];
                } else {
                    s += c;
                }
        }
    }
    s += '"';
}

// The columns a query gives and what each is declared as.
struct Esquema {
    std::vector<std::string> nombres;
    std::vector<TipoColumna> tipos;
    std::unordered_map<std::string, std::size_t> indice;
};

// The events of one line, turned into a row; or, in its other use, the keys
// of the first object gathered as column names. A nested array or object
// becomes its compact JSON text, numbers written as in the file.
class LectorFila {
public:
    LectorFila(const Esquema& c, const std::string& donde) : c_(c), donde_(donde) {}

    // Parses `linea` into `fila` (one value per column, nil for a missing
    // key); with `claves`, gathers the keys of the object instead.
    void Leer(std::string_view linea, std::size_t numero, std::vector<Valor>* fila,
              std::vector<std::string>* claves = nullptr) {
        linea_ = numero;
        // Only the file's last line can lack its line end.
        ultima_ = linea.empty() || linea.back() != '\n';
        tamano_ = linea.size();
        fila_ = fila;
        claves_ = claves;
        profundidad_ = 0;
        columna_ = -1;
        enValor_ = false;
        anidado_ = false;
        if (fila_) fila_->assign(c_.nombres.size(), Valor());
        Json::sax_parse(linea.data(), linea.data() + linea.size(), this);
    }

    // The event interface of the parser. A fault raises at once.
    bool null() { return Escalar(Valor(), "null", Forma::Nulo); }
    bool boolean(bool b) { return Escalar(Valor::Logico(b), b ? "true" : "false", Forma::Logico); }
    bool number_integer(std::int64_t n) {
        return Escalar(Valor::Entero(n), std::to_string(n), Forma::Entero);
    }
    bool number_unsigned(std::uint64_t n) {
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return number_integer(static_cast<std::int64_t>(n));
        const std::string texto = std::to_string(n);
        return Escalar(NumeroDeTexto(texto), texto, Forma::NoEntero);
    }
    bool number_float(double, const std::string& texto) {
        return Escalar(profundidad_ == 1 ? NumeroDeTexto(texto) : Valor(), texto, Forma::NoEntero);
    }
    bool string(std::string& texto) { return Escalar(Valor(), texto, Forma::Texto); }
    bool binary(Json::binary_t&) { return true; }  // never in JSON text
    bool start_object(std::size_t) { return Abrir('{'); }
    bool start_array(std::size_t) { return Abrir('['); }
    bool end_object() { return Cerrar('}'); }
    bool end_array() { return Cerrar(']'); }
    bool key(std::string& k) {
        if (profundidad_ == 1) {
            clave_ = k;
            enValor_ = true;
            if (claves_) {
                if (std::find(claves_->begin(), claves_->end(), k) == claves_->end()) claves_->push_back(k);
            } else {
                const auto it = c_.indice.find(k);
                columna_ = it == c_.indice.end() ? -1 : static_cast<long>(it->second);
            }
        } else if (anidado_) {
            if (coma_) texto_ += ',';
            AgregarTextoJson(texto_, k);
            texto_ += ':';
            coma_ = false;
        }
        return true;
    }
    bool parse_error(std::size_t posicion, const std::string&, const nlohmann::detail::exception& e) {
        std::string m = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 5: why":
        // the line is the file's, not the parser's, and the place is a byte.
        if (const auto p = m.find("] "); m.rfind("[json.exception.", 0) == 0 && p != std::string::npos) m.erase(0, p + 2);
        if (m.rfind("parse error at line ", 0) == 0)
            if (const auto p = m.find(": "); p != std::string::npos) m.erase(0, p + 2);
        std::string donde = EnLinea(donde_, linea_);
        // A string that is no UTF-8 belongs to the column whose value it is.
        if (enValor_ && m.find("UTF-8") != std::string::npos) donde += ", column \"" + clave_ + "\"";
        // Past the last byte: the parser wanted more than the file holds.
        if (ultima_ && posicion > tamano_)
            m += " (the file ends inside this line: is it cut short?)";
        Fallar(kSub, kErrorDatos, Legible(donde + ", byte " + std::to_string(posicion) + ": " + m), "read");
    }

private:
    // NoEntero: a number with a fraction or an exponent, or one beyond 64 bits.
    enum class Forma { Nulo, Logico, Entero, NoEntero, Texto };

    bool Abrir(char c) {
        if (profundidad_ == 0) {
            if (c == '[') NoObjeto();
        } else if (profundidad_ == 1 && columna_ >= 0 && !claves_) {
            const TipoColumna tipo = c_.tipos[static_cast<std::size_t>(columna_)];
            if (tipo != TipoColumna::Auto && tipo != TipoColumna::Texto)
                Fallar(kSub, kErrorDatos,
                       EnLinea(donde_, linea_) + ", column \"" + clave_ + "\": " + (c == '[' ? "an array" : "an object") +
                           " where " + (tipo == TipoColumna::Entero ? "an " : "a ") + NombreTipo(tipo) +
                           " is declared",
                       "read");
            anidado_ = true;
            texto_.clear();
            coma_ = false;
        }
        if (anidado_) {
            if (coma_) texto_ += ',';
            texto_ += c;
            coma_ = false;
        }
        ++profundidad_;
        return true;
    }

    bool Cerrar(char c) {
        --profundidad_;
        if (anidado_) {
            texto_ += c;
            coma_ = true;
        }
        if (profundidad_ == 1) {
            if (anidado_) {
                anidado_ = false;
                Poner(Valor::Texto(texto_));
            }
            enValor_ = false;
        }
        return true;
    }

    // A value that is no array or object: the column's value at the first
    // level, part of a nested value's text below it.
    bool Escalar(Valor natural, std::string_view texto, Forma forma) {
        if (profundidad_ == 0) NoObjeto();
        if (profundidad_ > 1) {
            if (anidado_) {
                if (coma_) texto_ += ',';
                if (forma == Forma::Texto)
                    AgregarTextoJson(texto_, texto);
                else
                    texto_ += texto;
                coma_ = true;
            }
            return true;
        }
        if (columna_ < 0 || claves_) {
            enValor_ = false;
            return true;
        }
        const TipoColumna tipo = c_.tipos[static_cast<std::size_t>(columna_)];
        std::optional<Valor> v;
        switch (forma) {
            case Forma::Nulo: v = Valor(); break;
            case Forma::Logico:
                if (tipo == TipoColumna::Auto || tipo == TipoColumna::Logico) v = std::move(natural);
                break;
            case Forma::Entero:
            case Forma::NoEntero:
                if (tipo == TipoColumna::Auto || tipo == TipoColumna::Numero ||
                    (tipo == TipoColumna::Entero && forma == Forma::Entero))
                    v = std::move(natural);
                break;
            case Forma::Texto:
                // Under Auto a string stays a string, whatever it looks like;
                // an empty one is nil where no text is declared.
                if (tipo == TipoColumna::Auto) v = Valor::Texto(texto);
                if (texto.empty() && tipo != TipoColumna::Texto) v = Valor();
                break;
        }
        if (!v) v = ValorDeclarado(tipo, texto);
        if (!v) FallarDeclarado(kSub, EnLinea(donde_, linea_), clave_, tipo, texto);
        Poner(std::move(*v));
        return true;
    }

    void Poner(Valor v) {
        (*fila_)[static_cast<std::size_t>(columna_)] = std::move(v);
        enValor_ = false;
    }

    [[noreturn]] void NoObjeto() const {
        Fallar(kSub, kErrorDatos, EnLinea(donde_, linea_) + ": the line holds no JSON object", "read");
    }

    const Esquema& c_;
    const std::string& donde_;
    std::size_t linea_ = 0;
    bool ultima_ = false;  // the line has no line end: the file ends with it
    std::size_t tamano_ = 0;
    std::vector<Valor>* fila_ = nullptr;
    std::vector<std::string>* claves_ = nullptr;
    int profundidad_ = 0;
    long columna_ = -1;    // of the current first-level key; -1 for a key of no column
    std::string clave_;    // the current first-level key, for messages
    bool enValor_ = false;  // a first-level key is read and its value not yet
    bool anidado_ = false;  // a nested value of a column is being written
    std::string texto_;
    bool coma_ = false;  // the next element of the nested text takes a comma
};

class CursorJsonl final : public Cursor {
public:
    CursorJsonl(std::shared_ptr<const Origen> o, const Consulta& consulta)
        : o_(std::move(o)), donde_(EnFichero(o_->descripcion, consulta)), lineas_(kSub, o_->config.ruta, donde_),
          lector_(c_, donde_) {
        if (!o_->config.columnas.empty()) {
            for (const auto& [nombre, tipo] : o_->config.columnas) c_.nombres.push_back(nombre);
        } else {
            // The keys of the first object name the columns; that line is
            // then given as the first row.
            std::string_view linea;
            while (lineas_.Siguiente(linea))
                if (!EnBlanco(linea)) {
                    primera_ = std::string(linea);
                    lector_.Leer(linea, lineas_.Numero(), nullptr, &c_.nombres);
                    break;
                }
        }
        for (std::size_t i = 0; i < c_.nombres.size(); ++i) {
            c_.tipos.push_back(TipoDeclarado(o_->config, c_.nombres[i]));
            c_.indice.emplace(c_.nombres[i], i);  // a name declared twice keeps its first place
        }
        filtro_.emplace(kSub, o_->descripcion, consulta, c_.nombres);
    }

    const std::vector<std::string>& Columnas() const noexcept override { return c_.nombres; }

    bool Siguiente(std::vector<Valor>& fila) override {
        if (terminado_) return false;
        try {
            std::string_view linea;
            for (;;) {
                if (primera_) {
                    lector_.Leer(*primera_, lineas_.Numero(), &fila);
                    primera_.reset();
                } else {
                    if (!lineas_.Siguiente(linea)) {
                        terminado_ = true;
                        return false;
                    }
                    if (EnBlanco(linea)) continue;
                    lector_.Leer(linea, lineas_.Numero(), &fila);
                }
                if (filtro_->Vacio() || filtro_->Cumple(fila)) return true;
            }
        } catch (...) {
            terminado_ = true;
            throw;
        }
    }

private:
    std::shared_ptr<const Origen> o_;
    std::string donde_;
    LectorLineas lineas_;
    Esquema c_;
    LectorFila lector_;
    std::optional<std::string> primera_;
    std::optional<Filtro> filtro_;
    bool terminado_ = false;
};

using FuenteJsonl = FuenteFichero<CursorJsonl, Origen>;

}  // namespace

std::unique_ptr<FuenteDatos> AbrirJsonl(const ConfigFuente& config) {
    auto o = std::make_shared<Origen>();
    o->config = config;
    o->descripcion = "jsonl " + config.ruta;
    // A missing file fails here rather than at the first query.
    { LectorLineas prueba(kSub, config.ruta, o->descripcion); }
    return std::make_unique<FuenteJsonl>(std::move(o));
}

}  // namespace ovrin::datos::detalle
