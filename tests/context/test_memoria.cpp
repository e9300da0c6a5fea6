// A formula that runs out of memory fails with an error value, and the
// context it runs in keeps working: a user variable that exhausts memory on
// every assembly must not make every later evaluation raise.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "context/FakeEvaluador.h"
#include "context/TContextoEjecucion.h"
#include "evaluator/TEvaluadorFormulas.h"

namespace ovrin::prueba {
namespace {

// Four nested replacements that each make a text 120 times longer: about
// 2 GB for the last one, which the child's address-space limit refuses.
std::string FormulaEnorme() {
    const std::string x(120, 'x');
    std::string f = "'xxxxxxxxxx'";
    for (int i = 0; i < 4; ++i) f = "StrTran(" + f + ", 'x', '" + x + "')";
    return f;
}

// The address-space limit that makes the allocation fail also starves a
// sanitizer's shadow memory, so these run only in plain builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kConSanitizador = true;
#else
constexpr bool kConSanitizador = false;
#endif

// Room for 128 MiB more than the process maps now, so that the failing
// formula gives up after little work.
void LimitarMemoria() {
    unsigned long paginas = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &paginas) != 1) paginas = 0;
        std::fclose(f);
    }
    rlimit r{};
    r.rlim_cur = r.rlim_max = static_cast<rlim_t>(paginas) * 4096 + (rlim_t{128} << 20);
    setrlimit(RLIMIT_AS, &r);
}

TEST(ContextoMemoria, FormulaOutOfMemoryIsAnErrorValueAndTheRunGoesOn) {
    if (kConSanitizador) GTEST_SKIP() << "address-space limits and sanitizers do not mix";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LimitarMemoria();
            auto conector = Crear<FakeConector>();
            auto evaluador = Crear<TEvaluadorFormulas>();
            evaluador->Create();
            conector->variables = Hash({{"TOTAL", N(100)}});
            const Valor opciones =
                Hash({{"hUserVars", Hash({{"ENORME", Hash({{"formula", T(FormulaEnorme())}})}})}});
            auto ctx = Crear<TContextoEjecucion>(conector, evaluador, opciones);
            ctx->Create();
            const Valor directo = ctx->EvaluarFormula(T("Len(" + FormulaEnorme() + ")"));
            const Valor despues = ctx->EvaluarFormula(T("TOTAL * 2"));
            const Valor variable = ctx->EvaluarFormula(T("ENORME"));
            const bool bien = directo.EsTexto() && directo.ComoTexto().starts_with("[Limite de evaluacion excedido") &&
                              despues.EsNumero() && despues.ComoEntero() == 200 && variable.EsTexto() &&
                              variable.ComoTexto().starts_with("[Limite de evaluacion excedido") &&
                              !ctx->CumpleCondicion(T("Len(" + FormulaEnorme() + ") > 0"));
            std::exit(bien ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ovrin::prueba
