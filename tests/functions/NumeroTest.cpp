/*
 * Tests the number functions ABS, INT, ROUND, EXP10, VAL, STR and MAX, mostly run by name on one
 * fresh instance per table, plus direct calls to the same members and to the text helpers
 * ExtraerNumeroInicial and NumeroATexto. Numbers carry a decimal count (Valor::Flotante(x, n)),
 * and several cases check that count as well as the value. Failures are answered as error text,
 * NIL or a number, never as a raised error.
 */
#include <gtest/gtest.h>

#include <limits>

#include "functions/TFuncFormulas.h"
#include "functions/Ayuda.h"

namespace ovrin {
namespace {

using namespace prueba;

// One instance serves the whole list, so cases in a table share any state it keeps.
void Comprobar(const std::vector<Caso>& casos) {
    auto f = Crear<TFuncFormulas>();
    for (const Caso& c : casos)
        EXPECT_TRUE(Mismo(c.esperado, f->Ejecutar(T(c.nombre), std::span<const Valor>(c.argumentos))))
            << Llamada(c);
}

TEST(FuncionesNumero, AbsIntRoundExp10) {
    Comprobar({
        {"ABS", {I(-5)}, I(5)},
        {"ABS", {N("-2.50")}, N("2.50")},  // keeps the decimal count
        {"ABS", {T("-2.5")}, N("2.5")},
        {"ABS", {T("x")}, T("[Funcion Abs no valida]")},
        {"ABS", {}, T("[Funcion Abs no valida]")},
        {"INT", {T("12.9")}, I(12)},
        {"INT", {N("-3.7")}, I(-3)},
        // 2.999 with decimal count 2 reads as 3.00.
        {"INT", {Valor::Flotante(2.999, 2)}, I(3)},
        {"INT", {T("1,5")}, I(1)},
        {"INT", {L(true)}, T("[Funcion Int no valida]")},
        {"ROUND", {N("2.675"), I(2)}, Valor::Flotante(2.68, 2)},
        {"ROUND", {N("1234.5")}, I(1235)},
        {"ROUND", {I(1234), I(-2)}, I(1200)},
        {"ROUND", {N("-2.5"), I(0)}, I(-3)},
        {"ROUND", {N("1.005"), T("2")}, Valor::Flotante(1.01, 2)},
        {"ROUND", {T("x"), I(2)}, T("[Funcion Round no valida]")},
        {"ROUND", {I(2), T("x")}, T("[Funcion Round no valida]")},
        {"ROUND", {I(5), I(-400)}, I(0)},
        {"EXP10", {I(2)}, I(100)},
        {"EXP10", {I(-1)}, Valor::Flotante(0.1, 2)},
        {"EXP10", {T("0")}, I(1)},
        {"EXP10", {T("y")}, T("[Funcion Exp10 no valida]")},
        // A whole power beyond 64 bits stays floating, with no decimals.
        {"EXP10", {I(20)}, Valor::Flotante(1e20, 0)},
    });
    // Exp10(-1) carries two decimals, so it prints as 0.10.
    auto f = Crear<TFuncFormulas>();
    EXPECT_EQ(ValorAString(f->Exp10(I(-1))), "0.10");
    // Scales far beyond a double's range answer without faulting.
    EXPECT_TRUE(f->Round(N("1.5"), I(400)).EsNumero());
    EXPECT_TRUE(f->Exp10(I(400)).EsNumero());
    // The absolute value of the smallest 64-bit integer does not fit in 64 bits, so it is returned
    // as a float of 2^63 with no decimals.
    EXPECT_TRUE(Mismo(Valor::Flotante(9223372036854775808.0, 0), f->Abs(I(std::numeric_limits<std::int64_t>::min()))));
}

// A whole number too long for its 20-character text form prints as asterisks
// there; reading those back would turn it into 0, so it is taken as it is.
TEST(FuncionesNumero, WholeNumbersBeyondTheTextFormKeepTheirValue) {
    // 10^25 is far above the 64-bit limit of about 9.22 * 10^18, so the results below stay
    // floating.
    const std::string diez25 = "1" + std::string(25, '0');
    Comprobar({
        {"INT", {N(diez25)}, Valor::Flotante(1e25, 0)},
        {"ROUND", {N(diez25), I(2)}, Valor::Flotante(1e25, 2)},
        {"ROUND", {N("-" + diez25), I(-3)}, Valor::Flotante(-1e25, 0)},
        {"STR", {N(diez25), I(30)}, T("    " + diez25)},
        {"STR", {N("-" + diez25), I(30)}, T("   -" + diez25)},
        {"STR", {N(diez25)}, T("**********")},
        {"DATEYMD", {N(diez25), I(1), I(1)}, T("[Funcion DateYMD no valida]")},
    });
}

// VAL reads only the leading number after spaces. A comma, a second sign or a second dot ends it,
// so "1,5" gives 1 and "+-5" gives 0. Non-numbers give 0, and true gives 1.
TEST(FuncionesNumero, ValReadsTheLeadingNumber) {
    Comprobar({
        {"VAL", {T("12.50abc")}, N("12.50")},
        {"VAL", {T("abc")}, I(0)},
        {"VAL", {T("")}, I(0)},
        {"VAL", {}, I(0)},
        {"VAL", {T("1,5")}, I(1)},
        {"VAL", {T(".5")}, N("0.5")},
        {"VAL", {T("+-5")}, I(0)},
        {"VAL", {T("  -12.5.3")}, N("-12.5")},
        {"VAL", {T("5-3")}, I(5)},
        {"VAL", {L(true)}, I(1)},
    });
    auto f = Crear<TFuncFormulas>();
    // The helper returns the number as text. A lone sign or "-." gives "0", and a dot followed by
    // no digits is kept, as in "7.".
    EXPECT_TRUE(Mismo(T("-12.5"), f->ExtraerNumeroInicial(T(" \t-12.5.3x"))));
    EXPECT_TRUE(Mismo(T("0"), f->ExtraerNumeroInicial(T("+"))));
    EXPECT_TRUE(Mismo(T("0"), f->ExtraerNumeroInicial(T("-."))));
    EXPECT_TRUE(Mismo(T("7."), f->ExtraerNumeroInicial(T("7.,"))));
}

// STR defaults to width 10 and pads on the left. Too narrow a width prints asterisks, a negative
// decimal count acts as 0, and halves round away from zero (-2.5 gives -3).
TEST(FuncionesNumero, Str) {
    Comprobar({
        {"STR", {I(5)}, T("         5")},
        {"STR", {N("3.14159"), I(8), I(2)}, T("    3.14")},
        {"STR", {N("-2.5"), I(5)}, T("   -3")},
        {"STR", {I(123456), I(3)}, T("***")},
        {"STR", {T(""), I(5)}, T("     ")},
        {"STR", {}, T("          ")},
        {"STR", {T("abc")}, T("[Funcion Str no valida]")},
        {"STR", {I(5), I(0)}, T("")},
        // An empty argument between commas is a width of 0.
        {"STR", {I(5), T(""), I(2)}, T("")},
        {"STR", {T(" 7 "), I(3), I(-1)}, T("  7")},
        {"STR", {N("8.45"), I(4), I(1)}, T(" 8.5")},
        {"STR", {N("123456789012.34"), I(16), I(2)}, T(" 123456789012.34")},
        {"STR", {N("-1234567890123.45"), I(17), I(2)}, T("-1234567890123.45")},
        {"STR", {I(7), I(120)}, T(std::string(119, ' ') + "7")},
        {"STR", {I(1), I(40), I(35)}, T("          " + std::string(30, '*'))},
        // A width no report could use is refused rather than built.
        {"STR", {I(5), N("1000000000000")}, T("[Funcion Str no valida]")},
    });
    auto f = Crear<TFuncFormulas>();
    // The rounding is decimal, so 2.675 gives 2.68 even though its binary value lies just below
    // the half.
    EXPECT_TRUE(Mismo(T("2.68"), f->NumeroATexto(N("2.675"), I(2))));
    EXPECT_TRUE(Mismo(T("-1234"), f->NumeroATexto(N("-1234.4"), I(0))));
    EXPECT_TRUE(Mismo(T(std::string(30, '*')), f->NumeroATexto(N(std::string(40, '9')), I(0))));
    // "1." plus 28 zeros is exactly 30 characters and fits, while -1 with 28 decimals needs 31 and
    // turns into asterisks.
    EXPECT_TRUE(Mismo(T("1." + std::string(28, '0')), f->NumeroATexto(I(1), I(28))));
    EXPECT_TRUE(Mismo(T(std::string(30, '*')), f->NumeroATexto(I(-1), I(28))));
}

// Texts compare as text, so "9" beats "10". Among equal values the earlier one wins, and no
// arguments give NIL.
TEST(FuncionesNumero, Max) {
    Comprobar({
        {"MAX", {I(3), I(7), I(5)}, I(7)},
        {"MAX", {T("b"), T("abc")}, T("b")},
        {"MAX", {T("10"), T("9")}, T("9")},  // texts compare as texts
        {"MAX", {I(2), N("2.0")}, I(2)},     // ties keep the earlier
        {"MAX", {N("2.0"), I(2)}, N("2.0")},
        {"MAX", {}, NIL},
    });
    auto f = Crear<TFuncFormulas>();
    EXPECT_TRUE(Mismo(I(7), f->Max(I(3), I(7), I(5))));
    EXPECT_TRUE(Mismo(NIL, f->Max()));
    EXPECT_TRUE(Mismo(I(7), f->MaxArray(Lista({I(7), I(-1)}))));
    EXPECT_TRUE(Mismo(NIL, f->MaxArray(Lista({}))));
    // MaxArray of anything that is not an array gives NIL.
    EXPECT_TRUE(Mismo(NIL, f->MaxArray(I(5))));
    // Values without an order between them do not raise.
    EXPECT_NO_THROW(f->Max(I(1), T("a"), NIL, Lista({}), Valor::NuevoHash()));
}

}  // namespace
}  // namespace ovrin
