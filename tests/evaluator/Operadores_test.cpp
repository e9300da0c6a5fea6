// Operators, comparison, truth words and conditions.
#include <gtest/gtest.h>

#include "Ayuda.h"
#include "evaluator/internal/Nativo.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "evaluator/internal/Operaciones.h"
#include "values/ErrorOvrin.h"

namespace ovrin {
namespace {

using namespace prueba;

class Operadores : public ::testing::Test {
protected:
    // Crear only builds the evaluator. SetUp's Create is what gives it its function library: the
    // date test below shows that an evaluator never given Create cannot take a date difference.
    Ref<TEvaluadorFormulas> ev = Crear<TEvaluadorFormulas>();
    // gtest runs SetUp before each TEST_F body, so every test starts from a newly created
    // evaluator with empty caches and no last error.
    void SetUp() override { ev->Create(); }
};

// Each case gives the formula text and the expected Mostrar output, whose leading letter is the
// result's kind. N is a number, C a text, L a logical and U an empty value.
TEST_F(Operadores, SumaYAritmeticaConSusDecimales) {
    struct Caso {
        std::string_view formula, esperado;
    } casos[] = {
        // "+" adds numbers only; anything else joins texts.
        {"'Total: ' + 100", "C:Total: 100"},
        {"1 + '2'", "C:12"},
        {"1 + 2", "N:3"},
        {"1.5 + 1.5", "N:3"},
        {"0.1 + 0.25", "N:0.35"},
        {"10 + 'x' + .T.", "C:10xtrue"},
        {"'a' + NULL + 'b'", "C:ab"},
        {"1.25 + 1.5", "N:2.75"},
        {"1 + 2 + 0.5 + 3", "N:6.5"},
        {"9223372036854775807 + 1 + 1", "N:9223372036854780000"},
        {"-9223372036854775807 + -1 + 0.5", "N:-9223372036854775808"},
        // Every step re-reads its operands through their text form.
        {"10 / 4", "N:2.50"},
        {"10 / 3", "N:3.33"},
        {"10 / 3 * 3", "N:9.99"},
        {"10 / 5", "N:2"},
        {"5 / 0", "N:0"},
        {"5 / 0 + 1", "N:1"},
        {"'5' * 2", "N:10"},
        {"7.5 - 2.5", "N:5"},
        {"10 - 4 - 3", "N:3"},
        {"-5 - 3", "N:-8"},
        {"5 - -3", "N:8"},
        {"-3 * 2", "N:-6"},
        {"0.1 * 3", "N:0.3"},
        {"1.5 * 1.5", "N:2.25"},
        {"2.5 * 2", "N:5"},
        {"(1 + 2) * 3", "N:9"},
        {"20.5 - 0.25", "N:20.25"},
        {"9223372036854775807 * 2", "N:18446744073709600000"},
        // Too wide for its text form: it prints as asterisks but is taken by
        // value, as the library functions take it.
        {"9223372036854775807 * 20", "N:********************"},
        {"(9223372036854775807 * 20) * 1", "N:********************"},
        {"(9223372036854775807 * 20) / 1000", "N:184467440737095520"},
        {"Int(12345678901234567890123) / 1000", "N:12345678901234600000"},
        {"12345678901234567890123 / 1000", "N:12345678901234600000"},
        // Past 64 bits the exact result is rounded once.
        {"7648484560072972052 * 9", "N:68836361040656700000"},
        {"7648484560072972052 + 7648484560072972052", "N:15296969120145900000"},
        // Failures name the operand being applied.
        {"2 * 'a'", "C:[Expresion no valida: 'a']"},
        {"'a' * 2", "C:[Expresion no valida: 2]"},
        {"2 * -3", "C:[Expresion no valida: 3]"},
        {"5 * * 3", "N:15"},
    };
    // Each formula is evaluated with an empty Valor as its variable set, so only literals and
    // operators take part.
    for (const auto& c : casos) {
        EXPECT_EQ(Mostrar(ev->Evaluar(T(c.formula), Valor())), c.esperado) << c.formula;
    }
    // Joined texts of every length around where the join leaves the stack.
    for (std::size_t largo : {0, 1, 15, 16, 120, 127, 128, 129, 200, 256, 300}) {
        // b is half as long plus one, so the two joined texts differ in length. For largo 16 that
        // is 16 a's and 9 b's; for largo 0 the expected result is "C:12.5btrue".
        const std::string a(largo, 'a'), b(largo / 2 + 1, 'b');
        const std::string f = "'" + a + "' + 12.5 + '" + b + "' + .T.";
        EXPECT_EQ(Mostrar(ev->Evaluar(T(f), Valor())), "C:" + a + "12.5" + b + "true") << largo;
    }
}

// A quotient keeps two decimals, and a product keeps the sum of its operands' decimals: 1.5 has
// one and 1.25 has two, so 1.875 carries 3.
TEST_F(Operadores, LosDecimalesDelResultadoSeConservan) {
    Valor r = ev->Evaluar(T("10 / 4"), Valor());
    ASSERT_TRUE(r.EsNumero());
    EXPECT_EQ(r.Decimales(), 2);
    EXPECT_DOUBLE_EQ(r.ComoDoble(), 2.5);
    Valor p = ev->Evaluar(T("1.5 * 1.25"), Valor());
    EXPECT_EQ(p.Decimales(), 3);
    EXPECT_EQ(ValorAString(p), "1.875");
}

// Results past the 64-bit integers: the exact value rounded once, and a
// whole result carries no decimals, on both evaluation paths.
TEST_F(Operadores, ResultadosMasAllaDeLosEnteros) {
    struct Caso {
        std::string_view formula;
        // The expected doubles are the exact results rounded once to the nearest double, and they
        // are compared with exact equality rather than a tolerance.
        double valor;
    } casos[] = {
        {"7648484560072972052 * 9", 68836361040656748468.0},
        {"7648484560072972052 + 7648484560072972052", 15296969120145944104.0},
        {"-7648484560072972052 - 7648484560072972053", -15296969120145944105.0},
        // The operand past the integers is read to 15 significant digits.
        {"9223372036854775808 - 0.5", 9.22337203685478e18},
    };
    // A fresh evaluator is built for each path, so UsarNativo takes effect before that evaluator
    // has seen any formula.
    for (bool nativo : {true, false}) {
        auto e = Crear<TEvaluadorFormulas>();
        e->Create();
        prueba_interna::UsarNativo(*e, nativo);
        for (const Caso& c : casos) {
            const Valor r = e->Evaluar(T(c.formula), Valor());
            ASSERT_TRUE(r.EsNumero()) << c.formula;
            EXPECT_EQ(r.ComoDoble(), c.valor) << c.formula << ", native " << nativo;
            // A whole result past the 64-bit range must not pick up decimals on either path.
            EXPECT_EQ(r.Decimales(), 0) << c.formula << ", native " << nativo;
        }
    }
}

// D1 and D2 are texts, and their difference comes out as a day count: 15/01/24 minus 10/01/24
// gives N:5. A text that is not a date fails at the operand applied to it, here "1".
TEST_F(Operadores, RestaDeFechasPasaPorLaBiblioteca) {
    Valor vars = Hash({{"D1", T("15/01/24")}, {"D2", T("10/01/24")}, {"X", T("abc")}});
    EXPECT_EQ(Mostrar(ev->Evaluar(T("D1 - D2"), vars)), "N:5");
    EXPECT_EQ(Mostrar(ev->Evaluar(T("X - 1"), vars)), "C:[Expresion no valida: 1]");
    // Without a library the difference cannot be taken.
    auto sinBiblioteca = Crear<TEvaluadorFormulas>();
    // Create is never called on sinBiblioteca, so the subtraction fails and the error names the
    // right operand, D2.
    EXPECT_EQ(Mostrar(sinBiblioteca->Evaluar(T("D1 - D2"), vars)), "C:[Expresion no valida: D2]");
}

// EvaluarOperacionAritmetica takes a list of pairs, each an operand text and the operator that
// applies it; the first pair's operator is nil. An empty list and a lone text operand both give
// the bare error, which is also stored as the last error. 6 followed by "/ 4" gives 1.50, with the
// two decimals of a quotient.
TEST_F(Operadores, OperacionAritmeticaDirecta) {
    EXPECT_EQ(Mostrar(ev->EvaluarOperacionAritmetica(Lista({}), Valor())), "C:[Expresion no valida]");
    EXPECT_EQ(ev->GetLastError().ComoTexto(), "[Expresion no valida]");
    EXPECT_EQ(Mostrar(ev->EvaluarOperacionAritmetica(Lista({Lista({T("'x'"), Valor()})}), Valor())),
              "C:[Expresion no valida]");
    EXPECT_EQ(Mostrar(ev->EvaluarOperacionAritmetica(
                  Lista({Lista({T("6"), Valor()}), Lista({T("4"), T("/")})}), Valor())),
              "N:1.50");
}

// These cases record how CompararValores behaves. A numeric text compares as a number against a
// number ("10" == 10), and also against another numeric text ("2" < "10"). A lone "=" answers
// false even for equal numbers, and text equality keeps case.
TEST_F(Operadores, CompararValores) {
    const Valor fecha = Valor::Fecha(2460325);
    struct Caso {
        Valor izquierda;
        std::string_view op;
        Valor derecha;
        bool esperado;
    } casos[] = {
        {T("10"), "==", N(10), true},
        {T("2"), "<", T("10"), true},
        {T("abc"), "!=", N(10), true},
        {T("abc"), "<>", N(10), true},
        {T("abc"), "<", N(10), false},
        {T("abc"), ">", T("ab"), false},
        {T("abc"), ">=", T("ab"), true},
        {T("abc"), "<=", T("ab"), true},
        {T("ab"), "<", T("abc"), true},
        {T("abc"), "==", T("ABC"), false},
        {N(1), "=", N(1), false},
        {T("a"), "=", N(1), false},
        {Valor::Flotante(10.0 / 3, 2), "==", Valor::Flotante(3.33, 2), true},
        {Valor(), "==", Valor(), true},
        {Valor(), "!=", N(0), true},
        {L(false), "<", L(true), true},
        {fecha, ">", Valor::Fecha(2460324), true},
        {fecha, "==", Valor::Fecha(2460325), true},
        {T(" 7 "), "==", N(7), true},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ev->CompararValores(c.izquierda, T(c.op), c.derecha), c.esperado)
            << Mostrar(c.izquierda) << " " << c.op << " " << Mostrar(c.derecha);
    }
    // Hashes compare by identity: a hash equals itself but not another empty hash. Ordering
    // operators on two nils or two hashes throw ErrorOvrin instead of answering.
    Valor h = Valor::NuevoHash();
    EXPECT_TRUE(ev->CompararValores(h, T("=="), h));
    EXPECT_FALSE(ev->CompararValores(h, T("=="), Valor::NuevoHash()));
    EXPECT_THROW(ev->CompararValores(Valor(), T("<"), Valor()), ErrorOvrin);
    EXPECT_THROW(ev->CompararValores(h, T(">="), h), ErrorOvrin);
}

// MismoValor compares kinds first and then the value exactly; decimals and width are ignored. Each
// pair is checked in both orders, so the relation must be symmetric.
TEST_F(Operadores, MismoValorEsLaIgualdadDeLosOperadores) {
    const Valor h = Valor::NuevoHash();
    struct Caso {
        Valor a, b;
        bool igual;
    } casos[] = {
        {Valor(), Valor(), true},
        {N(1), Valor::Flotante(1.0, 3, 7), true},  // decimals and width do not count
        {N(9007199254740993), Valor::Flotante(9007199254740992.0, 0), false},
        {N(INT64_MIN), Valor::Flotante(-9223372036854775808.0, 0), true},
        {N(INT64_MAX), Valor::Flotante(9223372036854775808.0, 0), false},
        {Valor::Flotante(0.1, 1), Valor::Flotante(0.1, 2), true},
        {T("a"), T("a "), false},
        {T("1"), N(1), false},  // kinds first
        {Valor::Fecha(2460325), Valor::Marca(2460325, 0), false},
        {Valor::Marca(2460325, 5), Valor::Marca(2460325, 5), true},
        {h, h, true},
        {h, Valor::NuevoHash(), false},
        {L(false), L(false), true},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(MismoValor(c.a, c.b), c.igual) << Mostrar(c.a) << " " << Mostrar(c.b);
        EXPECT_EQ(MismoValor(c.b, c.a), c.igual) << Mostrar(c.b) << " " << Mostrar(c.a);
    }
}

// ValorBooleanoCondicion turns a text into a logical, or into an empty value (U:) when the text is
// no truth word. Surrounding spaces are ignored (" yes "), the dotted words ignore case, and ""
// reads as false.
TEST_F(Operadores, PalabrasDeVerdad) {
    struct Caso {
        std::string_view texto, esperado;
    } casos[] = {
        {" yes ", "L:true"}, {"no", "L:false"},    {"", "L:false"},   {"2", "U:"},      {"S", "U:"},
        {"S\xC3\x8D", "L:true"}, {"s\xC3\xAD", "U:"}, {"Si", "L:true"}, {".t.", "L:true"}, {".F.", "L:false"},
        {"TRU", "U:"},       {"1", "L:true"},      {"0", "L:false"},  {".", "U:"},      {"Y", "U:"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Mostrar(ev->ValorBooleanoCondicion(T(c.texto))), c.esperado) << c.texto;
    }
}

// EvaluarCondicion answers a hash with exactly two entries, lVisible and cMotivo. The reason is
// empty when the condition is visible, "condicion falsa" for a false value, and "condicion no
// valida" for an unknown name or a text shaped as an error.
TEST_F(Operadores, Condiciones) {
    Valor vars = Hash({{"TOTAL", N(100)}, {"CERO", N(0)}, {"X", T("x")}, {"LISTA", Valor::NuevoArray()},
                       {"FECHA", Valor::Fecha(0)}, {"SI", T("yes")}});
    struct Caso {
        std::string_view condicion;
        bool visible;
        std::string_view motivo;
    } casos[] = {
        {"", true, ""},
        {"T", true, ""},
        {"  .F. ", false, "condicion falsa"},
        {"TOTAL > 50", true, ""},
        {"TOTAL < 50", false, "condicion falsa"},
        {"NOPE", false, "condicion no valida"},
        {"CERO", false, "condicion falsa"},
        {"X", true, ""},
        {"SI", true, ""},
        {"LISTA", false, "condicion falsa"},
        {"FECHA", false, "condicion falsa"},
        {"'[no es error]'", false, "condicion no valida"},
        {"TOTAL", true, ""},
    };
    for (const auto& c : casos) {
        Valor r = ev->EvaluarCondicion(T(c.condicion), vars);
        EXPECT_EQ(r.ComoHash().Tamano(), 2u);
        EXPECT_EQ(Mostrar(HashGet(r, T("lVisible"))), c.visible ? "L:true" : "L:false") << c.condicion;
        EXPECT_EQ(ValorAString(HashGet(r, T("cMotivo"))), c.motivo) << c.condicion;
        // CumpleCondicion must agree with the lVisible that EvaluarCondicion reports for the same
        // input.
        EXPECT_EQ(ev->CumpleCondicion(T(c.condicion), vars), c.visible) << c.condicion;
    }
}

TEST_F(Operadores, UnaPalabraDeVerdadNoSeEvalua) {
    // "T" would be an unknown variable if it were evaluated.
    ev->ResetLastError();
    EXPECT_TRUE(ev->CumpleCondicion(T("T"), Valor()));
    // An empty last error shows the condition was settled as a truth word, with no variable
    // look-up.
    EXPECT_EQ(ev->cLastError, "");
}

TEST_F(Operadores, LogicosYNegacion) {
    Valor vars = Hash({{"A", N(1)}, {"B", N(0)}});
    // Formulas with a plan test truth with the plan's rule, where an error
    // text counts as true; a "-" anywhere keeps a formula off the plan, and
    // there an error makes the condition invalid, so false.
    struct Caso {
        std::string_view formula, esperado;
    } casos[] = {
        {"A == 1 .AND. B == 0", "L:true"},
        {"A == 2 .OR. B == 0", "L:true"},
        {"A == 2 .OR. B == 1", "L:false"},
        {"NOT A == 2", "L:true"},
        {".NOT. A", "L:false"},
        {"!B", "L:true"},
        {"NOPE .OR. A == 1", "L:true"},
        {"NOPE .AND. A == 1", "L:true"},
        {"NOPE .OR. A - 1 == 1", "L:false"},
        {"NOPE .AND. A - 0 == 1", "L:false"},
        {"NOT NOPE", "L:false"},
        {"NOT (NOPE - 1)", "L:true"},
        {"A - 1 == 0 .AND. B - 1 == -1", "L:true"},
    };
    // Each formula reads only A = 1 and B = 0, so the difference between rows comes from the plan
    // rule described above.
    for (const auto& c : casos) {
        EXPECT_EQ(Mostrar(ev->Evaluar(T(c.formula), vars)), c.esperado) << c.formula;
    }
}

// Every right-hand side here would fail if evaluated. An empty last error afterwards shows it was
// skipped, and that holds both with and without the "-" that keeps a formula off the plan.
TEST_F(Operadores, OrNoEvaluaLasPartesQueSiguenAUnaVerdadera) {
    for (std::string_view f : {"1 == 1 .OR. NOPE", "1 == 2 .AND. NOPE", "1 - 1 == 0 .OR. NOPE - 1",
                               "1 - 1 == 1 .AND. NOPE - 1"}) {
        // A true .OR. prints as "1" and a false .AND. as an empty text.
        EXPECT_EQ(ValorAString(ev->Evaluar(T(f), Valor())), f.find(".OR.") != f.npos ? "1" : "") << f;
        EXPECT_EQ(ev->cLastError, "") << f;
    }
}

}  // namespace
}  // namespace ovrin

namespace ovrin {
namespace {

// The numeric re-reading must give exactly what reading the text form
// gives: kind, value to the bit, and decimal count.
TEST(Releer, IgualQueLeerSuTexto) {
    // The fixed seed makes every run draw the same values, so a failure can be reproduced.
    std::mt19937_64 azar(12345);
    std::uniform_int_distribution<int> decimales(0, 8);
    std::uniform_int_distribution<int> anchos(0, 12);
    std::uniform_int_distribution<int> magnitudes(-9, 16);
    std::uniform_real_distribution<double> base(-1.0, 1.0);
    // Releer is the fast re-reading and ReleerPorTexto the slow one through the text form. They
    // must agree on whether the result is an integer, on its value and on its decimals.
    auto comprobar = [](const Valor& v) {
        Valor rapido = operaciones::Releer(v);
        Valor lento = operaciones::ReleerPorTexto(v);
        ASSERT_EQ(rapido.EsEntero(), lento.EsEntero()) << ValorAString(v);
        if (rapido.EsEntero()) {
            ASSERT_EQ(rapido.ComoEntero(), lento.ComoEntero()) << ValorAString(v);
        } else {
            const double a = rapido.ComoDoble();
            const double b = lento.ComoDoble();
            // Equal bits cover identical encodings. The == fallback accepts a signed zero against
            // an unsigned one, which memcmp alone would reject.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a) == 0 || a == b, true) << ValorAString(v) << " " << a << " " << b;
            ASSERT_EQ(rapido.Decimales(), lento.Decimales()) << ValorAString(v);
        }
    };
    for (int i = 0; i < 100000; ++i) {
        // x spans from about 10^-9 to 10^16 in size, with either sign. Widths from 0 to 12 include
        // fields too narrow for the printed number.
        const double x = base(azar) * std::pow(10.0, magnitudes(azar));
        comprobar(Valor::Flotante(x, decimales(azar), anchos(azar)));
    }
    // Halfway cases and values printed from few digits.
    for (int i = -2000; i <= 2000; ++i) {
        for (int dec = 0; dec <= 3; ++dec) {
            // i/1000 + 0.0005 lands on a rounding tie at three decimals: i = 1 gives 0.0015 with
            // dec 3. i * 0.005 and i / 3.0 add ties and repeating fractions at fewer decimals.
            comprobar(Valor::Flotante(i / 1000.0 + 0.0005, dec));
            comprobar(Valor::Flotante(i * 0.005, dec));
            comprobar(Valor::Flotante(i / 3.0, dec));
            // i * 1e7 + 0.5 puts a tie at zero decimals on magnitudes up to 2e10.
            comprobar(Valor::Flotante(i * 1e7 + 0.5, dec));
        }
    }
    // These literals have no exact binary form, so their printed rounding is where a shortcut
    // could drift: 2.675 with dec 2, for example.
    for (double x : {2.675, 1.005, 8.45, -0.4, -0.004, 999999999.995, -999999999.5, 9999999999.5, 1e-8, 0.1 + 0.2}) {
        for (int dec = 0; dec <= 4; ++dec) comprobar(Valor::Flotante(x, dec));
    }
    // Short decimals, as quotients and products leave them: every digit
    // count up to 15, decimals up to 15, field widths that do and do not
    // hold them, and the edges of the range read without the text.
    std::uniform_int_distribution<int> cifras(1, 15);
    std::uniform_int_distribution<int> decimalesCortos(0, 15);
    for (int i = 0; i < 100000; ++i) {
        const int n = cifras(azar);
        // tope is the largest n-digit integer; n = 3 gives 999. c is then drawn from 1 to tope, so
        // its digit count varies.
        const auto tope = static_cast<std::int64_t>(std::pow(10.0, n)) - 1;
        const auto c = static_cast<double>(std::uniform_int_distribution<std::int64_t>(1, tope)(azar));
        const int dec = decimalesCortos(azar);
        // decimalesCortos is drawn twice, once for the decimals kept and once for the power of ten
        // dividing c. The shown decimals and the real ones therefore differ freely.
        const double x = (i % 2 ? -c : c) / std::pow(10.0, decimalesCortos(azar));
        comprobar(Valor::Flotante(x, dec, anchos(azar)));
        comprobar(Valor::Flotante(x, dec));
    }
    for (double x : {1e-7, 1.2e-7, 9.9e-8, 999999999999999.0 / 1e3, 99999999999999.9, 0.000001, 1.5, -1.5, 0.05}) {
        for (int dec = 0; dec <= 15; ++dec) comprobar(Valor::Flotante(x, dec));
    }
}

// One step of an arithmetic chain, with its integer shortcut, against the
// re-read operands handed to Operar: kind, bits, decimals and width.
TEST(Releer, OperarReleidosIgualQueOperarLoReleido) {
    const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const Valor valores[] = {
        Valor::Entero(0), Valor::Entero(1), Valor::Entero(-1), Valor::Entero(7, 12), Valor::Entero(3037000499),
        Valor::Entero(3037000500), Valor::Entero(-3037000500), Valor::Entero(kMax), Valor::Entero(kMin),
        Valor::Entero(kMax - 1), Valor::Entero(kMin + 1), Valor::Entero(9007199254740993),
        Valor::Flotante(1.5, 2), Valor::Flotante(-0.25, 2), Valor::Flotante(2.0, 0), Valor::Flotante(1.0 / 3.0, 2),
        Valor::Flotante(0.1 + 0.2, 1), Valor::Flotante(1e19, 0), Valor::Flotante(0.0, 3),
        Valor::Flotante(12345678901.5, 1, 10), T("12"), T(" 3.50 "), T("-4"), T("12345678901234567890123"),
    };
    // mismo requires the same kind, the same integer flag and the same width. Integers are
    // compared by value and floats by their exact bits plus decimal count.
    auto mismo = [](const Valor& a, const Valor& b) {
        if (a.Tipo() != b.Tipo() || a.EsEntero() != b.EsEntero()) return false;
        if (a.EsEntero()) return a.ComoEntero() == b.ComoEntero() && a.AnchoTexto() == b.AnchoTexto();
        const double x = a.ComoDoble();
        const double y = b.ComoDoble();
        return std::memcmp(&x, &y, sizeof x) == 0 && a.Decimales() == b.Decimales() && a.AnchoTexto() == b.AnchoTexto();
    };
    for (const Valor& a : valores) {
        for (const Valor& b : valores) {
            // The '\0' operator means no step at all: OperarReleidos must then match Releer of the
            // left operand alone.
            for (char op : {'\0', '+', '-', '*', '/'}) {
                // Every pair of values, each in both orders, goes through every operator. This
                // covers 64-bit overflow edges such as kMax + 1 and 3037000500 squared, as well as
                // numeric texts with spaces.
                const Valor rapido = operaciones::OperarReleidos(a, op, b);
                const Valor lento = op == '\0'
                                        ? operaciones::Releer(a)
                                        : operaciones::Operar(operaciones::Releer(a), op, operaciones::Releer(b));
                EXPECT_TRUE(mismo(rapido, lento)) << ValorAString(a) << " '" << op << "' " << ValorAString(b) << ": "
                                                  << ValorAString(rapido) << " against " << ValorAString(lento);
            }
        }
    }
}

}  // namespace
}  // namespace ovrin
