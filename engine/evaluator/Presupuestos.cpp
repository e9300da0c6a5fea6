// Evaluation budgets and the file policy, as the options record sets them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Operaciones.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

namespace {

// A budget option: its whole part when it is a number above 0, else no limit
// (0). Values beyond 64 bits are held at the largest.
std::uint64_t Limite(const Valor* v) {
    if (!v || !v->EsNumero()) return 0;
    if (v->EsEntero()) return v->ComoEntero() > 0 ? static_cast<std::uint64_t>(v->ComoEntero()) : 0;
    const double d = std::trunc(v->ComoDoble());
    if (!(d >= 1)) return 0;  // also NaN
    if (d >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(d);
}

// The file policy the options name, or nullopt when they name none (a mode
// that is not a text and folders that are not an array count as absent).
// Folders alone mean "carpetas"; a mode text that names no mode reads no
// files, so that a misspelt restriction never opens everything.
std::optional<PoliticaFicheros> PoliticaDeOpciones(const Valor* modo, const Valor* carpetas) {
    const bool hayModo = modo && modo->EsTexto();
    const bool hayCarpetas = carpetas && carpetas->EsArray();
    if (!hayModo && !hayCarpetas) return std::nullopt;
    PoliticaFicheros p{PoliticaFicheros::Modo::Carpetas, {}};
    if (hayModo) {
        const std::string m = AMinusculas(RecortarAmbos(modo->ComoTexto()));
        p.modo = m == "todos"      ? PoliticaFicheros::Modo::Todos
                 : m == "carpetas" ? PoliticaFicheros::Modo::Carpetas
                                   : PoliticaFicheros::Modo::Ninguno;
    }
    if (p.modo == PoliticaFicheros::Modo::Carpetas && hayCarpetas) {
        for (const Valor& c : carpetas->ComoArray().Elementos())
            if (c.EsTexto() && !c.ComoTexto().empty()) p.carpetas.emplace_back(c.ComoTexto());
    }
    return p;
}

}  // namespace

void TEvaluadorFormulas::LeerOpcionesMotor() {
    PresupuestoEvaluacion p;
    p.texto = Limite(Opcion(kOpcionLimiteTexto));
    p.ancho = Limite(Opcion(kOpcionLimiteAncho));
    p.pasos = Limite(Opcion(kOpcionLimitePasos));
    // The run's deadline counts from now, when the options are handed over.
    if (const std::uint64_t ms = Limite(Opcion(kOpcionPlazoMs)); ms != 0) {
        // Held at a century, well inside the clock's range.
        constexpr std::uint64_t kPlazoMaximoMs = 100ULL * 365 * 24 * 3600 * 1000;
        p.plazo = PresupuestoEvaluacion::Reloj::now() +
                  std::chrono::milliseconds(static_cast<std::int64_t>(std::min(ms, kPlazoMaximoMs)));
    }
    presupuesto_ = std::move(p);
    ++presupuestosLeidos_;
    limitado_ = presupuesto_.Activo();
    PasarPoliticaFicheros();
}

void TEvaluadorFormulas::PasarPoliticaFicheros() {
    if (oFuncFormulas)
        oFuncFormulas->SetPoliticaFicherosDeOpciones(
            PoliticaDeOpciones(Opcion("cPoliticaFicheros"), Opcion("aCarpetasFicheros")));
}

// --- Watching one evaluation ---------------------------------------------------------

// The library is the evaluator's for the whole evaluation: nothing inside an
// evaluation replaces it.
TEvaluadorFormulas::Vigilancia::Vigilancia(TEvaluadorFormulas& e) : e_(e), biblioteca_(e.oFuncFormulas.get()) {
    e.vigilando_ = true;
    e.presupuesto_.Empezar();
    if (biblioteca_) anterior_ = biblioteca_->UsarPresupuesto(&e.presupuesto_);
}

TEvaluadorFormulas::Vigilancia::~Vigilancia() {
    e_.vigilando_ = false;
    if (biblioteca_) biblioteca_->UsarPresupuesto(anterior_);
}

Valor TEvaluadorFormulas::EvaluarFormulaVigilada(const Valor& formula, const Valor& variables) {
    Vigilancia vigilancia(*this);
    if (vigilancia.Excedida()) return Agotamiento();
    Valor r;
    try {
        std::string almacen;
        r = usarNativo_ && formula.EsTexto() ? EvaluarPorAtajo(formula, VariablesDe(variables))
                                                 : EvaluarVista(ValorAStringVista(formula, almacen), VariablesDe(variables));
    } catch (const std::bad_alloc&) {
        return MemoriaAgotada();
    }
    if (vigilancia.Excedida()) return Agotamiento();
    return r;
}

Valor TEvaluadorFormulas::EvaluateFormulaPlanVigilado(const Valor& plan, const Valor& variables) {
    Vigilancia vigilancia(*this);
    if (vigilancia.Excedida()) return Agotamiento();
    Valor r = EvaluateFormulaPlan(plan, variables);
    if (vigilancia.Excedida()) return Agotamiento();
    return r;
}

// Past a budget a condition is not met, and the error is recorded.
bool TEvaluadorFormulas::CumpleCondicionVigilada(const Valor& condicion, const Valor& variables) {
    Vigilancia vigilancia(*this);
    const bool cumple = !vigilancia.Excedida() && CumpleCondicion(condicion, variables);
    if (!vigilancia.Excedida()) return cumple;
    Agotamiento();
    return false;
}

Valor TEvaluadorFormulas::EvaluarCondicionVigilada(const Valor& condicion, const Valor& variables) {
    Vigilancia vigilancia(*this);
    Valor r = vigilancia.Excedida() ? Valor() : EvaluarCondicion(condicion, variables);
    if (!vigilancia.Excedida()) return r;
    Agotamiento();
    Valor invalida = Valor::NuevoHash();
    invalida.ComoHash().Asignar("lVisible", Valor::Logico(false));
    invalida.ComoHash().Asignar("cMotivo", Valor::Texto("condicion no valida"));
    return invalida;
}

Valor TEvaluadorFormulas::Agotamiento() { return ErrorTexto(presupuesto_.Mensaje()); }

Valor TEvaluadorFormulas::SumarVigilado(std::span<const Valor> valores) {
    if (presupuesto_.Excedido()) return Agotamiento();
    if (presupuesto_.texto != 0) {
        // The texts make up the result's length; the other parts add a few
        // bytes each, which the test on the result (Vigilar) covers.
        std::uint64_t largo = 0;
        for (const Valor& v : valores)
            if (v.EsTexto()) largo += v.ComoTexto().size();
        if (!presupuesto_.TextoCabe(largo)) return Agotamiento();
    }
    return Vigilar(operaciones::AplicarSuma(valores));
}

Valor TEvaluadorFormulas::Vigilar(Valor resultado) {
    if (vigilando_ && resultado.EsTexto() && !presupuesto_.TextoCabe(resultado.ComoTexto().size()))
        return Agotamiento();
    if (Pasado()) return Agotamiento();
    return resultado;
}

}  // namespace ovrin
