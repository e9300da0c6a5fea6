// Evaluation entries, single operands, error values and the last error.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "Ayuda.h"
#include "evaluator/internal/Nativo.h"

namespace ovrin {
namespace {

using namespace prueba;

// Fixture giving each test a fresh evaluator on which Create has not been called, so no function
// library is attached unless a test calls Create itself.
class Pipeline : public ::testing::Test {
protected:
    Ref<TEvaluadorFormulas> ev = Crear<TEvaluadorFormulas>();
};

// Each case pairs a formula with the Mostrar rendering of its result, a type letter, a colon and
// the value's text. Empty, blank and "()" formulas all give an empty text, and a non-text formula
// such as N(5) comes back as itself. "1.50" keeps its two decimals, while "1,5" yields 1 rather
// than one and a half.
TEST_F(Pipeline, TextosVaciosLiteralesYNumeros) {
    struct Caso {
        Valor formula;
        std::string_view esperado;
    } casos[] = {
        {T(""), "C:"},
        {T("   "), "C:"},
        {T("()"), "C:"},
        {Valor(), "C:"},
        {N(5), "N:5"},
        {T("'a''b'"), "C:a'b"},
        {T("\"\""), "C:"},
        {T("'"), "C:"},
        {T("\"a\\tb\""), "C:a\tb"},
        {T("12"), "N:12"},
        {T("1.50"), "N:1.50"},
        {T("1,5"), "N:1"},
        {T("-3"), "N:-3"},
        {T("+.5"), "N:0.5"},
        {T("TRUE"), "L:true"},
        {T("yes"), "L:true"},
        {T("Si"), "L:true"},
        {T("F"), "L:false"},
        {T("NULL"), "U:"},
        {T("((('x')))"), "C:x"},
    };
    // The streamed formula names the failing case in the gtest message, since the assertion alone
    // shows only the two rendered results.
    for (const auto& c : casos) {
        EXPECT_EQ(Mostrar(ev->EvaluarFormula(c.formula, Valor())), c.esperado) << Mostrar(c.formula);
    }
}

// Text that is not a single operand, including "a = b" and an at-sign name, comes back as a
// bracketed "Expresion no valida" text that quotes the whole formula.
TEST_F(Pipeline, OperandosInvalidos) {
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("x y"), Valor())), "C:[Expresion no valida: x y]");
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("a = b"), Valor())), "C:[Expresion no valida: a = b]");
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("@TOTAL"), Valor())), "C:[Expresion no valida: @TOTAL]");
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("@"), Valor())), "C:[Expresion no valida: @]");
}

// A successful EvaluarFormula does not clear cLastError. The steps below show it cleared by
// ResetLastError, by a clean Evaluar and by Init, in that order.
TEST_F(Pipeline, ElUltimoErrorSoloLoBorraEvaluar) {
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("FOO"), Valor())), "C:[Variable no encontrada: FOO]");
    EXPECT_EQ(ev->cLastError, "[Variable no encontrada: FOO]");
    EXPECT_TRUE(ev->EsResultadoError());
    // The overload that takes values also answers true while the stored FOO error is in place.
    EXPECT_TRUE(ev->EsResultadoError(N(1), T("x")));
    // The FOO error outlives this successful call, and GetLastError still returns it.
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("1"), Valor())), "N:1");
    EXPECT_EQ(ev->GetLastError().ComoTexto(), "[Variable no encontrada: FOO]");
    // An error in a discarded sub-evaluation stays too.
    ev->ResetLastError();
    // An unknown variable inside a comparison yields false rather than an error text, yet the
    // lookup error is still recorded.
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("BAR == 1"), Valor())), "L:false");
    EXPECT_EQ(ev->cLastError, "[Variable no encontrada: BAR]");
    // Unlike the EvaluarFormula calls above, Evaluar of a clean formula leaves the error empty,
    // and EsResultadoError turns false.
    EXPECT_EQ(Mostrar(ev->Evaluar(T("1"), Valor())), "N:1");
    EXPECT_EQ(ev->cLastError, "");
    EXPECT_FALSE(ev->EsResultadoError());
    ev->EvaluarFormula(T("FOO"), Valor());
    // Init also clears the error left by the unknown FOO.
    ev->Init();
    EXPECT_EQ(ev->cLastError, "");
}

// ErrorValue returns its argument as text and stores that same text as the last error, so the
// number 3 becomes "3" in both places.
TEST_F(Pipeline, ErrorValue) {
    EXPECT_EQ(Mostrar(ev->ErrorValue(T("[x]"))), "C:[x]");
    EXPECT_EQ(ev->cLastError, "[x]");
    EXPECT_EQ(Mostrar(ev->ErrorValue(N(3))), "C:3");
    EXPECT_EQ(ev->cLastError, "3");
}

// ResolverTexto turns every result into text: a logical becomes "true" or "false", and NULL
// becomes empty. EvaluarTexto shows a quotient with two decimals, so 10 / 4 gives "2.50".
TEST_F(Pipeline, ResolverTexto) {
    EXPECT_EQ(Mostrar(ev->ResolverTexto(T("1 == 1"), Valor())), "C:true");
    EXPECT_EQ(Mostrar(ev->ResolverTexto(T("1 == 2"), Valor())), "C:false");
    EXPECT_EQ(Mostrar(ev->ResolverTexto(T("NULL"), Valor())), "C:");
    EXPECT_EQ(Mostrar(ev->EvaluarTexto(T("10 / 4"), Valor())), "C:2.50");
    EXPECT_EQ(Mostrar(ev->ValorATexto(Valor::Fecha(2460315))), "C:01/05/24");
}

// With no library attached, a call reports its function as not implemented under an upper-case
// name, and the alias mid$ is reported as SUBSTR.
TEST_F(Pipeline, SinBibliotecaLasFuncionesNoEstanImplementadas) {
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("Upper('a')"), Valor())), "C:[Funcion no implementada: UPPER]");
    EXPECT_EQ(ev->cLastError, "[Funcion no implementada: UPPER]");
    EXPECT_EQ(Mostrar(ev->EvaluarFormula(T("mid$('abc', 2)"), Valor())), "C:[Funcion no implementada: SUBSTR]");
}

// After Create the library answers calls. A bracketed error that the library returns is recorded
// as the last error, but a bracketed result of a valid call like Upper('[abc]') leaves the error
// empty.
TEST_F(Pipeline, ResultadosDeLaBiblioteca) {
    ev->Create();
    ASSERT_TRUE(ev->oFuncFormulas);
    EXPECT_EQ(Mostrar(ev->Evaluar(T("Upper('a') + Lower(\"B\")"), Valor())), "C:Ab");
    EXPECT_EQ(Mostrar(ev->Evaluar(T("SubStr('abcdef', 2, 3)"), Valor())), "C:bcd");
    // A failure of the library is recorded; a bracketed text that is not
    // one is only returned.
    EXPECT_EQ(Mostrar(ev->Evaluar(T("Left('abc')"), Valor())), "C:[Funcion Left no valida]");
    EXPECT_EQ(ev->cLastError, "[Funcion Left no valida]");
    EXPECT_EQ(Mostrar(ev->Evaluar(T("Upper('[abc]')"), Valor())), "C:[ABC]");
    EXPECT_EQ(ev->cLastError, "");
    EXPECT_EQ(Mostrar(ev->Evaluar(T("Foo(1)"), Valor())), "C:[Funcion no implementada: FOO]");
    EXPECT_EQ(ev->cLastError, "[Funcion no implementada: FOO]");
    // An empty argument is "" without evaluation.
    EXPECT_EQ(Mostrar(ev->Evaluar(T("Len()"), Valor())), "N:0");
    EXPECT_EQ(Mostrar(ev->Evaluar(T("AllTrim(, 1)"), Valor())), "C:");
}

// Create keeps a library passed to the constructor instead of replacing it. End returns nil,
// detaches and empties that library, clears the created flag, the constants and the execution
// state, and keeps cLastError.
TEST_F(Pipeline, CicloDeVida) {
    auto biblioteca = Crear<TFuncFormulas>();
    auto conBiblioteca = Crear<TEvaluadorFormulas>(Valor(), biblioteca);
    EXPECT_EQ(conBiblioteca->oFuncFormulas.get(), biblioteca.get());
    conBiblioteca->Create();
    EXPECT_EQ(conBiblioteca->oFuncFormulas.get(), biblioteca.get());
    EXPECT_TRUE(conBiblioteca->lCreated);
    conBiblioteca->cLastError = "[x]";
    EXPECT_TRUE(conBiblioteca->End().EsNil());
    EXPECT_FALSE(conBiblioteca->oFuncFormulas);
    EXPECT_FALSE(conBiblioteca->lCreated);
    EXPECT_TRUE(biblioteca->hFunciones->Vacio());  // ended although it was given
    EXPECT_EQ(conBiblioteca->cLastError, "[x]");
    EXPECT_TRUE(conBiblioteca->hConstantes->Vacio());
    EXPECT_TRUE(conBiblioteca->hEstadoEjecucion->Vacio());
    // An ended evaluator still evaluates, without constants or library.
    EXPECT_EQ(Mostrar(conBiblioteca->EvaluarFormula(T("1 + 1"), Valor())), "N:2");
    EXPECT_EQ(Mostrar(conBiblioteca->EvaluarFormula(T("CRLF"), Valor())), "C:[Variable no encontrada: CRLF]");

    // The evaluator holds the very options hash it was given, as the pointer comparison shows, not
    // a copy. A non-hash passed to SetOpciones leaves an empty options hash.
    Valor opciones = Hash({{"a", N(1)}});
    auto conOpciones = Crear<TEvaluadorFormulas>(opciones);
    EXPECT_EQ(conOpciones->hOpciones.get(), &opciones.ComoHash());
    conOpciones->SetOpciones(T("no es un hash"));
    EXPECT_TRUE(conOpciones->hOpciones->Vacio());
    // Two evaluators built without options each get their own options hash.
    EXPECT_NE(Crear<TEvaluadorFormulas>()->hOpciones.get(), Crear<TEvaluadorFormulas>()->hOpciones.get());
    // SetFuncFormulas accepts the library wrapped in an object value.
    conOpciones->SetFuncFormulas(Valor::Objeto(biblioteca));
    EXPECT_EQ(conOpciones->oFuncFormulas.get(), biblioteca.get());
    EXPECT_TRUE(conOpciones->Ofrece(IEvaluador::Operacion::CompileFormulaPlan));
}

TEST_F(Pipeline, AnidamientoProfundoNoAgotaLaPila) {
    // Ten thousand levels of the recursive shapes: parentheses around a
    // sum or a difference, calls, negations, bare parentheses, user
    // variables.
    const int n = 10000;
    // Repeats the opening and closing parts n times around the centre, so anidar("(", "1", ")") is
    // ten thousand opening parentheses, then 1, then as many closing ones.
    auto anidar = [&](std::string_view abre, std::string_view centro, std::string_view cierra) {
        std::string s;
        for (int i = 0; i < n; ++i) s += abre;
        s += centro;
        for (int i = 0; i < n; ++i) s += cierra;
        return s;
    };
    ev->Create();
    const std::string formulas[] = {
        anidar("(1+", "1", ")"), anidar("Upper(", "'a'", ")"), anidar("NOT (", "1", ")"),
        anidar("(1 - ", "1", ")"), anidar("(", "1", ")"),
    };
    for (const std::string& f : formulas) {
        Valor r = ev->Evaluar(T(f), Valor());
        // After every evaluation, however deep or failing, the set of variables being resolved
        // must be empty again.
        EXPECT_EQ(ev->hVariablesResolviendo->Tamano(), 0u);
        // Of the shapes, only the bare-parenthesis formula starts with two opening parentheses,
        // since "(1+" and "(1 - " continue with "1". So only that shape is checked for the value
        // 1.
        if (f.front() == '(' && f[1] == '(') {
            EXPECT_EQ(Mostrar(r), "N:1");  // parentheses alone unwrap
        }
    }
    // The operand at the cut-off depth is reported.
    Valor r = ev->Evaluar(T(anidar("(1+", "1", ")")), Valor());
    EXPECT_TRUE(ev->cLastError.starts_with("[Expresion no valida: 1+(1+")) << ev->cLastError.substr(0, 40);

    // A user variable that refers to a deeper one, ten thousand times.
    Valor vars = Valor::NuevoHash();
    for (int i = 0; i < n; ++i) {
        // Each VAR.Vi is a formula text naming VAR.V(i+1) plus one, so VAR.V0 starts a chain ten
        // thousand links deep that ends in "0".
        vars.ComoHash().Asignar("VAR.V" + std::to_string(i), T("VAR.V" + std::to_string(i + 1) + " + 1"));
    }
    vars.ComoHash().Asignar("VAR.V" + std::to_string(n), T("0"));
    Valor u = ev->Evaluar(T("VAR.V0"), vars);
    // The result is a text, not the number the chain would add up to, and no variable is left
    // marked as being resolved.
    EXPECT_TRUE(u.EsTexto());
    EXPECT_EQ(ev->hVariablesResolviendo->Tamano(), 0u);
}

// A formula keeps its meaning however deep it is nested, up to the one
// nesting limit; past it, the whole formula answers the nesting error. Both
// paths agree.
TEST_F(Pipeline, AnidarNoCambiaElSignificado) {
    // Wraps centro in n Upper calls, e.g. envolver(2, "x") is "Upper(Upper(x))".
    auto envolver = [](int n, std::string_view centro) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "Upper(";
        s += centro;
        s += std::string(static_cast<std::size_t>(n), ')');
        return s;
    };
    // Runs once with the native path on and once with it off, through the UsarNativo helper, and
    // holds both runs to the same expectations.
    for (bool nativo : {true, false}) {
        auto e = Crear<TEvaluadorFormulas>();
        e->Create();
        prueba_interna::UsarNativo(*e, nativo);
        for (std::string_view centro : {"NOEXISTE .OR. 1 == 2", "1 == 1 .AND. 'a' $ 'abc'"}) {
            const Valor uno = e->Evaluar(T(envolver(1, centro)), Valor());
            const std::string errorUno = e->cLastError;
            // At 10, 98 and 190 levels, the result and the last error must equal those of a single
            // wrapping. At 250 levels, past the limit, both become an Expresion no valida text
            // quoting the formula from its outermost Upper.
            for (int n : {10, 98, 190}) {
                const Valor r = e->Evaluar(T(envolver(n, centro)), Valor());
                EXPECT_EQ(Mostrar(r), Mostrar(uno)) << n << " levels, native " << nativo;
                EXPECT_EQ(e->cLastError, errorUno) << n << " levels, native " << nativo;
            }
            const Valor hondo = e->Evaluar(T(envolver(250, centro)), Valor());
            EXPECT_TRUE(Mostrar(hondo).starts_with("C:[Expresion no valida: Upper(Upper(")) << Mostrar(hondo).substr(0, 40);
            EXPECT_TRUE(e->cLastError.starts_with("[Expresion no valida: Upper(Upper("));
        }
    }
}

// CPU time of this thread: other processes on a busy machine do not count.
double TiempoDeCpu() {
    // CLOCK_THREAD_CPUTIME_ID counts only the CPU time of the calling thread, and the seconds and
    // nanoseconds are combined into one double.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST_F(Pipeline, LasFormulasLargasCuestanLoQueMiden) {
    auto tiempo = [&](int terminos, std::string_view op) {
        std::string f = "1";
        // Builds "1" followed by terminos-1 copies of op and "1", so 3 terms with "+" give
        // "1+1+1". The clock then times only the Evaluar call on a fresh evaluator.
        for (int i = 1; i < terminos; ++i) f.append(op).append("1");
        auto e = Crear<TEvaluadorFormulas>();
        const double t0 = TiempoDeCpu();
        Valor r = e->Evaluar(T(f), Valor());
        const double t1 = TiempoDeCpu();
        // A sum of ones equals the term count and a product of ones is 1. Results for "-" and "
        // .AND. " are not checked, only their time.
        if (op == "+") {
            EXPECT_EQ(Mostrar(r), "N:" + std::to_string(terminos));
        } else if (op == "*") {
            EXPECT_EQ(Mostrar(r), "N:1");
        }
        return t1 - t0;
    };
    // The best of three runs, so that a busy machine does not decide.
    auto mejor = [&](int terminos, std::string_view op) {
        double m = tiempo(terminos, op);
        for (int i = 0; i < 2; ++i) m = std::min(m, tiempo(terminos, op));
        return m;
    };
    for (std::string_view op : {"+", "-", "*", " .AND. "}) {
        // 100 KB of "1+1+..." and its kin against an eighth of it: linear
        // cost gives a ratio of 8, quadratic cost 64; 24 leaves room for noise.
        const double corto = mejor(6250, op);
        const double largo = mejor(50000, op);
        // The added 0.05 seconds keeps very short runs, where timer granularity dominates, from
        // failing the ratio.
        EXPECT_LT(largo, corto * 24 + 0.05) << op << " " << corto << " " << largo;
    }
}

}  // namespace
}  // namespace ovrin
