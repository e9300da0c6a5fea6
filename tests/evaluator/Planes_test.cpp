// Executable plans: shapes, cache, evaluation, and the simple accumulator
// plans derived from them.
#include <gtest/gtest.h>

#include "Ayuda.h"

namespace ovrin {
namespace {

using namespace prueba;

// A plan in one line: value(x), var(NAME), cmp(l op r), not(x), and(...),
// or(...), sum(...), if(c, t, f), engine(NAME: args), fn(NAME: children).
std::string Forma(const Valor& n) {
    // Renders a plan node recursively. A non-hash node is "nil" if it is nil and "?" otherwise,
    // and an unrecognised tipo is shown as "tipo" followed by its name.
    if (!n.EsHash()) return n.EsNil() ? "nil" : "?";
    const std::string tipo = ValorAString(HashGet(n, T("tipo")));
    // Joins the rendered elements of an array field with ", ", or gives "?" when the field is not
    // an array.
    auto hijos = [&](std::string_view clave) {
        std::string r;
        const Valor lista = HashGet(n, T(clave));
        if (!lista.EsArray()) return std::string("?");
        for (const Valor& h : lista.ComoArray().Elementos()) r += (r.empty() ? "" : ", ") + Forma(h);
        return r;
    };
    if (tipo == "value") return "value(" + Mostrar(HashGet(n, T("valor"))) + ")";
    if (tipo == "variable") return "var(" + ValorAString(HashGet(n, T("nombre"))) + ")";
    if (tipo == "comparison") {
        return "cmp(" + Forma(HashGet(n, T("left"))) + " " + ValorAString(HashGet(n, T("operator"))) + " " +
               Forma(HashGet(n, T("right"))) + ")";
    }
    if (tipo == "not") return "not(" + Forma(HashGet(n, T("child"))) + ")";
    if (tipo == "and" || tipo == "or" || tipo == "sum") return tipo + "(" + hijos("children") + ")";
    if (tipo == "if") {
        return "if(" + Forma(HashGet(n, T("condition"))) + ", " + Forma(HashGet(n, T("true"))) + ", " +
               Forma(HashGet(n, T("false"))) + ")";
    }
    if (tipo == "engine_function") {
        // Engine-function arguments are joined with Unir instead of being rendered as nodes, so
        // "Pag(1, x)" shows as "1|x" in the cases below.
        return "engine(" + ValorAString(HashGet(n, T("name"))) + ": " + Unir(HashGet(n, T("arguments"))) + ")";
    }
    if (tipo == "function") return "fn(" + ValorAString(HashGet(n, T("name"))) + ": " + hijos("children") + ")";
    return "tipo " + tipo;
}

// A formula that combines a branch on VAR.isNulo, a SubStr call, and a concatenation of a
// Transform call with text and a field.
constexpr std::string_view kTicket =
    "IF(VAR.isNulo,SubStr(OMEMQUERY.concepto,VAR.posNULO+3),Transform(OMEMQUERY.iva,\"@E 99\")+\"% \"+"
    "OMEMQUERY.concepto)";

class Planes : public ::testing::Test {
protected:
    Ref<TEvaluadorFormulas> ev = Crear<TEvaluadorFormulas>();
    // Create attaches the library before every test, so calls such as SubStr compile into fn nodes
    // and can be evaluated.
    void SetUp() override { ev->Create(); }
};

// "nil" marks formulas with no plan: a product, a two-argument IIf, an at-sign name, two bare
// words, a difference inside a call, and an .OR. with a product operand. Outer parentheses and
// blanks are dropped, and the empty formula plans as false. An empty argument becomes an empty
// text, or false as an IIf condition.
TEST_F(Planes, Formas) {
    struct Caso {
        std::string_view formula, forma;
    } casos[] = {
        {" (OMEMQUERY.IVA == 10) ", "cmp(var(OMEMQUERY.IVA) == value(N:10))"},
        {kTicket,
         "if(var(VAR.isNulo), fn(SUBSTR: var(OMEMQUERY.concepto), sum(var(VAR.posNULO), value(N:3))), "
         "sum(fn(TRANSFORM: var(OMEMQUERY.iva), value(C:@E 99)), value(C:% ), var(OMEMQUERY.concepto)))"},
        {"Page()", "engine(PAGE: )"},
        {"PageBy('A-1')", "engine(PAGEBY: 'A-1')"},
        {"Pag(1, x)", "engine(PAG: 1|x)"},
        {"TRUE", "value(L:true)"},
        {"NULL", "value(U:)"},
        {"", "value(L:false)"},
        {"qz.color.red", "value(C:#ff0000)"},
        {"'a''b' + 1.50", "sum(value(C:a'b), value(N:1.50))"},
        {"NOT (A) .AND. B", "and(not(var(A)), var(B))"},
        {"a .OR. b", "or(var(a), var(b))"},
        {"IIf(, 'x', 0)", "if(value(L:false), value(C:x), value(N:0))"},
        {"Upper(, x)", "fn(UPPER: value(C:), var(x))"},
        {"mid$(x, 2)", "fn(SUBSTR: var(x), value(N:2))"},
        {"TOTAL * 2", "nil"},
        {"IIf(1, 2)", "nil"},
        {"@TOTAL", "nil"},
        {"x y", "nil"},
        {"Upper(a - 1)", "nil"},
        {"a == 1 .OR. b * 2", "nil"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Forma(ev->CompileFormulaPlan(T(c.formula))), c.forma) << c.formula;
    }
}

TEST_F(Planes, LaCacheGuardaPlanesYAusencias) {
    // The first compile caches the plan under the trimmed text, so the same formula without the
    // outer parentheses returns that same instance and adds no entry.
    Valor p = ev->CompileFormulaPlan(T(" (OMEMQUERY.IVA == 10) "));
    ASSERT_TRUE(p.EsHash());
    EXPECT_EQ(ev->hExecutablePlanCache->Tamano(), 1u);
    EXPECT_TRUE(ev->CompileFormulaPlan(T("OMEMQUERY.IVA == 10")).MismaInstancia(p));
    EXPECT_EQ(ev->hExecutablePlanCache->Tamano(), 1u);
    // The classification cache filled with the text and its parts.
    EXPECT_EQ(ev->hFormulaPlanCache->Tamano(), 3u);

    // A formula without a plan is cached as the logical false. A second compile finds that absence
    // and does no new classification, leaving hFormulaPlanCache at its size.
    EXPECT_TRUE(ev->CompileFormulaPlan(T("TOTAL * 2")).EsNil());
    const Valor* ausente = ev->hExecutablePlanCache->Buscar("TOTAL * 2");
    ASSERT_NE(ausente, nullptr);
    EXPECT_EQ(Mostrar(*ausente), "L:false");
    const std::size_t antes = ev->hFormulaPlanCache->Tamano();
    EXPECT_TRUE(ev->CompileFormulaPlan(T("TOTAL * 2")).EsNil());
    EXPECT_EQ(ev->hFormulaPlanCache->Tamano(), antes);  // not classified again
    // The interpretive path still answers it.
    EXPECT_EQ(Mostrar(ev->Evaluar(T("TOTAL * 2"), Hash({{"TOTAL", N(100)}}))), "N:200");

    // Evaluation reuses the cached plan.
    Valor vars = Hash({{"OMEMQUERY.IVA", N(10)}});
    // Evaluar uses the cached plan for this formula, which stays the same instance. End then
    // empties the executable plan cache.
    EXPECT_EQ(Mostrar(ev->Evaluar(T("OMEMQUERY.IVA == 10"), vars)), "L:true");
    EXPECT_TRUE(ev->hExecutablePlanCache->Buscar("OMEMQUERY.IVA == 10")->MismaInstancia(p));
    ev->End();
    EXPECT_TRUE(ev->hExecutablePlanCache->Vacio());
}

TEST_F(Planes, Evaluacion) {
    // VAR.isNulo and VAR.posNULO are supplied as formula texts, which evaluation resolves. With
    // CANTIDAD at 1 the result comes from the Transform branch, giving "10% ARTICULO PRUEBA" on
    // both the plan and the interpretive path.
    Valor vars = Hash({{"OMEMQUERY.IVA", N(10)},
                       {"OMEMQUERY.CONCEPTO", T("ARTICULO PRUEBA")},
                       {"OMEMQUERY.CANTIDAD", N(1)},
                       {"VAR.isNulo", T(".not. isNULL(OMEMQUERY.cantidad) .AND. OMEMQUERY.cantidad==0")},
                       {"VAR.posNULO", T("(At(\" x \",OMEMQUERY.concepto)-1)")}});
    Valor plan = ev->CompileFormulaPlan(T(kTicket));
    ev->ResetLastError();
    EXPECT_EQ(Mostrar(ev->EvaluateFormulaPlan(plan, vars)), "C:10% ARTICULO PRUEBA");
    EXPECT_EQ(ev->cLastError, "");
    EXPECT_EQ(Mostrar(ev->Evaluar(T(kTicket), vars)), "C:10% ARTICULO PRUEBA");

    // A nil plan, or one with an unknown tipo, evaluates to nil. The internal entry evaluates a
    // bare value node to its stored valor.
    EXPECT_TRUE(ev->EvaluateFormulaPlan(Valor(), vars).EsNil());
    EXPECT_TRUE(ev->EvaluateFormulaPlan(Hash({{"tipo", T("desconocido")}}), vars).EsNil());
    EXPECT_EQ(Mostrar(ev->EvaluateFormulaPlanInternal(Hash({{"tipo", T("value")}, {"valor", N(4)}}), Valor())),
              "N:4");
}

TEST_F(Planes, LaVerdadDeUnErrorEnLosPlanes) {
    // Both children are evaluated; the second error replaces the first.
    Valor plan = ev->CompileFormulaPlan(T("X .AND. Y"));
    ev->ResetLastError();
    // X .AND. Y is true although both names are unknown, because the error text a missing variable
    // yields counts as true in plans, as the "[x]" case below confirms.
    EXPECT_EQ(Mostrar(ev->EvaluateFormulaPlan(plan, Valor())), "L:true");
    EXPECT_EQ(ev->cLastError, "[Variable no encontrada: Y]");
    // For the same reason an unknown name makes the .OR. true and picks the IIf's first branch,
    // while CumpleCondicion on that name answers false.
    EXPECT_EQ(Mostrar(ev->Evaluar(T("UNKNOWN_NAME .OR. 1 == 2"), Valor())), "L:true");
    EXPECT_EQ(Mostrar(ev->Evaluar(T("IIf(UNKNOWN_NAME, 'a', 'b')"), Valor())), "C:a");
    EXPECT_EQ(ev->cLastError, "[Variable no encontrada: UNKNOWN_NAME]");
    // On the interpretive path the same condition is invalid.
    EXPECT_FALSE(ev->CumpleCondicion(T("UNKNOWN_NAME"), Valor()));
    // How plan conditions judge values: true, non-zero numbers, a bracketed text and a non-zero
    // date count as true. "no", zero, blank text, nil, a zero date, and arrays, whether empty or
    // not, count as false.
    struct Caso {
        Valor valor;
        bool verdad;
    } casos[] = {
        {L(true), true},   {T("[x]"), true},     {T("no"), false},           {N(0), false},
        {N(2), true},      {T("  "), false},     {Valor(), false},           {Valor::Fecha(0), false},
        {Valor::Fecha(2460000), true}, {Valor::NuevoArray(), false}, {Lista({N(1)}), false}, {T("S\xC3\x8D"), true},
    };
    for (const auto& c : casos) EXPECT_EQ(ev->FormulaPlanTruthy(c.valor), c.verdad) << Mostrar(c.valor);
}

TEST_F(Planes, SinBibliotecaYFuncionesDelMotor) {
    // This evaluator has no Create call: library calls report not implemented, yet the engine
    // function Page still answers 1.
    auto solo = Crear<TEvaluadorFormulas>();
    EXPECT_EQ(Mostrar(solo->Evaluar(T("Upper('a')"), Valor())), "C:[Funcion no implementada: UPPER]");
    EXPECT_EQ(Mostrar(solo->Evaluar(T("Page()"), Valor())), "N:1");
    EXPECT_EQ(Mostrar(ev->Evaluar(T("Left('abc')"), Valor())), "C:[Funcion Left no valida]");
    EXPECT_EQ(ev->cLastError, "[Funcion Left no valida]");
}

// A simple plan renders as its list of comparisons, then the true value, then the false value,
// each operand a pair joined by "|". falsoEsCero holds only when the false value is the number
// zero, as 0 and 0.0 are and 0.5 and '0' are not. An .OR. condition, names such as TOTAL, VAR.V or
// sum.v, arithmetic values, a bare-field condition and a formula without IF give nil.
TEST_F(Planes, AcumuladoresSimples) {
    struct Caso {
        std::string_view formula, forma;
        bool falsoEsCero;
    } casos[] = {
        {"IF(OMEMQUERY.TIPODOC == 'A', LINEAS_FACTURA.TOTAL_LINEA, 0)",
         "(((2|OMEMQUERY.TIPODOC)|==|(1|A)))|(2|LINEAS_FACTURA.TOTAL_LINEA)|(1|0)", true},
        {"IF(A.X > 1 .AND. A.Y < 5 .AND. A.Z == 'k', A.V, A.W)",
         "(((2|A.X)|>|(1|1))|((2|A.Y)|<|(1|5))|((2|A.Z)|==|(1|k)))|(2|A.V)|(2|A.W)", false},
        {"IIF(A.X != 'a', 1, '0')", "(((2|A.X)|!=|(1|a)))|(1|1)|(1|0)", false},
        {"IF(A.X == 1, 2, 0.5)", "(((2|A.X)|==|(1|1)))|(1|2)|(1|0.5)", false},
        {"IF(A.X == 1, 2, 0.0)", "(((2|A.X)|==|(1|1)))|(1|2)|(1|0)", true},
        {"IF(A.X > 1 .OR. A.Y < 5, A.V, 0)", "nil", false},
        {"IF(TOTAL > 1, A.V, 0)", "nil", false},
        {"IF(A.X > 1, VAR.V, 0)", "nil", false},
        {"IF(A.X > 1, sum.v, 0)", "nil", false},
        {"IF(A.X > 1, A.V + 1, 0)", "nil", false},
        {"IF(A.X, A.V, 0)", "nil", false},
        {"LINEAS_FACTURA.TOTAL_LINEA", "nil", false},
    };
    for (const auto& c : casos) {
        // CompileSimpleAccumulatorPlan takes a compiled plan rather than text, and a nil plan,
        // checked after the loop, gives nil.
        Valor simple = ev->CompileSimpleAccumulatorPlan(ev->CompileFormulaPlan(T(c.formula)));
        EXPECT_EQ(simple.EsNil() ? std::string("nil") : Unir(simple), c.forma) << c.formula;
        EXPECT_EQ(ev->SimpleAccumulatorFalseIsZero(simple), c.falsoEsCero) << c.formula;
    }
    EXPECT_TRUE(ev->CompileSimpleAccumulatorPlan(Valor()).EsNil());
}

TEST_F(Planes, EvaluacionDeAcumuladoresSimples) {
    Valor simple = ev->CompileSimpleAccumulatorPlan(ev->CompileFormulaPlan(T("IF(A.X > 1, A.V, A.W)")));
    ASSERT_TRUE(simple.EsArray());
    // The lowercase key "a.x" still satisfies the condition on A.X, so field lookup here ignores
    // case.
    Valor vars = Hash({{"a.x", N(3)}, {"A.V", T("v")}, {"A.W", T("w")}});
    ev->ResetLastError();
    EXPECT_TRUE(ev->EvaluateSimpleAccumulatorCondition(simple, vars));
    EXPECT_EQ(Mostrar(ev->EvaluateSimpleAccumulatorValue(simple, true, vars)), "C:v");
    EXPECT_EQ(Mostrar(ev->EvaluateSimpleAccumulatorValue(simple, false, vars)), "C:w");
    // A missing field is nil and leaves no error behind.
    EXPECT_FALSE(ev->EvaluateSimpleAccumulatorCondition(simple, Hash({})));
    EXPECT_TRUE(ev->EvaluateSimpleAccumulatorValue(simple, false, Hash({})).EsNil());
    EXPECT_EQ(ev->cLastError, "");
    // Malformed simple plans, a one-number list or a text, answer false or nil instead of failing.
    EXPECT_FALSE(ev->EvaluateSimpleAccumulatorCondition(Lista({N(1)}), vars));
    EXPECT_TRUE(ev->EvaluateSimpleAccumulatorValue(T("x"), true, vars).EsNil());
    EXPECT_FALSE(ev->SimpleAccumulatorFalseIsZero(Valor()));
    // The same answers as the formula's own plan when the fields are there.
    for (std::int64_t x : {0, 1, 2}) {
        Valor v = Hash({{"A.X", N(x)}, {"A.V", N(10)}, {"A.W", N(20)}});
        const bool cumple = ev->EvaluateSimpleAccumulatorCondition(simple, v);
        EXPECT_EQ(Mostrar(ev->EvaluateSimpleAccumulatorValue(simple, cumple, v)),
                  Mostrar(ev->Evaluar(T("IF(A.X > 1, A.V, A.W)"), v)));
    }
}

}  // namespace
}  // namespace ovrin
