/*
 * Helpers shared by the data sources. They throw ErrorOvrin, build the place text for messages
 * (source, query, line), check UTF-8, and quote long texts. Filtro picks out the rows whose filter
 * columns equal the query's parameters.
 */
#include "internal/Comun.h"

#include "internal/Mapeo.h"
#include "values/Ayudantes.h"
#include "values/ErrorOvrin.h"

namespace ovrin::datos::detalle {

void Fallar(const char* subsistema, std::int64_t codigo, std::string descripcion, std::string operacion) {
    throw ErrorOvrin(subsistema, codigo, std::move(descripcion), std::move(operacion));
}

std::string EnConsulta(const std::string& fuente, const Consulta& consulta) {
    if (!consulta.nombre.empty()) return fuente + ", query \"" + consulta.nombre + "\"";
    // An unnamed query is named by its text, cut short for long statements.
    constexpr std::size_t kMaximo = 120;
    // The first 120 bytes are kept and followed by "...".
    std::string sql = consulta.sql.size() > kMaximo ? consulta.sql.substr(0, kMaximo) + "..." : consulta.sql;
    return fuente + ", query \"" + sql + "\"";
}

bool Utf8Valido(std::string_view s) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    // Bytes below 0x80 pass alone. A lead byte sets the sequence length. For example, E0 A0 80 is
    // accepted, but E0 80 80 fails because its second byte is below A0. Lead bytes C0, C1 and F5
    // to FF are always refused.
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t largo = 0;
        unsigned char min2 = 0x80, max2 = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            largo = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            largo = 3;
            if (c == 0xE0) min2 = 0xA0;  // overlong
            if (c == 0xED) max2 = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            largo = 4;
            if (c == 0xF0) min2 = 0x90;  // overlong
            if (c == 0xF4) max2 = 0x8F;  // beyond U+10FFFF
        } else {
            return false;
        }
        // A sequence cut short by the end of the text is invalid.
        if (n - i < largo) return false;
        if (p[i + 1] < min2 || p[i + 1] > max2) return false;
        // Only the second byte has a narrowed range. Any later bytes just need the 10xxxxxx
        // continuation pattern.
        for (std::size_t k = 2; k < largo; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += largo;
    }
    return true;
}

std::string EnFichero(const std::string& fuente, const Consulta& consulta) {
    // Sources that read files have no SQL text to show, so an unnamed query adds nothing.
    if (consulta.nombre.empty()) return fuente;
    return fuente + ", query \"" + consulta.nombre + "\"";
}

std::string EnLinea(const std::string& donde, std::size_t linea) { return donde + ", line " + std::to_string(linea); }

std::string Citado(std::string_view texto) {
    constexpr std::size_t kMaximo = 60;
    // Appended rather than chained with "+": g++ 12 at -O3 warns falsely
    // (-Wrestrict) about such chains.
    std::string r(1, '"');
    if (texto.size() <= kMaximo) {
        r += texto;
    } else {
        // A cut that lands on a continuation byte is moved back to that character's lead byte, so
        // no character is split. For example, a two-byte character at bytes 59 and 60 is dropped
        // whole, leaving 59 bytes before "...".
        std::size_t corte = kMaximo;
        while (corte > 0 && (static_cast<unsigned char>(texto[corte]) & 0xC0) == 0x80) --corte;
        r += texto.substr(0, corte);
        r += "...";
    }
    r += '"';
    return r;
}

TipoColumna TipoDeclarado(const ConfigFuente& config, std::string_view nombre) {
    // The first declaration with the name wins. A column that is not declared is Auto.
    for (const auto& [declarada, tipo] : config.columnas)
        if (declarada == nombre) return tipo;
    return TipoColumna::Auto;
}

void FallarDeclarado(const char* subsistema, const std::string& donde, std::string_view columna, TipoColumna tipo,
                     std::string_view texto) {
    // Only Entero takes "an". Logico is spelled "logical value", and other types use NombreTipo.
    const char* articulo = tipo == TipoColumna::Entero ? "an " : "a ";
    Fallar(subsistema, kErrorDatos,
           donde + ", column \"" + std::string(columna) + "\": " + Citado(texto) + " is not " + articulo +
               (tipo == TipoColumna::Logico ? "logical value" : NombreTipo(tipo)),
           "read");
}

Filtro::Filtro(const char* subsistema, const std::string& fuente, const Consulta& consulta,
               const std::vector<std::string>& columnas) {
    // Filter columns and parameters pair up by position, so their counts must match.
    if (consulta.filtro.size() != consulta.parametros.size())
        Fallar(subsistema, kErrorConsulta,
               EnConsulta(fuente, consulta) + ": " + std::to_string(consulta.filtro.size()) + " filter columns but " +
                   std::to_string(consulta.parametros.size()) + " parameters",
               "filter");
    for (std::size_t k = 0; k < consulta.filtro.size(); ++k) {
        const std::string& nombre = consulta.filtro[k];
        std::size_t i = 0;
        while (i < columnas.size() && columnas[i] != nombre) ++i;
        if (i == columnas.size())
            Fallar(subsistema, kErrorConsulta, EnConsulta(fuente, consulta) + ": no column \"" + nombre + "\" to filter on",
                   "filter");
        indices_.push_back(i);
        valores_.push_back(consulta.parametros[k]);
        // The text form of each parameter is kept for the fallback comparison in Cumple.
        textos_.push_back(ValorAString(consulta.parametros[k]));
    }
}

// The row must have at least as many entries as the column list the filter was built with. An
// empty filter accepts every row.
bool Filtro::Cumple(const std::vector<Valor>& fila) const {
    std::string almacen;
    for (std::size_t k = 0; k < indices_.size(); ++k) {
        const Valor& v = fila[indices_[k]];
        if (MismoValor(v, valores_[k])) continue;
        // A value that differs as a Valor still matches when its text form equals the parameter's.
        // The almacen buffer is reused by each comparison.
        if (ValorAStringVista(v, almacen) != textos_[k]) return false;
    }
    return true;
}

}  // namespace ovrin::datos::detalle
