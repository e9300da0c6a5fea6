// Dates as day numbers, their serial and display forms, and the clock seam.
#include <gtest/gtest.h>

#include <string>

#include "values/Conversiones.h"

namespace ovrin {
namespace {

// Day numbers for 0000-01-01, 2000-01-01 and 9999-12-31, as pinned by KnownDayNumbers; years 0 to
// 9999 are the valid range.
constexpr std::int32_t k20000101 = 2'451'545;
constexpr std::int32_t k00000101 = 1'721'060;
constexpr std::int32_t k99991231 = 5'373'484;

// Consecutive calendar days give consecutive numbers: 1970-01-01 and 0001-01-01 fall inside the
// same count.
TEST(Fechas, KnownDayNumbers) {
    EXPECT_EQ(FechaDesdePartes(2000, 1, 1), k20000101);
    EXPECT_EQ(FechaDesdePartes(1970, 1, 1), 2'440'588);
    EXPECT_EQ(FechaDesdePartes(1, 1, 1), 1'721'426);
    EXPECT_EQ(FechaDesdePartes(0, 1, 1), k00000101);
    EXPECT_EQ(FechaDesdePartes(9999, 12, 31), k99991231);
    EXPECT_EQ(FechaDesdePartes(2024, 1, 5), 2'460'315);
}

TEST(Fechas, ImpossibleDatesAreEmpty) {
    struct Caso {
        std::int64_t anio, mes, dia;
        bool valida;
    };
    // Leap years follow the Gregorian rule: 2000, 2024 and year 0 have 29 February, while 1900,
    // 2100 and 2023 do not. A month outside 1–12, a day outside its month, or a year outside
    // 0–9999 gives kFechaVacia.
    const Caso casos[] = {
        {2000, 2, 29, true},  {2024, 2, 29, true},   {2100, 2, 29, false}, {2023, 2, 29, false},
        {1900, 2, 29, false}, {0, 2, 29, true},      {2024, 4, 31, false}, {2024, 12, 31, true},
        {2024, 13, 1, false}, {2024, 0, 1, false},   {2024, 1, 0, false},  {-1, 12, 31, false},
        {10000, 1, 1, false}, {2024, 1, 32, false},  {2024, -1, 1, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.anio) + "-" + std::to_string(c.mes) + "-" + std::to_string(c.dia));
        EXPECT_EQ(FechaDesdePartes(c.anio, c.mes, c.dia) != kFechaVacia, c.valida);
    }
}

// Every valid day from year 0 to 9999 maps to consecutive day numbers and
// back to the same parts.
TEST(Fechas, EveryValidDayRoundTrips) {
    std::int32_t esperado = k00000101;
    for (int anio = 0; anio <= 9999; ++anio)
        for (int mes = 1; mes <= 12; ++mes)
            for (int dia = 1; dia <= 31; ++dia) {
                // Day 31 is tried for every month. Impossible days return kFechaVacia and are
                // skipped, so `esperado` advances only on real days.
                const std::int32_t f = FechaDesdePartes(anio, mes, dia);
                if (f == kFechaVacia) continue;
                ASSERT_EQ(f, esperado) << anio << "-" << mes << "-" << dia;
                ASSERT_EQ(AnioDeFecha(f), anio);
                ASSERT_EQ(MesDeFecha(f), mes);
                ASSERT_EQ(DiaDeFecha(f), dia);
                ++esperado;
            }
    // Ending exactly one past 9999-12-31 shows there is no gap or repeat anywhere in the range.
    EXPECT_EQ(esperado, k99991231 + 1);
}

// FechaASerial writes YYYYMMDD with zero padding, and eight blanks for the empty date.
// FechaDesdeSerial reads the first eight characters as digits and ignores trailing text. Fewer
// than eight characters, a leading blank, separators or an impossible day all give the empty date.
TEST(Fechas, SerialForm) {
    EXPECT_EQ(FechaASerial(FechaDesdePartes(2024, 1, 5)), "20240105");
    EXPECT_EQ(FechaASerial(k00000101), "00000101");
    EXPECT_EQ(FechaASerial(kFechaVacia), "        ");

    struct Caso {
        std::string texto;
        std::int32_t esperado;
    };
    const Caso casos[] = {
        {"20240229", FechaDesdePartes(2024, 2, 29)},
        {"20240115XYZ", FechaDesdePartes(2024, 1, 15)},
        {"00000101", k00000101},
        {"99991231", k99991231},
        {"20230229", kFechaVacia},
        {"20241301", kFechaVacia},
        {"20240100", kFechaVacia},
        {"2024011", kFechaVacia},
        {"", kFechaVacia},
        {"2024-1-5", kFechaVacia},
        {" 20240105", kFechaVacia},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(FechaDesdeSerial(c.texto), c.esperado);
    }
}

// The display form is MM/DD/YY with only the last two digits of the year, so year 5 shows as "05".
// A timestamp adds HH:MM:SS.mmm from the milliseconds since midnight: 9·3,600,000 + 5·60,000 +
// 3,250 gives "09:05:03.250", and 86,399,999 gives "23:59:59.999".
TEST(Fechas, DisplayForms) {
    EXPECT_EQ(FechaATextoPantalla(FechaDesdePartes(2024, 1, 5)), "01/05/24");
    EXPECT_EQ(FechaATextoPantalla(FechaDesdePartes(1999, 12, 31)), "12/31/99");
    EXPECT_EQ(FechaATextoPantalla(FechaDesdePartes(2000, 2, 29)), "02/29/00");
    EXPECT_EQ(FechaATextoPantalla(FechaDesdePartes(5, 3, 7)), "03/07/05");
    EXPECT_EQ(FechaATextoPantalla(kFechaVacia), "  /  /  ");
    EXPECT_EQ(MarcaATextoPantalla(FechaDesdePartes(2024, 1, 15), 9 * 3'600'000 + 5 * 60'000 + 3'250),
              "01/15/24 09:05:03.250");
    EXPECT_EQ(MarcaATextoPantalla(FechaDesdePartes(2024, 1, 15), 0), "01/15/24 00:00:00.000");
    EXPECT_EQ(MarcaATextoPantalla(FechaDesdePartes(2024, 1, 15), 86'399'999), "01/15/24 23:59:59.999");
}

TEST(Fechas, PartsOfTheEmptyDate) {
    EXPECT_EQ(AnioDeFecha(kFechaVacia), 0);
    EXPECT_EQ(MesDeFecha(kFechaVacia), 0);
    EXPECT_EQ(DiaDeFecha(kFechaVacia), 0);
    EXPECT_EQ(DiaDeSemana(kFechaVacia), 0);
}

// Days are numbered 1 for Sunday through 7 for Saturday. Negative day numbers still cycle: -1 is
// Sunday (1), and -6 is five days earlier, a Tuesday (3).
TEST(Fechas, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(DiaDeSemana(k20000101), 7);      // Saturday
    EXPECT_EQ(DiaDeSemana(k20000101 + 1), 1);  // Sunday
    EXPECT_EQ(DiaDeSemana(k20000101 + 2), 2);
    EXPECT_EQ(DiaDeSemana(FechaDesdePartes(2024, 1, 5)), 6);  // Friday
    // Day arithmetic is unchecked; negative day numbers still cycle.
    EXPECT_EQ(DiaDeSemana(-1), 1);  // day number 0 was a Monday
    EXPECT_EQ(DiaDeSemana(-6), 3);
}

TEST(Reloj, FixedClockDrivesTodayAndTime) {
    const std::int32_t hoy = FechaDesdePartes(2024, 3, 9);
    // FijarReloj installs a function that FechaHoy, HoraActual and AhoraLocal all read from.
    // HoraActual drops the milliseconds, so 9,999 ms shows as second 09.
    FijarReloj([hoy] { return MomentoLocal{hoy, 13 * 3'600'000 + 7 * 60'000 + 9'999}; });
    EXPECT_EQ(FechaHoy(), hoy);
    EXPECT_EQ(HoraActual(), "13:07:09");
    EXPECT_EQ(AhoraLocal().ms, 13 * 3'600'000 + 7 * 60'000 + 9'999);
    // Passing nullptr restores the real clock; this must happen before the real-clock checks that
    // follow.
    FijarReloj(nullptr);

    // The real clock: a valid date and a time of day in range.
    const MomentoLocal ahora = AhoraLocal();
    EXPECT_GE(AnioDeFecha(ahora.fecha), 2024);
    EXPECT_EQ(FechaDesdePartes(AnioDeFecha(ahora.fecha), MesDeFecha(ahora.fecha), DiaDeFecha(ahora.fecha)),
              ahora.fecha);
    EXPECT_GE(ahora.ms, 0);
    EXPECT_LT(ahora.ms, 86'400'000);
    EXPECT_EQ(HoraActual().size(), 8u);
}

TEST(Reloj, TimestampAsDays) {
    // Milliseconds are added as a fraction of the 86,400,000 ms in a day: 43,200,000 adds 0.5 and
    // 21,600,000 adds 0.25.
    EXPECT_DOUBLE_EQ(MarcaADias(k20000101, 43'200'000), k20000101 + 0.5);
    EXPECT_DOUBLE_EQ(MarcaADias(k20000101, 0), k20000101);
    EXPECT_DOUBLE_EQ(MarcaADias(k20000101, 21'600'000), k20000101 + 0.25);
}

}  // namespace
}  // namespace ovrin
