// Budgets and the file policy set through the context's options record reach
// the evaluator and its library; a formula past a budget is reported like any
// failed formula and the run goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "context/FakeEvaluador.h"
#include "context/TContextoEjecucion.h"
#include "evaluator/TEvaluadorFormulas.h"

namespace ovrin::prueba {
namespace {

namespace fs = std::filesystem;

// Fixture with the real evaluator and a connector holding TOTAL = 100; the options record is
// passed in whole, so each test picks its own budgets and file policy.
struct Corrida {
    Ref<FakeConector> conector = Crear<FakeConector>();
    Ref<TEvaluadorFormulas> evaluador = Crear<TEvaluadorFormulas>();
    Ref<TContextoEjecucion> ctx;

    explicit Corrida(const Valor& opciones) {
        evaluador->Create();
        conector->variables = Hash({{"TOTAL", N(100)}});
        ctx = Crear<TContextoEjecucion>(conector, evaluador, opciones);
        ctx->Create();
    }
};

TEST(ContextoPresupuestos, UnaFormulaPasadaDeLimiteFallaYLaCorridaSigue) {
    // Each of the four "x" becomes 40 "y": a 160-byte text, past the 100-byte nLimiteTexto set
    // below.
    const std::string largo = "StrTran('xxxx', 'x', '" + std::string(40, 'y') + "')";
    const Valor opciones = Hash({{"nLimiteTexto", N(100)},
                                     {"hUserVars", Hash({{"LARGO", Hash({{"formula", T(largo)}})}})}});
    Corrida c(opciones);
    const std::string error = "[Limite de evaluacion excedido: texto de mas de 100 bytes]";

    // The same overflow fails alike as a direct formula, as the user variable LARGO (which reads
    // as the error text) and inside a condition (which is then false). TOTAL * 2 still gives 200
    // afterwards, so the failure does not stick to the context.
    const Valor r = c.ctx->EvaluarFormulaConEstado(T("Len(" + largo + ")"));
    EXPECT_TRUE(HashGet(r, T("lError")).ComoLogico());
    EXPECT_EQ(ValorAString(HashGet(r, T("cError"))), error);
    EXPECT_EQ(ValorAString(c.ctx->EvaluarFormula(T("LARGO"))), error);
    EXPECT_FALSE(c.ctx->CumpleCondicion(T("Len(" + largo + ") > 0")));

    const Valor despues = c.ctx->EvaluarFormulaConEstado(T("TOTAL * 2"));
    EXPECT_FALSE(HashGet(despues, T("lError")).ComoLogico());
    EXPECT_EQ(ValorAString(HashGet(despues, T("valor"))), "200");
}

// Each test works in a fresh temporary folder made current, so Leer's relative paths resolve
// there: "permitida/a.txt" holds "dentro" and "b.txt" holds "fuera". TearDown restores the
// previous folder before removing this one and ignores removal errors.
class ContextoFicheros : public ::testing::Test {
protected:
    void SetUp() override {
        anterior_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("ovrin-ctx-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "permitida");
        fs::current_path(dir_);
        std::ofstream("permitida/a.txt") << "dentro";
        std::ofstream("b.txt") << "fuera";
    }
    void TearDown() override {
        fs::current_path(anterior_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path anterior_, dir_;
};

// The two formulas read one file inside and one outside "permitida".
std::string Leer(Corrida& c) {
    // Each part reads as the second LoadFile argument, 'no', when the file is not loaded, as the
    // expected strings show.
    return ValorAString(c.ctx->EvaluarFormula(T("LoadFile('permitida/a.txt', 'no') + '|' + LoadFile('b.txt', 'no')")));
}

// A misspelt mode and " Ninguno " both open nothing. A number as the mode, or a folder given as
// text rather than a list, counts as absent and leaves the library's default of reading anything.
TEST_F(ContextoFicheros, LaPoliticaDeLasOpcionesLlegaALaBiblioteca) {
    const Valor carpetas = Lista({T("permitida")});
    struct Caso {
        Valor opciones;
        std::string_view esperado;
    } casos[] = {
        {Hash({}), "dentro|fuera"},  // the library's own default: anything
        {Hash({{"cPoliticaFicheros", T("ninguno")}}), "no|no"},
        {Hash({{"cPoliticaFicheros", T("todos")}}), "dentro|fuera"},
        {Hash({{"cPoliticaFicheros", T("carpetas")}, {"aCarpetasFicheros", carpetas}}), "dentro|no"},
        {Hash({{"cPoliticaFicheros", T("carpetas")}}), "no|no"},  // no folder: nothing
        {Hash({{"aCarpetasFicheros", carpetas}}), "dentro|no"},   // folders alone mean "carpetas"
        {Hash({{"cPoliticaFicheros", T(" Ninguno ")}}), "no|no"},
        {Hash({{"cPoliticaFicheros", T("ningnuo")}}), "no|no"},  // a misspelt mode opens nothing
        {Hash({{"cPoliticaFicheros", N(0)}}), "dentro|fuera"},   // wrong kind: absent
        {Hash({{"aCarpetasFicheros", T("permitida")}}), "dentro|fuera"},
    };
    // A new Corrida per case, so one case's policy cannot carry over to the next.
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        Corrida c(casos[i].opciones);
        EXPECT_EQ(Leer(c), casos[i].esperado) << "case " << i;
    }
}

TEST_F(ContextoFicheros, SinLaClaveVuelveLaPoliticaPropiaDeLaBiblioteca) {
    Corrida c(Hash({{"cPoliticaFicheros", T("todos")}}));
    c.evaluador->oFuncFormulas->SetPoliticaFicheros({PoliticaFicheros::Modo::Ninguno, {}});
    EXPECT_EQ(Leer(c), "dentro|fuera");
    c.ctx->SetOpciones(Hash({}));
    EXPECT_EQ(Leer(c), "no|no");
}

}  // namespace
}  // namespace ovrin::prueba
