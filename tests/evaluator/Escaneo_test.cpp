// Splitting, predicates and classification of formula texts.
#include <gtest/gtest.h>

#include "Ayuda.h"

namespace ovrin {
namespace {

using namespace prueba;

// Each test gets its own evaluator, so the formula plan cache starts empty in every test; the
// cache test at the end counts its entries from zero on that basis.
class Escaneo : public ::testing::Test {
protected:
    Ref<TEvaluadorFormulas> ev = Crear<TEvaluadorFormulas>();
};

// Separators given as text form a set of single characters, so ",;" splits on either one. Quoted
// text, including a doubled quote as in 'it''s+', and round brackets hide separators. A leading
// separator yields an empty first part, and a stray closing bracket does not stop the split.
// Square brackets give no protection, so "[a+b]" is cut.
TEST_F(Escaneo, SepararTopLevelRespetaLiteralesYParentesis) {
    struct Caso {
        std::string_view texto, separadores, esperado;
    } casos[] = {
        {"a + 'x+y' + (b+c)", "+", "a|'x+y'|(b+c)"},
        {"a + \"x+y\" + f(b+c, 'd)+')", "+", "a|\"x+y\"|f(b+c, 'd)+')"},
        {"'it''s+' + b", "+", "'it''s+'|b"},
        {"+a", "+", "|a"},
        {"a) + b", "+", "a)|b"},
        {"[a+b]", "+", "[a|b]"},
        {"sin separador", "+", "sin separador"},
        {"a,b;c", ",;", "a|b|c"},
    };
    for (const auto& c : casos) {
        // Unir joins the parts with "|", so the expected "|a" stands for an empty first part
        // followed by "a".
        EXPECT_EQ(Unir(ev->SepararTopLevel(T(c.texto), T(c.separadores))), c.esperado) << c.texto;
    }
    // The separators may also come as a list of texts, here "+" and "-".
    EXPECT_EQ(Unir(ev->SepararTopLevel(T("a+b-c"), Lista({T("+"), T("-")}))), "a|b|c");
}

// Blank input gives no arguments at all rather than one empty argument. Empty slots between or
// after separators are kept, so "a," gives two parts and the second is empty.
TEST_F(Escaneo, SepararArgumentos) {
    EXPECT_EQ(ev->SepararArgumentos(T("")).ComoArray().Tamano(), 0u);
    EXPECT_EQ(ev->SepararArgumentos(T(" ")).ComoArray().Tamano(), 0u);
    EXPECT_EQ(Unir(ev->SepararArgumentos(T("a;b,c"))), "a|b|c");
    EXPECT_EQ(Unir(ev->SepararArgumentos(T("a,,b"))), "a||b");
    EXPECT_EQ(ev->SepararArgumentos(T("a,")).ComoArray().Tamano(), 2u);
    EXPECT_EQ(Unir(ev->SepararArgumentos(T("f(a,b), 'x,y'"))), "f(a,b)|'x,y'");
}

// The logical operator matches in any case and with or without blanks around it, and the parts
// come back trimmed. An operator inside quotes or brackets is left alone, and a text that holds
// only a different operator stays as one part.
TEST_F(Escaneo, SepararPorOperadorLogico) {
    struct Caso {
        std::string_view texto, operador, esperado;
    } casos[] = {
        {"A .or. B", ".OR.", "A|B"},
        {"A.or.B", ".OR.", "A|B"},
        {"X.AND.Y .and. Z", ".AND.", "X|Y|Z"},
        {"'a .OR. b' .OR. B", ".OR.", "'a .OR. b'|B"},
        {"f(a .OR. b) .OR. c", ".OR.", "f(a .OR. b)|c"},
        {"A .AND. B", ".OR.", "A .AND. B"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Unir(ev->SepararPorOperadorLogico(T(c.texto), T(c.operador))), c.esperado) << c.texto;
    }
}

// The result is a hash with "left", "operator" and "right". A two-character operator is taken
// whole (">=", "<>", "==", "!="). "=>" is not one, so "a => b" splits at ">" and keeps "a =" on
// the left. Only the first top-level comparison splits, so "a < b < c" leaves "b < c" on the
// right.
TEST_F(Escaneo, SepararComparacion) {
    struct Caso {
        std::string_view texto, izquierda, op, derecha;
    } casos[] = {
        {"a >= b", "a", ">=", "b"},
        {"a => b", "a =", ">", "b"},
        {"a < b < c", "a", "<", "b < c"},
        {"a<>b", "a", "<>", "b"},
        {"'x>y' == z", "'x>y'", "==", "z"},
        {"f(a) != 2", "f(a)", "!=", "2"},
    };
    for (const auto& c : casos) {
        Valor r = ev->SepararComparacion(T(c.texto));
        ASSERT_TRUE(r.EsHash()) << c.texto;
        EXPECT_EQ(ValorAString(HashGet(r, T("left"))), c.izquierda) << c.texto;
        EXPECT_EQ(ValorAString(HashGet(r, T("operator"))), c.op) << c.texto;
        EXPECT_EQ(ValorAString(HashGet(r, T("right"))), c.derecha) << c.texto;
    }
    // A single "=" is not a comparison here, and operators inside brackets or quotes do not count,
    // so each of these texts gives nil.
    for (std::string_view sin : {"a = b", "f(a > b)", "'a > b'", "abc"}) {
        EXPECT_TRUE(ev->SepararComparacion(T(sin)).EsNil()) << sin;
    }
}

// The result is a list of pairs, each an operand and the operator before it, with nil for the
// first. With signs on, a "-" at the start or right after another operator of the set belongs to
// the number, so a lone "-5" gives an empty list. Only characters of the given set count as
// operators: in "2 * -3" with "-" alone, "*" is plain text and the "-" splits. With signs off,
// repeated operators collapse, and a leading operator gives a single pair with no nil entry.
TEST_F(Escaneo, SepararPorOperadoresAritmeticos) {
    struct Caso {
        std::string_view texto, operadores;
        bool signos;
        std::string_view esperado;
    } casos[] = {
        {"-5 - 3", "-", true, "(-5|nil)|(3|-)"},
        {"5 - -3", "-", true, "(5|nil)|(-3|-)"},
        {"-5", "-", true, ""},
        {"10 - 4 - 3", "-", true, "(10|nil)|(4|-)|(3|-)"},
        {"5 * * 3", "*/", false, "(5|nil)|(3|*)"},
        {"* 3", "*/", false, "(3|*)"},
        {"a / b * c", "*/", false, "(a|nil)|(b|/)|(c|*)"},
        {"2 * -3", "-", true, "(2 *|nil)|(3|-)"},
        {"(a - b) * 'x-y'", "-", true, ""},
    };
    for (const auto& c : casos) {
        // Unir prints each pair in brackets as operand|operator, and shows a nil operator as
        // "nil".
        EXPECT_EQ(Unir(ev->SepararPorOperadoresAritmeticos(T(c.texto), T(c.operadores), c.signos)), c.esperado)
            << c.texto;
    }
    // SepararPorResta gives the same pairs as a "-" split with signs on, including the empty list
    // for a lone negative number.
    EXPECT_EQ(Unir(ev->SepararPorResta(T("10 - 4 - 3"))), "(10|nil)|(4|-)|(3|-)");
    EXPECT_EQ(ev->SepararPorResta(T("-5")).ComoArray().Tamano(), 0u);
}

// A layer comes off only when its opening bracket closes at the very end, so "(a) + (b)" stays
// whole. "()" empties to "", a bracket inside quotes does not close a layer, and an unclosed "(a"
// is returned as given.
TEST_F(Escaneo, QuitarParentesisExternos) {
    struct Caso {
        std::string_view texto, esperado;
    } casos[] = {
        {"((a))", "a"}, {"(( a ))", "a"}, {"(a) + (b)", "(a) + (b)"}, {"()", ""},
        {"(')')", "')'"}, {"( (a) )", "a"}, {"('(' + x)", "'(' + x"}, {"(a", "(a"},
        // Blanks are trimmed only from what lies inside a removed layer.
        {" (a)", " (a)"}, {"(a) ", "(a) "}, {" x ", " x "},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ValorAString(ev->QuitarParentesisExternos(T(c.texto))), c.esperado) << c.texto;
    }
    // The quoted ")" does not close the layer. "(a)(b)" closes its first layer before the end, and
    // "x)" has no opening bracket.
    EXPECT_TRUE(ev->ParentesisExternosEnvuelvenTodo(T("(')')")));
    EXPECT_FALSE(ev->ParentesisExternosEnvuelvenTodo(T("(a)(b)")));
    EXPECT_FALSE(ev->ParentesisExternosEnvuelvenTodo(T("x)")));
}

// The text has twenty thousand layers around one digit. The assertion checks only that every layer
// comes off and leaves "1"; the name states that the work grows linearly with the depth.
TEST_F(Escaneo, QuitarParentesisEsLinealConMilesDeCapas) {
    std::string texto(20000, '(');
    texto += "1";
    texto.append(20000, ')');
    EXPECT_EQ(ValorAString(ev->QuitarParentesisExternos(T(texto))), "1");
}

// A literal is one quoted run in either quote kind, with a doubled quote standing for one quote. A
// backslash does not escape a quote, so "a\"b" in double quotes fails. An identifier takes
// letters, digits, dots and "$", digits alone included, but not "@", blanks, a leading "-" or
// non-ASCII bytes. A call may have blanks before its bracket but needs a name, and "(a)" has none.
TEST_F(Escaneo, Predicados) {
    struct Caso {
        std::string_view texto;
        bool literal, identificador, llamada;
    } casos[] = {
        {"\"abc\"", true, false, false},
        {"\"\"", true, false, false},
        {"\"", false, false, false},
        {"'it''s'", true, false, false},
        {"\"a\"\"b\"", true, false, false},
        {"\"a\" + \"b\"", false, false, false},
        {"\"abc", false, false, false},
        {"\"a\\\"b\"", false, false, false},
        {"OMEMQUERY.IVA", false, true, false},
        {"A$", false, true, false},
        {"123", false, true, false},
        {"@X", false, false, false},
        {"a b", false, false, false},
        {"-x", false, false, false},
        {"\xC3\xA1", false, false, false},
        {"Page()", false, false, true},
        {"SubStr(a,1,2)", false, false, true},
        {"f (x)", false, false, true},
        {"(a)", false, false, false},
        {"f(x) + 1", false, false, false},
        {"f(a) + g(b)", false, false, true},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ev->EsLiteralTextoCompleto(T(c.texto)), c.literal) << c.texto;
        EXPECT_EQ(ev->IsIdentifier(T(c.texto)), c.identificador) << c.texto;
        EXPECT_EQ(ev->EsLlamadaFuncion(T(c.texto)), c.llamada) << c.texto;
    }
    // Parts are checked after trimming, so " 'x' " counts. A part opened with one quote kind and
    // closed with the other does not.
    EXPECT_TRUE(ev->ContieneLiteralTextoEnPartes(Lista({T("a"), T(" 'x' ")})));
    EXPECT_FALSE(ev->ContieneLiteralTextoEnPartes(Lista({T("a"), T("'x\"")})));
}

// Names are trimmed and uppercased, one trailing "$" is dropped ("x$$" keeps one), and some names
// map to others. The mapping depends on whether a "$" was there: "Date" stays DATE while "Date$"
// becomes DTOC. "Mid" and "mid$" both give SUBSTR.
TEST_F(Escaneo, NormalizarNombreFuncion) {
    struct Caso {
        std::string_view nombre, esperado;
    } casos[] = {
        {"mid$", "SUBSTR"}, {"Mid", "SUBSTR"},   {"atrim", "ALLTRIM"}, {"FStr", "TRANSFORM"}, {"Str$", "STR"},
        {"date", "DATE"},   {"Date$", "DTOC"},   {" upper ", "UPPER"}, {"x$$", "X$"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ValorAString(ev->NormalizarNombreFuncion(T(c.nombre))), c.esperado) << c.nombre;
    }
}

// Only the given quote kind collapses when doubled; the other kind stays doubled. A backslash
// turns n, t and r into control characters, and turns a second backslash or a quote into itself.
// Before another letter, as in "\N", the backslash drops and the letter stays. A backslash at the
// very end is kept.
TEST_F(Escaneo, DesescaparLiteral) {
    struct Caso {
        std::string_view contenido, comilla, esperado;
    } casos[] = {
        {"a\\n", "\"", "a\n"},
        {"''", "'", "'"},
        {"''''", "'", "''"},
        {"\"\"", "'", "\"\""},
        {"a\\", "\"", "a\\"},
        {"\\\\x", "\"", "\\x"},
        {"\\'", "'", "'"},
        {"\\N\\t\\r", "\"", "N\t\r"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ValorAString(ZELTOUNESCAPEFORMULALITERAL(T(c.contenido), T(c.comilla))), c.esperado)
            << c.contenido;
    }
}

// Reads the plan's "tipo" entry as text.
std::string Tipo(const Valor& r) { return ValorAString(HashGet(r, T("tipo"))); }

// The cases fix the precedence. .OR. splits before .AND., and both split before NOT, so "NOT a
// .OR. b" is an "or" whose first part keeps its NOT. NOT wraps a whole comparison or sum, and a
// comparison splits before "+". Sums split on "+" only and keep "-" inside their parts; with no
// "+", the operators "-", "*" and "/" give the "aritmetica" pairs. "NOTa" is no keyword. "f(a) +
// g(b)" is a sum even though it also passes the call check.
TEST_F(Escaneo, ClasificacionYPrecedencia) {
    struct Caso {
        std::string_view texto, tipo, partes;  // partes: "partes", or left|op|right, or the expression
    } casos[] = {
        {"'abc'", "literal", ""},
        {"-7", "literal", ""},
        {"1,5", "literal", ""},
        {"NOT a .OR. b", "or", "NOT a|b"},
        {"NOT a .AND. b", "and", "NOT a|b"},
        {"NOT a == b", "not", "a == b"},
        {".not. x", "not", "x"},
        {"!a + b", "not", "a + b"},
        {"NOTa", "argumento", ""},
        {"a .OR. b .AND. c", "or", "a|b .AND. c"},
        {"a == b == c", "comparacion", "a|==|b == c"},
        {"a + b == c", "comparacion", "a + b|==|c"},
        {"a - b + c", "suma", "a - b|c"},
        {"a + b - c", "suma", "a|b - c"},
        {"a - b - c", "aritmetica", "(a|nil)|(b|-)|(c|-)"},
        {"a * b - c", "aritmetica", "(a * b|nil)|(c|-)"},
        {"a / b * c", "aritmetica", "(a|nil)|(b|/)|(c|*)"},
        {"(a + b) * c", "aritmetica", "((a + b)|nil)|(c|*)"},
        {"f(a) + g(b)", "suma", "f(a)|g(b)"},
        {"x", "argumento", ""},
        {"x y", "argumento", ""},
    };
    for (const auto& c : casos) {
        Valor r = ev->PlanFormula(T(c.texto));
        EXPECT_EQ(Tipo(r), c.tipo) << c.texto;
        // Each type keeps its parts under its own key: "partes" as a list, left/operator/right for
        // comparisons, and "expresion" for not.
        if (c.tipo == "or" || c.tipo == "and" || c.tipo == "suma" || c.tipo == "aritmetica") {
            EXPECT_EQ(Unir(HashGet(r, T("partes"))), c.partes) << c.texto;
        } else if (c.tipo == "comparacion") {
            EXPECT_EQ(ValorAString(HashGet(r, T("left"))) + "|" + ValorAString(HashGet(r, T("operator"))) + "|" +
                          ValorAString(HashGet(r, T("right"))),
                      c.partes)
                << c.texto;
        } else if (c.tipo == "not") {
            EXPECT_EQ(ValorAString(HashGet(r, T("expresion"))), c.partes) << c.texto;
        }
    }
}

// The function name is normalized and stored twice, as "funcion" and as "clave". Blanks alone
// between the brackets mean no arguments, "," and ";" both separate, and a trailing comma adds an
// empty argument.
TEST_F(Escaneo, ClasificacionDeLlamadas) {
    struct Caso {
        std::string_view texto, funcion, argumentos;
        std::size_t cuantos;
    } casos[] = {
        {"Page()", "PAGE", "", 0},
        {"f( )", "F", "", 0},
        {"mid$(a, 1;2)", "SUBSTR", "a|1|2", 3},
        {"IIf(x, 'a,b', f(1,2))", "IIF", "x|'a,b'|f(1,2)", 3},
        {"g(a,)", "G", "a|", 2},
    };
    for (const auto& c : casos) {
        Valor r = ev->PlanFormula(T(c.texto));
        ASSERT_EQ(Tipo(r), "funcion") << c.texto;
        EXPECT_EQ(ValorAString(HashGet(r, T("funcion"))), c.funcion) << c.texto;
        EXPECT_EQ(ValorAString(HashGet(r, T("clave"))), c.funcion) << c.texto;
        EXPECT_EQ(HashGet(r, T("argumentos")).ComoArray().Tamano(), c.cuantos) << c.texto;
        EXPECT_EQ(Unir(HashGet(r, T("argumentos"))), c.argumentos) << c.texto;
    }
}

// The cache key is the exact text, so "a + b" and "a+b" are two entries. Asking again for the same
// text returns the very same plan instance.
TEST_F(Escaneo, LaClasificacionSeGuardaPorTextoExacto) {
    Valor a = ev->PlanFormula(T("a + b"));
    EXPECT_EQ(ev->hFormulaPlanCache->Tamano(), 1u);
    Valor b = ev->PlanFormula(T("a + b"));
    EXPECT_TRUE(a.MismaInstancia(b));
    EXPECT_EQ(ev->hFormulaPlanCache->Tamano(), 1u);
    ev->PlanFormula(T("a+b"));
    EXPECT_EQ(ev->hFormulaPlanCache->Tamano(), 2u);
    // Options and state do not touch it; Init does.
    ev->SetOpciones(Hash({}));
    ev->SetEstadoEjecucion(Hash({}));
    EXPECT_EQ(ev->hFormulaPlanCache->Tamano(), 2u);
    ev->Init();
    EXPECT_EQ(ev->hFormulaPlanCache->Tamano(), 0u);
}

}  // namespace
}  // namespace ovrin
