// Evaluation budgets: how much text, width, work and time one formula may
// take. An evaluator holds one, reads its limits from the options record and
// lends it to its function library for the length of each evaluation, so
// that a function can refuse a result before building it.
//
// Passing a budget is not a raised failure: the evaluation in progress is
// marked, its work stops, and the formula answers the error value
// "[Limite de evaluacion excedido: <what>]".
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ovrin/values/Errores.h"
#include "ovrin/values/Valor.h"

namespace ovrin {

// Option keys of the budgets (numbers; absent, not a number, or not above 0:
// no limit).
inline constexpr std::string_view kOpcionLimiteTexto = "nLimiteTexto";  // bytes of one text
inline constexpr std::string_view kOpcionLimiteAncho = "nLimiteAncho";  // width or decimals
inline constexpr std::string_view kOpcionLimitePasos = "nLimitePasos";  // steps per evaluation
inline constexpr std::string_view kOpcionPlazoMs = "nPlazoMs";          // ms from SetOpciones

// The first part of every budget error value.
inline constexpr std::string_view kPrefijoLimite = errores::FormaDe(errores::Tipo::LimiteExcedido).prefijo;

struct PresupuestoEvaluacion {
    using Reloj = std::chrono::steady_clock;

    // --- Limits (0: none) ------------------------------------------------------
    std::uint64_t texto = 0;
    std::uint64_t ancho = 0;
    std::uint64_t pasos = 0;
    std::optional<Reloj::time_point> plazo;

    // --- The evaluation in progress ----------------------------------------------
    // A step only counts down `hastaRevision`; the budgets are looked at when
    // that stretch of steps ends: at the step limit, or when the clock is due.
    // The clock is read once every kPasosPorLectura steps of the whole run
    // (not at every evaluation, which would cost more than the steps of a
    // short formula), so a formula may start a few steps past the deadline.
    static constexpr std::uint64_t kPasosPorLectura = 256;
    std::uint64_t pasosDados = 0;      // this evaluation's, before the stretch
    std::uint64_t tramo = 0;           // steps of the current stretch
    std::uint64_t hastaRevision = 0;   // steps left in it
    std::uint64_t pasosSinReloj = 0;   // the run's steps since the clock was read
    bool plazoVencido = false;         // once seen, for the rest of the run
    // What was passed ("pasos", "ancho 5000"...); empty while within budget.
    std::string excedido;

    bool Activo() const noexcept { return texto != 0 || ancho != 0 || pasos != 0 || plazo.has_value(); }
    bool Excedido() const noexcept { return !excedido.empty(); }

    // Starts an evaluation: no steps taken, nothing passed unless the
    // deadline has been seen gone.
    void Empezar() {
        pasosSinReloj += tramo - hastaRevision;  // the last evaluation's unfinished stretch
        pasosDados = 0;
        excedido.clear();
        if (plazoVencido) excedido = "plazo";
        NuevoTramo();
    }

    // One more step; true when this evaluation is past a budget.
    bool Paso() { return --hastaRevision == 0 && Revisar(); }
    // The steps this evaluation has taken so far.
    std::uint64_t Dados() const noexcept { return pasosDados + (tramo - hastaRevision); }
    // Takes `n` steps at once when none of them ends the current stretch,
    // so that no budget could be looked at (nor passed) among them; answers
    // whether it took them. Otherwise nothing is taken.
    bool PasosSinRevision(std::uint64_t n) noexcept {
        if (n >= hastaRevision) return false;
        hastaRevision -= n;
        return true;
    }

    // The end of a stretch: the step limit and, when due, the clock.
    bool Revisar() {
        if (!Excedido()) {
            pasosDados += tramo;
            pasosSinReloj += tramo;
            if (pasos != 0 && pasosDados > pasos) {
                excedido = "pasos";
            } else if (plazo && pasosSinReloj >= kPasosPorLectura) {
                pasosSinReloj = 0;
                plazoVencido = Reloj::now() >= *plazo;
                if (plazoVencido) excedido = "plazo";
            }
        }
        NuevoTramo();
        return Excedido();
    }

    // Whether a text of `bytes` may be built; marks the evaluation when not.
    bool TextoCabe(std::uint64_t bytes) { return texto == 0 || bytes <= texto || TextoExcedido(); }
    // Whether a width (or, with `que` "decimales", a decimal count) may be
    // asked for; marks the evaluation when not.
    bool AnchoCabe(std::int64_t n, std::string_view que = "ancho") {
        return ancho == 0 || n <= 0 || static_cast<std::uint64_t>(n) <= ancho || AnchoExcedido(n, que);
    }

    // Marks the evaluation (the first budget passed is the one reported).
    void Exceder(std::string que);
    // Exceder with the text or width message; answer false.
    bool TextoExcedido();
    bool AnchoExcedido(std::int64_t n, std::string_view que);

    // Past a budget every step looks; otherwise the next look is at the step
    // limit's next step or at the next reading of the clock.
    void NuevoTramo() {
        tramo = UINT64_MAX;
        if (Excedido()) tramo = 1;
        if (plazo) tramo = std::min(tramo, kPasosPorLectura - std::min(kPasosPorLectura - 1, pasosSinReloj));
        if (pasos != 0) tramo = std::min(tramo, pasos - std::min(pasos, pasosDados) + 1);
        hastaRevision = tramo;
    }
    std::string Mensaje() const;
    Valor Error() const { return Valor::Texto(Mensaje()); }
};

}  // namespace ovrin
