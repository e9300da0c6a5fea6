// The free functions by name: the evaluator's and the barcode unit's public
// functions and the conversions of the values unit. Dates travel as date
// values (a timestamp gives its day; a whole number is taken as a day
// number); optional widths and counts may be absent or nil.
#include <optional>

#include "Enlace.h"
#include "barcode/TBarcodeUtil.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "values/Conversiones.h"

namespace ovrin::herramienta {

namespace {

// Checks that the argument count lies from min to max. When it does not, it builds a mask with bit
// k set for each count k that would be accepted and passes it, with the count given, to
// AridadInvalida. For example, min 2 and max 3 set bits 2 and 3, giving 12.
void Aridad(Argumentos a, std::size_t min, std::size_t max) {
    if (a.size() < min || a.size() > max) {
        unsigned validas = 0;
        for (std::size_t k = min; k <= max; ++k) validas |= 1u << k;
        AridadInvalida(validas, a.size());
    }
}

// Reads argument i (0-based) as a day number. A date or a timestamp gives its day through ComoDia,
// and any number is converted as is. Messages name the argument by its 1-based position, i + 1.
std::int32_t Dia(Argumentos a, std::size_t i) {
    const Valor& v = a[i];
    if (v.EsFecha() || v.EsMarca()) return v.ComoDia();
    if (v.EsNumero()) return static_cast<int>(Argumento(v, i + 1));
    ArgumentoInvalido(i + 1, "a date", v);
}

// A timestamp in one argument, or a date (or day number) and milliseconds.
std::pair<std::int32_t, std::int32_t> Momento(Argumentos a) {
    // One argument must be a timestamp and gives both its day and its milliseconds. With two
    // arguments, the first goes through Dia and the second is the milliseconds.
    Aridad(a, 1, 2);
    if (a.size() == 1) {
        if (!a[0].EsMarca()) ArgumentoInvalido(1, "a timestamp", a[0]);
        return {a[0].ComoDia(), a[0].ComoMs()};
    }
    return {Dia(a, 0), static_cast<int>(Argumento(a[1], 2))};
}

// An index past the end and an explicit nil both mean "not given", so callers can leave out
// trailing optional arguments or pass nil in their place.
std::optional<int> EnteroOpcional(Argumentos a, std::size_t i) {
    if (i >= a.size() || a[i].EsNil()) return std::nullopt;
    return static_cast<int>(Argumento(a[i], i + 1));
}

// Widths and decimal counts ask for a text of that size: a script asking for
// two thousand million characters is refused with a message, not served
// until memory runs out.
constexpr std::int64_t kAnchoMaximo = std::int64_t{1} << 20;

// The bound is 2^20 = 1048576 on both sides. A width of 5 passes, while -2000000 is refused before
// any text is built.
std::optional<int> AnchoOpcional(Argumentos a, std::size_t i) {
    std::optional<int> n = EnteroOpcional(a, i);
    if (n && (*n > kAnchoMaximo || *n < -kAnchoMaximo))
        throw ErrorPeticion("argument " + std::to_string(i + 1) + " asks for " + std::to_string(*n) +
                            " characters; widths and decimal counts go from -" + std::to_string(kAnchoMaximo) +
                            " to " + std::to_string(kAnchoMaximo) + " here");
    return n;
}

// Works like EnteroOpcional but keeps all 64 bits, so a very large length is not cut down to int.
std::optional<std::int64_t> Entero64Opcional(Argumentos a, std::size_t i) {
    if (i >= a.size() || a[i].EsNil()) return std::nullopt;
    return static_cast<std::int64_t>(Argumento(a[i], i + 1));
}

// Turns the four-way ordering into -1, 0 or 1. Values that have no order give a
// default-constructed Valor rather than a number.
Valor CompararOrdenPorNombre(Argumentos a) {
    Aridad(a, 2, 2);
    switch (CompararOrden(a[0], a[1])) {
        case Orden::Menor: return Valor::Entero(-1);
        case Orden::Igual: return Valor::Entero(0);
        case Orden::Mayor: return Valor::Entero(1);
        case Orden::SinOrden: return Valor();
    }
    // Reached only by an Orden value outside the four cases listed above.
    return Valor();
}

// The optional third argument is the length, passed on as absent when it is missing or nil.
Valor SubTextoUtf8PorNombre(Argumentos a) {
    Aridad(a, 2, 3);
    std::string_view s = Argumento(a[0], 1);
    std::int64_t inicio = Argumento(a[1], 2);
    return Valor::Texto(SubTextoUtf8(s, inicio, Entero64Opcional(a, 2)));
}

// Both optional counts go through AnchoOpcional, so an oversized request is refused here before
// NumeroATextoFijo runs.
Valor NumeroATextoFijoPorNombre(Argumentos a) {
    Aridad(a, 1, 3);
    return Valor::Texto(NumeroATextoFijo(a[0], AnchoOpcional(a, 1), AnchoOpcional(a, 2)));
}

// Aridad already requires two arguments, so the check below catches only a nil width.
Valor NumeroConCerosPorNombre(Argumentos a) {
    Aridad(a, 2, 2);
    const std::optional<int> ancho = AnchoOpcional(a, 1);
    if (!ancho) ArgumentoInvalido(2, "a whole number", a[1]);
    return Valor::Texto(NumeroConCeros(a[0], *ancho));
}

// Each part is converted in full to 64 bits and handed on as is; checking the range is left to
// FechaDesdePartes.
Valor FechaDesdePartesPorNombre(Argumentos a) {
    Aridad(a, 3, 3);
    std::int64_t anio = Argumento(a[0], 1), mes = Argumento(a[1], 2), dia = Argumento(a[2], 3);
    return Valor::Fecha(FechaDesdePartes(anio, mes, dia));
}

Valor FechaDesdeSerialPorNombre(Argumentos a) {
    Aridad(a, 1, 1);
    return Valor::Fecha(FechaDesdeSerial(Argumento(a[0], 1)));
}

// Shared shape of the one-date functions: exactly one argument, read through Dia, with f's result
// turned into a Valor by AValor.
template <class F>
Valor DeFecha(Argumentos a, F f) {
    Aridad(a, 1, 1);
    return AValor(f(Dia(a, 0)));
}

}  // namespace

// The table is built once, on the first call, and the returned span refers to static storage, so
// it stays valid for the rest of the run. Functions whose arguments need adapting (optional
// widths, dates, orderings) are listed with the wrappers above; the rest go through OVRIN_FUNCION.
std::span<const Funcion> TablaFunciones() {
    static const Funcion tabla[] = {
        OVRIN_FUNCION(ZELTOUNESCAPEFORMULALITERAL),
        OVRIN_FUNCION(QZCOLORCONSTANTS),
        OVRIN_FUNCION(ZELTOQRMATRIX),
        OVRIN_FUNCION(ZELTODATAMATRIX),
        OVRIN_FUNCION(RecortarAmbos),
        OVRIN_FUNCION(RecortarIzquierda),
        OVRIN_FUNCION(RecortarDerecha),
        OVRIN_FUNCION(EsTextoEnBlanco),
        OVRIN_FUNCION(AMayusculas),
        OVRIN_FUNCION(AMinusculas),
        OVRIN_FUNCION(LongitudUtf8),
        {"SubTextoUtf8", SubTextoUtf8PorNombre},
        OVRIN_FUNCION(PosicionEnTexto),
        OVRIN_FUNCION(UltimaPosicionEnTexto),
        OVRIN_FUNCION(ReemplazarOcurrencias),
        {"CompararOrden", CompararOrdenPorNombre},
        OVRIN_FUNCION(TextoANumero),
        {"NumeroATextoFijo", NumeroATextoFijoPorNombre},
        {"NumeroConCeros", NumeroConCerosPorNombre},
        OVRIN_FUNCION(ParteEntera),
        OVRIN_FUNCION(Redondear),
        {"FechaDesdePartes", FechaDesdePartesPorNombre},
        {"FechaASerial", [](Argumentos a) { return DeFecha(a, [](std::int32_t d) { return FechaASerial(d); }); }},
        {"FechaDesdeSerial", FechaDesdeSerialPorNombre},
        {"FechaATextoPantalla",
         [](Argumentos a) { return DeFecha(a, [](std::int32_t d) { return FechaATextoPantalla(d); }); }},
        {"MarcaATextoPantalla",
         [](Argumentos a) {
             // Accepts either a timestamp or a date plus milliseconds, as Momento explains.
             auto [d, ms] = Momento(a);
             return Valor::Texto(MarcaATextoPantalla(d, ms));
         }},
        {"DiaDeSemana", [](Argumentos a) { return DeFecha(a, [](std::int32_t d) { return DiaDeSemana(d); }); }},
        {"AnioDeFecha", [](Argumentos a) { return DeFecha(a, [](std::int32_t d) { return AnioDeFecha(d); }); }},
        {"MesDeFecha", [](Argumentos a) { return DeFecha(a, [](std::int32_t d) { return MesDeFecha(d); }); }},
        {"DiaDeFecha", [](Argumentos a) { return DeFecha(a, [](std::int32_t d) { return DiaDeFecha(d); }); }},
        {"FechaHoy",
         [](Argumentos a) {
             // Takes no arguments; any given are reported through Aridad.
             Aridad(a, 0, 0);
             return Valor::Fecha(FechaHoy());
         }},
        OVRIN_FUNCION(HoraActual),
        {"MarcaADias",
         [](Argumentos a) {
             auto [d, ms] = Momento(a);
             return Valor::Flotante(MarcaADias(d, ms));
         }},
    };
    return tabla;
}

}  // namespace ovrin::herramienta
