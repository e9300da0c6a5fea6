/*
 * Turns values into text forms, tests text for a numeric shape, reads and merges hash entries,
 * compares values for sameness and reads 1-based array arguments. ValorAStringVista is the hub:
 * ValorAString copies its result, and the case-insensitive hash look-ups pass their key through
 * it, so a number or date key can match a text key by its display form. Exact matching goes
 * through ValorHash::Buscar and the fallback through BuscarSinCaja; the *Exacto variants skip the
 * fallback. No state is kept between calls.
 */
#include "values/Ayudantes.h"

#include <cmath>
#include <cstring>

#include "values/Conversiones.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {

// The view points into the value's own text for Texto and into almacen otherwise, so it is valid
// only while both v and almacen live and almacen is left unchanged. Dates and timestamps are
// trimmed, so their view may start inside almacen.
std::string_view ValorAStringVista(const Valor& v, std::string& almacen) {
    switch (v.Tipo()) {
        case TipoValor::Texto: return v.ComoTexto();
        case TipoValor::Numero: almacen = TextoDeNumero(v); return almacen;
        case TipoValor::Logico: return v.ComoLogico() ? std::string_view("1") : std::string_view();
        case TipoValor::Fecha: almacen = FechaATextoPantalla(v.ComoDia()); return RecortarAmbos(almacen);
        case TipoValor::Marca:
            almacen = MarcaATextoPantalla(v.ComoDia(), v.ComoMs());
            return RecortarAmbos(almacen);
        case TipoValor::Nil:
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: return {};
    }
    return {};
}

std::string ValorAString(const Valor& v) {
    std::string almacen;
    std::string_view s = ValorAStringVista(v, almacen);
    // A view covering all of almacen means the text was built here, so almacen is returned as it
    // is instead of being copied again; a trimmed or borrowed view is copied below.
    if (s.data() == almacen.data() && s.size() == almacen.size()) return almacen;
    return std::string(s);
}

bool EsTextoNumerico(std::string_view s) noexcept {
    // Leading tabs and line breaks are trimmed but only trailing spaces are, so a text ending in a
    // tab is rejected by the loop.
    s = RecortarAmbos(s);
    if (s.empty()) return false;
    bool digito = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            digito = true;
        } else if (c == '+' || c == '-') {
            if (i != 0) return false;
        } else if (c != '.' && c != ',') {
            return false;
        }
    }
    return digito;
}

// Only the value is checked, not the shape: text reading as zero, such as "0.00", or unreadable
// text (which reads as 0) gives false, while a number value passes even when it is zero.
bool EsNumericoContexto(const Valor& v) {
    if (v.EsNumero()) return true;
    if (!v.EsTexto()) return false;
    std::string_view s = RecortarAmbos(v.ComoTexto());
    if (s.empty()) return false;
    Valor n = TextoANumero(s);
    return n.ComoDoble() != 0;
}

namespace {

// The key as the case-insensitive look-up compares it (its text form).
const Valor* BuscarConClave(const ValorHash& h, const Valor& clave) {
    // Key kinds a hash can hold are tried exactly first; if that misses, the key's text form is
    // matched case-insensitively below, so a number key 5 can find a text key " 5".
    switch (clave.Tipo()) {
        case TipoValor::Texto:
        case TipoValor::Numero:
        case TipoValor::Fecha:
        case TipoValor::Marca:
            if (const Valor* v = h.Buscar(clave)) return v;
            break;
        case TipoValor::Nil:
        case TipoValor::Logico:
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable:
            h.Buscar(clave);  // raises: not a valid key kind
            break;
    }
    std::string almacen;
    return h.BuscarSinCaja(ValorAStringVista(clave, almacen));
}

}  // namespace

bool HashHasKey(const Valor& contenedor, const Valor& clave) {
    if (!contenedor.EsHash()) return false;
    return BuscarConClave(contenedor.ComoHash(), clave) != nullptr;
}

Valor HashGet(const Valor& contenedor, const Valor& clave, const Valor& defecto) {
    if (!contenedor.EsHash()) return defecto;
    const Valor* v = BuscarConClave(contenedor.ComoHash(), clave);
    return v ? *v : defecto;
}

// The text key is tried exactly, then through the case-insensitive fallback.
const Valor* HashBuscar(const Valor& contenedor, std::string_view clave) {
    if (!contenedor.EsHash()) return nullptr;
    const ValorHash& h = contenedor.ComoHash();
    if (const Valor* v = h.Buscar(clave)) return v;
    return h.BuscarSinCaja(clave);
}

bool HashHasKeyExacto(const Valor& contenedor, const Valor& clave) {
    return contenedor.EsHash() && contenedor.ComoHash().Buscar(clave) != nullptr;
}

Valor HashGetExacto(const Valor& contenedor, const Valor& clave, const Valor& defecto) {
    if (!contenedor.EsHash()) return defecto;
    const Valor* v = contenedor.ComoHash().Buscar(clave);
    return v ? *v : defecto;
}

Valor HashMerge(const Valor& base, const Valor& overlay) {
    // Base is copied, so the result does not share storage with it; a non-hash base starts empty.
    // Overlay entries are assigned afterwards, so the overlay's value wins wherever Asignar treats
    // two keys as the same.
    auto r = base.EsHash() ? base.ComoHash().Copiar() : Crear<ValorHash>();
    if (overlay.EsHash()) {
        for (const auto& [k, v] : overlay.ComoHash().Entradas()) r->Asignar(k, v);
    }
    return Valor::Hash(std::move(r));
}

std::string ClaveNormalizada(std::string_view s) { return AMayusculas(RecortarAmbos(s)); }

Valor HashMergeVariables(const Valor& base, const Valor& overlay) {
    auto r = Crear<ValorHash>();
    // With no hash overlay, the result is a copy of base, or an empty hash.
    if (!overlay.EsHash()) {
        if (base.EsHash()) r = base.ComoHash().Copiar();
        return Valor::Hash(std::move(r));
    }
    const ValorHash& o = overlay.ComoHash();
    if (base.EsHash()) {
        const ValorHash& b = base.ComoHash();
        // Sized for the case where no base name is dropped.
        r->Reservar(b.Tamano() + o.Tamano());
        // Example: base {"Total":1,"x":2} and overlay {"TOTAL":5} give {"x":2,"TOTAL":5}, the
        // base's "Total" being dropped.
        for (const auto& [k, v] : b.Entradas()) {
            // A base name that the overlay spells in any case is dropped.
            if (k.EsTexto() && o.BuscarSinCaja(k.ComoTexto()) != nullptr) continue;
            r->Asignar(k, v);
        }
    }
    for (const auto& [k, v] : o.Entradas()) r->Asignar(k, v);
    return Valor::Hash(std::move(r));
}

namespace {

// Exact comparison of an integer with a floating value, without rounding
// the integer to a double.
bool EnteroIgualAFlotante(std::int64_t i, double d) noexcept {
    // The range and wholeness checks come first because casting a double outside [-2^63, 2^63) to
    // int64 is undefined. Converting i to double instead would round: with i = 2^53+1 and d =
    // 2^53, a plain double comparison says equal, while here the cast gives 2^53, which differs
    // from i.
    constexpr double k2a63 = 9223372036854775808.0;
    return d >= -k2a63 && d < k2a63 && d == std::trunc(d) && static_cast<std::int64_t>(d) == i;
}

}  // namespace

bool MismoValor(const Valor& a, const Valor& b) noexcept {
    if (a.Tipo() != b.Tipo()) return false;
    switch (a.Tipo()) {
        case TipoValor::Nil: return true;
        case TipoValor::Logico: return a.ComoLogico() == b.ComoLogico();
        case TipoValor::Numero:
            // 3 and 3.0 are the same value. Between two floating numbers, == makes NaN never equal
            // to itself and 0.0 equal to -0.0.
            if (a.EsEntero() && b.EsEntero()) return a.ComoEntero() == b.ComoEntero();
            if (a.EsEntero()) return EnteroIgualAFlotante(a.ComoEntero(), b.ComoDoble());
            if (b.EsEntero()) return EnteroIgualAFlotante(b.ComoEntero(), a.ComoDoble());
            return a.ComoDoble() == b.ComoDoble();
        case TipoValor::Texto: return a.ComoTexto() == b.ComoTexto();
        case TipoValor::Fecha: return a.ComoDia() == b.ComoDia();
        case TipoValor::Marca: return a.ComoDia() == b.ComoDia() && a.ComoMs() == b.ComoMs();
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: return a.MismaInstancia(b);
    }
    return false;
}

bool Identicos(const Valor& a, const Valor& b) noexcept {
    if (a.Tipo() != b.Tipo()) return false;
    switch (a.Tipo()) {
        case TipoValor::Nil: return true;
        case TipoValor::Logico: return a.ComoLogico() == b.ComoLogico();
        case TipoValor::Numero: {
            // 2.5 printed with one decimal and 2.50 with two are not identical. The memcmp
            // compares bit patterns, so 0.0 and -0.0 differ.
            if (a.EsEntero() != b.EsEntero() || a.Decimales() != b.Decimales() || a.AnchoTexto() != b.AnchoTexto())
                return false;
            if (a.EsEntero()) return a.ComoEntero() == b.ComoEntero();
            const double x = a.ComoDoble(), y = b.ComoDoble();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        // The shared-storage test is a shortcut; the byte comparison still decides.
        case TipoValor::Texto: return a.MismoTextoLargo(b) || a.ComoTexto() == b.ComoTexto();
        case TipoValor::Fecha: return a.ComoDia() == b.ComoDia();
        case TipoValor::Marca: return a.ComoDia() == b.ComoDia() && a.ComoMs() == b.ComoMs();
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: return false;
    }
    return false;
}

bool StartsWith(std::string_view texto, std::string_view prefijo) noexcept {
    return texto.size() >= prefijo.size() && texto.substr(0, prefijo.size()) == prefijo;
}

bool EndsWith(std::string_view texto, std::string_view sufijo) noexcept {
    return texto.size() >= sufijo.size() && texto.substr(texto.size() - sufijo.size()) == sufijo;
}

Valor ArgAt(const Valor& lista, std::int64_t posicion, const Valor& defecto) {
    if (!lista.EsArray()) return defecto;
    const ValorArray& a = lista.ComoArray();
    // The < 1 test comes first, so the unsigned cast never sees a negative number. Example: size 3
    // and position 3 read Elementos()[2], while position 4 or 0 gives the default.
    if (posicion < 1 || static_cast<std::uint64_t>(posicion) > a.Tamano()) return defecto;
    return a.Elementos()[static_cast<std::size_t>(posicion - 1)];
}

}  // namespace ovrin
