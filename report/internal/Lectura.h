// Reading a definition's JSON nodes against the format's rules, shared by
// the files that read its parts: each fault names its line, column and JSON
// path.
#pragma once

#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Definicion.h"
#include "JsonDoc.h"
#include "values/Conversiones.h"

namespace ovrin::informe::lectura {

// JSON Pointer escaping of one member name.
inline std::string Paso(std::string_view clave) {
    // Each character is escaped on its own, so the order of the two escapes cannot mix them up:
    // the member name "a/b~c" gives "/a~1b~0c", ready to append to the path of its parent.
    std::string s = "/";
    for (char c : clave) {
        if (c == '~') s += "~0";
        else if (c == '/') s += "~1";
        else s += c;
    }
    return s;
}

// Each reader takes a node, a member name and the JSON path so far. It returns the member's value,
// or a default when the member is absent. Any fault becomes an ErrorDefinicion thrown through
// Fallo.
class Lectura {
public:
    explicit Lectura(std::string fichero) : fichero_(std::move(fichero)) {}

    [[noreturn]] void Fallo(const NodoJson& n, const std::string& ruta, std::string mensaje) const {
        // The root has an empty path, and that is reported as "/".
        throw ErrorDefinicion(fichero_, n.linea, n.columna, ruta.empty() ? "/" : ruta, std::move(mensaje));
    }

    // An object whose members are all among `permitidos`.
    const NodoJson& Objeto(const NodoJson& n, const std::string& ruta,
                           std::initializer_list<std::string_view> permitidos) const {
        if (!n.EsObjeto()) Fallo(n, ruta, "expected an object, found " + std::string(NombreTipoJson(n.tipo)));
        // The first unknown member stops the reading, and the message lists every permitted name
        // separated by commas.
        for (const auto& [clave, valor] : n.miembros) {
            bool conocido = false;
            for (auto p : permitidos) conocido = conocido || p == clave;
            if (!conocido) {
                std::string lista;
                for (auto p : permitidos) lista += (lista.empty() ? "" : ", ") + std::string(p);
                Fallo(valor, ruta + Paso(clave), "unknown member \"" + clave + "\" (expected one of: " + lista + ")");
            }
        }
        return n;
    }

    std::string Texto(const NodoJson& padre, std::string_view clave, const std::string& ruta, std::string defecto = {},
                      bool requerido = false) const {
        const NodoJson* n = padre.Miembro(clave);
        // A missing member is a fault only when it is required, and that fault points at the
        // parent node, since the member has no node of its own.
        if (!n) {
            if (requerido) Fallo(padre, ruta, "missing member \"" + std::string(clave) + "\"");
            return defecto;
        }
        // The default covers only absence: a member that is present but not a text fails even when
        // it is optional.
        if (!n->EsTexto())
            Fallo(*n, ruta + Paso(clave), "expected a text, found " + std::string(NombreTipoJson(n->tipo)));
        return n->texto;
    }

    std::string Formula(const NodoJson& padre, std::string_view clave, const std::string& ruta,
                        bool requerido = false) const {
        std::string f = Texto(padre, clave, ruta, {}, requerido);
        // Texto has already thrown when a required member is missing, so Miembro here finds the
        // node. A blank formula is rejected only when the formula is required.
        if (requerido && EsTextoEnBlanco(f)) Fallo(*padre.Miembro(clave), ruta + Paso(clave), "the formula is empty");
        return f;
    }

    int Entero(const NodoJson& padre, std::string_view clave, const std::string& ruta, int defecto, int minimo,
               int maximo) const {
        const NodoJson* n = padre.Miembro(clave);
        // An absent member gives the default unchecked, so the caller's default need not lie
        // within the range.
        if (!n) return defecto;
        const std::string r = ruta + Paso(clave);
        const std::string rango = "expected a whole number from " + std::to_string(minimo) + " to " +
                                  std::to_string(maximo);
        // Any literal with a decimal point is refused, so 3.0 fails where 3 passes.
        if (!n->EsNumero() || n->texto.find('.') != std::string::npos) Fallo(*n, r, rango);
        long long v = 0;
        // A literal beyond long long makes stoll throw, and that is reported with the same range
        // message as any other bad value.
        try {
            v = std::stoll(n->texto);
        } catch (const std::exception&) {
            Fallo(*n, r, rango);
        }
        // The range is checked before the narrowing cast, so the cast to int is exact for any
        // value that passes.
        if (v < minimo || v > maximo) Fallo(*n, r, rango);
        return static_cast<int>(v);
    }

    // A length or a size: a number from `minimo` to `maximo`, decimals allowed.
    double Decimal(const NodoJson& padre, std::string_view clave, const std::string& ruta, double defecto,
                   double minimo, double maximo) const {
        const NodoJson* n = padre.Miembro(clave);
        if (!n) return defecto;
        return Decimal(*n, ruta + Paso(clave), minimo, maximo);
    }
    double Decimal(const NodoJson& n, const std::string& r, double minimo, double maximo) const {
        // to_string writes six decimals, and the lambda trims them: 0.5 becomes "0.500000" and
        // then "0.5"; 10 becomes "10.000000", then "10.", then "10".
        auto texto = [](double v) {
            std::string t = std::to_string(v);
            t.erase(t.find_last_not_of('0') + 1);
            if (t.back() == '.') t.pop_back();
            return t;
        };
        const std::string rango = "expected a number from " + texto(minimo) + " to " + texto(maximo);
        if (!n.EsNumero()) Fallo(n, r, rango);
        double v = 0;
        try {
            v = std::stod(n.texto);
        } catch (const std::exception&) {
            Fallo(n, r, rango);
        }
        // The test is written negated, so a NaN fails as well as a value out of range.
        if (!(v >= minimo && v <= maximo)) Fallo(n, r, rango);
        return v;
    }

    // "#RRGGBB" or "#RRGGBBAA".
    std::string Color(const NodoJson& padre, std::string_view clave, const std::string& ruta, std::string defecto) const {
        const NodoJson* n = padre.Miembro(clave);
        if (!n) return defecto;
        // Texto reports a member that is not a text with its own message, before the colour's
        // shape is checked.
        const std::string t = Texto(padre, clave, ruta);
        // Seven or nine characters, "#" and then hex digits in either case: "#1a2B3c" passes,
        // "#abc" fails.
        bool valido = (t.size() == 7 || t.size() == 9) && t[0] == '#';
        for (std::size_t i = 1; valido && i < t.size(); ++i) valido = std::isxdigit(static_cast<unsigned char>(t[i])) != 0;
        if (!valido) Fallo(*n, ruta + Paso(clave), "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        return t;
    }

    bool Logico(const NodoJson& padre, std::string_view clave, const std::string& ruta, bool defecto) const {
        const NodoJson* n = padre.Miembro(clave);
        if (!n) return defecto;
        // Only JSON true and false are accepted; 0, 1 and texts such as "true" are faults.
        if (!n->EsLogico()) Fallo(*n, ruta + Paso(clave), "expected true or false");
        return n->logico;
    }

    // A JSON scalar as an engine value: numbers from their literal text.
    Valor Escalar(const NodoJson& n, const std::string& ruta) const {
        switch (n.tipo) {
            case NodoJson::Tipo::Nulo: return Valor();
            case NodoJson::Tipo::Logico: return Valor::Logico(n.logico);
            // The number is built from its literal text, not from a double that was already
            // parsed.
            case NodoJson::Tipo::Numero: return TextoANumero(n.texto);
            case NodoJson::Tipo::Texto: return Valor::Texto(n.texto);
            case NodoJson::Tipo::Lista:
            case NodoJson::Tipo::Objeto: break;
        }
        // Lists and objects break out of the switch to reach this fault, and because Fallo never
        // returns, no value is needed after it.
        Fallo(n, ruta, "expected a text, a number, true, false or null");
    }

    const std::string& Fichero() const { return fichero_; }

private:
    std::string fichero_;
};

// The members of page layouts (PDF), read by LeerMaqueta.cpp.
Tipografia LeerTipografia(const Lectura& l, const NodoJson& n, const std::string& ruta);
Caja LeerCaja(const Lectura& l, const NodoJson& n, const std::string& ruta);
// A band's "lines" and "boxes".
void LeerDibujos(const Lectura& l, const NodoJson& n, const std::string& ruta, Banda& b);
// "page": its lines and its measures.
void LeerPagina(const Lectura& l, const NodoJson& p, Definicion& d);

}  // namespace ovrin::informe::lectura
