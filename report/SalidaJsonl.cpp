// JSON Lines: one object per printed band, written to a buffer and handed to
// the stream in large pieces.
#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Salida.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ValorArray.h"

namespace ovrin::informe {

namespace {

void Dos(int v, std::string& s) {
    s += static_cast<char>('0' + v / 10 % 10);
    s += static_cast<char>('0' + v % 10);
}

void Fecha(std::int32_t dia, std::string& s) {
    if (dia == kFechaVacia) return;
    const int a = AnioDeFecha(dia);
    Dos(a / 100, s);
    Dos(a % 100, s);
    s += '-';
    Dos(MesDeFecha(dia), s);
    s += '-';
    Dos(DiaDeFecha(dia), s);
}

// Bytes that go over as they are: printable ASCII but the quote and the
// backslash.
constexpr std::array<bool, 256> kLlano = [] {
    std::array<bool, 256> t{};
    for (int b = 0x20; b < 0x80; ++b) t[static_cast<std::size_t>(b)] = b != '"' && b != '\\';
    return t;
}();

}  // namespace

void EscribirTextoJson(std::string_view t, std::string& s) {
    static constexpr char kHex[] = "0123456789abcdef";
    s += '"';
    std::size_t i = 0;
    while (i < t.size()) {
        // Plain ASCII goes over in one piece.
        std::size_t j = i;
        while (j < t.size() && kLlano[static_cast<unsigned char>(t[j])]) ++j;
        if (j > i) {
            s.append(t.data() + i, j - i);
            i = j;
            continue;
        }
        const auto c = static_cast<unsigned char>(t[i]);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            switch (c) {
                case '\n': s += "\\n"; break;
                case '\r': s += "\\r"; break;
                case '\t': s += "\\t"; break;
                default:
                    s += "\\u00";
                    s += kHex[c >> 4];
                    s += kHex[c & 15];
            }
            ++i;
        } else if (c < 0x80) {
            s += static_cast<char>(c);
            ++i;
        } else {
            // Copy a valid UTF-8 sequence; anything else becomes U+FFFD.
            const std::size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            bool valido = n > 0 && i + n <= t.size() && !(n == 2 && c < 0xC2) && !(n == 4 && c > 0xF4);
            for (std::size_t k = 1; valido && k < n; ++k)
                valido = (static_cast<unsigned char>(t[i + k]) & 0xC0) == 0x80;
            if (valido && n == 3) {
                const auto b1 = static_cast<unsigned char>(t[i + 1]);
                valido = !(c == 0xE0 && b1 < 0xA0) && !(c == 0xED && b1 >= 0xA0);
            }
            if (valido && n == 4) {
                const auto b1 = static_cast<unsigned char>(t[i + 1]);
                valido = !(c == 0xF0 && b1 < 0x90) && !(c == 0xF4 && b1 >= 0x90);
            }
            if (valido) {
                s.append(t.substr(i, n));
                i += n;
            } else {
                s += "\xEF\xBF\xBD";
                ++i;
            }
        }
    }
    s += '"';
}

void EscribirValorJson(const Valor& v, std::string& s) {
    switch (v.Tipo()) {
        case TipoValor::Nil: s += "null"; return;
        case TipoValor::Logico: s += v.ComoLogico() ? "true" : "false"; return;
        case TipoValor::Numero: {
            const double d = v.ComoDoble();
            if (!v.EsEntero() && (d != d || d - d != 0)) {
                s += "null";  // JSON has no infinity or NaN
            } else {
                s += TextoDeNumero(v);
            }
            return;
        }
        case TipoValor::Texto: EscribirTextoJson(v.ComoTexto(), s); return;
        case TipoValor::Fecha:
            s += '"';
            Fecha(v.ComoDia(), s);
            s += '"';
            return;
        case TipoValor::Marca: {
            s += '"';
            Fecha(v.ComoDia(), s);
            if (v.ComoDia() != kFechaVacia) s += ' ';
            const std::int32_t ms = v.ComoMs();
            Dos(ms / 3600000, s);
            s += ':';
            Dos(ms / 60000 % 60, s);
            s += ':';
            Dos(ms / 1000 % 60, s);
            s += '.';
            s += static_cast<char>('0' + ms / 100 % 10);
            Dos(ms % 100, s);
            s += '"';
            return;
        }
        case TipoValor::Array: {
            s += '[';
            bool primero = true;
            for (const Valor& e : v.ComoArray().Elementos()) {
                if (!primero) s += ',';
                primero = false;
                if (e.EsArray() || e.EsHash()) s += "null";  // one level is all a field gives
                else EscribirValorJson(e, s);
            }
            s += ']';
            return;
        }
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: s += "null"; return;
    }
}

namespace {

class SalidaJsonl final : public Salida {
public:
    // Without a stream: a worker's copy, whose bytes stay in memory.
    explicit SalidaJsonl(std::ostream* o) : o_(o) { buf_.reserve(o ? 1 << 17 : 1 << 12); }
    bool NecesitaTexto() const override { return false; }
    bool NecesitaSimbolos() const override { return false; }
    ~SalidaJsonl() override { Volcar(); }

    std::unique_ptr<Salida> CopiaEnMemoria() const override { return std::make_unique<SalidaJsonl>(nullptr); }
    void TomarBytes(std::string& bytes) override {
        bytes.clear();
        buf_.swap(bytes);
    }
    void EscribirBytes(std::string_view bytes) override {
        if (buf_.size() + bytes.size() < kVolcado) {
            buf_ += bytes;
            return;
        }
        // A large document goes out as it is rather than through the buffer,
        // which would keep its size for good.
        Volcar();
        if (o_) o_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    void Banda(const BandaImpresa& b) override {
        Piezas& p = PiezasDe(*b.banda);
        buf_ += "{\"document\":";
        Numero(b.documento);
        buf_ += ",\"page\":";
        Numero(b.pagina);
        buf_ += ",\"pages\":";
        Numero(b.totalPaginas);
        buf_ += p.banda;
        if (b.registro >= 0) {
            buf_ += ",\"record\":";
            Numero(b.registro + 1);
        }
        buf_ += ",\"fields\":{";
        for (std::size_t i = 0; i < b.campos.size(); ++i) {
            const CampoImpreso& c = b.campos[i];
            // The field's name and, for a literal, its whole text, escaped
            // once per band: they never change between records.
            if (i == p.campos.size()) p.campos.emplace_back();
            PiezaCampo& pieza = p.campos[i];
            if (!pieza.Describe(*c.campo)) pieza.Hacer(*c.campo, i > 0);
            buf_ += pieza.json;
            if (!c.campo->barcode.empty()) {
                EscribirValorJson(c.valor, buf_);
                if (c.error) {
                    buf_ += ",\"error\":";
                    EscribirTextoJson(c.texto, buf_);
                }
                buf_ += '}';
            } else if (!c.campo->formula.empty()) {
                EscribirValorJson(c.valor, buf_);
            }
        }
        buf_ += "}}\n";
        if (buf_.size() >= kVolcado) Volcar();
    }

    void Fin() override {
        Volcar();
        if (o_) o_->flush();
    }

private:
    // `,"name":` and what follows it up to the value: a literal's text, or a
    // barcode's type up to its content. It is kept with what it was made
    // from and used only while the field still says the same: an output may
    // serve several definitions, one after another at the same addresses.
    struct PiezaCampo {
        std::string nombre, barcode, texto;
        bool literal = false;
        std::string json;  // made for its place: with a leading comma after the first field

        bool Describe(const Campo& c) const {
            return !json.empty() && nombre == c.nombre && barcode == c.barcode && literal == c.formula.empty() &&
                   (!literal || texto == c.texto);
        }
        void Hacer(const Campo& c, bool conComa) {
            nombre = c.nombre;
            barcode = c.barcode;
            literal = c.formula.empty();
            texto = literal ? c.texto : std::string();
            json.clear();
            if (conComa) json += ',';
            EscribirTextoJson(nombre, json);
            json += ':';
            if (!barcode.empty()) {
                json += "{\"barcode\":";
                EscribirTextoJson(barcode, json);
                json += ",\"content\":";
            } else if (literal) {
                EscribirTextoJson(texto, json);
            }
        }
    };
    // What a band writes the same way for every record.
    struct Piezas {
        std::string nombre;
        std::string banda;  // ,"band":"name"
        std::vector<PiezaCampo> campos;
    };
    static constexpr std::size_t kVolcado = 1 << 16;
    std::ostream* const o_;
    std::string buf_;
    std::unordered_map<const informe::Banda*, Piezas> piezas_;
    const informe::Banda* ultima_ = nullptr;
    Piezas* ultimas_ = nullptr;

    Piezas& PiezasDe(const informe::Banda& b) {
        Piezas& p = &b == ultima_ ? *ultimas_ : piezas_[&b];
        if (p.banda.empty() || p.nombre != b.nombre) {
            p.nombre = b.nombre;
            p.banda = ",\"band\":";
            EscribirTextoJson(b.nombre, p.banda);
        }
        ultima_ = &b;
        ultimas_ = &p;
        return p;
    }

    void Numero(std::int64_t n) {
        char t[24];
        const auto r = std::to_chars(t, t + sizeof t, n);
        buf_.append(t, r.ptr);
    }

    void Volcar() {
        if (!o_) return;
        o_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        buf_.clear();
    }
};

}  // namespace

std::unique_ptr<Salida> CrearSalidaJsonl(std::ostream& salida) { return std::make_unique<SalidaJsonl>(&salida); }

}  // namespace ovrin::informe
