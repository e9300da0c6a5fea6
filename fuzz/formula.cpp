// Fuzz harness: formula texts through the evaluator and the execution
// context.
//
// Input: line 1 is the formula; the following lines give the values of the
// variables A, B, TOTAL, OMEMQUERY.IVA, OMEMQUERY.concepto, LINEAS.TIPO and
// LINEAS.IMPORTE in that order (Entrada.h forms: "n:12.50", "t:texto",
// "d:20240131", ...). The formula is evaluated as a value and as a condition
// by a bare evaluator, and through a context where it is also a user
// variable ("FZ") and an accumulator ("SUM.FZ") over one detail record.
//
// The formula is also checked by the formula diagnostics, with the same
// names, and the evaluator must agree: an error the check calls certain
// (outside the parts the engine may skip) must leave an error when the
// formula is evaluated with those names bound to the input's values; a
// difference aborts.
//
// Raised value-model argument errors (ErrorOvrin, e.g. ordering NULL > NULL)
// are allowed; any other exception, crash or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Entrada.h"
#include "context/IConectorDatos.h"
#include "context/TContextoEjecucion.h"
#include "evaluator/Diagnostico.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "values/Ayudantes.h"
#include "values/ErrorOvrin.h"

namespace {

using namespace ovrin;

// Hands the context the records it was built with.
class ConectorFuzz : public IConectorDatos {
public:
    Valor variables = Valor::NuevoHash();
    Valor datos = Valor::NuevoHash();
    std::string_view NombreClase() const noexcept override { return "ConectorFuzz"; }
    Valor GetVariables() override { return variables; }
    Valor GetData() override { return datos; }
};

constexpr std::string_view kNombres[] = {"A", "B", "TOTAL", "OMEMQUERY.IVA", "OMEMQUERY.concepto", "LINEAS.TIPO",
                                         "LINEAS.IMPORTE"};

Valor Formula(std::string_view f) {
    Valor h = Valor::NuevoHash();
    h.ComoHash().Asignar("formula", Valor::Texto(f));
    return h;
}

// Runs one step; a raised argument error of the value model ends that step
// only.
template <class F>
void Paso(F&& f) {
    try {
        f();
    } catch (const ErrorOvrin&) {
    }
}

// With OVRIN_FUZZ_DIFERENCIAL set, the plan path and the text path must
// give the same kind and text; a difference aborts.
bool Diferencial() {
    static const bool si = std::getenv("OVRIN_FUZZ_DIFERENCIAL") != nullptr;
    return si;
}

void Comparar(const Valor& formula, const Valor& porTexto, const Valor& porPlan) {
    // An empty text is "" on the text path but the truth word "" (false) as
    // a plan, by design.
    if (formula.ComoTexto().find_first_not_of(" \t\r\n()") == std::string_view::npos) return;
    if (porTexto.Tipo() == porPlan.Tipo() && ValorAString(porTexto) == ValorAString(porPlan)) return;
    std::fprintf(stderr, "formula: el plan y el texto difieren en «%s»: %c «%s» / %c «%s»\n",
                 std::string(formula.ComoTexto()).c_str(), porTexto.Codigo(), ValorAString(porTexto).c_str(),
                 porPlan.Codigo(), ValorAString(porPlan).c_str());
    std::abort();
}

// An evaluation's answer as a text: kind, value and last error, or what it
// raised.
std::string Respuesta(TEvaluadorFormulas& ev, const Valor& formula, const Valor& variables) {
    try {
        ev.ResetLastError();
        const Valor v = ev.Evaluar(formula, variables);
        return std::string(1, v.Codigo()) + ":" + ValorAString(v) + " | " + ev.cLastError;
    } catch (const ErrorOvrin& e) {
        return std::string("raised: ") + e.what();
    }
}

// With OVRIN_FUZZ_DIFERENCIAL set, the native forms must answer as the
// reference path does, evaluation after evaluation: the second makes the
// formula native, the third finds its sums and chains ready to be worked out
// at once. Then the forms made meet other values: the first name a text,
// and every name a text. A difference aborts.
void NativoContraReferencia(const Valor& formula, const Valor& variables) {
    auto nativo = Crear<TEvaluadorFormulas>();
    nativo->Create();
    auto referencia = Crear<TEvaluadorFormulas>();
    referencia->Create();
    prueba_interna::UsarNativo(*referencia, false);
    Valor primeraTexto = Valor::Hash(variables.ComoHash().Copiar());
    Valor todasTexto = Valor::Hash(variables.ComoHash().Copiar());
    primeraTexto.ComoHash().Asignar(kNombres[0], Valor::Texto("x"));
    for (std::string_view n : kNombres) todasTexto.ComoHash().Asignar(n, Valor::Texto("x"));
    const Valor* rondas[] = {&variables, &variables, &variables, &primeraTexto, &todasTexto, &variables};
    for (std::size_t vez = 0; vez < std::size(rondas); ++vez) {
        const std::string a = Respuesta(*nativo, formula, *rondas[vez]);
        const std::string b = Respuesta(*referencia, formula, *rondas[vez]);
        if (a == b) continue;
        std::fprintf(stderr, "formula: la via nativa y la de referencia difieren en «%s» (vez %zu): «%s» / «%s»\n",
                     std::string(formula.ComoTexto()).c_str(), vez, a.c_str(), b.c_str());
        std::abort();
    }
    nativo->End();
    referencia->End();
}

// Whether evaluating fails the way a report run counts it.
bool Falla(TEvaluadorFormulas& ev, const Valor& formula, const Valor& variables, diagnostico::Uso uso) {
    try {
        ev.ResetLastError();
        if (uso == diagnostico::Uso::Condicion) ev.EvaluarCondicion(formula, variables);
        else ev.Evaluar(formula, variables);
    } catch (const ErrorOvrin&) {
        return true;
    }
    return !ev.cLastError.empty();
}

void Diagnosticos(const Valor& formula, const Valor& variables) {
    diagnostico::Nombres nombres;
    for (std::string_view n : kNombres) nombres.Agregar(n);
    diagnostico::Diagnosticador d;
    for (const auto uso : {diagnostico::Uso::Valor, diagnostico::Uso::Condicion}) {
        const auto hallazgos = d.Revisar(formula.ComoTexto(), nombres, uso);
        bool segura = false, profunda = false;
        for (const auto& h : hallazgos) {
            segura = segura || (h.severidad == diagnostico::Severidad::Error && !h.condicional);
            profunda = profunda || h.codigo == "W-DEEP";
            if (h.desplazamiento + h.longitud > formula.ComoTexto().size()) {
                std::fprintf(stderr, "formula: a finding outside the formula\n");
                std::abort();
            }
        }
        if (!segura || profunda) continue;
        auto ev = Crear<TEvaluadorFormulas>();
        ev->Create();
        if (!Falla(*ev, formula, variables, uso)) {
            std::fprintf(stderr, "formula: the check calls «%s» a certain failure, the evaluator does not fail\n",
                         std::string(formula.ComoTexto()).c_str());
            std::abort();
        }
        ev->End();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    fuzz::FijarRelojDePrueba();
    auto lineas = fuzz::Lineas(datos, n);
    if (lineas.empty()) return 0;
    const Valor formula = Valor::Texto(lineas[0]);

    Valor variables = Valor::NuevoHash();
    for (std::size_t i = 0; i < std::size(kNombres); ++i)
        variables.ComoHash().Asignar(kNombres[i], i + 1 < lineas.size() ? fuzz::ValorDeLinea(lineas[i + 1])
                                                                        : Valor::Entero(static_cast<int>(i)));

    Diagnosticos(formula, variables);

    // The evaluator alone.
    {
        auto ev = Crear<TEvaluadorFormulas>();
        ev->Create();
        Paso([&] { ev->Evaluar(formula, variables); });
        // Again, now from the caches.
        Paso([&] { ev->Evaluar(formula, variables); });
        Paso([&] { ev->EvaluarCondicion(formula, variables); });
        Paso([&] { ev->CumpleCondicion(formula, variables); });
        Paso([&] {
            Valor plan = ev->CompileFormulaPlan(formula);
            ev->EvaluateFormulaPlan(plan, variables);
            Valor simple = ev->CompileSimpleAccumulatorPlan(plan);
            if (!simple.EsNil()) {
                bool cumple = ev->EvaluateSimpleAccumulatorCondition(simple, variables);
                ev->EvaluateSimpleAccumulatorValue(simple, cumple, variables);
            }
        });
        ev->End();
    }

    if (Diferencial()) NativoContraReferencia(formula, variables);

    // Through a context: connector variables, a user variable and an
    // accumulator made of the formula, one detail record.
    {
        auto conector = Crear<ConectorFuzz>();
        conector->variables = variables;
        auto ev = Crear<TEvaluadorFormulas>();
        ev->Create();
        Valor opciones = Valor::NuevoHash();
        Valor usuario = Valor::NuevoHash();
        usuario.ComoHash().Asignar("DOBLE", Formula("TOTAL * 2"));
        usuario.ComoHash().Asignar("FZ", Formula(lineas[0]));
        Valor acumulados = Valor::NuevoHash();
        acumulados.ComoHash().Asignar("FZ", Formula(lineas[0]));
        acumulados.ComoHash().Asignar("IMPORTE", Formula("LINEAS.IMPORTE"));
        opciones.ComoHash().Asignar("hUserVars", usuario);
        opciones.ComoHash().Asignar("hAcumVars", acumulados);

        auto ctx = Crear<TContextoEjecucion>(conector, ev, opciones);
        Paso([&] { ctx->Create(); });
        Paso([&] { ctx->SetEstadoPagina(Valor::Entero(2), Valor::Entero(5)); });
        Paso([&] { ctx->EvaluarFormula(formula); });
        Paso([&] { ctx->EvaluarFormulaConEstado(formula); });
        Paso([&] {
            Valor plan = ctx->CompilarPlanFormula(formula);
            Valor porPlan = ctx->EvaluarPlanFormula(plan, formula);
            ctx->EvaluarPlanFormulaConEstado(plan, formula);
            if (Diferencial()) Comparar(formula, ctx->EvaluarFormula(formula), porPlan);
        });
        Paso([&] { ctx->EvaluarCondicionConEstado(formula); });

        Valor campos = Valor::NuevoHash();
        campos.ComoHash().Asignar("LINEAS.TIPO", variables.ComoHash().Obtener("LINEAS.TIPO"));
        campos.ComoHash().Asignar("LINEAS.IMPORTE", variables.ComoHash().Obtener("LINEAS.IMPORTE"));
        Paso([&] {
            ctx->PushRegistroDetalle(campos, Valor::Entero(0), Valor::Entero(2), Valor::NuevoHash(), campos);
        });
        Paso([&] { ctx->EvaluarFormula(formula); });
        Paso([&] { ctx->CumpleCondicionConEstado(formula); });
        Paso([&] { ctx->AcumularDetalle(); });
        Paso([&] { ctx->AcumularDetalle(); });
        Paso([&] { ctx->PopRegistroDetalle(); });
        Paso([&] { ctx->EvaluarFormula(Valor::Texto("SUM.FZ")); });
        ctx->End();
        ev->End();
    }
    return 0;
}
