// Date and time functions. They answer texts (visible "dd/mm/yy", long
// visible "dd/mm/yyyy", serial "yyyymmdd") rather than date values, and read
// dates back out of any of those forms, so their results can be fed to each
// other: Year(CToD("15/01/24")) is 2024.
#include <cmath>
#include <string>

#include "functions/TFuncFormulas.h"
#include "functions/internal/Comun.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

using funciones::EnteroDe;
using funciones::ErrorFuncion;
using funciones::FechaDeValor;
using funciones::TextoDe;
using funciones::TextoFechaVisible;

namespace funciones {

namespace {

// A piece of a visible date rounded half away from zero; values far outside
// any calendar field map to -1 so that the date is rejected.
std::int64_t ParteFecha(double v) noexcept {
    // The negated test also catches NaN, because a NaN compared with 1e9 is false, so it maps to
    // -1 as well. Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (!(std::fabs(v) < 1e9)) return -1;
    return static_cast<std::int64_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

}  // namespace

// Trims the text and requires its first eight characters to be digits. Fewer than eight
// characters, or any non-digit among the first eight, gives kFechaVacia.
std::int32_t FechaDeTextoSerial(std::string_view texto) {
    const std::string_view t = RecortarAmbos(texto);
    // Only eight leading digits make a serial date.
    if (t.size() < 8) return kFechaVacia;
    for (std::size_t i = 0; i < 8; ++i)
        if (t[i] < '0' || t[i] > '9') return kFechaVacia;
    // The whole trimmed text goes on to FechaDesdeSerial, including anything after its eighth
    // character.
    return FechaDesdeSerial(t);
}

// The text must hold exactly two slashes, and each piece is read as a number. For "15/01/24" the
// day is 15, the month is 1 and the year is 24.
std::int32_t FechaDeTextoVisible(std::string_view texto) {
    const std::string_view t = RecortarAmbos(texto);
    const std::size_t b1 = t.find('/');
    if (b1 == std::string_view::npos) return kFechaVacia;
    const std::size_t b2 = t.find('/', b1 + 1);
    // A third slash rejects the text, so "1/2/3/4" gives kFechaVacia.
    if (b2 == std::string_view::npos || t.find('/', b2 + 1) != std::string_view::npos) return kFechaVacia;
    const double dia = TextoANumero(t.substr(0, b1)).ComoDoble();
    const double mes = TextoANumero(t.substr(b1 + 1, b2 - b1 - 1)).ComoDoble();
    double anio = TextoANumero(t.substr(b2 + 1)).ComoDoble();
    // Any year read below 100 is moved into the 2000s: 24 becomes 2024 and 99 becomes 2099.
    if (anio < 100) anio += 2000;
    // FechaDesdePartes takes year, month and day in that order. Each piece is rounded first, so a
    // day read as 15.6 counts as 16.
    return FechaDesdePartes(ParteFecha(anio), ParteFecha(mes), ParteFecha(dia));
}

// Date values and timestamps give their own day. Any other value is read through its text form, in
// one of two ways.
std::int32_t FechaDeValor(const Valor& v) {
    if (v.EsFecha()) return v.ComoDia();
    // A timestamp's text form puts the month first; read its own day instead.
    if (v.EsMarca()) return v.ComoDia();
    std::string almacen;
    const std::string_view t = RecortarAmbos(TextoDe(v, almacen));
    // "20240115" has eight characters, a positive value and no slash, so it is tried as a serial
    // date. "15/01/24" also has eight characters, but its slashes send it to the visible form.
    if (t.size() == 8 && TextoANumero(t).ComoDoble() > 0 && t.find('/') == std::string_view::npos) {
        const std::int32_t d = FechaDeTextoSerial(t);
        // A failed serial reading falls through to the visible form, which then rejects a text
        // with no slashes.
        if (d != kFechaVacia) return d;
    }
    return FechaDeTextoVisible(t);
}

// Cuts the serial "yyyymmdd" text into day (offset 6), month (offset 4) and two-digit year (offset
// 2): "20240115" becomes "15/01/24".
std::string TextoFechaVisible(std::int32_t fecha) {
    const std::string s = FechaASerial(fecha);
    std::string r;
    r.reserve(8);
    r.append(s, 6, 2).append(1, '/').append(s, 4, 2).append(1, '/').append(s, 2, 2);
    return r;
}

// Same cut, but with the four-digit year from offset 0: "20240115" becomes "15/01/2024".
std::string TextoFechaVisibleLarga(std::int32_t fecha) {
    const std::string s = FechaASerial(fecha);
    std::string r;
    r.reserve(10);
    r.append(s, 6, 2).append(1, '/').append(s, 4, 2).append(1, '/').append(s, 0, 4);
    return r;
}

// Both bounds are computed on the first call only. The 64-bit parameter lets AddDays check a sum
// before narrowing it to 32 bits.
bool FechaEnRango(std::int64_t dia) noexcept {
    static const std::int32_t primero = FechaDesdePartes(0, 1, 1);
    static const std::int32_t ultimo = FechaDesdePartes(9999, 12, 31);
    return dia >= primero && dia <= ultimo;
}

}  // namespace funciones

namespace {

// Visible form of a date, or the error value for the empty date.
Valor VisibleOError(std::int32_t fecha, const Valor& error) {
    if (fecha == kFechaVacia) return error;
    return Valor::Texto(TextoFechaVisible(fecha));
}

}  // namespace

// An unreadable argument gives a date value holding kFechaVacia rather than an error; FechaValida
// tells such a value apart.
Valor TFuncFormulas::FechaDesdeValor(const Valor& x) { return Valor::Fecha(FechaDeValor(x)); }

Valor TFuncFormulas::FechaDesdeTextoSerial(const Valor& texto) {
    std::string almacen;
    return Valor::Fecha(funciones::FechaDeTextoSerial(TextoDe(texto, almacen)));
}

Valor TFuncFormulas::FechaDesdeTextoVisible(const Valor& texto) {
    std::string almacen;
    return Valor::Fecha(funciones::FechaDeTextoVisible(TextoDe(texto, almacen)));
}

// True only for a date value, not a timestamp or a text, whose day is not kFechaVacia.
Valor TFuncFormulas::FechaValida(const Valor& x) { return Valor::Logico(x.EsFecha() && x.ComoDia() != kFechaVacia); }

Valor TFuncFormulas::FormatearFechaVisible(const Valor& fecha) {
    return Valor::Texto(TextoFechaVisible(FechaDeValor(fecha)));
}

Valor TFuncFormulas::FormatearFechaVisibleLarga(const Valor& fecha) {
    return Valor::Texto(funciones::TextoFechaVisibleLarga(FechaDeValor(fecha)));
}

Valor TFuncFormulas::EsMascaraFecha(const Valor& mascara) {
    std::string almacen;
    return Valor::Logico(funciones::EsMascaraFechaTexto(TextoDe(mascara, almacen)));
}

Valor TFuncFormulas::FormatearFechaConMascara(const Valor& fecha, const Valor& mascara) {
    std::string almacen;
    const std::int32_t d = FechaDeValor(fecha);
    // Only the exact mask text "99/99/9999", untrimmed, picks the long form. Every other mask,
    // "99/99/99" among them, gives dd/mm/yy.
    if (TextoDe(mascara, almacen) == "99/99/9999") return Valor::Texto(funciones::TextoFechaVisibleLarga(d));
    return Valor::Texto(TextoFechaVisible(d));
}

Valor TFuncFormulas::Date() { return Valor::Texto(TextoFechaVisible(Ahora().fecha)); }

// Gives the same text as Date: today's visible date, with no time part.
Valor TFuncFormulas::Now() { return Valor::Texto(TextoFechaVisible(Ahora().fecha)); }

Valor TFuncFormulas::CToD(const Valor& x) {
    // Each error value is built once, on the first call of its function.
    static const Valor kError = ErrorFuncion("CToD");
    // A date value prints month first; take its own day rather than misread it.
    if (x.EsFecha() || x.EsMarca()) return VisibleOError(x.ComoDia(), kError);
    std::string almacen;
    return VisibleOError(funciones::FechaDeTextoVisible(TextoDe(x, almacen)), kError);
}

Valor TFuncFormulas::SToD(const Valor& x) {
    static const Valor kError = ErrorFuncion("SToD");
    std::string almacen;
    return VisibleOError(funciones::FechaDeTextoSerial(TextoDe(x, almacen)), kError);
}

Valor TFuncFormulas::DateYMD(const Valor& y, const Valor& m, const Valor& d) {
    static const Valor kError = ErrorFuncion("DateYMD");
    // All three parts must be numeric. A combination that FechaDesdePartes answers with
    // kFechaVacia turns into the error value.
    if (!ovrin::EsNumerico(y) || !ovrin::EsNumerico(m) || !ovrin::EsNumerico(d)) return kError;
    return VisibleOError(FechaDesdePartes(EnteroDe(y), EnteroDe(m), EnteroDe(d)), kError);
}

Valor TFuncFormulas::AddDays(const Valor& x, const Valor& n) {
    static const Valor kError = ErrorFuncion("AddDays");
    if (!ovrin::EsNumerico(n)) return kError;
    const std::int32_t d = FechaDeValor(x);
    if (d == kFechaVacia) return kError;
    // A result outside the calendar has no text form; it fails like a bad date.
    const std::int64_t resultado = static_cast<std::int64_t>(d) + EnteroDe(n);
    if (!funciones::FechaEnRango(resultado)) return kError;
    return Valor::Texto(TextoFechaVisible(static_cast<std::int32_t>(resultado)));
}

Valor TFuncFormulas::DToC(const Valor& x) {
    static const Valor kError = ErrorFuncion("DToC");
    const std::int32_t d = FechaDeValor(x);
    if (d == kFechaVacia) return kError;
    // Unlike CToD, the result is the long form dd/mm/yyyy.
    return Valor::Texto(funciones::TextoFechaVisibleLarga(d));
}

Valor TFuncFormulas::DToS(const Valor& x) {
    static const Valor kError = ErrorFuncion("DToS");
    const std::int32_t d = FechaDeValor(x);
    if (d == kFechaVacia) return kError;
    // Gives the serial "yyyymmdd" form, which SToD and FechaDeValor read back.
    return Valor::Texto(FechaASerial(d));
}

Valor TFuncFormulas::Year(const Valor& x) {
    static const Valor kError = ErrorFuncion("Year");
    const std::int32_t d = FechaDeValor(x);
    if (d == kFechaVacia) return kError;
    return Valor::Entero(AnioDeFecha(d));
}

Valor TFuncFormulas::Month(const Valor& x) {
    static const Valor kError = ErrorFuncion("Month");
    const std::int32_t d = FechaDeValor(x);
    if (d == kFechaVacia) return kError;
    return Valor::Entero(MesDeFecha(d));
}

Valor TFuncFormulas::Dow(const Valor& x) {
    static const Valor kError = ErrorFuncion("Dow");
    const std::int32_t d = FechaDeValor(x);
    if (d == kFechaVacia) return kError;
    return Valor::Entero(DiaDeSemana(d));
}

Valor TFuncFormulas::DateDifference(const Valor& a, const Valor& b) {
    const std::int32_t da = FechaDeValor(a);
    const std::int32_t db = FechaDeValor(b);
    // An unreadable date on either side gives nil, not an error value.
    if (da == kFechaVacia || db == kFechaVacia) return Valor();
    // The result is a minus b in days: ("20/01/24", "15/01/24") gives 5.
    return Valor::Entero(static_cast<std::int64_t>(da) - db);
}

Valor TFuncFormulas::Hour(const Valor& x) {
    static const Valor kError = ErrorFuncion("Hour");
    if (x.EsNil() || (x.EsTexto() && EsTextoEnBlanco(x.ComoTexto()))) {
        // With nil or a blank text, the current hour is taken from the first two characters of
        // TextoHora's text.
        return TextoANumero(std::string_view(TextoHora(Ahora().ms)).substr(0, 2));
    }
    if (x.EsMarca()) {
        // The fraction of the day is scaled to hours: 0.75 of a day is hour 18.
        const double dias = MarcaADias(x.ComoDia(), x.ComoMs());
        // The small addend keeps an exact hour from reading as the hour before.
        return Valor::Entero(static_cast<std::int64_t>((dias - std::floor(dias)) * 24 + 0.0000001));
    }
    // A plain date carries no time, so its hour is 0.
    if (x.EsFecha()) return Valor::Entero(0);
    std::string almacen;
    std::string_view t = RecortarAmbos(TextoDe(x, almacen));
    // Only the part after the last blank counts, so "15/01/24 09:30" is read as "09:30".
    const std::size_t espacio = t.rfind(' ');
    if (espacio != std::string_view::npos) t = RecortarAmbos(t.substr(espacio + 1));
    const std::size_t dosPuntos = t.find(':');
    if (dosPuntos == std::string_view::npos) return kError;
    const Valor primera = Valor::Texto(t.substr(0, dosPuntos));
    if (!ovrin::EsNumerico(primera)) return kError;
    const Valor h = TextoANumero(primera.ComoTexto());
    // The text before the first colon must be numeric and lie between 0 and 23, so "24:00" fails.
    if (h.ComoDoble() < 0 || h.ComoDoble() > 23) return kError;
    return h;
}

}  // namespace ovrin
