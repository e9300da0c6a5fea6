#include "evaluator/internal/Escaner.h"

#include <cstring>

#include "values/Conversiones.h"
#include "values/Nombres.h"

namespace ovrin::escaner {

namespace {

bool EsComilla(char c) noexcept { return c == '"' || c == '\''; }

// Whether `c` belongs to a quoted literal (its quotes included), with
// `comilla` the quote of the literal open so far: the one rule every walk
// over a formula shares.
bool EnLiteral(char& comilla, char c) noexcept {
    if (comilla != 0) {
        if (c == comilla) comilla = 0;
        return true;
    }
    if (EsComilla(c)) {
        comilla = c;
        return true;
    }
    return false;
}

// Literal and depth tracking shared by the walks below. `Paso` consumes one
// byte and tells whether it stands at top level as an ordinary byte (not a
// quote, not a parenthesis, not inside a literal).
struct Estado {
    char comilla = 0;
    std::int64_t profundidad = 0;

    bool Paso(char c) noexcept {
        if (EnLiteral(comilla, c)) return false;
        if (c == '(') {
            ++profundidad;
            return false;
        }
        if (c == ')') {
            if (profundidad > 0) --profundidad;
            return false;
        }
        return profundidad == 0;
    }
};

}  // namespace

std::string_view Recortar(std::string_view s) noexcept { return RecortarAmbos(s); }

Perfil PerfilNivelSuperior(std::string_view s) noexcept {
    Perfil p;
    Estado e;
    for (char c : s) {
        if (!e.Paso(c)) continue;
        switch (c) {
            case '.': p.punto = true; break;
            case '<':
            case '>':
            case '=':
            case '!': p.comparador = true; break;
            case '+': p.mas = true; break;
            case '-': p.menos = true; break;
            case '*':
            case '/': p.producto = true; break;
            default: break;
        }
    }
    return p;
}

void PartirNivelSuperior(std::string_view s, std::string_view separadores, std::vector<std::string_view>& partes) {
    partes.clear();
    Estado e;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (e.Paso(s[i]) && separadores.find(s[i]) != std::string_view::npos) {
            partes.push_back(Recortar(s.substr(inicio, i - inicio)));
            inicio = i + 1;
        }
    }
    partes.push_back(Recortar(s.substr(inicio)));
}

namespace {

// Walks `s` and calls `corte(i)` at every top-level position where
// `operador` starts; the walk resumes after the operator.
template <class F>
void RecorrerLogico(std::string_view s, std::string_view operador, F&& corte) {
    Estado e;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (e.comilla != 0 || EsComilla(c)) {
            e.Paso(c);
            ++i;
            continue;
        }
        e.Paso(c);
        if (e.profundidad == 0 && !operador.empty() && s.size() - i >= operador.size() &&
            IgualSinCaja(s.substr(i, operador.size()), operador)) {
            if (!corte(i)) return;
            i += operador.size();
            continue;
        }
        ++i;
    }
}

}  // namespace

void PartirLogico(std::string_view s, std::string_view operador, std::vector<std::string_view>& partes) {
    partes.clear();
    std::size_t inicio = 0;
    RecorrerLogico(s, operador, [&](std::size_t i) {
        partes.push_back(Recortar(s.substr(inicio, i - inicio)));
        inicio = i + operador.size();
        return true;
    });
    partes.push_back(Recortar(s.substr(inicio)));
}

bool TieneOperadorLogico(std::string_view s, std::string_view operador) noexcept {
    bool hay = false;
    RecorrerLogico(s, operador, [&](std::size_t) {
        hay = true;
        return false;
    });
    return hay;
}

std::optional<Comparacion> PartirComparacion(std::string_view s) noexcept {
    static constexpr std::string_view kOperadores[] = {">=", "<=", "==", "!=", "<>", ">", "<"};
    Estado e;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!e.Paso(s[i])) continue;
        for (std::string_view op : kOperadores) {
            if (s.size() - i >= op.size() && s.compare(i, op.size(), op) == 0) {
                return Comparacion{Recortar(s.substr(0, i)), s.substr(i, op.size()), Recortar(s.substr(i + op.size()))};
            }
        }
    }
    return std::nullopt;
}

void PartirAritmetica(std::string_view s, std::string_view operadores, bool signos, std::vector<ParOperando>& pares) {
    pares.clear();
    // Segments as views and the operator byte found before each one.
    std::vector<ParOperando> segmentos;
    Estado e;
    std::size_t inicio = 0;
    char anterior = 0;
    bool alguno = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (!e.Paso(c) || operadores.find(c) == std::string_view::npos) continue;
        std::string_view segmento = Recortar(s.substr(inicio, i - inicio));
        if (signos && c == '-' && segmento.empty()) continue;  // the sign of the operand that follows
        segmentos.push_back({segmento, anterior});
        anterior = c;
        alguno = true;
        inicio = i + 1;
    }
    if (!alguno) return;
    segmentos.push_back({Recortar(s.substr(inicio)), anterior});
    // Segment k pairs with operator k-1 even when earlier segments were
    // empty and skipped; the first kept segment of all has no operator only
    // when it is the very first segment.
    for (std::size_t k = 0; k < segmentos.size(); ++k) {
        if (segmentos[k].operando.empty()) continue;
        pares.push_back({segmentos[k].operando, k == 0 ? char(0) : segmentos[k].operador});
    }
}

bool EnvuelveTodo(std::string_view s) noexcept {
    char comilla = 0;
    std::int64_t profundidad = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (EnLiteral(comilla, c)) continue;
        if (c == '(') {
            ++profundidad;
        } else if (c == ')') {
            --profundidad;
            if (profundidad == 0 && i + 1 < s.size()) return false;
        }
    }
    return profundidad == 0;
}

std::string_view QuitarParentesis(std::string_view s) {
    auto envuelto = [](std::string_view t) { return t.size() >= 2 && t.front() == '(' && t.back() == ')'; };
    s = Recortar(s);
    if (!envuelto(s) || !EnvuelveTodo(s)) return s;
    s = Recortar(s.substr(1, s.size() - 2));
    if (!envuelto(s)) return s;
    // More layers: the wrapped part only ever shrinks from both ends and its
    // prefix holds nothing but "(" and blanks, so one matching pass answers
    // every layer (a layer wraps all exactly when its "(" closes at its end)
    // and many layers cost no more than one.
    constexpr std::uint32_t kSinCierre = UINT32_MAX;
    std::vector<std::uint32_t> cierre(s.size(), kSinCierre);
    {
        std::vector<std::uint32_t> pila;
        char comilla = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (EnLiteral(comilla, c)) continue;
            if (c == '(') {
                pila.push_back(static_cast<std::uint32_t>(i));
            } else if (c == ')' && !pila.empty()) {
                cierre[pila.back()] = static_cast<std::uint32_t>(i);
                pila.pop_back();
            }
        }
    }
    std::size_t a = 0;
    std::size_t b = s.size();  // one past the end
    while (b - a >= 2 && s[a] == '(' && s[b - 1] == ')' && cierre[a] == b - 1) {
        std::string_view dentro = Recortar(s.substr(a + 1, b - a - 2));
        if (dentro.empty()) return dentro;
        a = static_cast<std::size_t>(dentro.data() - s.data());
        b = a + dentro.size();
    }
    return s.substr(a, b - a);
}

bool EsLiteralCompleto(std::string_view s) noexcept {
    if (s.size() < 2 || !EsComilla(s[0])) return false;
    const char q = s[0];
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] != q) continue;
        if (i + 1 < s.size() && s[i + 1] == q) {
            ++i;
            continue;
        }
        return i + 1 == s.size();
    }
    return false;
}

bool EsIdentificador(std::string_view s) noexcept {
    s = Recortar(s);
    if (s.empty()) return false;
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '$';
        if (!ok) return false;
    }
    return true;
}

bool EsLlamada(std::string_view s) noexcept {
    const std::size_t p = s.find('(');
    if (p == std::string_view::npos || p == 0) return false;
    std::string_view r = Recortar(s);
    if (r.empty() || r.back() != ')') return false;
    return EsIdentificador(s.substr(0, p));
}

std::string NormalizarNombre(std::string_view nombre) {
    std::string n = AMayusculas(Recortar(nombre));
    bool dolar = false;
    if (!n.empty() && n.back() == '$') {
        n.pop_back();
        dolar = true;
    }
    if (n == "MID") return "SUBSTR";
    if (n == "ATRIM") return "ALLTRIM";
    if (n == "FSTR") return "TRANSFORM";
    if (n == "DATE" && dolar) return "DTOC";
    return n;
}

std::string Desescapar(std::string_view contenido, char comilla) {
    // Doubled quotes first, left to right without overlap.
    std::string simple;
    simple.reserve(contenido.size());
    for (std::size_t i = 0; i < contenido.size(); ++i) {
        simple.push_back(contenido[i]);
        if (contenido[i] == comilla && i + 1 < contenido.size() && contenido[i + 1] == comilla) ++i;
    }
    std::string r;
    r.reserve(simple.size());
    for (std::size_t i = 0; i < simple.size(); ++i) {
        const char c = simple[i];
        if (c != '\\' || i + 1 == simple.size()) {
            r.push_back(c);
            continue;
        }
        const char sig = simple[++i];
        switch (sig) {
            case 'n': r.push_back('\n'); break;
            case 'r': r.push_back('\r'); break;
            case 't': r.push_back('\t'); break;
            default: r.push_back(sig); break;
        }
    }
    return r;
}

std::string_view Normalizar(std::string_view s, char* buffer, std::size_t capacidad, std::string& largo) {
    s = Recortar(s);
    char* destino = buffer;
    if (s.size() > capacidad) {
        largo.assign(s);
        destino = largo.data();
    }
    for (std::size_t i = 0; i < s.size(); ++i) destino[i] = MayusculaAscii(s[i]);
    return {destino, s.size()};
}

}  // namespace ovrin::escaner
