// The diagnostics walk: the kinds of value a piece may give, and quoting
// pieces in messages.
#include <algorithm>

#include "evaluator/internal/Diagnostico.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin::diagnostico::detalle {

// --- Kinds -------------------------------------------------------------------------------

bool PuedeSerNumero(K k) noexcept {
    // A kind may read as a number when it is a number, a numeric or yyyymmdd text, unknown, or any
    // text, whose content the kind alone does not tell; date texts, dates, timestamps, logicals,
    // nil and records cannot.
    switch (k) {
        case K::Desconocida:
        case K::Numero:
        case K::TextoNumerico:
        case K::FechaSerial:
        case K::Texto: return true;
        case K::FechaTexto:
        case K::Fecha:
        case K::Marca:
        case K::Logico:
        case K::Nil:
        case K::Registro: return false;
    }
    // Reached only for a value outside the enumerators, which is then treated as possibly numeric.
    return true;
}

bool EsSiempreNumero(K k) noexcept { return k == K::Numero || k == K::TextoNumerico || k == K::FechaSerial; }

bool NuncaNumero(K k) noexcept { return !PuedeSerNumero(k); }

// Both date texts count as dates, so a yyyymmdd text is at once a date and always a number.
bool EsFecha(K k) noexcept { return k == K::Fecha || k == K::Marca || k == K::FechaTexto || k == K::FechaSerial; }

// The two date-text results, visible and long, share one kind, so the walk does not tell them
// apart.
K ClaseDeResultado(ResultadoFuncion r) noexcept {
    switch (r) {
        case ResultadoFuncion::Cualquiera: return K::Desconocida;
        case ResultadoFuncion::Numero: return K::Numero;
        case ResultadoFuncion::Texto: return K::Texto;
        case ResultadoFuncion::TextoNumerico: return K::TextoNumerico;
        case ResultadoFuncion::FechaVisible:
        case ResultadoFuncion::FechaLarga: return K::FechaTexto;
        case ResultadoFuncion::FechaSerial: return K::FechaSerial;
        case ResultadoFuncion::Logico: return K::Logico;
        case ResultadoFuncion::Nil: return K::Nil;
        case ResultadoFuncion::Registro: return K::Registro;
    }
    return K::Desconocida;
}

K ClaseDeNombre(Clase c) noexcept {
    switch (c) {
        case Clase::Desconocida: return K::Desconocida;
        case Clase::Numero: return K::Numero;
        case Clase::Texto: return K::Texto;
        case Clase::Fecha: return K::Fecha;
        case Clase::Marca: return K::Marca;
        case Clase::Logico: return K::Logico;
    }
    return K::Desconocida;
}

// These phrases end E-TYPE messages such as "... is a number".
std::string_view NombreClase(K k) noexcept {
    switch (k) {
        case K::Desconocida: return "a value";
        case K::Numero: return "a number";
        case K::TextoNumerico: return "a numeric text";
        case K::Texto: return "a text";
        case K::FechaTexto: return "a date text";
        case K::FechaSerial: return "a yyyymmdd date text";
        case K::Fecha: return "a date";
        case K::Marca: return "a timestamp";
        case K::Logico: return "a logical";
        case K::Nil: return "nil";
        case K::Registro: return "a record";
    }
    return "a value";
}

// Keeps the first 40 bytes and turns line breaks and tabs into spaces so a message stays on one
// line; a 50-byte text gives its first 40 bytes followed by "...".
std::string Cita(std::string_view t) {
    std::string r;
    for (char c : t.substr(0, std::min<std::size_t>(t.size(), 40))) r += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    if (t.size() > 40) r += "...";
    return r;
}

std::string Citado(std::string_view t) {
    // A text of at least 2 bytes that opens and closes with the same quote is already quoted and
    // is only shortened; anything else, such as abc, becomes 'abc'.
    if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front()) return Cita(t);
    // Appended rather than added with "+": g++ 12 at -O3 warns falsely
    // (-Wrestrict) about the temporaries of a "'" + s + "'" chain.
    std::string r(1, '\'');
    r += Cita(t);
    r += '\'';
    return r;
}

K ClaseDeValor(const Valor& v) {
    switch (v.Tipo()) {
        case TipoValor::Nil: return K::Nil;
        case TipoValor::Logico: return K::Logico;
        case TipoValor::Numero: return K::Numero;
        case TipoValor::Fecha: return K::Fecha;
        case TipoValor::Marca: return K::Marca;
        case TipoValor::Texto: {
            // The text is trimmed at both ends before it is classified, so " 12 " counts as
            // numeric text.
            const std::string_view t = RecortarAmbos(v.ComoTexto());
            if (EsTextoNumerico(t)) {
                // Only a numeric text of exactly 8 bytes that FechaDesdeSerial reads as a
                // non-empty date is a yyyymmdd text; "12345" stays numeric text.
                const bool serial = t.size() == 8 && FechaDesdeSerial(t) != kFechaVacia;
                return serial ? K::FechaSerial : K::TextoNumerico;
            }
            // A "d/m/y" text: two slashes around digits.
            const auto barra = t.find('/');
            // Needs a leading digit, a slash after the first byte and a second slash later on:
            // "1/2/3" is a date text, "/1/2" is not, and the other bytes are not checked.
            if (barra != std::string_view::npos && barra > 0 && t.find('/', barra + 1) != std::string_view::npos &&
                t.front() >= '0' && t.front() <= '9') {
                return K::FechaTexto;
            }
            return K::Texto;
        }
        case TipoValor::Hash: return K::Registro;
        case TipoValor::Array:
        case TipoValor::Objeto:
        case TipoValor::Callable: return K::Desconocida;
    }
    return K::Desconocida;
}

std::size_t Distancia(std::string_view a, std::string_view b, std::size_t tope) {
    // An edit distance is at least the difference in length, so a pair whose lengths differ by
    // more than the cap returns cap + 1 without building the table.
    if (a.size() > b.size() + tope || b.size() > a.size() + tope) return tope + 1;
    std::vector<std::size_t> fila(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) fila[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The table is kept as one row; `diagonal` holds the previous row's value at j - 1 before
        // it is overwritten.
        std::size_t diagonal = fila[0];
        fila[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t antes = fila[j];
            // Deletion, insertion or substitution, the last free when the bytes match; "SUMM"
            // against "SUM" gives 1.
            fila[j] = std::min({fila[j] + 1, fila[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = antes;
        }
    }
    return fila[b.size()];
}

}  // namespace ovrin::diagnostico::detalle
