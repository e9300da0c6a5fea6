// Evaluation budgets set in the options record: a formula past one answers
// the budget error, the next formula evaluates normally, and without budgets
// every answer stays as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "Ayuda.h"
#include "evaluator/internal/Nativo.h"
#include "values/ErrorOvrin.h"

namespace ovrin {
namespace {

using namespace prueba;

std::string Error(std::string_view que) { return "[Limite de evaluacion excedido: " + std::string(que) + "]"; }

Ref<TEvaluadorFormulas> Evaluador(const Valor& opciones, bool nativo = true) {
    auto ev = Crear<TEvaluadorFormulas>(opciones);
    ev->Create();
    prueba_interna::UsarNativo(*ev, nativo);
    return ev;
}

std::string Repetir(std::string_view s, int veces) {
    std::string r;
    for (int i = 0; i < veces; ++i) r += s;
    return r;
}

TEST(Presupuestos, CadaLimiteDaSuErrorYLaSiguienteFormulaSigue) {
    const std::string x10(10, 'x'), x20(20, 'x');
    const std::string crece = "StrTran('" + x10 + "', 'x', '" + x20 + "')";  // 200 bytes
    struct Caso {
        std::string_view opcion;
        std::int64_t limite;
        std::string formula;
        std::string_view que;
    } casos[] = {
        {"nLimiteTexto", 100, crece, "texto de mas de 100 bytes"},
        // Only the first `cantidad` replacements count.
        {"nLimiteTexto", 25, "StrTran('" + x10 + "', 'x', '" + x10 + "', 1, 2)", "texto de mas de 25 bytes"},
        {"nLimiteTexto", 100, "'" + std::string(60, 'a') + "' + '" + std::string(60, 'b') + "'",
         "texto de mas de 100 bytes"},
        // A text past the budget stops the whole formula, even where its
        // value would have been thrown away.
        {"nLimiteTexto", 100, "IIF(Len(" + crece + ") > 0, 'a', 'b')", "texto de mas de 100 bytes"},
        {"nLimiteTexto", 100, "Upper(" + crece + ") == 'x'", "texto de mas de 100 bytes"},
        // Arithmetic has no plan: the interpretive path.
        {"nLimiteTexto", 100, "Len(" + crece + ") * 2", "texto de mas de 100 bytes"},
        {"nLimiteAncho", 50, "Str(1, 100)", "ancho 100"},
        {"nLimiteAncho", 50, "Str(1, 10, 60)", "decimales 60"},
        {"nLimiteAncho", 5, "Transform(1234, '9,999,999')", "ancho 9"},
        {"nLimitePasos", 10, Repetir("1 + ", 20) + "1", "pasos"},
        {"nLimitePasos", 10, Repetir("1 * ", 20) + "1", "pasos"},
    };
    for (bool nativo : {true, false}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.opcion) + " " + c.formula + (nativo ? " (native)" : " (reference)"));
            auto libre = Evaluador(Valor(), nativo);
            const Valor sinLimite = libre->Evaluar(T(c.formula), Valor());
            EXPECT_EQ(libre->cLastError, "");
            EXPECT_NE(ValorAString(sinLimite).rfind("[Limite", 0), 0u);

            auto ev = Evaluador(Hash({{c.opcion, N(c.limite)}}), nativo);
            EXPECT_EQ(Mostrar(ev->Evaluar(T(c.formula), Valor())), "C:" + Error(c.que));
            EXPECT_EQ(ev->cLastError, Error(c.que));
            EXPECT_EQ(Mostrar(ev->Evaluar(T("Upper('ok') + Str(7, 2)"), Valor())), "C:OK 7");
            EXPECT_EQ(ev->cLastError, "");
        }
    }
}

// A step budget near what a formula needs: an evaluator left as it comes
// answers the same at every evaluation, as one native from the start does.
TEST(Presupuestos, LosPasosNoCambianDeUnaEvaluacionAOtra) {
    const char* formulas[] = {"NOT (1 - 1 == 0) .OR. 2 - 2 == 0", "1 - (2 - (3 - 4))", "IIF(1 * 2 > 1, 3 - 1, 0) + 1",
                              "Upper('a') + Str(2 * 3)"};
    for (const char* f : formulas) {
        for (std::int64_t limite = 4; limite <= 20; ++limite) {
            SCOPED_TRACE(std::string(f) + " " + std::to_string(limite));
            const Valor opciones = Hash({{"nLimitePasos", N(limite)}});
            auto nativo = Evaluador(opciones);
            auto porDefecto = Crear<TEvaluadorFormulas>(opciones);
            porDefecto->Create();
            const std::string esperado = Mostrar(nativo->Evaluar(T(f), Valor()));
            for (int vez = 0; vez < 5; ++vez) {
                EXPECT_EQ(Mostrar(nativo->Evaluar(T(f), Valor())), esperado) << vez;
                EXPECT_EQ(Mostrar(porDefecto->Evaluar(T(f), Valor())), esperado) << vez;
            }
        }
    }
}

// Under budgets an answer given again from memory takes the steps its
// evaluation took, and holds only for the budgets it was made under: every
// answer and error is that of an evaluation made afresh.
TEST(Presupuestos, LoRecordadoCuentaSusPasosYSusLimites) {
    const Valor vars = Hash({{"N", T("ana")}, {"A", N(5)}, {"B", N(7)}, {"SUM.S", N(3)}});
    // Arithmetic reads its literals and plain variables (an accumulator's
    // sum among them) where they lie, each taking its step.
    const char* formulas[] = {"Upper(N) + '-' + Str(A)", "IIF(A > 1, Upper(N), Str(B))",
                              "N + Str(A) + Str(B) + Upper(N)", "A > 2 .AND. Upper(N) == 'ANA'",
                              "SUM.S * 2 + B * 0.5 - A", "IIF(SUM.S * B > 1, B - 1, 0) * 2"};
    for (const char* f : formulas) {
        // The same text as a part of a formula without a plan (the "*"),
        // reached after steps of its own.
        const std::string dentro = "IIF(A * 1 > 0, " + std::string(f) + ", '')";
        for (std::int64_t limite = 2; limite <= 40; ++limite) {
            SCOPED_TRACE(std::string(f) + " " + std::to_string(limite));
            const Valor opciones = Hash({{"nLimitePasos", N(limite)}});
            auto ev = Crear<TEvaluadorFormulas>(opciones);
            ev->Create();
            for (int vez = 0; vez < 8; ++vez) {
                const std::string formula = vez < 4 ? f : dentro;
                auto fresco = Evaluador(opciones);
                const std::string esperado = Mostrar(fresco->Evaluar(T(formula), vars));
                EXPECT_EQ(Mostrar(ev->Evaluar(T(formula), vars)), esperado) << vez;
                EXPECT_EQ(ev->cLastError, fresco->cLastError) << vez;
                EXPECT_EQ(ev->CumpleCondicion(T(formula), vars), fresco->CumpleCondicion(T(formula), vars)) << vez;
            }
        }
    }
    // A part whose value is used before the formula's own answer: the group
    // test compares the key now and in the previous record. A budget passed
    // in either gives the budget error, never a comparison of a number with
    // an error text (which would raise), from memory or afresh.
    for (std::int64_t limite = 1; limite <= 30; ++limite) {
        SCOPED_TRACE("GroupChanged " + std::to_string(limite));
        const Valor opciones = Hash({{"nLimitePasos", N(limite)}});
        const Valor estado = Hash({{"nIndiceRegistro", N(3)}, {"hRegistroAnterior", Hash({{"K", N(5)}})}});
        auto probar = [&](TEvaluadorFormulas& e) {
            try {
                return Mostrar(e.Evaluar(T("GroupChanged(K) .OR. GroupChanged(K)"), Hash({{"K", N(5)}})));
            } catch (const ErrorOvrin& x) {
                return std::string("raised: ") + x.what();
            }
        };
        auto ev = Crear<TEvaluadorFormulas>(opciones);
        ev->Create();
        ev->SetEstadoEjecucion(estado);
        for (int vez = 0; vez < 6; ++vez) {
            auto fresco = Evaluador(opciones);
            fresco->SetEstadoEjecucion(estado);
            const std::string esperado = probar(*fresco);
            EXPECT_EQ(esperado.rfind("raised", 0), std::string::npos) << esperado;
            EXPECT_EQ(probar(*ev), esperado) << vez;
        }
    }
    // A text budget made smaller after answers were remembered under a larger one.
    auto ev = Crear<TEvaluadorFormulas>(Hash({{"nLimiteTexto", N(100)}}));
    ev->Create();
    const Valor largo = Hash({{"N", T("abcdefghijkl")}});
    for (int vez = 0; vez < 4; ++vez) EXPECT_EQ(Mostrar(ev->Evaluar(T("Upper(N)"), largo)), "C:ABCDEFGHIJKL");
    ev->SetOpciones(Hash({{"nLimiteTexto", N(8)}}));
    EXPECT_EQ(Mostrar(ev->Evaluar(T("Upper(N)"), largo)), "C:" + Error("texto de mas de 8 bytes"));
    ev->SetOpciones(Valor());
    EXPECT_EQ(Mostrar(ev->Evaluar(T("Upper(N)"), largo)), "C:ABCDEFGHIJKL");
}

TEST(Presupuestos, OpcionesQueNoSonUnLimite) {
    const Valor malos[] = {T("10"), N(0), N(-5), L(true), Hash({})};
    for (const Valor& v : malos) {
        auto ev = Evaluador(Hash({{"nLimiteAncho", v}, {"nlimitepasos", v}}));
        EXPECT_EQ(ValorAString(ev->Evaluar(T("Len(Str(1, 100)) + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1"), Valor())),
                  "110")
            << Mostrar(v);
    }
    // Keys are matched ignoring case, as every evaluator option is.
    auto ev = Evaluador(Hash({{"NLIMITEANCHO", N(50)}}));
    EXPECT_EQ(ValorAString(ev->Evaluar(T("Str(1, 100)"), Valor())), Error("ancho 100"));
}

TEST(Presupuestos, ReemplazosAnidadosSeParanAntesDeConstruirElTexto) {
    // A formula of a few hundred bytes that builds a gigabyte without a
    // budget. Under 16 MiB the level that would pass it is refused before it
    // is built: with a hundredfold growth that level would be 1 GB.
    struct Caso {
        int niveles;
        int crecimiento;
    } casos[] = {{9, 10}, {5, 100}};
    for (const Caso& c : casos) {
        std::string f = "'" + std::string(10, 'x') + "'";
        for (int i = 0; i < c.niveles; ++i) f = "StrTran(" + f + ", 'x', '" + std::string(c.crecimiento, 'x') + "')";
        ASSERT_LT(f.size(), 700u);
        auto ev = Evaluador(Hash({{"nLimiteTexto", N(16 << 20)}}));
        // Processor time, so that a busy machine does not fail the test.
        const std::clock_t inicio = std::clock();
        EXPECT_EQ(ValorAString(ev->Evaluar(T(f), Valor())), Error("texto de mas de 16777216 bytes")) << c.niveles;
        EXPECT_LT(static_cast<double>(std::clock() - inicio) / CLOCKS_PER_SEC, 0.5) << c.niveles;
    }
}

TEST(Presupuestos, ElPlazoCuentaDesdeQueLleganLasOpcionesYNoSeRenueva) {
    const Valor opciones = Hash({{"nPlazoMs", N(20)}});
    auto ev = Evaluador(opciones);
    EXPECT_EQ(ValorAString(ev->Evaluar(T("1 + 1"), Valor())), "2");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The clock is read every few hundred steps of the run.
    int evaluaciones = 0;
    while (ValorAString(ev->Evaluar(T("1 + 1"), Valor())) == "2" && evaluaciones < 300) ++evaluaciones;
    EXPECT_LT(evaluaciones, 300);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ValorAString(ev->Evaluar(T("1 + 1"), Valor())), Error("plazo"));
    EXPECT_FALSE(ev->CumpleCondicion(T("TRUE == TRUE"), Valor()));
    // Handing the options over again starts a new deadline.
    ev->SetOpciones(opciones);
    EXPECT_EQ(ValorAString(ev->Evaluar(T("1 + 1"), Valor())), "2");
}

TEST(Presupuestos, CondicionesYPlanesCompiladosTambienSeVigilan) {
    const std::string largo = "StrTran('xxxx', 'x', '" + std::string(40, 'y') + "')";
    auto ev = Evaluador(Hash({{"nLimiteTexto", N(100)}}));

    EXPECT_FALSE(ev->CumpleCondicion(T("Len(" + largo + ") > 0"), Valor()));
    EXPECT_EQ(ev->cLastError, Error("texto de mas de 100 bytes"));

    ev->ResetLastError();
    const Valor r = ev->EvaluarCondicion(T("Len(" + largo + ") > 0"), Valor());
    EXPECT_EQ(ValorAString(HashGet(r, T("cMotivo"))), "condicion no valida");
    EXPECT_EQ(ev->cLastError, Error("texto de mas de 100 bytes"));

    const Valor plan = ev->CompileFormulaPlan(T(largo));
    ASSERT_TRUE(plan.EsHash());
    EXPECT_EQ(ValorAString(ev->EvaluateFormulaPlan(plan, Valor())), Error("texto de mas de 100 bytes"));
    EXPECT_TRUE(ev->CumpleCondicion(T("Len('ok') == 2"), Valor()));
}

TEST(Presupuestos, UnaVariableCortadaPorElPresupuestoNoQuedaGuardada) {
    // VAR.A fits alone, not after the twenty steps before it.
    const Valor variables = Hash({{"VAR.A", T("1 + 1 + 1")}});
    auto ev = Evaluador(Hash({{"nLimitePasos", N(15)}}));
    EXPECT_EQ(ValorAString(ev->Evaluar(T(Repetir("1 + ", 12) + "VAR.A"), variables)), Error("pasos"));
    EXPECT_EQ(ValorAString(ev->Evaluar(T("VAR.A"), variables)), "3");
}

TEST(Presupuestos, LoRecordadoSinPresupuestoNoLosSalta) {
    // Answers remembered before the budgets came, whole plans and single
    // calls (a plan that reads "VAR." is not remembered whole), must not
    // slip past them afterwards.
    const Valor variables = Hash({{"VAR.X", T("'x'")}, {"TEXTO", T(std::string(10, 'x'))}});
    const std::string veinte(20, 'x');
    const Valor formulas[] = {T("StrTran(TEXTO, 'x', '" + veinte + "')"), T("StrTran(TEXTO, VAR.X, '" + veinte + "')")};
    auto ev = Evaluador(Valor());
    for (const Valor& f : formulas) {
        for (int vez = 0; vez < 3; ++vez) EXPECT_EQ(ValorAString(ev->Evaluar(f, variables)).size(), 200u);
    }
    ev->SetOpciones(Hash({{"nLimiteTexto", N(100)}}));
    for (const Valor& f : formulas) EXPECT_EQ(ValorAString(ev->Evaluar(f, variables)), Error("texto de mas de 100 bytes"));
}

}  // namespace
}  // namespace ovrin
