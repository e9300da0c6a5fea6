// Ordering of values: numbers by value, texts by the prefix rule, dates and
// timestamps by time, logicals false before true.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "values/Conversiones.h"

namespace ovrin {
namespace {

// Turns an Orden into its enumerator's name, so a failed check prints "Menor" or "Mayor" and not a
// bare integer. "?" covers a value outside the four listed enumerators.
const char* Nombre(Orden o) {
    switch (o) {
        case Orden::Menor: return "Menor";
        case Orden::Igual: return "Igual";
        case Orden::Mayor: return "Mayor";
        case Orden::SinOrden: return "SinOrden";
    }
    return "?";
}

struct Caso {
    const char* descripcion;
    Valor a, b;
    Orden esperado;
};

// The four names differ, so comparing them with EXPECT_STREQ passes exactly when the two
// enumerators are equal. SCOPED_TRACE attaches the case's description to any failure.
void Comprobar(const Caso& c) {
    SCOPED_TRACE(c.descripcion);
    EXPECT_STREQ(Nombre(CompararOrden(c.a, c.b)), Nombre(c.esperado));
}

// Comparison runs only over the right operand's length. If the right text is a prefix of the left
// one, including the empty text, they count as equal; "abc" vs "ab" gives Igual, but "ab" vs "abc"
// gives Menor. So the relation is not symmetric.
TEST(CompararOrden, TextsFollowThePrefixRule) {
    const auto T = [](std::string s) { return Valor::Texto(s); };
    // Bytes compare as unsigned values: 0xC3 sorts above 'z', and 'a' (0x61) sorts above 'B'
    // (0x42). An embedded zero byte is compared like any other byte, and "10" sorts before "9"
    // because '1' is below '9'.
    const Caso casos[] = {
        {"abc vs ab", T("abc"), T("ab"), Orden::Igual},
        {"ab vs abc", T("ab"), T("abc"), Orden::Menor},
        {"b vs abc", T("b"), T("abc"), Orden::Mayor},
        {"abc vs empty", T("abc"), T(""), Orden::Igual},
        {"empty vs abc", T(""), T("abc"), Orden::Menor},
        {"empty vs empty", T(""), T(""), Orden::Igual},
        {"case counts", T("a"), T("B"), Orden::Mayor},
        {"bytes are unsigned", T("\xC3\xA1"), T("z"), Orden::Mayor},
        {"zero byte", T(std::string("a\0b", 3)), T(std::string("a\0a", 3)), Orden::Mayor},
        {"long texts", T(std::string(40, 'x') + "a"), T(std::string(40, 'x') + "b"), Orden::Menor},
        {"10 vs 9 as texts", T("10"), T("9"), Orden::Menor},
    };
    for (const auto& c : casos) Comprobar(c);
}

// An integer and a floating value compare by their exact values. The integer is not rounded to a
// double first, so 2^53+1 stays above 2^53. The 64-bit minimum equals -2^63 exactly. The decimal
// count plays no part.
TEST(CompararOrden, NumbersByValueExactly) {
    const auto E = [](std::int64_t n) { return Valor::Entero(n); };
    const auto F = [](double d) { return Valor::Flotante(d, 2); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr std::int64_t k2a53 = std::int64_t{1} << 53;
    // NaN sorts below every number, including -1e300, and equals another NaN. It therefore still
    // has an order among numbers and never yields SinOrden.
    const Caso casos[] = {
        {"2 vs 10", E(2), E(10), Orden::Menor},
        {"-1 vs -2", E(-1), E(-2), Orden::Mayor},
        {"2 vs 2.0", E(2), F(2.0), Orden::Igual},
        {"2.0 vs 2", F(2.0), E(2), Orden::Igual},
        {"2 vs 2.5", E(2), F(2.5), Orden::Menor},
        {"3 vs 2.5", E(3), F(2.5), Orden::Mayor},
        {"-2 vs -2.5", E(-2), F(-2.5), Orden::Mayor},
        {"-3 vs -2.5", E(-3), F(-2.5), Orden::Menor},
        {"2.5 vs 2.25", F(2.5), F(2.25), Orden::Mayor},
        // 2^53 + 1 is not a double: converting it would make the two equal.
        {"2^53+1 vs 2^53", E(k2a53 + 1), F(static_cast<double>(k2a53)), Orden::Mayor},
        {"2^53 vs 2^53+1", F(static_cast<double>(k2a53)), E(k2a53 + 1), Orden::Menor},
        {"max vs 2^63", E(std::numeric_limits<std::int64_t>::max()), F(9223372036854775808.0), Orden::Menor},
        {"min vs -2^63", E(std::numeric_limits<std::int64_t>::min()), F(-9223372036854775808.0), Orden::Igual},
        {"min vs -1e19", E(std::numeric_limits<std::int64_t>::min()), F(-1e19), Orden::Mayor},
        {"decimal count does not matter", Valor::Flotante(2.5, 1), Valor::Flotante(2.5, 3), Orden::Igual},
        {"NaN below numbers", F(nan), E(0), Orden::Menor},
        {"numbers above NaN", F(-1e300), F(nan), Orden::Mayor},
        {"NaN vs NaN", F(nan), F(nan), Orden::Igual},
    };
    for (const auto& c : casos) Comprobar(c);
}

// A later day sorts higher even against a larger millisecond count. Milliseconds decide only
// within one day. A date and a timestamp on the same day compare equal whatever the milliseconds,
// and D(0) sorts before the other dates shown.
TEST(CompararOrden, DatesTimestampsAndLogicals) {
    const auto D = Valor::Fecha;
    const auto M = Valor::Marca;
    const auto L = Valor::Logico;
    const Caso casos[] = {
        {"date vs later date", D(2'451'545), D(2'451'546), Orden::Menor},
        {"same date", D(2'451'545), D(2'451'545), Orden::Igual},
        {"empty date first", D(0), D(2'451'545), Orden::Menor},
        {"timestamps by day", M(2'451'546, 0), M(2'451'545, 86'399'999), Orden::Mayor},
        {"timestamps by ms", M(2'451'545, 10), M(2'451'545, 20), Orden::Menor},
        {"date vs timestamp same day", D(2'451'545), M(2'451'545, 5000), Orden::Igual},
        {"timestamp vs date same day", M(2'451'545, 5000), D(2'451'545), Orden::Igual},
        {"timestamp vs later date", M(2'451'545, 5000), D(2'451'546), Orden::Menor},
        {"false vs true", L(false), L(true), Orden::Menor},
        {"true vs false", L(true), L(false), Orden::Mayor},
        {"true vs true", L(true), L(true), Orden::Igual},
    };
    for (const auto& c : casos) Comprobar(c);
}

// SinOrden comes back for values of different kinds, even when they look alike (1 vs "1"). It also
// comes back for two nils, two arrays or two hashes, which have no order even against their own
// kind.
TEST(CompararOrden, OtherPairsHaveNoOrder) {
    const Caso casos[] = {
        {"nil vs nil", Valor(), Valor(), Orden::SinOrden},
        {"number vs text", Valor::Entero(1), Valor::Texto("1"), Orden::SinOrden},
        {"text vs number", Valor::Texto("1"), Valor::Entero(1), Orden::SinOrden},
        {"date vs number", Valor::Fecha(2'451'545), Valor::Entero(2'451'545), Orden::SinOrden},
        {"logical vs number", Valor::Logico(true), Valor::Entero(1), Orden::SinOrden},
        {"array vs array", Valor::NuevoArray(), Valor::NuevoArray(), Orden::SinOrden},
        {"hash vs hash", Valor::NuevoHash(), Valor::NuevoHash(), Orden::SinOrden},
    };
    for (const auto& c : casos) Comprobar(c);
}

}  // namespace
}  // namespace ovrin
