// Text and general functions. Len, Left, Right and SubStr count UTF-8
// characters; At, RAt, StrPos, Contains and StrTran search and cut bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "barcode/TBarcodeUtil.h"
#include "functions/TFuncFormulas.h"
#include "functions/internal/Comun.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {

using funciones::EnteroDe;
using funciones::ErrorFuncion;
using funciones::TextoDe;

namespace {

// A text result that may be the argument itself: no copy when nothing changed.
Valor TextoOArgumento(const Valor& x, std::string_view original, std::string_view resultado) {
    // Only the lengths are compared. This holds because every caller passes a result that is a cut
    // of `original`, so an equal length means the text is unchanged. Only a text argument is
    // returned as it is; any other value gets a new text.
    if (x.EsTexto() && resultado.size() == original.size()) return x;
    return Valor::Texto(resultado);
}

// `cantidad` characters (all when absent) from the 0-based character index.
std::string_view Corte(std::string_view s, std::int64_t indice, std::optional<std::int64_t> cantidad) {
    // A negative index is held at 0. SubTextoUtf8 counts from 1, hence the +1.
    if (indice < 0) indice = 0;
    return SubTextoUtf8(s, indice + 1, cantidad);
}

// The length of `largo` bytes once up to `tope` (all when negative)
// occurrences of `buscado` in `cola` become `nuevo` (> its size) bytes each.
// Counting stops as soon as the length passes `hasta`, so a refusal costs no
// more than the text the budget allows.
std::uint64_t LargoTrasReemplazos(std::size_t largo, std::string_view cola, std::string_view buscado,
                                  std::size_t nuevo, std::int64_t tope, std::uint64_t hasta) {
    // A negative `tope` means no limit. Because `nuevo` is larger than the search size, `extra`
    // cannot underflow. For example, 10 bytes with three one-byte matches each replaced by three
    // bytes gives 16.
    const std::uint64_t maximo = tope < 0 ? UINT64_MAX : static_cast<std::uint64_t>(tope);
    const std::uint64_t extra = nuevo - buscado.size();
    std::uint64_t resultado = largo;
    std::uint64_t veces = 0;
    for (std::size_t p = cola.find(buscado); p != std::string_view::npos && veces < maximo && resultado <= hasta;
         p = cola.find(buscado, p + buscado.size())) {
        // The sum saturates at UINT64_MAX instead of wrapping, so an enormous result still reads
        // as past any budget.
        if (extra > UINT64_MAX - resultado) return UINT64_MAX;
        ++veces;
        resultado += extra;
    }
    return resultado;
}

// The three trims: the argument's text cut by `recortar`.
Valor Recortado(const Valor& x, std::string_view (*recortar)(std::string_view) noexcept) {
    std::string almacen;
    std::string_view s = TextoDe(x, almacen);
    return TextoOArgumento(x, s, recortar(s));
}

}  // namespace

// Each trim returns the argument itself when there is nothing to cut.
Valor TFuncFormulas::AllTrim(const Valor& x) { return Recortado(x, RecortarAmbos); }
Valor TFuncFormulas::LTrim(const Valor& x) { return Recortado(x, RecortarIzquierda); }
Valor TFuncFormulas::RTrim(const Valor& x) { return Recortado(x, RecortarDerecha); }

Valor TFuncFormulas::Upper(const Valor& x) {
    std::string almacen;
    return Valor::Texto(AMayusculas(TextoDe(x, almacen)));
}

Valor TFuncFormulas::Lower(const Valor& x) {
    std::string almacen;
    return Valor::Texto(AMinusculas(TextoDe(x, almacen)));
}

Valor TFuncFormulas::Len(const Valor& x) {
    std::string almacen;
    return Valor::Entero(LongitudUtf8(TextoDe(x, almacen)));
}

// Here the search text comes first; StrPos takes the text first.
Valor TFuncFormulas::At(const Valor& buscado, const Valor& texto) {
    std::string a1, a2;
    return Valor::Entero(PosicionEnTexto(TextoDe(buscado, a1), TextoDe(texto, a2)));
}

Valor TFuncFormulas::RAt(const Valor& buscado, const Valor& texto) {
    std::string a1, a2;
    return Valor::Entero(UltimaPosicionEnTexto(TextoDe(buscado, a1), TextoDe(texto, a2)));
}

Valor TFuncFormulas::StrPos(const Valor& texto, const Valor& buscado, const Valor& n) {
    std::string a1, a2;
    const std::string_view s = TextoDe(texto, a1);
    const std::string_view f = TextoDe(buscado, a2);
    // A blank search text, or an n that is not numeric or is below 1, gives -1. Otherwise the
    // result is the 0-based byte offset of the n-th match.
    if (EsTextoEnBlanco(f) || !ovrin::EsNumerico(n)) return Valor::Entero(-1);
    const std::int64_t k = EnteroDe(n);
    if (k < 1) return Valor::Entero(-1);
    std::size_t desde = 0;
    std::size_t p = 0;
    for (std::int64_t i = 0; i < k; ++i) {
        p = s.find(f, desde);
        if (p == std::string_view::npos) return Valor::Entero(-1);
        // The next search starts after the whole match: in "aaaa", the second "aa" is at 2.
        desde = p + f.size();
    }
    return Valor::Entero(static_cast<std::int64_t>(p));
}

Valor TFuncFormulas::Contains(const Valor& texto, const Valor& buscado) {
    // Nil on either side gives false. A blank search text is found in any non-nil text, even an
    // empty one.
    if (texto.EsNil() || buscado.EsNil()) return Valor::Logico(false);
    std::string a1, a2;
    const std::string_view f = TextoDe(buscado, a2);
    if (EsTextoEnBlanco(f)) return Valor::Logico(true);
    return Valor::Logico(TextoDe(texto, a1).find(f) != std::string_view::npos);
}

Valor TFuncFormulas::Left(const Valor& texto, const Valor& n) {
    static const Valor kError = ErrorFuncion("Left");
    if (!ovrin::EsNumerico(n)) return kError;
    std::string almacen;
    const std::string_view s = TextoDe(texto, almacen);
    return TextoOArgumento(texto, s, Corte(s, 0, EnteroDe(n)));
}

Valor TFuncFormulas::Right(const Valor& texto, const Valor& n) {
    static const Valor kError = ErrorFuncion("Right");
    if (!ovrin::EsNumerico(n)) return kError;
    const std::int64_t k = EnteroDe(n);
    // For "abcdef" and 2: a count of 0 or less gives "", a count of 6 or more gives the whole
    // text, and 2 cuts from character index 4, giving "ef".
    if (k <= 0) return Valor::Texto("");
    std::string almacen;
    const std::string_view s = TextoDe(texto, almacen);
    const std::int64_t largo = LongitudUtf8(s);
    if (k >= largo) return TextoOArgumento(texto, s, s);
    return Valor::Texto(Corte(s, largo - k, std::nullopt));
}

Valor TFuncFormulas::SubStr(const Valor& texto, const Valor& inicio, const Valor& cantidad) {
    static const Valor kError = ErrorFuncion("SubStr");
    if (!ovrin::EsNumerico(inicio)) return kError;
    std::string almacen;
    const std::string_view s = TextoDe(texto, almacen);
    const std::int64_t st = EnteroDe(inicio);
    const std::int64_t largo = LongitudUtf8(s);
    // A positive start counts from 1; a negative one counts back from the end. With six
    // characters, start -2 gives index 4, and start 0 gives -1, which is held at 0 like start 1.
    std::int64_t indice = st >= 0 ? st - 1 : largo + st;
    if (indice < 0) indice = 0;
    // The position is tested before the count is looked at.
    if (indice >= largo) return Valor::Texto("");
    // With no count, the cut runs to the end of the text.
    if (cantidad.EsNil()) return TextoOArgumento(texto, s, Corte(s, indice, std::nullopt));
    if (!ovrin::EsNumerico(cantidad)) return kError;
    return TextoOArgumento(texto, s, Corte(s, indice, EnteroDe(cantidad)));
}

Valor TFuncFormulas::StrTran(const Valor& texto, const Valor& buscado, const Valor& reemplazo, const Valor& inicio,
                             const Valor& cantidad) {
    std::string a1, a2, a3;
    const std::string_view s = TextoDe(texto, a1);
    const std::string_view f = TextoDe(buscado, a2);
    const std::string_view r = TextoDe(reemplazo, a3);
    // The start is a 1-based byte position; values below 1 act as 1.
    const std::int64_t desde = std::max<std::int64_t>(1, EnteroDe(inicio));
    // An empty search text leaves the text unchanged.
    if (f.empty()) return TextoOArgumento(texto, s, s);
    // The head before the start position is never changed.
    const std::size_t corte = std::min<std::size_t>(s.size(), static_cast<std::size_t>(desde - 1));
    const std::string_view cabeza = s.substr(0, corte);
    std::string_view cola = s.substr(corte);
    // Under a text budget the result's length is worked out first, so that
    // a text past the budget is never built.
    if (presupuesto_ && presupuesto_->texto != 0 && r.size() > f.size()) {
        // Nil means every match; a negative count acts as 0, which leaves the length at the
        // original size.
        const std::int64_t tope = cantidad.EsNil() ? -1 : std::max<std::int64_t>(0, EnteroDe(cantidad));
        if (!TextoCabe(LargoTrasReemplazos(s.size(), cola, f, r.size(), tope, presupuesto_->texto))) return Limite();
    }
    if (cantidad.EsNil()) {
        std::string salida(cabeza);
        salida += ReemplazarOcurrencias(cola, f, r);
        return Valor::Texto(salida);
    }
    const std::int64_t m = std::max<std::int64_t>(0, EnteroDe(cantidad));
    // A count of 0 or less returns the text unchanged.
    if (m == 0) return TextoOArgumento(texto, s, s);
    std::string salida(cabeza);
    // Each pass copies the text up to the match, then the replacement, and resumes after the
    // match. It stops after m replacements or when no match is left.
    for (std::int64_t hechos = 0; hechos < m; ++hechos) {
        const std::size_t p = cola.find(f);
        if (p == std::string_view::npos) break;
        salida.append(cola.substr(0, p)).append(r);
        cola.remove_prefix(p + f.size());
    }
    salida.append(cola);
    return Valor::Texto(salida);
}

Valor TFuncFormulas::Chr(const Valor& n) {
    static const Valor kError = ErrorFuncion("Chr");
    if (!ovrin::EsNumerico(n)) return kError;
    const Valor numero = funciones::LeerNumero(n);
    // A negative number fails. The fraction is dropped, and the byte is the whole part modulo 256:
    // 321 gives 65.
    if (numero.ComoDoble() < 0) return kError;
    // The exact whole part: held values (ParteEnteraAcotada) would change the byte.
    const Valor entero = ParteEntera(numero);
    unsigned byte = 0;
    if (entero.EsEntero()) {
        // The whole part is not negative here, so the remainder lies in 0..255.
        byte = static_cast<unsigned>(entero.ComoEntero() % 256);
    } else {
        // Beyond 64 bits; a value beyond the floating range has no byte.
        const double d = entero.ComoDoble();
        if (!std::isfinite(d)) return kError;
        byte = static_cast<unsigned>(std::fmod(d, 256.0));
    }
    const char c = static_cast<char>(static_cast<unsigned char>(byte));
    return Valor::Texto(std::string_view(&c, 1));
}

Valor TFuncFormulas::Empty(const Valor& x) {
    switch (x.Tipo()) {
        case TipoValor::Nil: return Valor::Logico(true);
        case TipoValor::Logico: return Valor::Logico(!x.ComoLogico());
        case TipoValor::Texto: return Valor::Logico(RecortarAmbos(x.ComoTexto()).empty());
        // Integers and floats are compared with zero by their own representation; -0.0 also counts
        // as empty.
        case TipoValor::Numero: return Valor::Logico(x.EsEntero() ? x.ComoEntero() == 0 : x.ComoDoble() == 0.0);
        case TipoValor::Array: return Valor::Logico(x.ComoArray().Vacio());
        case TipoValor::Hash: return Valor::Logico(x.ComoHash().Vacio());
        // A date is never empty here, not even the empty date.
        case TipoValor::Fecha:
        case TipoValor::Marca:
        case TipoValor::Objeto:
        case TipoValor::Callable: return Valor::Logico(false);
    }
    return Valor::Logico(false);
}

Valor TFuncFormulas::IsNull(const Valor& x) { return Valor::Logico(x.EsNil()); }

Valor TFuncFormulas::Null() { return Valor(); }

Valor TFuncFormulas::NormalizarComponenteColor(const Valor& x) {
    // Holds the component in 0..255: 300 becomes 255 and -4 becomes 0.
    return Valor::Entero(std::clamp<std::int64_t>(EnteroDe(x), 0, 255));
}

Valor TFuncFormulas::RGB(const Valor& r, const Valor& g, const Valor& b) {
    static const Valor kError = ErrorFuncion("RGB");
    // Only nil fails. Every other component is read as an integer and held in 0..255.
    if (r.EsNil() || g.EsNil() || b.EsNil()) return kError;
    static constexpr char kHex[] = "0123456789abcdef";
    // Seven characters, with no terminator; the text is built from exactly seven bytes.
    char texto[7] = {'#'};
    int i = 1;
    for (const Valor* c : {&r, &g, &b}) {
        const auto v = static_cast<unsigned>(std::clamp<std::int64_t>(EnteroDe(*c), 0, 255));
        // High nibble then low nibble: (255, 128, 0) gives "#ff8000".
        texto[i++] = kHex[v >> 4];
        texto[i++] = kHex[v & 15];
    }
    return Valor::Texto(std::string_view(texto, 7));
}

// Counts the same way as Len.
Valor TFuncFormulas::LongitudTexto(const Valor& s) {
    std::string almacen;
    return Valor::Entero(LongitudUtf8(TextoDe(s, almacen)));
}

Valor TFuncFormulas::SubTexto(const Valor& s, const Valor& inicio, const Valor& cantidad) {
    std::string almacen;
    const std::string_view t = TextoDe(s, almacen);
    // Unlike SubStr, the index counts from 0 and is never taken from the end; a negative index is
    // held at 0 by Corte.
    const std::int64_t indice = EnteroDe(inicio);
    if (cantidad.EsNil()) return TextoOArgumento(s, t, Corte(t, indice, std::nullopt));
    return TextoOArgumento(s, t, Corte(t, indice, EnteroDe(cantidad)));
}

Valor TFuncFormulas::Barcode(const Valor& valor, const Valor& tipo, const Valor& opciones) {
    // A missing value or type gives a record carrying an error text, not an error value.
    if (valor.EsNil() || tipo.EsNil()) {
        Valor registro = Valor::NuevoHash();
        registro.ComoHash().Asignar("tipo", Valor::Texto("barcode"));
        registro.ComoHash().Asignar("error", Valor::Texto("Funcion Barcode no valida"));
        return registro;
    }
    // When options are present, creation goes through CrearConOpciones.
    if (!opciones.EsNil()) return Crear<TBarcodeUtil>()->CrearConOpciones(valor, tipo, opciones);
    return Crear<TBarcodeUtil>()->Crear(valor, tipo);
}

}  // namespace ovrin
