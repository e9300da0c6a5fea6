// The formula diagnostics: what each construct is reported as, where, and
// that the evaluator agrees (certain failures fail, error-free formulas run).
#include <gtest/gtest.h>

#include "Acuerdo.h"
#include "evaluator/Diagnostico.h"

namespace ovrin {
namespace {

using diagnostico::Clase;
using diagnostico::Hallazgo;
using diagnostico::Severidad;
using diagnostico::Uso;

// A single Juez, built on the first call and kept until the program exits, gives every test the
// same names, user variables and accumulator, and a single evaluator.
prueba::Juez& Juez() {
    static prueba::Juez juez(
        {{"TOTAL", Clase::Numero},
         {"NOMBRE", Clase::Texto},
         {"FECHA", Clase::Fecha},
         {"X", Clase::Desconocida},
         {"OMEMQUERY.IVA", Clase::Desconocida}},
        {{"DOBLE", "TOTAL * 2"}, {"A", "VAR.B + 1"}, {"B", "@A"}, {"C", "IIF(TOTAL > 1, VAR.D, 0)"}, {"D", "VAR.C"}},
        {"BASE"});
    return juez;
}

// "CODE@line:col" of each finding, in order, joined by blanks; a trailing
// "?" marks a finding in a part the engine may skip.
std::string Codigos(const std::vector<Hallazgo>& hallazgos) {
    std::string r;
    for (const Hallazgo& h : hallazgos) {
        if (!r.empty()) r += ' ';
        r += h.codigo + "@" + std::to_string(h.linea) + ":" + std::to_string(h.columna);
        if (h.condicional) r += '?';
    }
    return r;
}

struct Caso {
    const char* formula;
    const char* esperado;
};

// One row per construct; the formulas read as in a report.
const Caso kCasos[] = {
    // Clean formulas, the example invoice's kind included.
    {"TOTAL * 2 + 1", ""},
    {"'Total: ' + Str(TOTAL, 10, 2)", ""},
    {"IIF(OMEMQUERY.IVA == 21, TOTAL, 0)", ""},
    {"SubStr(DToS(X), 7, 2) + '/' + Left(DToS(X), 4)", ""},
    {"Round(SUM.BASE * 0.21, 2)", ""},
    {"'Page ' + LTrim(Str(Page())) + ' of ' + LTrim(Str(TotalPages()))", ""},
    {"!Empty(NOMBRE) .AND. TOTAL > 0", ""},
    {"VAR.DOBLE * 3 + @DOBLE + DOBLE", ""},
    {"AddDays(FECHA, 30)", ""},
    {"DToC(FECHA) == '31/01/2024'", ""},
    {"(((TOTAL)))", ""},
    {"Max(1, TOTAL, 3)", ""},
    {"Sum(TOTAL) + Recno()", ""},
    // The first paragraph of the issue.
    {"2 ** 10", "W-OPS@1:3"},
    {"'abc' = 'abc'", "W-EQ@1:1"},
    {"FECHA + 30", "W-JOIN@1:9"},
    {"Date() + 30", "W-JOIN@1:10"},
    {"FECHA == '31/01/24'", "W-DATECMP@1:7"},
    {"- 5 + 3", "E-OPERAND@1:1"},
    // Functions and their arguments.
    {"Mod(TOTAL, 2)", "E-FUNC@1:1"},
    {"NOT(X)", "E-FUNC@1:1"},
    {"Pag()", "E-FUNC@1:1"},
    {"Left(NOMBRE)", "E-ARGS@1:1"},
    {"IIF(TOTAL > 1, 2)", "E-ARGS@1:1"},
    {"Upper(NOMBRE, 2)", "W-ARGS@1:15"},
    {"Page(1)", "W-ARGS@1:6"},
    {"Left(NOMBRE, 'x')", "E-TYPE@1:14"},
    {"Year(TOTAL > 1)", "E-TYPE@1:6"},
    {"CToD(DToS(FECHA))", "E-TYPE@1:6"},
    {"Round(TOTAL, )", "E-TYPE@1:13"},
    {"RGB(1, 2, NULL)", "E-TYPE@1:11"},
    {"Left('abc', 2 * 'x')", "E-TYPE@1:17"},
    {"Year(NOMBRE) == 2024", "W-ERRFLOW@1:1"},
    // Unbalanced pieces and empty operands.
    {"(TOTAL + 1", "E-PAREN@1:1"},
    {"TOTAL + 1)", "E-PAREN@1:10"},
    {"NOMBRE + 'abc", "E-QUOTE@1:10"},
    {"TOTAL -", "E-EMPTY@1:7"},
    {"* 3", "E-EMPTY@1:1"},
    {"2 * -3", "E-EMPTY@1:3"},
    {"TOTAL + ", "W-EMPTY@1:8"},
    {"TOTAL * 2 *", "W-EMPTY@1:11"},
    {"X .AND. ", "W-EMPTY@1:8?"},
    // Operands the evaluator cannot read.
    {"TOTAL = 1", "E-OPERAND@1:1"},
    {"TOTAL => 1", "E-OPERAND@1:7"},
    {"X AND TOTAL", "E-OPERAND@1:1"},
    {"TOTAL 1", "E-OPERAND@1:1"},
    // Names, constants, user variables.
    {"TOTL * 2", "E-VAR@1:1"},
    {"@NADA", "E-VAR@1:1"},
    {"QZ.COLOR.PURPLE", "E-CONST@1:1"},
    {"qz.color.red + CRLF", ""},
    {"VAR.A", "E-CIRC@1:1"},
    {"@B + 1", "E-CIRC@1:1"},
    {"VAR.C", "E-CIRC@1:1?"},
    {"var.doble", "W-VARCASE@1:1"},
    // Constant pieces evaluated by the engine.
    {"NOMBRE + Left('abc', -1 - 'x')", "E-TYPE@1:27"},
    {"CToD('31/02/24')", "E-TYPE@1:6"},
    {"Chr(-1)", "E-FAILS@1:1"},
    {"NULL > NULL", "E-ORDER@1:1"},
    {"Date() * 2", "E-TYPE@1:1"},
    {"FECHA - 30", "E-TYPE@1:9"},
    {"TOTAL / 0", "W-DIV0@1:9"},
    {"TOTAL * 1,5", "W-COMMA@1:9"},
    // Comparisons.
    {"TOTAL > 1 > 0", "W-CHAIN@1:7 W-KINDS@1:7"},
    {"Empty(NOMBRE) == 0", "W-KINDS@1:15"},
    // Lazily evaluated parts.
    {"IIF(TOTAL > 1, Foo(), 0)", "E-FUNC@1:16?"},
    {"X .OR. Foo()", "E-FUNC@1:8?"},
    {"Previous(Foo())", "E-FUNC@1:10?"},
    // Several lines.
    {"TOTAL +\n 1", "W-LINES@1:8"},
    {"TOTAL\n+ 1", "E-OPERAND@1:1 W-LINES@1:6"},
};

// Codes, positions and order must match exactly; an empty expected text means no finding at all.
TEST(Diagnostico, CadaConstruccionSuCodigoYSuLugar) {
    diagnostico::Diagnosticador d;
    const diagnostico::Nombres nombres = Juez().Nombres();
    for (const Caso& c : kCasos) {
        EXPECT_EQ(Codigos(d.Revisar(c.formula, nombres)), c.esperado) << c.formula;
    }
}

// The evaluator agrees with every row: unconditional errors fail under every
// binding of the names, formulas without errors run under some binding.
TEST(Diagnostico, ElEvaluadorConfirmaCadaFila) {
    diagnostico::Diagnosticador d;
    const diagnostico::Nombres nombres = Juez().Nombres();
    for (const Caso& c : kCasos) {
        const auto h = d.Revisar(c.formula, nombres);
        // Every row is run as a value with the default seed, so the bindings tried are the same on
        // each run.
        const auto [fallos, pruebas] = Juez().Fallos(c.formula, Uso::Valor);
        // The curated rows are all decidable with the bindings tried.
        if (prueba::FallaSegura(h)) {
            EXPECT_EQ(fallos, pruebas) << c.formula;
        }
        if (prueba::SinErrores(h)) {
            EXPECT_LT(fallos, pruebas) << c.formula;
        }
    }
}

TEST(Diagnostico, MensajesDicenQueHaraElMotor) {
    diagnostico::Diagnosticador d;
    const diagnostico::Nombres nombres = Juez().Nombres();
    // The message of the first finding, or an empty text when there is none.
    auto mensaje = [&](const char* f) {
        const auto h = d.Revisar(f, nombres);
        return h.empty() ? std::string() : h.front().mensaje;
    };
    EXPECT_EQ(mensaje("Mod(TOTAL, 2)"), "unknown function 'Mod': the engine gives [Funcion no implementada: MOD]");
    EXPECT_EQ(mensaje("TOTL * 2"),
              "unknown name 'TOTL' (did you mean 'TOTAL'?): the engine gives [Variable no encontrada: TOTL]");
    EXPECT_EQ(mensaje("Pag()"), "no function 'Pag' (did you mean 'Page'?): the engine gives [Funcion no implementada: PAG]");
    EXPECT_EQ(mensaje("Left(NOMBRE)"),
              "Left needs 2 arguments (text, count), here 1: it always gives [Funcion Left no valida]");
    EXPECT_EQ(mensaje("VAR.A"), "VAR.A refers back to itself (VAR.A -> VAR.B -> VAR.A): the engine gives "
                                "[Referencia circular: ...] or the formula's own text instead of a value");
    EXPECT_EQ(mensaje("Chr(-1)"), "'Chr(-1)' always gives the error value [Funcion Chr no valida]");
    EXPECT_EQ(mensaje("Left(NOMBRE, 'x')"), "argument 2 of Left must be a number, and 'x' is not: the call always "
                                             "gives [Funcion Left no valida]");
}

TEST(Diagnostico, NombresIncompletosYPrefijos) {
    diagnostico::Diagnosticador d;
    diagnostico::Nombres n;
    n.Agregar("Total");
    n.AgregarPrefijo("LINEAS.");
    // Names match ignoring case, as the engine matches them.
    EXPECT_EQ(Codigos(d.Revisar("TOTAL + total + LINEAS.Cualquiera", n)), "");
    EXPECT_EQ(Codigos(d.Revisar("OTRO", n)), "E-VAR@1:1");
    // Once the names are marked incomplete, an unknown name is no longer reported, as the next
    // line shows.
    n.Completos(false);
    EXPECT_EQ(Codigos(d.Revisar("OTRO + Upper(OTRO2)", n)), "");
    // Unknown functions and unreadable pieces do not depend on the names.
    EXPECT_EQ(Codigos(d.Revisar("Foo(OTRO) + (1", n)), "E-FUNC@1:1 E-PAREN@1:13");
}

// Names that are also words of the language, such as YES and CRLF. Alone, as a condition, YES
// gives no finding. CRLF after ".AND." is flagged with "?", since the engine may skip that side.
// As a value, YES at column 1 is flagged.
TEST(Diagnostico, CondicionYNombresEnLaSombra) {
    diagnostico::Diagnosticador d;
    diagnostico::Nombres n;
    n.Agregar("YES");
    n.Agregar("CRLF");
    EXPECT_EQ(Codigos(d.Revisar("YES", n, Uso::Condicion)), "");
    EXPECT_EQ(Codigos(d.Revisar("YES .AND. CRLF == ''", n, Uso::Condicion)), "W-SHADOW@1:11?");
    EXPECT_EQ(Codigos(d.Revisar("YES + 1", n)), "W-SHADOW@1:1");
    EXPECT_EQ(Codigos(d.Revisar("", n)), "");
}

TEST(Diagnostico, LineasYColumnasEnBytes) {
    diagnostico::Diagnosticador d;
    diagnostico::Nombres n;
    n.Agregar("TOTAL");
    const auto h = d.Revisar("IIF(TOTAL > 1,\n    Mod(TOTAL, 2),\n    0)", n);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].codigo, "W-LINES");
    EXPECT_EQ(h[1].codigo, "E-FUNC");
    EXPECT_EQ(h[1].linea, 2);
    EXPECT_EQ(h[1].columna, 5);
    EXPECT_EQ(h[1].desplazamiento, 19u);
    EXPECT_EQ(h[1].longitud, 3u);
}

TEST(Diagnostico, TextoPatologicoSinFallos) {
    diagnostico::Diagnosticador d;
    diagnostico::Nombres n;
    // 5000 nested parentheses around a literal give no finding, while 300 nested Upper calls must
    // give W-DEEP first.
    std::string hondo(5000, '(');
    hondo += "1" + std::string(5000, ')');
    EXPECT_EQ(Codigos(d.Revisar(hondo, n)), "");
    std::string anidado;
    for (int i = 0; i < 300; ++i) anidado += "Upper(";
    anidado += "'a'" + std::string(300, ')');
    const auto h = d.Revisar(anidado, n);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.front().codigo, "W-DEEP");
    // The first view is given the length 4 explicitly so that its leading NUL byte stays in the
    // text.
    for (std::string_view raro : {std::string_view("\0\xff'(", 4), std::string_view(")))((('\""), std::string_view(",,;;")}) {
        EXPECT_NO_THROW(d.Revisar(raro, n));
    }
}

TEST(Diagnostico, CadaCodigoExplicado) {
    for (const auto& c : diagnostico::Codigos()) {
        // Each code's prefix must match its severity: "E-" for Error, "W-" for anything else.
        EXPECT_EQ(c.codigo.substr(0, 2), c.severidad == Severidad::Error ? "E-" : "W-");
        EXPECT_FALSE(c.explicacion.empty());
    }
}

}  // namespace
}  // namespace ovrin
