/*
 * Implements the self-check's output and comparisons: LogLine sends each line to standard output
 * at once, TextoPantalla renders a value, ValuesEqual compares by kind and falls back to that
 * rendering, and the two assert routines combine them into one failure count per check.
 */
#include "runner/Comprobaciones.h"

#include <cstdio>
#include <string>

#include "values/Conversiones.h"
#include "values/ValorHash.h"

namespace ovrin {

namespace {

#ifdef _WIN32
constexpr std::string_view kFinDeLinea = "\r\n";
#else
constexpr std::string_view kFinDeLinea = "\n";
#endif

// Two integers are compared exactly; any other pair, such as 200 and 200.0, is compared as
// doubles.
bool NumerosIguales(const Valor& a, const Valor& b) {
    if (a.EsEntero() && b.EsEntero()) return a.ComoEntero() == b.ComoEntero();
    return a.ComoDoble() == b.ComoDoble();
}

}  // namespace

void LogLine(std::string_view texto) {
    std::string linea;
    // Text and line ending are joined first so that a single write carries the whole line.
    linea.reserve(texto.size() + kFinDeLinea.size());
    linea.append(texto).append(kFinDeLinea);
    std::fwrite(linea.data(), 1, linea.size(), stdout);
    std::fflush(stdout);
}

std::string TextoPantalla(const Valor& v) {
    switch (v.Tipo()) {
        case TipoValor::Nil: return "NIL";
        case TipoValor::Logico: return v.ComoLogico() ? ".T." : ".F.";
        case TipoValor::Numero: return NumeroATextoFijo(v);
        case TipoValor::Texto: return std::string(v.ComoTexto());
        case TipoValor::Fecha: return FechaATextoPantalla(v.ComoDia());
        case TipoValor::Marca: return MarcaATextoPantalla(v.ComoDia(), v.ComoMs());
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: return "";
    }
    // Reached only for a kind value that no case above names.
    return "";
}

bool ValuesEqual(const Valor& a, const Valor& b) {
    if (a.Tipo() != b.Tipo()) return false;
    // Both kinds are equal here, so switching on b also decides a.
    switch (b.Tipo()) {
        case TipoValor::Nil: return true;
        case TipoValor::Logico: return a.ComoLogico() == b.ComoLogico();
        case TipoValor::Numero: return NumerosIguales(a, b);
        case TipoValor::Texto: return a.ComoTexto() == b.ComoTexto();
        case TipoValor::Fecha: return a.ComoDia() == b.ComoDia();
        case TipoValor::Marca:
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        // Records, arrays, callables and objects all render as "", so this compares them as equal
        // whenever their kinds match.
        case TipoValor::Callable: return TextoPantalla(a) == TextoPantalla(b);
    }
    return false;
}

int AssertEqual(std::string_view label, const Valor& actual, const Valor& esperado) {
    if (ValuesEqual(actual, esperado)) return 0;
    LogLine(std::string("FAIL ").append(label));
    // Expected is logged before actual.
    LogLine("  esperado: " + TextoPantalla(esperado));
    LogLine("  actual  : " + TextoPantalla(actual));
    return 1;
}

int AssertHashValue(std::string_view label, const Valor& registro, std::string_view clave,
                    const Valor& esperado) {
    // A value that is not a record takes the missing-key path.
    const Valor* valor = registro.EsHash() ? registro.ComoHash().Buscar(clave) : nullptr;
    if (valor == nullptr) {
        LogLine(std::string("FAIL ").append(label));
        LogLine(std::string("  falta clave: ").append(clave));
        return 1;
    }
    return AssertEqual(label, *valor, esperado);
}

}  // namespace ovrin
