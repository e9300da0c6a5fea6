/*
 * Parses JSON text into NodoJson trees with a recursive-descent reader over a string_view and a
 * single cursor. Lector tracks the cursor, the current line and the offset where that line began,
 * so every node and every failure gets a 1-based line and a byte-based column. Valor picks Objeto,
 * Lista, Cadena, Literal or Numero from the first character, and the container readers call back
 * into Valor one level deeper. Any step that fails answers false after the shared
 * ErrorSintaxisJson is filled, and that false travels straight up with no further parsing.
 */
#include "JsonDoc.h"

#include <cstdint>

namespace ovrin::informe {

NodoJson::NodoJson() = default;
NodoJson::NodoJson(const NodoJson&) = default;
NodoJson::NodoJson(NodoJson&&) noexcept = default;
NodoJson& NodoJson::operator=(const NodoJson&) = default;
NodoJson& NodoJson::operator=(NodoJson&&) noexcept = default;
NodoJson::~NodoJson() = default;

namespace {

// The root is depth 0 and a container at depth 128 or more is refused, so 128 nested containers
// are read and the 129th fails.
constexpr int kProfundidadMaxima = 128;

class Lector {
public:
    // Keeps a view of the text rather than a copy, so the text must outlive the reader.
    Lector(std::string_view t, ErrorSintaxisJson& e) : t_(t), error_(e) {}

    // Blanks may surround the single top-level value; anything left over, such as a second value,
    // is refused with the cursor on it.
    bool Documento(NodoJson& raiz) {
        Blancos();
        if (!Valor(raiz, 0)) return false;
        Blancos();
        if (pos_ != t_.size()) return Fallo("unexpected text after the document");
        return true;
    }

private:
    std::string_view t_;
    ErrorSintaxisJson& error_;
    std::size_t pos_ = 0;
    std::size_t linea_ = 1;
    std::size_t inicioLinea_ = 0;

    // Always answers false so callers can write return Fallo(...). The column counts bytes, so a
    // multi-byte character earlier on the line moves it by more than one.
    bool Fallo(std::string mensaje) {
        error_.mensaje = std::move(mensaje);
        error_.linea = linea_;
        error_.columna = pos_ - inicioLinea_ + 1;
        return false;
    }

    // Only space, tab, carriage return and line feed count as blanks, and only a line feed
    // advances the line, so a CRLF ending counts once.
    void Blancos() {
        while (pos_ < t_.size()) {
            char c = t_[pos_];
            if (c == '\n') {
                ++pos_;
                ++linea_;
                inicioLinea_ = pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else {
                break;
            }
        }
    }

    // substr clamps at the end of the text, so a truncated word such as tru compares unequal and
    // fails instead of reading past the end.
    bool Literal(std::string_view palabra) {
        if (t_.substr(pos_, palabra.size()) != palabra) return Fallo("invalid literal");
        pos_ += palabra.size();
        return true;
    }

    // The position is recorded before dispatch, so it names the value's first character; any
    // unmatched character goes to Numero, which reports an invalid value.
    bool Valor(NodoJson& n, int profundidad) {
        n.linea = linea_;
        n.columna = pos_ - inicioLinea_ + 1;
        if (pos_ >= t_.size()) return Fallo("unexpected end of the document");
        switch (t_[pos_]) {
            case '{': return Objeto(n, profundidad);
            case '[': return Lista(n, profundidad);
            case '"': n.tipo = NodoJson::Tipo::Texto; return Cadena(n.texto);
            case 't': n.tipo = NodoJson::Tipo::Logico; n.logico = true; return Literal("true");
            case 'f': n.tipo = NodoJson::Tipo::Logico; return Literal("false");
            case 'n': n.tipo = NodoJson::Tipo::Nulo; return Literal("null");
            default: return Numero(n);
        }
    }

    // Entered on the opening brace. The pair is appended before its value is parsed, so the value
    // is built in place and members keep text order. A comma before the closing brace fails on the
    // next pass, which wants a quoted name.
    bool Objeto(NodoJson& n, int profundidad) {
        if (profundidad >= kProfundidadMaxima) return Fallo("nesting too deep");
        n.tipo = NodoJson::Tipo::Objeto;
        ++pos_;
        Blancos();
        if (pos_ < t_.size() && t_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            Blancos();
            if (pos_ >= t_.size() || t_[pos_] != '"') return Fallo("expected a member name in quotes");
            std::string clave;
            const std::size_t lineaClave = linea_, columnaClave = pos_ - inicioLinea_ + 1;
            if (!Cadena(clave)) return false;
            // Each key is compared with every earlier one; the error points at the start of the
            // repeated key, because the cursor has already passed it.
            for (const auto& m : n.miembros) {
                if (m.first == clave) {
                    linea_ = lineaClave;
                    error_.mensaje = "duplicate member \"" + clave + "\"";
                    error_.linea = lineaClave;
                    error_.columna = columnaClave;
                    return false;
                }
            }
            Blancos();
            if (pos_ >= t_.size() || t_[pos_] != ':') return Fallo("expected ':' after a member name");
            ++pos_;
            Blancos();
            n.miembros.emplace_back(std::move(clave), NodoJson{});
            if (!Valor(n.miembros.back().second, profundidad + 1)) return false;
            Blancos();
            if (pos_ < t_.size() && t_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < t_.size() && t_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return Fallo("expected ',' or '}' in an object");
        }
    }

    // Same shape as Objeto without names; a trailing comma before ] sends ] through Valor to
    // Numero, which fails it as an invalid value.
    bool Lista(NodoJson& n, int profundidad) {
        if (profundidad >= kProfundidadMaxima) return Fallo("nesting too deep");
        n.tipo = NodoJson::Tipo::Lista;
        ++pos_;
        Blancos();
        if (pos_ < t_.size() && t_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            Blancos();
            n.elementos.emplace_back();
            if (!Valor(n.elementos.back(), profundidad + 1)) return false;
            Blancos();
            if (pos_ < t_.size() && t_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < t_.size() && t_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return Fallo("expected ',' or ']' in a list");
        }
    }

    // Keeps the literal text, so -12.50 is stored with its trailing zero. A lone minus, .5, 1. and
    // 012 are refused; 0.5 passes because its integer part is a single digit.
    bool Numero(NodoJson& n) {
        const std::size_t inicio = pos_;
        auto digitos = [&] {
            std::size_t d = pos_;
            while (pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9') ++pos_;
            return pos_ - d;
        };
        if (pos_ < t_.size() && t_[pos_] == '-') ++pos_;
        const std::size_t ceroInicial = pos_;
        if (digitos() == 0) return Fallo("invalid value");
        if (t_[ceroInicial] == '0' && pos_ - ceroInicial > 1) return Fallo("a number may not start with 0");
        if (pos_ < t_.size() && t_[pos_] == '.') {
            ++pos_;
            if (digitos() == 0) return Fallo("expected digits after the decimal point");
        }
        if (pos_ < t_.size() && (t_[pos_] == 'e' || t_[pos_] == 'E')) {
            return Fallo("numbers with an exponent are not accepted here; write the digits");
        }
        n.tipo = NodoJson::Tipo::Numero;
        n.texto.assign(t_.substr(inicio, pos_ - inicio));
        return true;
    }

    // Encodes a code point as one to four bytes; the largest value Cadena can pass is 0x10FFFF,
    // from a surrogate pair, and it fits the four-byte branch.
    static void Utf8(std::uint32_t cp, std::string& s) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hex digits of either case and moves the cursor past them; 00e9 gives
    // 0xE9.
    bool Hex4(std::uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i, ++pos_) {
            if (pos_ >= t_.size()) return Fallo("unexpected end in an escape");
            char c = t_[pos_];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return Fallo("invalid \\u escape");
        }
        return true;
    }

    // Length of the UTF-8 sequence at pos_, or 0 when it is not valid.
    std::size_t SecuenciaUtf8() const {
        auto b = [&](std::size_t i) { return static_cast<unsigned char>(t_[pos_ + i]); };
        const unsigned char c = b(0);
        // The lead byte gives the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
        // 11110xxx gives 4; a continuation byte or 11111xxx gives 0. Only b(0) is read before the
        // bounds check that follows.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || pos_ + n > t_.size()) return 0;
        for (std::size_t i = 1; i < n; ++i)
            if ((b(i) & 0xC0) != 0x80) return 0;
        // These checks refuse overlong forms, encoded surrogates (0xED followed by 0xA0 or more)
        // and anything beyond U+10FFFF.
        if (n == 2 && c < 0xC2) return 0;
        if (n == 3 && ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0))) return 0;
        if (n == 4 && ((c == 0xF0 && b(1) < 0x90) || c > 0xF4 || (c == 0xF4 && b(1) >= 0x90))) return 0;
        return n;
    }

    // Entered on the opening quote. Unescaped bytes are copied as they stand after being checked
    // as whole UTF-8 sequences; raw bytes below 0x20 must be escaped.
    bool Cadena(std::string& s) {
        ++pos_;
        for (;;) {
            if (pos_ >= t_.size()) return Fallo("unterminated string");
            const char c = t_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return Fallo("control character in a string");
            if (c != '\\') {
                const std::size_t n = SecuenciaUtf8();
                if (n == 0) return Fallo("invalid UTF-8 in a string");
                s.append(t_.substr(pos_, n));
                pos_ += n;
                continue;
            }
            ++pos_;
            if (pos_ >= t_.size()) return Fallo("unterminated string");
            const char e = t_[pos_++];
            switch (e) {
                case '"': s += '"'; break;
                case '\\': s += '\\'; break;
                case '/': s += '/'; break;
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                case 't': s += '\t'; break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        std::uint32_t bajo = 0;
                        if (t_.substr(pos_, 2) != "\\u") return Fallo("unpaired surrogate");
                        pos_ += 2;
                        if (!Hex4(bajo)) return false;
                        if (bajo < 0xDC00 || bajo > 0xDFFF) return Fallo("unpaired surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (bajo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return Fallo("unpaired surrogate");
                    }
                    // With raw control bytes already refused, this keeps every decoded text free
                    // of zero bytes.
                    if (cp == 0) return Fallo("\\u0000 is not accepted in a text");
                    Utf8(cp, s);
                    break;
                }
                default: return Fallo("invalid escape in a string");
            }
        }
    }
};

}  // namespace

// Returns the first match of a linear search; the reader refuses duplicate keys, so in a parsed
// tree that match is the only one.
const NodoJson* NodoJson::Miembro(std::string_view clave) const noexcept {
    for (const auto& m : miembros)
        if (m.first == clave) return &m.second;
    return nullptr;
}

// raiz is reset first, and after a false answer it may hold the part read before the fault. A text
// that starts with the three bytes tested here has them dropped, and lines and columns are then
// counted from after them.
bool LeerDocumentoJson(std::string_view texto, NodoJson& raiz, ErrorSintaxisJson& error) {
    raiz = NodoJson{};
    if (texto.substr(0, 3) == "\xEF\xBB\xBF") texto.remove_prefix(3);
    Lector lector(texto, error);
    return lector.Documento(raiz);
}

std::string_view NombreTipoJson(NodoJson::Tipo tipo) noexcept {
    switch (tipo) {
        case NodoJson::Tipo::Nulo: return "null";
        case NodoJson::Tipo::Logico: return "a boolean";
        case NodoJson::Tipo::Numero: return "a number";
        case NodoJson::Tipo::Texto: return "a text";
        case NodoJson::Tipo::Lista: return "a list";
        case NodoJson::Tipo::Objeto: return "an object";
    }
    return "a value";
}

}  // namespace ovrin::informe
