/*
 * Tests the date functions of TFuncFormulas against a clock pinned to Monday 15 January 2024,
 * 10:30:05. Most cases are run by name through Ejecutar, the same path a formula takes, and
 * compared with Mismo. The rest call the members directly. Three text forms recur: the visible
 * dd/mm/yy, the long dd/mm/yyyy given by DToC, and the serial yyyymmdd given by DToS. The tests
 * also cover date values, the empty date and timestamps that carry a time of day in milliseconds.
 */
#include <gtest/gtest.h>

#include "functions/TFuncFormulas.h"
#include "functions/Ayuda.h"

namespace ovrin {
namespace {

using namespace prueba;

// Times of day are counted in milliseconds since midnight, so 10:30:05 is 10*3,600,000 + 30*60,000
// + 5,000 = 37,805,000.
constexpr std::int32_t kMsHora = 3'600'000;

// Today is Monday 15 January 2024, 10:30:05.
class FuncionesFecha : public ::testing::Test {
protected:
    void SetUp() override {
        // Every clock reading in these tests returns this one instant, so DATE, NOW and HOUR give
        // fixed answers.
        FijarReloj([] { return MomentoLocal{Dia(2024, 1, 15), 10 * kMsHora + 30 * 60'000 + 5'000}; });
    }
    // An empty callable lifts the pinned clock so that it does not outlive this fixture.
    void TearDown() override { FijarReloj({}); }

    // Each case is checked with EXPECT rather than ASSERT, so one mismatch does not hide the rest,
    // and Llamada(c) names the failing call.
    void Comprobar(const std::vector<Caso>& casos) {
        for (const Caso& c : casos)
            EXPECT_TRUE(Mismo(c.esperado, f->Ejecutar(T(c.nombre), std::span<const Valor>(c.argumentos))))
                << Llamada(c);
    }

    // Each test gets its own fixture object and therefore a fresh instance with no state left from
    // earlier tests.
    Ref<TFuncFormulas> f = Crear<TFuncFormulas>();
};

const Valor kCToDError = T("[Funcion CToD no valida]");

// DATE and NOW both answer only the visible date. HOUR with no argument, or with blank text, reads
// the pinned hour 10.
TEST_F(FuncionesFecha, TodayFromTheClock) {
    Comprobar({
        {"DATE", {}, T("15/01/24")},
        {"NOW", {}, T("15/01/24")},
        {"HOUR", {}, I(10)},
        {"HOUR", {T(" \t ")}, I(10)},
    });
}

// The visible form is day/month/year. Spaces around the parts and a trailing time are allowed, and
// a missing year gives 2000. ISO orders, serial text, a fourth part, impossible days (1900 is not
// a leap year) and years past 9999 fail. STOD reads the first eight digits after leading spaces
// and fails on fewer. DOW counts Sunday as 1: Monday 15 January gives 2 and Saturday 20 January
// gives 7.
TEST_F(FuncionesFecha, VisibleAndSerialTexts) {
    Comprobar({
        {"CTOD", {T("15/1/2024")}, T("15/01/24")},
        {"CTOD", {T(" 15 / 01 / 2024 ")}, T("15/01/24")},
        {"CTOD", {T("15/01/24 10:30")}, T("15/01/24")},
        {"CTOD", {T("1/2/")}, T("01/02/00")},
        {"CTOD", {T("31/02/2024")}, kCToDError},
        {"CTOD", {T("2024-01-15")}, kCToDError},
        {"CTOD", {T("2024/01/15")}, kCToDError},
        {"CTOD", {T("20240115")}, kCToDError},  // no serial texts here
        {"CTOD", {T("1/2/3/4")}, kCToDError},
        {"CTOD", {T("29/2/1900")}, kCToDError},
        {"CTOD", {T("1/1/10000")}, kCToDError},
        {"CTOD", {T("1/1/1e99")}, T("01/01/01")},  // "1e99" reads as 1
        {"CTOD", {T("99999999999999999999/1/24")}, kCToDError},
        {"CTOD", {}, kCToDError},
        // Parts are rounded half away from zero.
        {"CTOD", {T("14.5/1/24")}, T("15/01/24")},
        {"STOD", {T("20240115")}, T("15/01/24")},
        {"STOD", {T(" 20240115XYZ")}, T("15/01/24")},
        {"STOD", {T("20241315")}, T("[Funcion SToD no valida]")},
        {"STOD", {T("2024011")}, T("[Funcion SToD no valida]")},
        {"STOD", {T("2024-1-15")}, T("[Funcion SToD no valida]")},
        {"SToD", {I(20240229)}, T("29/02/24")},
        {"DTOC", {T("15/01/24")}, T("15/01/2024")},
        {"DTOS", {T("15/01/24")}, T("20240115")},
        {"DTOS", {I(20240115)}, T("20240115")},
        {"DTOS", {T("00000000")}, T("[Funcion DToS no valida]")},
        {"DTOS", {T("15012024")}, T("[Funcion DToS no valida]")},
        {"DTOS", {T("15-01-24")}, T("[Funcion DToS no valida]")},
        {"DTOS", {}, T("[Funcion DToS no valida]")},
        {"DTOC", {T("x")}, T("[Funcion DToC no valida]")},
        {"YEAR", {T("15/01/24")}, I(2024)},
        {"MONTH", {T("15/01/24")}, I(1)},
        {"DOW", {T("15/01/24")}, I(2)},
        {"DOW", {T("20240120")}, I(7)},
        {"YEAR", {T("x")}, T("[Funcion Year no valida]")},
        {"MONTH", {}, T("[Funcion Month no valida]")},
        {"DOW", {L(true)}, T("[Funcion Dow no valida]")},
    });
}

TEST_F(FuncionesFecha, ResultsReadBackAsTheSameDate) {
    // CToD's result feeds straight into Year, so Year accepts the visible text that CToD returns.
    EXPECT_TRUE(Mismo(I(2024), f->Year(f->CToD(T("15/01/24")))));
    // Every form the library prints reads back to the date it came from
    // (the two-digit year of the visible form stands for 2000-2099).
    for (std::int32_t d : {Dia(2000, 1, 1), Dia(2024, 2, 29), Dia(2099, 12, 31)}) {
        const Valor fecha = Valor::Fecha(d);
        for (const Valor& forma : {f->FormatearFechaVisible(fecha), f->DToC(fecha), f->DToS(fecha)}) {
            EXPECT_EQ(f->FechaDesdeValor(forma).ComoDia(), d) << ValorAString(forma);
            EXPECT_TRUE(Mismo(f->DToS(fecha), f->DToS(forma))) << ValorAString(forma);
        }
    }
    // Dates outside 2000-2099 round-trip only through the four-digit and serial forms, since a
    // visible two-digit year would read back inside 2000-2099.
    for (std::int32_t d : {Dia(100, 3, 1), Dia(1999, 12, 31), Dia(9999, 12, 31)}) {
        const Valor fecha = Valor::Fecha(d);
        EXPECT_EQ(f->FechaDesdeValor(f->DToC(fecha)).ComoDia(), d);
        EXPECT_EQ(f->FechaDesdeValor(f->DToS(fecha)).ComoDia(), d);
    }
    // The result is visible text, so Year reads its two-digit year back as 2024.
    EXPECT_TRUE(Mismo(T("15/01/24"), f->DateYMD(I(24), I(1), I(15))));
    EXPECT_TRUE(Mismo(I(2024), f->Year(f->DateYMD(I(24), I(1), I(15)))));
}

// Date values are read directly rather than parsed. The empty date kFechaVacia fails in DTOS and
// CTOD but gives HOUR 0. Friday 5 January gives DOW 6.
TEST_F(FuncionesFecha, DateValuesAndTimestamps) {
    const Valor enero5 = Valor::Fecha(Dia(2024, 1, 5));
    const Valor vacia = Valor::Fecha(kFechaVacia);
    // 9*3,600,000 + 5*60,000 = 32,700,000 ms, that is 09:05.
    const Valor marca = Valor::Marca(Dia(2024, 1, 5), 9 * kMsHora + 5 * 60'000);
    Comprobar({
        {"DTOS", {enero5}, T("20240105")},
        {"DTOS", {vacia}, T("[Funcion DToS no valida]")},
        {"DTOC", {enero5}, T("05/01/2024")},
        {"MONTH", {enero5}, I(1)},
        {"DOW", {enero5}, I(6)},
        {"HOUR", {enero5}, I(0)},
        {"HOUR", {vacia}, I(0)},
        {"HOUR", {marca}, I(9)},
        {"HOUR", {Valor::Marca(Dia(2024, 1, 5), 10 * kMsHora)}, I(10)},
        {"HOUR", {Valor::Marca(Dia(2024, 1, 5), 24 * kMsHora - 1)}, I(23)},
        // A timestamp stands for its own day, although its text puts the month first.
        {"MONTH", {marca}, I(1)},
        {"DTOS", {marca}, T("20240105")},
        {"CTOD", {enero5}, T("05/01/24")},
        {"CTOD", {vacia}, kCToDError},
        {"ADDDAYS", {enero5, I(1)}, T("06/01/24")},
    });
    // FechaValida is true only for a non-empty date value. Readable date text still gives false.
    EXPECT_TRUE(Mismo(L(true), f->FechaValida(enero5)));
    EXPECT_TRUE(Mismo(L(false), f->FechaValida(vacia)));
    EXPECT_TRUE(Mismo(L(false), f->FechaValida(T("05/01/24"))));
    // The empty date prints as the blank template, not as an error.
    EXPECT_TRUE(Mismo(T("  /  /  "), f->FormatearFechaVisible(vacia)));
}

// Unlike CTOD, which rounds its parts, DATEYMD and ADDDAYS drop fractions: month 2.9 gives
// February and 1.9 days adds one. Adding 20 days to 15 January gives 4 February, and -15 gives 31
// December 2023.
TEST_F(FuncionesFecha, Arithmetic) {
    Comprobar({
        {"DATEYMD", {I(2024), I(2), I(29)}, T("29/02/24")},
        {"DATEYMD", {T("2024"), N("2.9"), I(29)}, T("29/02/24")},
        {"DATEYMD", {I(2023), I(2), I(29)}, T("[Funcion DateYMD no valida]")},
        {"DATEYMD", {I(2024), T("x"), I(1)}, T("[Funcion DateYMD no valida]")},
        {"DATEYMD", {I(2024), I(1)}, T("[Funcion DateYMD no valida]")},
        {"DATEYMD", {I(10000), I(1), I(1)}, T("[Funcion DateYMD no valida]")},
        {"ADDDAYS", {T("15/01/24"), I(20)}, T("04/02/24")},
        {"ADDDAYS", {T("15/01/24"), N("1.9")}, T("16/01/24")},
        {"ADDDAYS", {T("15/01/24"), I(-15)}, T("31/12/23")},
        {"ADDDAYS", {T("20240115"), T("1")}, T("16/01/24")},
        {"ADDDAYS", {T("15/01/24"), T("x")}, T("[Funcion AddDays no valida]")},
        {"ADDDAYS", {T("x"), I(1)}, T("[Funcion AddDays no valida]")},
        {"ADDDAYS", {T("15/01/24")}, T("[Funcion AddDays no valida]")},
        // Results outside the calendar have no text form.
        {"ADDDAYS", {T("31/12/9999"), I(1)}, T("[Funcion AddDays no valida]")},
        {"ADDDAYS", {T("15/01/24"), N("9999999999999999999")}, T("[Funcion AddDays no valida]")},
    });
    // The difference is first minus second in days: 20-15 = 5. 15 January 2023 minus 15 January
    // 2024 is -365, since 2023 is not a leap year. Unreadable or empty dates give NIL rather than
    // error text.
    EXPECT_TRUE(Mismo(I(5), f->DateDifference(T("20/01/24"), T("15/01/24"))));
    EXPECT_TRUE(Mismo(I(-365), f->DateDifference(T("20230115"), Valor::Fecha(Dia(2024, 1, 15)))));
    EXPECT_TRUE(Mismo(NIL, f->DateDifference(T("x"), T("15/01/24"))));
    EXPECT_TRUE(Mismo(NIL, f->DateDifference(T("15/01/24"), Valor::Fecha(kFechaVacia))));
}

// HOUR of text needs a colon and reads the number just before it, even after a date. A fraction
// such as 10.5 is kept, and values outside 0-23 fail. A whole number is refused here, whereas date
// values give 0.
TEST_F(FuncionesFecha, HourOfTimeTexts) {
    const Valor kError = T("[Funcion Hour no valida]");
    Comprobar({
        {"HOUR", {T("10:30")}, I(10)},
        {"HOUR", {T("15/01/2024 09:05")}, I(9)},
        {"HOUR", {T("  23:59:59 ")}, I(23)},
        {"HOUR", {T("0:00")}, I(0)},
        {"HOUR", {T("10.5:00")}, N("10.5")},
        {"HOUR", {T("10")}, kError},
        {"HOUR", {T("24:00")}, kError},
        {"HOUR", {T("-1:00")}, kError},
        {"HOUR", {T("ab:00")}, kError},
        {"HOUR", {T(":30")}, kError},
        {"HOUR", {I(10)}, kError},
    });
}

// A date mask must be exactly 99/99/99 or 99/99/9999, with no padding.
TEST_F(FuncionesFecha, DateMasksAndPrivateReaders) {
    EXPECT_TRUE(Mismo(L(true), f->EsMascaraFecha(T("99/99/99"))));
    EXPECT_TRUE(Mismo(L(true), f->EsMascaraFecha(T("99/99/9999"))));
    EXPECT_TRUE(Mismo(L(false), f->EsMascaraFecha(T(" 99/99/99"))));
    EXPECT_TRUE(Mismo(L(false), f->EsMascaraFecha(T("99/99/999"))));
    const Valor d = Valor::Fecha(Dia(2024, 1, 15));
    EXPECT_TRUE(Mismo(T("15/01/2024"), f->FormatearFechaConMascara(d, T("99/99/9999"))));
    EXPECT_TRUE(Mismo(T("15/01/24"), f->FormatearFechaConMascara(d, T("99/99/99"))));
    EXPECT_TRUE(Mismo(T("15/01/2024"), f->FormatearFechaVisibleLarga(d)));
    EXPECT_TRUE(Mismo(Valor::Fecha(Dia(2024, 1, 15)), f->FechaDesdeTextoSerial(T(" 20240115 "))));
    // Text that is not serial gives the empty date rather than an error.
    EXPECT_TRUE(Mismo(Valor::Fecha(kFechaVacia), f->FechaDesdeTextoSerial(T("15/01/24"))));
    EXPECT_TRUE(Mismo(Valor::Fecha(Dia(2024, 1, 15)), f->FechaDesdeTextoVisible(T("15/01/24"))));
    EXPECT_TRUE(Mismo(Valor::Fecha(Dia(2000, 2, 1)), f->FechaDesdeTextoVisible(T("1/2/"))));
    // A whole number is read as a serial date. NIL gives the empty date.
    EXPECT_TRUE(Mismo(Valor::Fecha(Dia(2024, 1, 15)), f->FechaDesdeValor(I(20240115))));
    EXPECT_TRUE(Mismo(Valor::Fecha(kFechaVacia), f->FechaDesdeValor(NIL)));
}

}  // namespace
}  // namespace ovrin
