/*
 * Converts between JSON text and the engine's Valor. Reading goes through nlohmann's SAX parser: a
 * counting iterator tracks how many bytes have been consumed, and Constructor builds the value on
 * a stack of open containers, which lets every failure be reported with a line and column.
 * Single-key objects whose key is a tag ($date, $timestamp, $bytes, $ref, $callable, $object,
 * $hash) stand for values JSON cannot hold. Escritor writes the same tags back and rejects
 * self-containing or over-deep values. The string escaping, UTF-8 checks and ISO date and time
 * formatting at the end are shared by both directions.
 */
#include "Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "values/Conversiones.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::herramienta {

namespace {

// The callable of {"$callable": VALUE}: answers VALUE whatever it is given.
class InvocableFijo : public Invocable {
public:
    // Wraps a fixed value; Escritor recognises this class and writes the wrapped value back under
    // "$callable".
    explicit InvocableFijo(Valor v) : valor(std::move(v)) {}
    Valor Invocar(std::span<const Valor>) override { return valor; }
    Valor valor;
};

// The tags recognised both when reading and when writing.
constexpr std::string_view kEtiquetas[] = {"$date",     "$timestamp", "$bytes", "$ref",
                                           "$callable", "$object",    "$hash"};

bool EsEtiqueta(std::string_view clave) {
    for (auto e : kEtiquetas)
        if (clave == e) return true;
    return false;
}

// Walks the text one byte at a time and counts the bytes the parser has
// taken, so that a failure found while building a value can say where.
struct IteradorContado {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // p is the current byte. leidos points at a counter shared by every copy the parser makes, so
    // Constructor can read the progress through its reference.
    const char* p = nullptr;
    std::size_t* leidos = nullptr;

    reference operator*() const { return *p; }
    IteradorContado& operator++() {
        ++p;
        ++*leidos;
        return *this;
    }
    IteradorContado operator++(int) {
        IteradorContado t = *this;
        ++*this;
        return t;
    }
    // Equality compares positions only, which is enough for the parser's comparison against the
    // end iterator.
    bool operator==(const IteradorContado& o) const { return p == o.p; }
};

// Accepts either letter case; the writer produces upper case.
int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly `n` digits at `pos`; -1 when they are not all digits.
int Digitos(std::string_view s, std::size_t pos, std::size_t n) {
    // Fails when the digits would run past the end of the string; otherwise r accumulates them in
    // base ten.
    if (pos + n > s.size()) return -1;
    int r = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        r = r * 10 + (s[i] - '0');
    }
    return r;
}

// "YYYY-MM-DD" to a day number; nullopt when malformed or impossible.
std::optional<std::int32_t> LeerFechaIso(std::string_view s) {
    // Fixed layout only, with the dashes at byte offsets 4 and 7. FechaDesdePartes rejects
    // impossible dates by returning kFechaVacia.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    int a = Digitos(s, 0, 4), m = Digitos(s, 5, 2), d = Digitos(s, 8, 2);
    if (a < 0 || m < 0 || d < 0) return std::nullopt;
    std::int32_t dia = FechaDesdePartes(a, m, d);
    if (dia == kFechaVacia) return std::nullopt;
    return dia;
}

// "HH:MM:SS" with an optional fraction of 1 to 3 digits, to milliseconds.
std::optional<std::int32_t> LeerHoraIso(std::string_view s) {
    if (s.size() < 8 || s[2] != ':' || s[5] != ':') return std::nullopt;
    int h = Digitos(s, 0, 2), mi = Digitos(s, 3, 2), se = Digitos(s, 6, 2);
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59) return std::nullopt;
    int ms = 0;
    if (s.size() > 8) {
        // The fraction may have 1 to 3 digits and is scaled to milliseconds. For example,
        // "12:30:05.5" has n = 1, f = 5 and ms = 500, giving ((12*60+30)*60+5)*1000+500 =
        // 45005500.
        std::size_t n = s.size() - 9;
        if (s[8] != '.' || n < 1 || n > 3) return std::nullopt;
        int f = Digitos(s, 9, n);
        if (f < 0) return std::nullopt;
        ms = n == 1 ? f * 100 : (n == 2 ? f * 10 : f);
    }
    return ((h * 60 + mi) * 60 + se) * 1000 + ms;
}

// Builds the Valor while the parser walks the text (nlohmann's SAX events).
class Constructor {
public:
    // leidos is the byte counter that the iterators advance. Fallar copies it so that a failure
    // found while building a value can be located.
    Constructor(const ResolverReferencia& resolver, const std::size_t& leidos)
        : resolver_(resolver), leidos_(leidos) {}

    Valor raiz;
    std::string error;
    // Also set by parse_error, from the parser's own position.
    std::size_t posicionError = 0;  // bytes read when `error` was set
    bool errorDeSintaxis = false;

    bool null() { return Colocar(Valor()); }
    bool boolean(bool b) { return Colocar(Valor::Logico(b)); }
    // Integers go through TextoANumero as decimal text, like plain decimals, so the engine's
    // number reader decides their representation.
    bool number_integer(std::int64_t n) { return Colocar(TextoANumero(std::to_string(n))); }
    bool number_unsigned(std::uint64_t n) { return Colocar(TextoANumero(std::to_string(n))); }
    bool number_float(double d, const std::string& s) {
        auto e = s.find_first_of("eE");
        if (e == std::string::npos) return Colocar(TextoANumero(s));
        // The engine's reader has no exponent ("1e3" would read as 1), so an
        // exponent literal keeps its value and takes the decimals it implies.
        if (!std::isfinite(d)) return Fallar("number out of range: " + s);
        auto punto = s.find('.');
        // Derives the decimals from the literal. For "1.25e1", fraccion = 2 and exponente = 1, so
        // 1 decimal and 12.5. For "1e3", decimales = -3, which gives the integer 1000. For "5e-2",
        // decimales = 2, giving 0.05 with two decimals.
        long fraccion = punto != std::string::npos && punto < e ? static_cast<long>(e - punto - 1) : 0;
        long exponente = std::strtol(s.c_str() + e + 1, nullptr, 10);
        long decimales = fraccion - exponente;
        // Stays integral only while the value fits in a 64-bit integer; larger ones become floats.
        // The decimal count is capped at 255.
        if (decimales <= 0 && std::fabs(d) < 9.2e18) return Colocar(Valor::Entero(static_cast<std::int64_t>(d)));
        return Colocar(Valor::Flotante(d, static_cast<int>(std::min(decimales, 255L))));
    }
    bool string(std::string& s) { return Colocar(Valor::Texto(s)); }
    bool binary(nlohmann::json::binary_t&) { return Fallar("binary values are not JSON"); }
    bool start_object(std::size_t) { return Abrir(Valor::NuevoHash()); }
    bool key(std::string& k) {
        // The key is kept on the open object's frame until its value arrives in Colocar.
        pila_.back().clave = std::move(k);
        return true;
    }
    bool end_object() {
        Valor v = std::move(pila_.back().contenedor);
        pila_.pop_back();
        const ValorHash& h = v.ComoHash();
        // A lone tag key turns the object into the tagged value. If the tag's payload is rejected,
        // parsing stops.
        if (h.Tamano() == 1 && h.Entradas()[0].first.EsTexto() && EsEtiqueta(h.Entradas()[0].first.ComoTexto())) {
            std::optional<Valor> r = Etiqueta(h.Entradas()[0].first.ComoTexto(), h.Entradas()[0].second);
            if (!r) return false;
            return Colocar(std::move(*r));
        }
        return Colocar(std::move(v));
    }
    bool start_array(std::size_t) { return Abrir(Valor::NuevoArray()); }
    bool end_array() {
        Valor v = std::move(pila_.back().contenedor);
        pila_.pop_back();
        return Colocar(std::move(v));
    }
    // Returning false stops the parse, so the first syntax error is the one reported.
    bool parse_error(std::size_t posicion, const std::string&, const nlohmann::detail::exception& ex) {
        std::string m = ex.what();
        // Drop the library's "[json.exception...] parse error at line L,
        // column C: " prefix; the position is reported in our own form.
        auto col = m.find("column ");
        auto dos = col == std::string::npos ? std::string::npos : m.find(": ", col);
        error = dos == std::string::npos ? m : m.substr(dos + 2);
        posicionError = posicion;
        errorDeSintaxis = true;
        return false;
    }

private:
    // One open container and the key waiting for its next value; pila_ holds one frame per nesting
    // level.
    struct Marco {
        Valor contenedor;
        std::string clave;
    };
    std::vector<Marco> pila_;
    const ResolverReferencia& resolver_;
    const std::size_t& leidos_;

    bool Fallar(std::string mensaje) {
        // Only the first failure is kept, together with its position.
        if (error.empty()) {
            error = std::move(mensaje);
            posicionError = leidos_;
        }
        return false;
    }

    bool Abrir(Valor contenedor) {
        // Limits the number of open containers to kProfundidadJson.
        if (pila_.size() >= static_cast<std::size_t>(kProfundidadJson))
            return Fallar("nesting deeper than " + std::to_string(kProfundidadJson) + " levels");
        pila_.push_back({std::move(contenedor), {}});
        return true;
    }

    bool Colocar(Valor v) {
        // With nothing open, the value is the document's root.
        if (pila_.empty()) {
            raiz = std::move(v);
            return true;
        }
        Marco& m = pila_.back();
        if (m.contenedor.EsHash())
            m.contenedor.ComoHash().Asignar(m.clave, std::move(v));
        else
            m.contenedor.ComoArray().Agregar(std::move(v));
        return true;
    }

    std::optional<Valor> Etiqueta(std::string_view etiqueta, const Valor& v) {
        auto falla = [&](std::string m) -> std::optional<Valor> {
            Fallar(std::string(etiqueta) + ": " + m);
            return std::nullopt;
        };
        // "$callable" accepts a payload of any kind; the other tags check their payload type
        // below.
        if (etiqueta == "$callable") return Valor::Callable(Crear<InvocableFijo>(v));
        if (etiqueta == "$object") return falla("objects are created with a \"new\" request, not written");
        if (etiqueta == "$hash") return Hash(v, falla);
        if (!v.EsTexto()) return falla("expects a string");
        std::string_view s = v.ComoTexto();
        if (etiqueta == "$date") {
            // The empty string stands for the empty date, matching what FechaIso writes for
            // kFechaVacia.
            if (s.empty()) return Valor::Fecha(kFechaVacia);
            auto d = LeerFechaIso(s);
            if (!d) return falla("expects a valid date as \"YYYY-MM-DD\" or \"\"");
            return Valor::Fecha(*d);
        }
        if (etiqueta == "$timestamp") {
            if (s.empty()) return Valor::Marca(kFechaVacia, 0);
            std::optional<std::int32_t> d = kFechaVacia;
            std::optional<std::int32_t> ms = 0;
            // A value with a dash at offset 4 starts with a date, which may be followed by a space
            // or "T" and a time. Anything else is a bare time with an empty date, and a date alone
            // gets 0 ms.
            if (s.size() >= 10 && s[4] == '-') {
                d = LeerFechaIso(s.substr(0, 10));
                if (s.size() > 10) ms = (s[10] == ' ' || s[10] == 'T') ? LeerHoraIso(s.substr(11)) : std::nullopt;
            } else {
                ms = LeerHoraIso(s);
            }
            if (!d || !ms) return falla("expects \"YYYY-MM-DD HH:MM:SS.fff\"");
            return Valor::Marca(*d, *ms);
        }
        if (etiqueta == "$bytes") {
            // Two hex digits per byte, so an odd length cannot be decoded.
            if (s.size() % 2 != 0) return falla("expects an even number of hexadecimal digits");
            std::string bytes;
            bytes.reserve(s.size() / 2);
            for (std::size_t i = 0; i < s.size(); i += 2) {
                int a = ValorHex(s[i]), b = ValorHex(s[i + 1]);
                if (a < 0 || b < 0) return falla("expects hexadecimal digits");
                bytes.push_back(static_cast<char>(a * 16 + b));
            }
            return Valor::Texto(bytes);
        }
        // "$ref"
        if (!resolver_) return falla("names cannot be used here");
        auto r = resolver_(s);
        if (!r) return falla("unknown name \"" + Utf8Saneado(s) + "\"");
        return r;
    }

    template <class Falla>
    std::optional<Valor> Hash(const Valor& v, Falla& falla) {
        if (!v.EsArray()) return falla("expects an array of [KEY, VALUE] pairs");
        Valor h = Valor::NuevoHash();
        for (const Valor& par : v.ComoArray().Elementos()) {
            // Each pair must have exactly two elements. Only texts, numbers, dates and timestamps
            // may be keys, and a later pair with the same key is passed to Asignar again.
            if (!par.EsArray() || par.ComoArray().Tamano() != 2) return falla("expects an array of [KEY, VALUE] pairs");
            const Valor& clave = par.ComoArray().Elementos()[0];
            if (!clave.EsTexto() && !clave.EsNumero() && !clave.EsFecha() && !clave.EsMarca())
                return falla("a key must be a text, a number, a date or a timestamp");
            h.ComoHash().Asignar(clave, par.ComoArray().Elementos()[1]);
        }
        return h;
    }
};

// 1-based line and column of the byte at `indice` (0-based).
void Ubicar(std::string_view texto, std::size_t indice, ErrorJson& error) {
    if (indice > texto.size()) indice = texto.size();
    std::size_t linea = 1, inicio = 0;
    for (std::size_t i = 0; i < indice; ++i) {
        if (texto[i] == '\n') {
            ++linea;
            inicio = i + 1;
        }
    }
    error.linea = linea;
    error.columna = indice - inicio + 1;
}

void EscribirNumero(const Valor& v, std::string& out) {
    if (v.EsEntero()) {
        out += std::to_string(v.ComoEntero());
        return;
    }
    double d = v.ComoDoble();
    // Infinities and NaN have no JSON form and are written as null.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // With its own decimal count when that loses nothing, so that 2.50 comes
    // back as 2.50 and reads back with the same count.
    int dec = v.Decimales();
    char buf[64];
    // Tries the value's own decimal count first and keeps that text only if it parses back to the
    // same double. A zero-decimal float gets ".0" appended so that it reads back as a float, e.g.
    // 3 becomes "3.0".
    if (dec <= 17 && std::fabs(d) < 1e17) {
        int n = std::snprintf(buf, sizeof buf, "%.*f", dec, d);
        if (n > 0 && n < static_cast<int>(sizeof buf) && std::strtod(buf, nullptr) == d) {
            out.append(buf, static_cast<std::size_t>(n));
            if (dec == 0) out += ".0";
            return;
        }
    }
    // Otherwise writes the shortest text that round-trips, adding ".0" when it shows neither a
    // point nor an exponent.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    out += s;
    if (s.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

void EscribirHex(std::string_view s, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : s) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
}

void EscribirTexto(std::string_view s, std::string& out) {
    // Text that is not valid UTF-8 cannot be a JSON string, so it is written as hex under
    // "$bytes", which the reader turns back into the same bytes.
    if (EsUtf8Valido(s)) {
        EscribirCadena(s, out);
        return;
    }
    out += "{\"$bytes\": \"";
    EscribirHex(s, out);
    out += "\"}";
}

// Writes one Valor into a caller's string. camino_ is the chain of containers currently being
// written, used to detect a value that contains itself and to limit nesting.
class Escritor {
public:
    explicit Escritor(std::string& out) : out_(out) {}

    void Escribir(const Valor& v) {
        switch (v.Tipo()) {
            case TipoValor::Nil: out_ += "null"; return;
            case TipoValor::Logico: out_ += v.ComoLogico() ? "true" : "false"; return;
            case TipoValor::Numero: EscribirNumero(v, out_); return;
            case TipoValor::Texto: EscribirTexto(v.ComoTexto(), out_); return;
            case TipoValor::Fecha:
                out_ += "{\"$date\": ";
                EscribirCadena(FechaIso(v.ComoDia()), out_);
                out_ += "}";
                return;
            case TipoValor::Marca:
                out_ += "{\"$timestamp\": ";
                EscribirCadena(MarcaIso(v.ComoDia(), v.ComoMs()), out_);
                out_ += "}";
                return;
            case TipoValor::Array: Array(v); return;
            case TipoValor::Hash: Hash(v); return;
            case TipoValor::Objeto:
                out_ += "{\"$object\": ";
                EscribirTexto(v.ComoObjeto().NombreClase(), out_);
                out_ += "}";
                return;
            case TipoValor::Callable: {
                out_ += "{\"$callable\": ";
                // Only a fixed-value callable can be written back; any other callable is written
                // as null inside the tag.
                auto* fijo = dynamic_cast<InvocableFijo*>(&v.ComoCallable());
                if (fijo) {
                    Entrar(fijo);
                    Escribir(fijo->valor);
                    Salir();
                } else {
                    out_ += "null";
                }
                out_ += "}";
                return;
            }
        }
    }

private:
    std::string& out_;
    std::vector<const void*> camino_;

    void Entrar(const void* p) {
        // Throws when the container is already on the path, or when the path has reached
        // kProfundidadJson entries.
        for (const void* q : camino_)
            if (q == p) throw ErrorEscritura("the value contains itself");
        if (camino_.size() >= static_cast<std::size_t>(kProfundidadJson))
            throw ErrorEscritura("the value is nested deeper than " + std::to_string(kProfundidadJson) + " levels");
        camino_.push_back(p);
    }
    void Salir() { camino_.pop_back(); }

    void Array(const Valor& v) {
        const ValorArray& a = v.ComoArray();
        Entrar(&a);
        out_ += "[";
        bool primero = true;
        for (const Valor& e : a.Elementos()) {
            if (!primero) out_ += ", ";
            primero = false;
            Escribir(e);
        }
        out_ += "]";
        Salir();
    }

    void Hash(const Valor& v) {
        const ValorHash& h = v.ComoHash();
        Entrar(&h);
        // A plain object needs text keys that are valid UTF-8; a lone key
        // spelled like a tag would read back as that tag.
        bool plano = true;
        for (const auto& [k, _] : h.Entradas())
            if (!k.EsTexto() || !EsUtf8Valido(k.ComoTexto())) plano = false;
        // A single text key that spells a tag would read back as that tag, so such a record is
        // written in the "$hash" pair form instead.
        if (h.Tamano() == 1 && plano && EsEtiqueta(h.Entradas()[0].first.ComoTexto())) plano = false;
        bool primero = true;
        if (plano) {
            out_ += "{";
            for (const auto& [k, e] : h.Entradas()) {
                if (!primero) out_ += ", ";
                primero = false;
                EscribirCadena(k.ComoTexto(), out_);
                out_ += ": ";
                Escribir(e);
            }
            out_ += "}";
        } else {
            // The pair form keeps keys that are not text and keys that are not valid UTF-8,
            // because each key is written as a value of its own.
            out_ += "{\"$hash\": [";
            for (const auto& [k, e] : h.Entradas()) {
                if (!primero) out_ += ", ";
                primero = false;
                out_ += "[";
                Escribir(k);
                out_ += ", ";
                Escribir(e);
                out_ += "]";
            }
            out_ += "]}";
        }
        Salir();
    }
};

}  // namespace

// Formats the position set by Ubicar in front of the message.
std::string ErrorJson::Describir() const {
    return "line " + std::to_string(linea) + ", column " + std::to_string(columna) + ": " + mensaje;
}

// On failure, returns nil and fills error with a message and a 1-based position; success is told
// apart by the returned value, not by error.
Valor LeerJson(std::string_view texto, const ResolverReferencia& resolver, ErrorJson& error) {
    // The parser takes a NUL byte for the end of the input and would accept
    // whatever follows it; JSON has no place for one outside an escape.
    if (auto nul = texto.find('\0'); nul != std::string_view::npos) {
        error.mensaje = "a NUL byte is not valid JSON";
        Ubicar(texto, nul, error);
        return Valor();
    }
    std::size_t leidos = 0;
    Constructor c(resolver, leidos);
    IteradorContado inicio{texto.data(), &leidos};
    IteradorContado fin{texto.data() + texto.size(), &leidos};
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(inicio, fin, &c);
    } catch (const std::exception& e) {
        // Allocation failures and the like while building the value.
        c.error = e.what();
        c.posicionError = leidos;
    }
    if (ok) return std::move(c.raiz);
    error.mensaje = Utf8Saneado(c.error.empty() ? "invalid JSON" : c.error);
    // The parser counts the byte it stopped at; our own failures are found
    // after the byte that completed the value.
    std::size_t indice = c.posicionError > 0 ? c.posicionError - 1 : 0;
    Ubicar(texto, indice, error);
    return Valor();
}

std::string EscribirJson(const Valor& v) {
    std::string s;
    EscribirJson(v, s);
    return s;
}

void EscribirJson(const Valor& v, std::string& salida) { Escritor(salida).Escribir(v); }

void EscribirCadena(std::string_view s, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 15]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 (overlong forms,
// surrogates and code points above U+10FFFF are not valid).
std::size_t SecuenciaUtf8(std::string_view s, std::size_t i) noexcept {
    // Applies the UTF-8 bounds. Leads C0, C1 and F5 and above are rejected, as are stray
    // continuation bytes. After E0 the second byte must be A0 or higher (overlong forms), after ED
    // at most 9F (surrogates), after F0 at least 90, and after F4 at most 8F (the U+10FFFF
    // ceiling).
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned char min = 0x80, max = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) min = 0xA0;
        if (c == 0xED) max = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) min = 0x90;
        if (c == 0xF4) max = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string is invalid.
    if (i + n > s.size()) return 0;
    if (b(i + 1) < min || b(i + 1) > max) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

bool EsUtf8Valido(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = SecuenciaUtf8(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Utf8Saneado(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = SecuenciaUtf8(s, i);
        if (n == 0) {
            // Each invalid byte is replaced on its own by U+FFFD, and the scan moves on by one
            // byte.
            r += "\xEF\xBF\xBD";
            ++i;
        } else {
            r.append(s.substr(i, n));
            i += n;
        }
    }
    return r;
}

std::string FechaIso(std::int32_t dia) {
    // The empty date is written as "", which the "$date" reader takes back as the empty date.
    if (dia == kFechaVacia) return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", AnioDeFecha(dia), MesDeFecha(dia), DiaDeFecha(dia));
    return buf;
}

std::string MarcaIso(std::int32_t dia, std::int32_t ms) {
    // Empty date and zero time give "". An empty date with a time gives the time alone, and a
    // negative millisecond count prints as midnight. For example, 45005500 ms prints as
    // 12:30:05.500.
    if (dia == kFechaVacia && ms == 0) return "";
    long t = ms < 0 ? 0 : ms;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld.%03ld", t / 3600000, t / 60000 % 60, t / 1000 % 60, t % 1000);
    if (dia == kFechaVacia) return buf;
    return FechaIso(dia) + " " + buf;
}

}  // namespace ovrin::herramienta
