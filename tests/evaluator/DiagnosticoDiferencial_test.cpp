// The diagnostics against the evaluator over many formulas: the saved fuzz
// inputs and random formulas built from the language's pieces, mistakes
// included. Every unconditional error must fail under every binding of the
// names; every formula without errors must run without an error value under
// some binding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "Acuerdo.h"

namespace ovrin {
namespace {

using diagnostico::Clase;
using diagnostico::Uso;

// One formula where the diagnostics and the evaluator disagree: how many of the tried bindings
// failed, how many were tried, and the finding codes, each followed by "?" when the finding is
// conditional.
struct Desacuerdo {
    std::string formula;
    int fallos, pruebas;
    std::string codigos;
};

// Runs one Diagnosticador and one Juez over the same names and tallies what each formula was
// promised and what the evaluator did.
class Diferencial {
public:
    // juez_ is declared before nombres_, so it is built first and nombres_ can read
    // juez_.Nombres(); swapping the two fields would read a Juez that does not exist yet.
    explicit Diferencial(std::vector<prueba::NombreDePrueba> nombres,
                         std::vector<std::pair<std::string, std::string>> usuario = {},
                         std::vector<std::string> acumuladores = {})
        : juez_(std::move(nombres), std::move(usuario), std::move(acumuladores)), nombres_(juez_.Nombres()) {}

    // Judges only formulas the findings make a promise about: a certain failure (an unconditional
    // error) or no error at all.
    void Juzgar(const std::string& formula, Uso uso = Uso::Valor) {
        const auto h = d_.Revisar(formula, nombres_, uso);
        // Findings that mark the formula too deep make no promise, so the formula is left out.
        if (prueba::FueraDeAlcance(h)) return;
        const bool segura = prueba::FallaSegura(h);
        const bool limpia = prueba::SinErrores(h);
        // Only conditional errors: the engine may skip them, so neither outcome is promised.
        if (!segura && !limpia) return;
        // Seeding with the formula's length gives the same bindings for the same formula on every
        // run.
        const auto c = juez_.Contar(formula, uso, static_cast<std::uint32_t>(formula.size()));
        const int fallos = c.fallos, pruebas = c.pruebas;
        // segura needs an Error finding and limpia needs none, so each judged formula lands in
        // exactly one counter.
        ++(segura ? seguras : limpias);
        // A clean formula may fail under every binding if each failure comes from the values (for
        // example, "/" meeting a text); such formulas are counted, not reported.
        if (limpia && fallos == pruebas && c.estructurales == 0) ++soloDeValor;
        // Disagreement: a certain failure that ran cleanly under some binding, or a clean formula
        // that failed everywhere with at least one failure not caused by values. Failing 3/3 with
        // estructurales 1 is reported; 3/3 with estructurales 0 only raises soloDeValor.
        if ((segura && fallos != pruebas) || (limpia && fallos == pruebas && c.estructurales > 0)) {
            std::string codigos;
            for (const auto& x : h) codigos += x.codigo + (x.condicional ? "? " : " ");
            desacuerdos.push_back({formula, fallos, pruebas, codigos});
        }
    }

    // At most the first 20 disagreements, one line each, so a failing test's output stays
    // readable.
    std::string Informe() const {
        std::string r;
        for (std::size_t i = 0; i < desacuerdos.size() && i < 20; ++i) {
            const auto& d = desacuerdos[i];
            r += "«" + d.formula + "» fails " + std::to_string(d.fallos) + "/" + std::to_string(d.pruebas) +
                 " bindings; check: " + d.codigos + "\n";
        }
        return r;
    }

    int seguras = 0, limpias = 0, soloDeValor = 0;
    std::vector<Desacuerdo> desacuerdos;

private:
    prueba::Juez juez_;
    diagnostico::Nombres nombres_;
    diagnostico::Diagnosticador d_;
};

// The fuzz harness's names, all of unknown kind.
TEST(DiagnosticoDiferencial, CorpusDelFuzzer) {
    // Every name is of unknown kind, so each binding draws from all the candidate values of every
    // kind.
    Diferencial dif({{"A", Clase::Desconocida},
                     {"B", Clase::Desconocida},
                     {"TOTAL", Clase::Desconocida},
                     {"OMEMQUERY.IVA", Clase::Desconocida},
                     {"OMEMQUERY.concepto", Clase::Desconocida},
                     {"LINEAS.TIPO", Clase::Desconocida},
                     {"LINEAS.IMPORTE", Clase::Desconocida}});
    // Each file in the corpus folder holds one formula; only its first line is read, so a formula
    // with a line break is judged up to that break.
    const std::filesystem::path carpeta = std::filesystem::path(OVRIN_FUENTE) / "fuzz" / "corpus" / "formula";
    int leidas = 0;
    for (const auto& e : std::filesystem::directory_iterator(carpeta)) {
        std::ifstream f(e.path(), std::ios::binary);
        std::string formula;
        std::getline(f, formula);
        dif.Juzgar(formula);
        // The same text is judged both as a value and as a condition, since some findings depend
        // on the use.
        dif.Juzgar(formula, Uso::Condicion);
        ++leidas;
    }
    // The corpus is kept to the fewest inputs that reach every edge of the
    // evaluator (about 700 when this was written); far fewer means it was
    // not found or was emptied.
    EXPECT_GT(leidas, 500);
    // Floors on how many formulas made each kind of promise, so a diagnostics change that stops
    // promising cannot pass by judging nothing.
    EXPECT_GT(dif.seguras, 500);
    EXPECT_GT(dif.limpias, 100);
    EXPECT_TRUE(dif.desacuerdos.empty()) << dif.desacuerdos.size() << " disagreements\n" << dif.Informe();
}

// Random formulas from the language's pieces, with mistakes of every kind.
class Generador {
public:
    // A fixed seed makes the formula sequence the same on every run, so a disagreement can be
    // reproduced.
    explicit Generador(std::uint32_t semilla) : azar_(semilla) {}

    // From level 4 on only options 0–4 are drawn (leaves and calls). Deep formulas therefore
    // become mostly leaves, though a call still recurses into its arguments.
    std::string Formula(int nivel = 0) {
        // Options 4 and 10 both build calls, so calls are drawn twice as often as any other single
        // option; option 11 damages a subformula.
        const int opcion = Uno(nivel > 3 ? 5 : 12);
        switch (opcion) {
            case 0: return De({"12", "2.50", "-3", "0", "1,5", "20240131", "7.25", "100"});
            case 1: return De({"'abc'", "''", "'12'", "'31/01/24'", "'20240131'", "\"x\"", "'it''s'", "'13:05'"});
            case 2: return De({"TOTAL", "NOMBRE", "FECHA", "X", "ALGO", "@DOBLE", "VAR.DOBLE", "var.doble", "SUM.BASE",
                               "TOTL", "@NADA", "VAR.A", "VAR.C", "omemquery.iva"});
            case 3: return De({".T.", "yes", "NULL", "CRLF", "QZ.COLOR.RED", "QZ.COLOR.PURPLE", "F", "no"});
            case 4: return Llamada(nivel);
            case 5:
            case 6:
            // The operator list mixes valid operators with ones the diagnostics report: " = ", "
            // ** ", " + + " and operators written with no blanks.
            case 7: return Formula(nivel + 1) + De({" + ", " - ", " * ", " / ", " == ", " != ", " < ", " >= ", " .AND. ",
                                                    " .OR. ", " = ", " ** ", " + + ", "-", "*", " <> "}) +
                           Formula(nivel + 1);
            case 8: return De({"NOT ", "!", "-", ".NOT. ", "- "}) + Formula(nivel + 1);
            case 9: return "(" + Formula(nivel + 1) + ")";
            case 10: return Llamada(nivel);
            default: return Estropear(Formula(nivel + 1));
        }
    }

private:
    std::mt19937 azar_;

    int Uno(int n) { return static_cast<int>(azar_() % static_cast<std::uint32_t>(n)); }
    std::string De(std::initializer_list<const char*> l) { return *(l.begin() + Uno(static_cast<int>(l.size()))); }

    // Builds a call with 0 to 4 arguments. The names include ones with no function behind them
    // (Mod, Pag and NOT are E-FUNC rows in the diagnostics table).
    std::string Llamada(int nivel) {
        const std::string nombre = De({"Upper", "Left", "Right", "SubStr", "Len", "Str", "Val", "Round", "Int", "Abs",
                                       "Year", "Month", "DToC", "DToS", "CToD", "SToD", "AddDays", "DateYMD", "Date",
                                       "Transform", "Empty", "IsNull", "Max", "Chr", "RGB", "Hour", "StrTran", "At",
                                       "IIF", "IF", "Page", "Recno", "Sum", "Previous", "PageBy", "Mod", "Pag", "NOT",
                                       "mid$", "LTrim", "Contains", "NULL", "Exp10", "StrPos", "Dow"});
        const int n = Uno(5);
        std::string r = nombre + "(";
        for (int i = 0; i < n; ++i) {
            // After the first argument, one separator in six is ", , ", which leaves an empty
            // argument.
            if (i) r += Uno(6) == 0 ? ", , " : ", ";
            r += Formula(nivel + 1);
        }
        return r + ")";
    }

    // Applies one of six damages: an extra or missing parenthesis, a dropped last character, a
    // stray quote, a second line, or the formula repeated. An empty formula is returned as it is.
    std::string Estropear(std::string f) {
        if (f.empty()) return f;
        switch (Uno(6)) {
            case 0: return f + ")";
            case 1: return "(" + f;
            case 2: return f.substr(0, f.size() - 1);
            case 3: return f + "'";
            case 4: return f + "\n+ 1";
            // Repeating the formula puts two operands side by side, as in "TOTAL TOTAL", which the
            // engine cannot read.
            default: return f + " " + f;
        }
    }
};

TEST(DiagnosticoDiferencial, FormulasAlAzar) {
    // Names with known kinds, plus user variables: A and B refer to each other, C and D do so only
    // through the IIF branch, and BASE is an accumulator.
    Diferencial dif({{"TOTAL", Clase::Numero},
                     {"NOMBRE", Clase::Texto},
                     {"FECHA", Clase::Fecha},
                     {"X", Clase::Desconocida},
                     {"ALGO", Clase::Desconocida},
                     {"OMEMQUERY.IVA", Clase::Desconocida}},
                    {{"DOBLE", "TOTAL * 2"}, {"A", "VAR.B + 1"}, {"B", "@A"}, {"C", "IIF(TOTAL > 1, VAR.D, 0)"},
                     {"D", "VAR.C"}},
                    {"BASE"});
    // OVRIN_DIFERENCIAL_FORMULAS=N tries N formulas instead (a longer hunt).
    const char* cuantas = std::getenv("OVRIN_DIFERENCIAL_FORMULAS");
    // atoi gives 0 for a value that is not a number, which tries no formulas, so the floors below
    // then fail.
    const int n = cuantas ? std::atoi(cuantas) : 4000;
    Generador g(20240229);
    for (int i = 0; i < n; ++i) {
        const std::string f = g.Formula();
        dif.Juzgar(f);
        // One formula in four is also judged as a condition, which keeps the run time down.
        if (i % 4 == 0) dif.Juzgar(f, Uso::Condicion);
    }
    EXPECT_GT(dif.seguras, 1000);
    EXPECT_GT(dif.limpias, 500);
    EXPECT_TRUE(dif.desacuerdos.empty()) << dif.desacuerdos.size() << " disagreements\n" << dif.Informe();
}

}  // namespace
}  // namespace ovrin
