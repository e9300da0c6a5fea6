// The step count of a budget: exactly the limit's steps are allowed, with or
// without a deadline cutting the count into stretches, and a budget passed
// stays passed until the next evaluation starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "functions/Presupuesto.h"

namespace ovrin {
namespace {

TEST(Presupuesto, ExactlyTheLimitsStepsAreAllowed) {
    for (std::uint64_t limite : {1u, 10u, 256u, 257u, 1000u}) {
        for (bool conPlazo : {false, true}) {
            PresupuestoEvaluacion p;
            p.pasos = limite;
            if (conPlazo) p.plazo = PresupuestoEvaluacion::Reloj::now() + std::chrono::hours(1);
            for (int vuelta = 0; vuelta < 2; ++vuelta) {
                p.Empezar();
                std::uint64_t dados = 0;
                while (!p.Paso() && dados <= limite) ++dados;
                EXPECT_EQ(dados, limite) << limite << (conPlazo ? " with a deadline" : "");
                EXPECT_EQ(p.excedido, "pasos");
                EXPECT_TRUE(p.Paso());
            }
        }
    }
}

TEST(Presupuesto, ABudgetPassedStopsEveryLaterStep) {
    PresupuestoEvaluacion p;
    p.texto = 4;
    p.Empezar();
    EXPECT_FALSE(p.Paso());
    EXPECT_TRUE(p.TextoCabe(4));
    EXPECT_FALSE(p.TextoCabe(5));
    EXPECT_TRUE(p.Paso());
    EXPECT_EQ(p.Mensaje(), "[Limite de evaluacion excedido: texto de mas de 4 bytes]");
    p.Empezar();
    EXPECT_FALSE(p.Paso());
    EXPECT_EQ(p.excedido, "");
}

// The clock is read every 256 steps of the run, short evaluations included;
// a deadline once seen gone stays gone for every later evaluation.
TEST(Presupuesto, ADeadlineGoneIsSeenWithinAStretchAndStays) {
    PresupuestoEvaluacion p;
    p.plazo = PresupuestoEvaluacion::Reloj::now() - std::chrono::milliseconds(1);
    int pasos = 0;
    for (int evaluacion = 0; evaluacion < 100 && !p.Excedido(); ++evaluacion) {
        p.Empezar();
        for (int i = 0; i < 5 && !p.Paso(); ++i) ++pasos;
    }
    EXPECT_EQ(p.excedido, "plazo");
    EXPECT_LT(pasos, 256);
    p.Empezar();
    EXPECT_EQ(p.excedido, "plazo");
    EXPECT_TRUE(p.Paso());
}

}  // namespace
}  // namespace ovrin
