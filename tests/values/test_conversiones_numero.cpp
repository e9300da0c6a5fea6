// Text to number, number to text, the text form of a number, whole part and
// rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "values/Conversiones.h"
#include "values/internal/Cifras.h"

namespace ovrin {
namespace {

constexpr std::int64_t kMaxEntero = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinEntero = std::numeric_limits<std::int64_t>::min();

Valor F(double d, int decimales = 2) { return Valor::Flotante(d, decimales); }
Valor E(std::int64_t n) { return Valor::Entero(n); }

TEST(TextoANumero, IntegersAndFloatingValues) {
    struct Caso {
        std::string texto;
        bool entero;
        double valor;
        int decimales;
    };
    const Caso casos[] = {
        {"12", true, 12, 0},
        {"  12.50abc", false, 12.5, 2},
        {"+.5", false, 0.5, 1},
        {"-.5", false, -0.5, 1},
        {"1,5", true, 1, 0},
        {"1e3", true, 1, 0},
        {"1.2.3", false, 1.2, 1},
        {"7.", false, 7, 0},
        {"2.50", false, 2.5, 2},
        {"-3", true, -3, 0},
        {"\t\r\n 3", true, 3, 0},
        {"00000000000000000000012", true, 12, 0},
        {"0.1", false, 0.1, 1},
        {"", true, 0, 0},
        {"-", true, 0, 0},
        {"-abc", true, 0, 0},
        {".", true, 0, 0},
        {"- 5", true, 0, 0},
        {"+-5", true, 0, 0},
        {"abc", true, 0, 0},
        // One past the 64-bit range continues as a floating value.
        {"9223372036854775808", false, 9223372036854775808.0, 0},
        {"-9223372036854775809", false, -9223372036854775809.0, 0},
        {"123456789012345678901234567890", false, 1.2345678901234568e29, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const Valor v = TextoANumero(c.texto);
        ASSERT_TRUE(v.EsNumero());
        EXPECT_EQ(v.EsEntero(), c.entero);
        EXPECT_EQ(v.ComoDoble(), c.valor);
        EXPECT_EQ(v.Decimales(), c.decimales);
    }
}

TEST(TextoANumero, IntegerLimitsAreExact) {
    EXPECT_EQ(TextoANumero("9223372036854775807").ComoEntero(), kMaxEntero);
    EXPECT_EQ(TextoANumero("-9223372036854775808").ComoEntero(), kMinEntero);
    EXPECT_TRUE(TextoANumero("-9223372036854775808").EsEntero());
}

// Decimals are read to the double nearest to them, whatever their length:
// the strtod of the C library is the yardstick.
TEST(TextoANumero, DecimalsReadToTheNearestDouble) {
    std::mt19937_64 azar(20261216);
    for (int i = 0; i < 200000; ++i) {
        std::string t = (i % 3 == 0) ? "-" : "";
        const int enteras = static_cast<int>(azar() % 18);
        const int decimales = 1 + static_cast<int>(azar() % 25);
        for (int k = 0; k < enteras; ++k) t += static_cast<char>('0' + azar() % 10);
        t += '.';
        for (int k = 0; k < decimales; ++k) t += static_cast<char>('0' + azar() % 10);
        if (i % 7 == 0) t.replace(t.size() - 1, 1, std::string(static_cast<std::size_t>(azar() % 5), '0'));
        const Valor v = TextoANumero(t);
        ASSERT_EQ(v.ComoDoble(), std::strtod(t.c_str(), nullptr)) << t;
    }
    // Around the last integer a double holds exactly.
    for (const char* t : {"9007199254740.992", "9007199254740.993", "900719925474099.3", "0.9007199254740993",
                          "9007199254740993.0", "4503599627370496.5", "0.1", "0.3", "2.675"}) {
        EXPECT_EQ(TextoANumero(t).ComoDoble(), std::strtod(t, nullptr)) << t;
    }
}

// An amount that is an exact decimal prints its own digits at any count of
// decimals that keeps them (the random part); asked for fewer, it rounds
// half away from zero (the fixed cases).
TEST(NumeroATextoFijo, ExactDecimalsPrintTheirOwnDigits) {
    std::mt19937_64 azar(1216);
    for (int i = 0; i < 100000; ++i) {
        const int s = static_cast<int>(azar() % 8);
        const auto k = static_cast<std::int64_t>(azar() % 100000000000000ULL) >> (azar() % 40);
        double x = static_cast<double>(k) / std::pow(10.0, s);
        if (i % 2) x = -x;
        const int dec = s + static_cast<int>(azar() % 4);
        std::string cifras = std::to_string(k) + std::string(static_cast<std::size_t>(dec - s), '0');
        if (cifras.size() < static_cast<std::size_t>(dec) + 1)
            cifras.insert(0, static_cast<std::size_t>(dec) + 1 - cifras.size(), '0');
        std::string esperado = cifras.substr(0, cifras.size() - static_cast<std::size_t>(dec));
        if (dec > 0) esperado += "." + cifras.substr(cifras.size() - static_cast<std::size_t>(dec));
        if (x < 0) esperado.insert(0, 1, '-');
        const std::string t = NumeroATextoFijo(Valor::Flotante(x, s), 30, dec);
        ASSERT_EQ(t.substr(t.find_first_not_of(' ')), esperado) << x << " " << dec;
    }
    EXPECT_EQ(NumeroATextoFijo(F(2.675, 3), 10, 2), "      2.68");
    EXPECT_EQ(NumeroATextoFijo(F(-0.125, 3), 10, 2), "     -0.13");
    EXPECT_EQ(NumeroATextoFijo(F(0.004, 3), 10, 2), "      0.00");
}

TEST(TextoANumero, OutOfDoubleRange) {
    const Valor grande = TextoANumero("1" + std::string(400, '0') + ".5");
    EXPECT_TRUE(std::isinf(grande.ComoDoble()));
    EXPECT_GT(grande.ComoDoble(), 0);
    const Valor chico = TextoANumero("-0." + std::string(400, '0') + "1");
    EXPECT_EQ(chico.ComoDoble(), 0.0);
    EXPECT_EQ(chico.Decimales(), 255);  // held at the largest count a number carries
}

// The width a number read from text prints with when no width is given.
TEST(TextoANumero, DisplayWidthComesFromTheText) {
    struct Caso {
        std::string texto, impreso;
    };
    const Caso casos[] = {
        {"20.5", "20.5"},
        {"  12.50abc", "  12.50"},
        {".5", "0.5"},
        {"+.5", "0.5"},
        {"-.5", "-0.5"},
        {"  -.5", " -0.5"},
        {"7.", "7"},
        {"1234567890.5", "1234567890.5"},
        // More than ten characters before the point: the magnitude width.
        {"12345678901.5", "         12345678901.5"},
        {"       1.5", "       1.5"},
        {"          1.5", "         1.5"},
        // Without a point: the length of the whole text.
        {"12", "12"},
        {"-5", "-5"},
        {"   12", "   12"},
        {"12abc", "   12"},
        {"abc", "  0"},
        {"", "         0"},
        {"1234567890", "1234567890"},
        {"12345678901", "         12345678901"},
        {"12345678901234567890", "12345678901234600000"},
        {"123456789012345678901", std::string(20, '*')},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(NumeroATextoFijo(TextoANumero(c.texto)), c.impreso);
    }
}

TEST(NumeroATextoFijo, FieldRoundingAndOverflow) {
    struct Caso {
        Valor n;
        std::optional<int> ancho, decimales;
        std::string esperado;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Caso casos[] = {
        {F(2.5), 10, 0, "         3"},
        {F(-2.5), 10, 0, "        -3"},
        {F(1234.5), 6, 2, "******"},
        {F(1234.5), 7, 2, "1234.50"},
        {F(0.5), 5, 2, " 0.50"},
        {F(-0.5), 6, 2, " -0.50"},
        {F(-0.5), 5, 2, "-0.50"},
        {F(-0.5), 4, 2, "****"},
        {F(-0.4), 5, 0, "    0"},      // rounds to zero: no sign
        {F(-0.004), 5, 2, " 0.00"},
        {F(3.14159), 8, 2, "    3.14"},
        {F(99.5), 3, 0, "100"},        // the carry adds a digit
        {F(99.5), 2, 0, "**"},
        {F(9.995), 5, 2, "10.00"},
        {F(-9.995), 6, 2, "-10.00"},
        {F(0.05), 3, 1, "0.1"},
        {F(0.04), 3, 1, "0.0"},
        {F(1e-300), 5, 2, " 0.00"},
        {F(0.000001), 10, 6, "  0.000001"},
        {F(1e20), 25, 0, "    100000000000000000000"},
        {E(5), 0, std::nullopt, "         5"},  // a width below 1 counts as 10
        {E(5), -3, std::nullopt, "         5"},
        {E(5), 4, 2, "5.00"},
        {E(5), 4, -1, "   5"},
        {E(-5), 2, std::nullopt, "-5"},
        {E(123456), 3, std::nullopt, "***"},
        {E(kMaxEntero), 19, 0, "9223372036854775807"},
        {E(kMinEntero), 20, 0, "-9223372036854775808"},
        {E(kMinEntero), 19, 0, "*******************"},
        {F(1.0), 30, 40, std::string(30, '*')},
        {F(inf), 5, 0, "*****"},
        {F(-inf), 5, 0, "*****"},
        {F(nan), 5, 1, "*****"},
        {Valor(), 3, std::nullopt, "  0"},
        {Valor::Texto("12"), 3, std::nullopt, "  0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.n.EsNumero() ? c.n.ComoDoble() : 0.0) + " -> " + c.esperado);
        EXPECT_EQ(NumeroATextoFijo(c.n, c.ancho, c.decimales), c.esperado);
    }
}

// A floating value is taken to 15 significant digits before it is rounded,
// so a tie written with at most 15 digits rounds as written, although its
// binary value lies just below it.
TEST(NumeroATextoFijo, DecimalTiesRoundHalfAwayFromZero) {
    struct Caso {
        double valor;
        int decimales;
        std::string esperado;
    };
    const Caso casos[] = {
        {8.45, 1, "8.5"},    // stored as 8.4499999999999993
        {-8.45, 1, "-8.5"},
        {2.675, 2, "2.68"},  // 2.67499999999999982
        {1.005, 2, "1.01"},  // 1.00499999999999989
        {0.125, 2, "0.13"},  // exact tie
        {-0.125, 2, "-0.13"},
        {0.285, 2, "0.29"},
        {1.45, 1, "1.5"},
        {2.5, 0, "3"},
        {0.5, 0, "1"},
        {1234567.8945, 3, "1234567.895"},
        {0.1 + 0.2, 17, "0.30000000000000000"},  // digits past the 15th print as 0
        {12345678901234567.0, 0, "12345678901234600"},
        {123456789012.3449, 3, "123456789012.345"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(RecortarAmbos(NumeroATextoFijo(F(c.valor), 30, c.decimales)), c.esperado);
    }
}

// Reference for the 15 significant digits: "%.14e" placed at 25 decimals,
// where no further rounding happens for the magnitudes sampled below.
std::string QuinceCifrasA25Decimales(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", x);
    std::string cifras = std::string(1, buf[0]) + std::string(buf + 2, 14);
    const int exponente = std::atoi(buf + 17);
    cifras.append(static_cast<std::size_t>(exponente - 14 + 25), '0');
    if (cifras.size() < 26) cifras.insert(0, 26 - cifras.size(), '0');
    return cifras.substr(0, cifras.size() - 25) + "." + cifras.substr(cifras.size() - 25);
}

// The printed digits agree with "%.14e" on random values and on values whose
// scaled form lands on or next to a tie in the 15th digit.
TEST(NumeroATextoFijo, FifteenDigitsAgreeWithScientificFormatting) {
    std::mt19937_64 azar(20240105);
    std::uniform_real_distribution<double> exponente(-5.0, 15.0);
    std::uniform_int_distribution<std::int64_t> quince(100'000'000'000'000, 999'999'999'999'999);
    std::uniform_int_distribution<int> escala(0, 18);
    for (int i = 0; i < 20000; ++i) {
        double x = std::pow(10.0, exponente(azar));
        if (i % 2 == 1) {
            // m.5 / 10^k: a tie at the 15th digit, give or take the binary
            // representation.
            x = (static_cast<double>(quince(azar)) + 0.5) / std::pow(10.0, escala(azar));
            if (i % 4 == 3) x = std::nextafter(x, i % 8 == 7 ? 0.0 : 1e300);
        }
        if (x >= 1e15) continue;
        SCOPED_TRACE(testing::PrintToString(x));
        ASSERT_EQ(RecortarAmbos(NumeroATextoFijo(F(x), 60, 25)), QuinceCifrasA25Decimales(x));
    }
    // An exact tie in the 15th digit goes to the even digit, as "%.14e" does.
    EXPECT_EQ(RecortarAmbos(NumeroATextoFijo(F(1234567890123.125), 30, 3)), "1234567890123.120");
    EXPECT_EQ(RecortarAmbos(NumeroATextoFijo(F(1234567890123.375), 30, 3)), "1234567890123.380");
}

TEST(NumeroATextoFijo, WithoutWidthUsesTheNumbersOwnWidthAndCount) {
    struct Caso {
        Valor n;
        std::string esperado;
    };
    const Caso casos[] = {
        {E(3), "         3"},
        {E(-999'999'999), "-999999999"},
        {E(-1'000'000'000), "         -1000000000"},
        {E(9'999'999'999), "9999999999"},
        {E(10'000'000'000), "         10000000000"},
        {F(20.5, 1), "        20.5"},
        {F(10.0 / 4, 2), "         2.50"},
        {F(2.0, 0), "         2"},
        {F(-1e9, 0), "         -1000000000"},
        {F(1e10, 1), "         10000000000.0"},
        {F(1e25, 0), "********************"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(NumeroATextoFijo(c.n), c.esperado);
    }
    // Decimals alone keep the number's own width for the integer part.
    EXPECT_EQ(NumeroATextoFijo(E(3), std::nullopt, 2), "         3.00");
}

TEST(TextoDeNumero, WholeValuesAtWidthTwentyOthersWithTheirCount) {
    struct Caso {
        Valor n;
        std::string esperado;
    };
    const Caso casos[] = {
        {E(200), "200"},
        {E(-7), "-7"},
        {E(0), "0"},
        {E(kMinEntero), "-9223372036854775808"},
        {F(2.0, 2), "2"},
        {F(-0.0, 2), "0"},
        {F(1e20, 0), std::string(20, '*')},
        {F(1e19, 0), "10000000000000000000"},
        {F(-1e19, 0), std::string(20, '*')},
        {F(2.5, 1), "2.5"},
        {F(2.5, 2), "2.50"},
        {F(10.0 / 4, 2), "2.50"},
        {F(10.0 / 3, 2), "3.33"},
        {F(0.1 * 3, 1), "0.3"},   // 0.1 x 3: counts 1 + 0
        {F(1.25 + 1.5, 2), "2.75"},
        {F(8.45, 1), "8.5"},
        {F(0.001, 2), "0.00"},
        {F(0.5, 0), "1"},
        {TextoANumero("20.5"), "20.5"},
        {TextoANumero("  12.50abc"), "12.50"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(TextoDeNumero(c.n), c.esperado);
    }
}

TEST(NumeroConCeros, LeadingSpacesBecomeZeros) {
    struct Caso {
        Valor n;
        int ancho;
        std::string esperado;
    };
    const Caso casos[] = {
        {E(5), 4, "0005"},
        {E(-5), 5, "-0005"},
        {E(-5), 2, "-5"},
        {E(5), 1, "5"},
        {E(0), 3, "000"},
        {E(10000), 4, "****"},
        {E(123), 2, "**"},
        {E(-5), 1, "*"},
        {F(-2.5), 5, "-0003"},
        {F(-0.4), 3, "000"},
        {E(7), 0, "0000000007"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(NumeroConCeros(c.n, c.ancho), c.esperado);
    }
}

TEST(ParteEntera, TruncatesTowardZeroAfterTheNudge) {
    struct Caso {
        Valor n;
        std::int64_t esperado;
    };
    const Caso casos[] = {
        {F(-3.7), -3},
        {F(3.7), 3},
        {F(2.9999999999999996), 3},   // one step below 3
        {F(-2.9999999999999996), -3},
        {F(0.3 * 3 / 0.9), 1},
        {F(2.9999999999999), 2},      // not a representation hair
        {F(3.0), 3},
        {F(-0.5), 0},
        {E(7), 7},
        {E(kMinEntero), kMinEntero},
        // Whole values stay put: the nudge would move 2^60 onto the next
        // representable double.
        {F(1152921504606846976.0), 1152921504606846976},
        {F(4503599627370497.0), 4503599627370497},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        const Valor r = ParteEntera(c.n);
        EXPECT_TRUE(r.EsEntero());
        EXPECT_EQ(r.ComoEntero(), c.esperado);
    }
}

TEST(ParteEntera, BeyondSixtyFourBitsStaysFloating) {
    const Valor r = ParteEntera(F(1e20));
    EXPECT_FALSE(r.EsEntero());
    EXPECT_EQ(r.ComoDoble(), 1e20);
    EXPECT_EQ(r.Decimales(), 0);
    EXPECT_TRUE(std::isnan(ParteEntera(F(std::numeric_limits<double>::quiet_NaN())).ComoDoble()));
}

TEST(Redondear, HalfAwayFromZeroAtDecimals) {
    struct Caso {
        Valor n;
        int decimales;
        double esperado;
        bool entero;
    };
    const Caso casos[] = {
        {F(2.675), 2, 2.68, false},
        {F(-2.675), 2, -2.68, false},
        {F(-2.5), 0, -3, true},
        {F(2.5), 0, 3, true},
        {F(2.4999), 0, 2, true},
        {F(3.0), 0, 3, true},
        {F(1.005), 2, 1.01, false},
        {F(123.456), 1, 123.5, false},
        {F(123.456), -1, 120, true},
        {F(155.0), -1, 160, true},
        {F(0.4), -1, 0, true},
        {E(1234), -2, 1200, true},
        {E(1250), -2, 1300, true},
        {E(-1250), -2, -1300, true},
        {E(1249), -2, 1200, true},
        {E(5), -1, 10, true},
        {E(-5), -1, -10, true},
        {E(7), 0, 7, true},
        {E(7), 2, 7, false},
        {E(kMaxEntero), -19, 1e19, false},     // leaves the 64-bit range
        {E(kMaxEntero), -1, 9223372036854775810.0, false},
        {E(1234), -25, 0, true},
        {F(1e300), 2, 1e300, false},           // already whole at that scale
        {F(1e300), -2, 1e300, false},
        {F(1e300), -400, 0, true},
        {F(0.123), 400, 0.123, false},
        {F(1.5), std::numeric_limits<int>::min(), 0, true},  // no positive counterpart
        {E(1234), std::numeric_limits<int>::min(), 0, true},
        {F(0.123), std::numeric_limits<int>::max(), 0.123, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.esperado) + " at " + std::to_string(c.decimales));
        const Valor r = Redondear(c.n, c.decimales);
        EXPECT_EQ(r.EsEntero(), c.entero);
        EXPECT_DOUBLE_EQ(r.ComoDoble(), c.esperado);
        EXPECT_EQ(r.Decimales(), c.decimales > 0 ? std::min(c.decimales, 255) : 0);
    }
}

TEST(Redondear, ExactOnLargeIntegers) {
    EXPECT_EQ(Redondear(E(123456789012345675), -1).ComoEntero(), 123456789012345680);
    EXPECT_EQ(Redondear(E(-123456789012345675), -1).ComoEntero(), -123456789012345680);
    EXPECT_EQ(Redondear(E(kMinEntero), -18).ComoEntero(), -9000000000000000000);
}

// The whole-number test arithmetic asks at every operator says what
// comparing with the truncation says, at the edges of the integers and of
// the doubles.
TEST(NumeroReleido, EnteraComoSuTruncamiento) {
    const double inf = std::numeric_limits<double>::infinity();
    const double casos[] = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 2.5, 1e-300, -4.9e-324, 4503599627370495.5,
                            4503599627370496.0, -4503599627370496.0, 4503599627370497.0, 9007199254740993.0,
                            9223372036854775808.0, -9223372036854775808.0, 1e300, -1e300, inf, -inf,
                            std::nan(""), std::nextafter(1.0, 2.0), std::nextafter(-2.0, 0.0)};
    for (double d : casos) EXPECT_EQ(EsEnteraDoble(d), d == std::trunc(d)) << d;
    std::mt19937_64 azar(7);
    std::uniform_real_distribution<double> base(-1.0, 1.0);
    std::uniform_int_distribution<int> magnitudes(-5, 20);
    for (int i = 0; i < 100000; ++i) {
        const double d = base(azar) * std::pow(10.0, magnitudes(azar));
        ASSERT_EQ(EsEnteraDoble(d), d == std::trunc(d)) << d;
        ASSERT_EQ(EsEnteraDoble(std::trunc(d)), true) << d;
    }
}

// Reading a number's text back without building it must give what building
// and reading it gives: kind, value and decimal count, or nothing, for every
// kind of number, width and decimal count (a field too narrow prints
// asterisks, which read back as what the text path makes of them).
TEST(NumeroReleido, IgualQueLeerSuTexto) {
    auto comprobar = [](const Valor& v) {
        std::optional<Valor> rapido(std::in_place);
        if (!NumeroReleido(v, *rapido)) return;
        const Valor lento = TextoANumero(TextoDeNumero(v));
        const std::string que = TextoDeNumero(v) + " (decimals " + std::to_string(v.EsEntero() ? 0 : v.Decimales()) +
                                ", width " + std::to_string(v.AnchoTexto()) + ")";
        ASSERT_EQ(rapido->EsEntero(), lento.EsEntero()) << que;
        if (lento.EsEntero()) {
            ASSERT_EQ(rapido->ComoEntero(), lento.ComoEntero()) << que;
        } else {
            ASSERT_EQ(rapido->ComoDoble(), lento.ComoDoble()) << que;
            ASSERT_EQ(rapido->Decimales(), lento.Decimales()) << que;
        }
    };
    std::mt19937_64 azar(2026);
    std::uniform_int_distribution<int> decimales(0, 8), anchos(0, 12), magnitudes(-9, 16);
    std::uniform_real_distribution<double> base(-1.0, 1.0);
    for (int i = 0; i < 100000; ++i) {
        const double x = base(azar) * std::pow(10.0, magnitudes(azar));
        comprobar(Valor::Flotante(x, decimales(azar), anchos(azar)));
        // Whole values held as floating ones, and integers, in fields of any width.
        comprobar(Valor::Flotante(std::trunc(x), decimales(azar), anchos(azar)));
        comprobar(Valor::Entero(static_cast<std::int64_t>(x), anchos(azar)));
    }
    for (int i = -2000; i <= 2000; ++i) {
        for (int dec = 0; dec <= 3; ++dec) {
            for (int ancho : {0, 1, 2, 3, 10}) comprobar(Valor::Flotante(i / 8.0, dec, ancho));
        }
    }
    Valor r;
    EXPECT_FALSE(NumeroReleido(Valor::Texto("12.5"), r));
    EXPECT_FALSE(NumeroReleido(Valor::Flotante(std::nan(""), 2), r));
}

}  // namespace
}  // namespace ovrin
