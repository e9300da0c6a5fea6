// Numeric functions: Abs, Int, Round, Exp10, Val, Str and Max. Operands are
// read through their text form, so a number keeps only the decimals of its
// decimal count on the way in.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "functions/TFuncFormulas.h"
#include "functions/internal/Comun.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ValorArray.h"

namespace ovrin {

using funciones::EnteroDe;
using funciones::ErrorFuncion;
using funciones::LeerNumero;
using funciones::TextoDe;

namespace {

// Whole parts are held inside this bound so that positions and counts derived
// from them (start + 1, length - k) never overflow.
constexpr std::int64_t kEnteroMaximo = std::int64_t{1} << 62;

// Widths beyond this would build texts of gigabytes from one formula.
constexpr std::int64_t kAnchoMaximo = 1'000'000;

// NumeroATextoFijo's 30-position field cannot hold more decimals than this,
// so larger counts print the same asterisks.
constexpr int kDecimalesMaximos = 30;

}  // namespace

namespace funciones {

Valor LeerNumero(const Valor& v) {
    if (v.EsNumero() && v.EsEntero()) return v;
    std::string almacen;
    const std::string_view texto = TextoDe(v, almacen);
    // A number too long for its text form (a whole value of more than 20
    // characters, or one that is not finite) prints as asterisks, which
    // would read back as 0; it is taken as it is.
    if (v.EsNumero() && !texto.empty() && texto.front() == '*') return v;
    return TextoANumero(texto);
}

std::int64_t ParteEnteraAcotada(const Valor& numero) noexcept {
    if (numero.EsEntero()) return std::clamp(numero.ComoEntero(), -kEnteroMaximo, kEnteroMaximo);
    const double d = numero.ComoDoble();
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(kEnteroMaximo)) return kEnteroMaximo;
    if (d <= -static_cast<double>(kEnteroMaximo)) return -kEnteroMaximo;
    return ParteEntera(numero).ComoEntero();
}

std::string NumeroATextoRecortado(const Valor& numero, int decimales) {
    decimales = std::clamp(decimales, 0, kDecimalesMaximos);
    // A field of any width gives the same text once its leading spaces go,
    // as long as the number fits it. The short field fits the string's own
    // buffer; only a number that overflows it needs the full one.
    constexpr int kCampoCorto = 15;
    std::string r;
    if (decimales + 2 <= kCampoCorto) r = NumeroATextoFijo(numero, kCampoCorto, decimales);
    if (r.empty() || r.front() == '*') r = NumeroATextoFijo(numero, 30, decimales);
    r.erase(0, std::min(r.find_first_not_of(' '), r.size()));
    return r;
}

std::string_view InicioNumerico(std::string_view texto) noexcept {
    const std::string_view t = RecortarIzquierda(texto);
    std::size_t fin = 0;
    bool digito = false;
    bool punto = false;
    for (; fin < t.size(); ++fin) {
        const char c = t[fin];
        if (c >= '0' && c <= '9') {
            digito = true;
        } else if ((c == '+' || c == '-') && fin == 0) {
        } else if (c == '.' && !punto) {
            punto = true;
        } else {
            break;
        }
    }
    if (!digito) return "0";
    return t.substr(0, fin);
}

}  // namespace funciones

Valor TFuncFormulas::Abs(const Valor& x) {
    static const Valor kError = ErrorFuncion("Abs");
    if (!ovrin::EsNumerico(x)) return kError;
    const Valor n = x.EsNumero() ? x : LeerNumero(x);
    if (n.EsEntero()) {
        const std::int64_t i = n.ComoEntero();
        if (i >= 0) return n;
        // The one integer without a positive counterpart continues as floating.
        if (i == std::numeric_limits<std::int64_t>::min()) return Valor::Flotante(-static_cast<double>(i), 0);
        return Valor::Entero(-i);
    }
    return Valor::Flotante(std::fabs(n.ComoDoble()), n.Decimales(), n.AnchoTexto());
}

Valor TFuncFormulas::Int(const Valor& x) {
    static const Valor kError = ErrorFuncion("Int");
    if (!ovrin::EsNumerico(x)) return kError;
    return ParteEntera(LeerNumero(x));
}

Valor TFuncFormulas::Round(const Valor& x, const Valor& d) {
    static const Valor kError = ErrorFuncion("Round");
    if (!ovrin::EsNumerico(x) || !ovrin::EsNumerico(d)) return kError;
    const std::int64_t k = EnteroDe(d);
    // Beyond these scales the result is fixed: every finite double rounds to
    // 0 at 10^309, and the decimal count cannot exceed 255.
    if (k < -308) return Valor::Entero(0);
    const Valor r = Redondear(LeerNumero(x), static_cast<int>(std::min<std::int64_t>(k, 255)));
    if (k <= 0) return ParteEntera(r);
    return r;
}

Valor TFuncFormulas::Exp10(const Valor& x) {
    static const Valor kError = ErrorFuncion("Exp10");
    if (!ovrin::EsNumerico(x)) return kError;
    const Valor v = Valor::Flotante(std::pow(10.0, LeerNumero(x).ComoDoble()), 2);
    // Whole powers beyond 64 bits stay floating, with no decimals.
    if (std::isfinite(v.ComoDoble()) && v.ComoDoble() == std::trunc(v.ComoDoble())) return ParteEntera(v);
    return v;
}

Valor TFuncFormulas::ExtraerNumeroInicial(const Valor& texto) {
    std::string almacen;
    return Valor::Texto(funciones::InicioNumerico(TextoDe(texto, almacen)));
}

Valor TFuncFormulas::Val(const Valor& x) {
    std::string almacen;
    return TextoANumero(funciones::InicioNumerico(TextoDe(x, almacen)));
}

Valor TFuncFormulas::NumeroATexto(const Valor& n, const Valor& decimales) {
    const int dec = static_cast<int>(std::clamp<std::int64_t>(EnteroDe(decimales), 0, kDecimalesMaximos));
    return Valor::Texto(funciones::NumeroATextoRecortado(n.EsNumero() ? n : LeerNumero(n), dec));
}

Valor TFuncFormulas::Str(const Valor& x, const Valor& ancho, const Valor& decimales) {
    static const Valor kError = ErrorFuncion("Str");
    const std::int64_t w = ancho.EsNil() ? 10 : EnteroDe(ancho);
    const std::int64_t dec = decimales.EsNil() ? 0 : std::max<std::int64_t>(0, EnteroDe(decimales));
    if (w <= 0) return Valor::Texto("");
    if (!AnchoCabe(w) || !AnchoCabe(dec, "decimales") || !TextoCabe(static_cast<std::uint64_t>(w))) return Limite();
    if (w > kAnchoMaximo) return kError;
    const auto ancho_ = static_cast<std::size_t>(w);
    funciones::TextoEnPila r;
    if (x.EsNil() || (x.EsTexto() && RecortarAmbos(x.ComoTexto()).empty())) {
        r.Repetir(' ', ancho_);
        return r.ComoValor();
    }
    if (!ovrin::EsNumerico(x)) return kError;
    const std::string t =
        funciones::NumeroATextoRecortado(LeerNumero(x), static_cast<int>(std::min<std::int64_t>(dec, kDecimalesMaximos)));
    if (t.size() > ancho_) {
        r.Repetir('*', ancho_);
    } else {
        r.Repetir(' ', ancho_ - t.size());
        r.Agregar(t);
    }
    return r.ComoValor();
}

Valor TFuncFormulas::Max(std::span<const Valor> valores) {
    if (valores.empty()) return Valor();
    const Valor* mayor = &valores.front();
    // Values without an order between them never replace the current one.
    for (const Valor& v : valores)
        if (CompararOrden(v, *mayor) == Orden::Mayor) mayor = &v;
    return *mayor;
}

Valor TFuncFormulas::MaxArray(const Valor& lista) {
    if (!lista.EsArray()) return Valor();
    const Ref<ValorArray> a = lista.RefArray();
    return Max(std::span<const Valor>(a->Elementos()));
}

}  // namespace ovrin
