// Fuzz harness: the conversions of the value model.
//
// Input lines: 1 a text (read as a number, cut by characters, searched,
// read as a date serial), 2 and 3 two whole numbers (widths, decimals,
// starts, counts, day numbers, milliseconds, date parts), 4 a floating
// number for strtod ("nan", "-inf", "1e308", "4.9e-324"), 5 a second text.
// Missing lines are empty. Widths are held within +-100000 (a caller that
// asks for a wider field gets the text it asked for, which is no fault);
// every other number is passed as fuzzed.
//
// The conversions never raise: any exception, crash or sanitizer report is a
// finding.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "Entrada.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    using namespace ovrin;
    auto lineas = fuzz::Lineas(datos, n);
    auto linea = [&](std::size_t i) { return i < lineas.size() ? lineas[i] : std::string_view(); };
    const std::string_view texto = linea(0), otro = linea(4);
    const std::int64_t p = fuzz::Entero(linea(1)), q = fuzz::Entero(linea(2));
    const double x = fuzz::Doble(linea(3));
    const int ancho = static_cast<int>(fuzz::Acotar(p, -100000, 100000));
    const int decimales = static_cast<int>(fuzz::Acotar(q, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
    const int decimalesTexto = static_cast<int>(fuzz::Acotar(q, -100000, 100000));

    // Numbers read from text, and written back at fuzzed widths.
    const Valor leido = TextoANumero(texto);
    const Valor numeros[] = {leido,
                             Valor::Flotante(x, decimales, ancho),
                             Valor::Flotante(x, static_cast<int>(fuzz::Acotar(q, 0, 255))),
                             Valor::Entero(p),
                             Valor::Entero(q, ancho),
                             Valor::Flotante(leido.ComoDoble(), decimales)};
    for (const Valor& v : numeros) {
        NumeroATextoFijo(v);
        NumeroATextoFijo(v, ancho);
        NumeroATextoFijo(v, std::nullopt, decimalesTexto);
        NumeroATextoFijo(v, ancho, decimalesTexto);
        TextoDeNumero(v);
        NumeroConCeros(v, ancho);
        ParteEntera(v);
        Redondear(v, decimales);
        ValorAString(v);
        EsNumerico(v);
        EsNumericoContexto(v);
        for (const Valor& w : numeros) CompararOrden(v, w);
    }
    ValorAString(leido.ConDecimales(decimales));

    // Characters and bytes.
    LongitudUtf8(texto);
    SubTextoUtf8(texto, p);
    SubTextoUtf8(texto, p, q);
    SubTextoUtf8(texto, q, p);
    PosicionEnTexto(otro, texto);
    UltimaPosicionEnTexto(otro, texto);
    if (!otro.empty()) ReemplazarOcurrencias(texto, otro, texto);
    RecortarAmbos(texto);
    EsTextoEnBlanco(texto);
    AMayusculas(texto);
    CompararOrden(Valor::Texto(texto), Valor::Texto(otro));

    // Dates from serials, from parts and from raw day numbers.
    const auto dias = {FechaDesdeSerial(texto), static_cast<std::int32_t>(p), static_cast<std::int32_t>(q),
                       FechaDesdePartes(p, q, p), FechaDesdePartes(q, p % 100, q % 100),
                       std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    for (std::int32_t d : dias) {
        FechaASerial(d);
        FechaATextoPantalla(d);
        MarcaATextoPantalla(d, static_cast<std::int32_t>(q));
        MarcaADias(d, static_cast<std::int32_t>(q));
        DiaDeSemana(d);
        AnioDeFecha(d);
        MesDeFecha(d);
        DiaDeFecha(d);
        ValorAString(Valor::Fecha(d));
        ValorAString(Valor::Marca(d, static_cast<std::int32_t>(p)));
        CompararOrden(Valor::Fecha(d), Valor::Marca(d, static_cast<std::int32_t>(q)));
    }
    HexDosDigitos(static_cast<int>(p));
    return 0;
}
