// Calendar dates as Julian day numbers, their text forms, and the local clock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>

#include "values/Conversiones.h"

namespace ovrin {

namespace {

// Milliseconds in one day. A time of day runs from 0 to one less than this, and both HoraDelDia
// and MarcaADias rely on that.
constexpr std::int64_t kMsPorDia = 86'400'000;
// Julian day number of 1970-01-01, the origin of the civil-day algorithms.
constexpr std::int64_t kDiaJuliano1970 = 2'440'588;

// Calendar fields of a day number. The year is 64-bit because PartesDeDia does no range check.
struct Partes {
    std::int64_t anio;
    int mes;
    int dia;
};

constexpr bool EsBisiesto(std::int64_t a) noexcept { return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0; }

constexpr int DiasDelMes(std::int64_t anio, std::int64_t mes) noexcept {
    constexpr int kDias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // mes must be 1 to 12 or the table index leaves the array; FechaDesdePartes checks the month
    // before calling.
    return mes == 2 && EsBisiesto(anio) ? 29 : kDias[mes - 1];
}

// Proleptic Gregorian day number with integer arithmetic only (400-year eras
// of 146 097 days), valid for any year.
constexpr std::int64_t DiaJuliano(std::int64_t anio, int mes, int dia) noexcept {
    // Years are counted from March, so February ends the year and its leap day needs no special
    // case. Traced for 2000-01-01: y = 1999, era = 4, anioDeEra = 399, diaDelAnio = 306 and
    // diaDeEra = 146037, giving 584388 + 146037 - 719468 + 2440588 = 2451545, the value the
    // static_assert below checks.
    const std::int64_t y = anio - (mes <= 2 ? 1 : 0);
    // Floor division, so a negative year falls into the era below zero instead of rounding toward
    // it.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t anioDeEra = y - era * 400;
    const std::int64_t diaDelAnio = (153 * (mes > 2 ? mes - 3 : mes + 9) + 2) / 5 + dia - 1;
    const std::int64_t diaDeEra = anioDeEra * 365 + anioDeEra / 4 - anioDeEra / 100 + diaDelAnio;
    return era * 146'097 + diaDeEra - 719'468 + kDiaJuliano1970;
}

constexpr Partes PartesDeDia(std::int64_t juliano) noexcept {
    // Exact inverse of DiaJuliano: it shifts back onto the March-based count, then finds the era,
    // the year within it and the month from the day of the year.
    const std::int64_t z = juliano - kDiaJuliano1970 + 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t diaDeEra = z - era * 146'097;
    const std::int64_t anioDeEra = (diaDeEra - diaDeEra / 1460 + diaDeEra / 36'524 - diaDeEra / 146'096) / 365;
    const std::int64_t diaDelAnio = diaDeEra - (365 * anioDeEra + anioDeEra / 4 - anioDeEra / 100);
    const std::int64_t mp = (5 * diaDelAnio + 2) / 153;
    const int dia = static_cast<int>(diaDelAnio - (153 * mp + 2) / 5 + 1);
    const int mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 close a March-based year, so they belong to the next calendar year.
    return {anioDeEra + era * 400 + (mes <= 2 ? 1 : 0), mes, dia};
}

static_assert(DiaJuliano(2000, 1, 1) == 2'451'545);
static_assert(PartesDeDia(2'451'545).anio == 2000);

// Writes v as exactly `cifras` decimal digits (the low ones).
void AgregarCifras(std::string& r, std::int64_t v, int cifras) {
    // Only the magnitude is written, and callers add any sign themselves.
    if (v < 0) v = -v;
    const std::size_t inicio = r.size();
    r.append(static_cast<std::size_t>(cifras), '0');
    for (int k = cifras - 1; k >= 0; --k, v /= 10) r[inicio + static_cast<std::size_t>(k)] = static_cast<char>('0' + v % 10);
}

void HoraDelDia(std::string& r, std::int32_t ms, bool conMilesimas) {
    // Out-of-range times are clamped to the day, so -5 prints as 00:00:00. Example: 45296789 gives
    // 12:34:56.789.
    const std::int64_t t = std::clamp<std::int64_t>(ms, 0, kMsPorDia - 1);
    AgregarCifras(r, t / 3'600'000, 2);
    r.push_back(':');
    AgregarCifras(r, t / 60'000 % 60, 2);
    r.push_back(':');
    AgregarCifras(r, t / 1000 % 60, 2);
    if (conMilesimas) {
        r.push_back('.');
        AgregarCifras(r, t % 1000, 3);
    }
}

MomentoLocal RelojDelSistema() {
    const auto ahora = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(ahora);
    // The sub-second part comes from the same reading as t. A reading before 1970 leaves a
    // negative remainder, which the return replaces with zero.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ahora.time_since_epoch()).count() % 1000;
    std::tm local{};
#if defined(_WIN32)
    // These reentrant forms fill the caller's tm instead of a shared static buffer, so concurrent
    // calls do not overwrite each other.
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // A leap second (tm_sec of 60) would pass the last second of the day, so the count is capped
    // at 86399.
    const std::int64_t segundos = std::min(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 86'399);
    return {static_cast<std::int32_t>(DiaJuliano(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday)),
            static_cast<std::int32_t>(segundos * 1000 + (ms < 0 ? 0 : ms))};
}

// The fixed clock is swapped whole under a lock and read as a shared
// pointer, so a reader on another thread never sees a half-assigned function
// and a clock replaced during a call stays alive until that call returns.
// Without a fixed clock (a real run) no lock is taken.
using RelojCompartido = std::shared_ptr<const std::function<MomentoLocal()>>;

// cierre guards reloj. hay mirrors whether reloj is set, so AhoraLocal can skip the lock on the
// common path.
struct RelojFijado {
    std::mutex cierre;
    RelojCompartido reloj;
    std::atomic<bool> hay{false};
};

RelojFijado& Fijado() {
    static RelojFijado r;
    return r;
}

}  // namespace

std::int32_t FechaDesdePartes(std::int64_t anio, std::int64_t mes, std::int64_t dia) noexcept {
    // Years run from 0 to 9999, and the day is checked against its month, so 2023-02-29 or month
    // 13 give kFechaVacia instead of a rolled-over date.
    if (anio < 0 || anio > 9999 || mes < 1 || mes > 12 || dia < 1 || dia > DiasDelMes(anio, mes)) return kFechaVacia;
    return static_cast<std::int32_t>(DiaJuliano(anio, static_cast<int>(mes), static_cast<int>(dia)));
}

std::string FechaASerial(std::int32_t fecha) {
    // Eight blanks keep the width of "YYYYMMDD", which is "20000101" for day 2451545.
    if (fecha == kFechaVacia) return std::string(8, ' ');
    const Partes p = PartesDeDia(fecha);
    std::string r;
    r.reserve(8);
    // Day arithmetic has no range check; a year before 0 keeps its sign.
    if (p.anio < 0) r.push_back('-');
    // With three digits after the minus, a year down to -999 still takes eight characters.
    AgregarCifras(r, p.anio, p.anio < 0 ? 3 : 4);
    AgregarCifras(r, p.mes, 2);
    AgregarCifras(r, p.dia, 2);
    return r;
}

std::int32_t FechaDesdeSerial(std::string_view s) noexcept {
    // Only the first eight characters are read, as YYYYMMDD, and the rest is ignored. A non-digit
    // among them or an impossible date such as "20230230" gives kFechaVacia.
    if (s.size() < 8) return kFechaVacia;
    std::int64_t v[3] = {0, 0, 0};
    constexpr int kLargos[3] = {4, 2, 2};
    std::size_t i = 0;
    for (int parte = 0; parte < 3; ++parte) {
        for (int k = 0; k < kLargos[parte]; ++k, ++i) {
            if (s[i] < '0' || s[i] > '9') return kFechaVacia;
            v[parte] = v[parte] * 10 + (s[i] - '0');
        }
    }
    return FechaDesdePartes(v[0], v[1], v[2]);
}

std::string FechaATextoPantalla(std::int32_t fecha) {
    // Day 2451545 prints as "01/01/00", keeping only the last two digits of the year.
    if (fecha == kFechaVacia) return "  /  /  ";
    const Partes p = PartesDeDia(fecha);
    std::string r;
    r.reserve(8);
    AgregarCifras(r, p.mes, 2);
    r.push_back('/');
    AgregarCifras(r, p.dia, 2);
    r.push_back('/');
    AgregarCifras(r, p.anio % 100, 2);
    return r;
}

std::string MarcaATextoPantalla(std::int32_t fecha, std::int32_t ms) {
    std::string r = FechaATextoPantalla(fecha);
    r.push_back(' ');
    HoraDelDia(r, ms, true);
    return r;
}

int DiaDeSemana(std::int32_t fecha) noexcept {
    if (fecha == kFechaVacia) return 0;
    // Day number 0 was a Monday; shifting by one puts Sunday at 0.
    const std::int64_t r = (static_cast<std::int64_t>(fecha) + 1) % 7;
    // The result runs from 1 (Sunday) to 7. For 2000-01-01, (2451545 + 1) % 7 = 6, giving 7, a
    // Saturday. The r < 0 branch covers day numbers below zero, where % keeps the dividend's sign.
    return static_cast<int>(r < 0 ? r + 7 : r) + 1;
}

int AnioDeFecha(std::int32_t fecha) noexcept {
    return fecha == kFechaVacia ? 0 : static_cast<int>(PartesDeDia(fecha).anio);
}

int MesDeFecha(std::int32_t fecha) noexcept { return fecha == kFechaVacia ? 0 : PartesDeDia(fecha).mes; }

int DiaDeFecha(std::int32_t fecha) noexcept { return fecha == kFechaVacia ? 0 : PartesDeDia(fecha).dia; }

void FijarReloj(std::function<MomentoLocal()> reloj) {
    // An empty function clears the fixed clock, so AhoraLocal goes back to the system clock.
    RelojCompartido nuevo = reloj ? std::make_shared<const std::function<MomentoLocal()>>(std::move(reloj)) : nullptr;
    RelojFijado& f = Fijado();
    std::lock_guard<std::mutex> cierre(f.cierre);
    // The flag and the pointer change together under the lock. A reader that saw the old true flag
    // still copies the pointer under the lock and falls back to the system clock if the pointer is
    // null.
    f.hay.store(nuevo != nullptr, std::memory_order_release);
    f.reloj = std::move(nuevo);
}

MomentoLocal AhoraLocal() {
    RelojFijado& f = Fijado();
    // Acquire pairs with the release store in FijarReloj.
    if (!f.hay.load(std::memory_order_acquire)) return RelojDelSistema();
    RelojCompartido fijado;
    {
        std::lock_guard<std::mutex> cierre(f.cierre);
        // The copied pointer keeps the function alive after the lock is released, so the clock
        // runs without holding the lock.
        fijado = f.reloj;
    }
    return fijado ? (*fijado)() : RelojDelSistema();
}

std::int32_t FechaHoy() { return AhoraLocal().fecha; }

std::string HoraActual() { return TextoHora(AhoraLocal().ms); }

std::string TextoHora(std::int32_t ms) {
    std::string r;
    r.reserve(8);
    HoraDelDia(r, ms, false);
    return r;
}

double MarcaADias(std::int32_t fecha, std::int32_t ms) noexcept {
    // The time of day becomes a fraction after the day number, so 43200000 ms adds 0.5.
    return static_cast<double>(fecha) + static_cast<double>(ms) / static_cast<double>(kMsPorDia);
}

}  // namespace ovrin
