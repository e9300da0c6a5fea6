// Native compiled forms (see internal/Nativo.h): the store behind the
// pipeline, formula values met again, and native plans. The interpretive
// forms are in Interpretado.cpp, remembered answers in Memoria.cpp.
#include "evaluator/internal/Nativo.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Operaciones.h"
#include "evaluator/internal/Registros.h"
#include "evaluator/internal/Reglas.h"
#include "values/Ayudantes.h"
#include "values/Errores.h"

namespace ovrin {

using nativo::Compilado;
using nativo::NodoPlan;

using registros::Campo;
using registros::TextoDe;
using TipoNodo = registros::Nodo;

namespace prueba_interna {
void UsarNativo(TEvaluadorFormulas& evaluador, bool si) {
    evaluador.usarNativo_ = si;
    evaluador.diferirNativo_ = false;
    evaluador.OlvidarCompilados();
}
void DiferirNativo(TEvaluadorFormulas& evaluador) {
    evaluador.diferirNativo_ = true;
    evaluador.OlvidarCompilados();
}
}  // namespace prueba_interna

void TEvaluadorFormulas::OlvidarCompilados() { nativo_.reset(); }

TEvaluadorFormulas& TEvaluadorFormulas::LiberarFormasCompiladas() {
    OlvidarCompilados();
    textosHondos_.clear();
    return *this;
}

std::size_t TEvaluadorFormulas::FormasCompiladas() const noexcept { return nativo_ ? nativo_->porTexto.Tamano() : 0; }

nativo::Almacen& TEvaluadorFormulas::Nativos() {
    // Only between evaluations: forms in use further up the stack stay put.
    if (limiteCompilados_ != 0 && profundidad_ == 0 && nativo_ && nativo_->porTexto.Tamano() > limiteCompilados_)
        LiberarFormasCompiladas();
    nativo::Almacen* a = nativo_.get();
    if (!a || a->clasificaciones != hFormulaPlanCache.get() || a->planes != hExecutablePlanCache.get() ||
        a->constantes != hConstantes.get() || a->numConstantes != hConstantes->Tamano()) {
        return NuevoAlmacen();
    }
    return *a;
}

Compilado& TEvaluadorFormulas::Compilar(std::string_view texto, const Valor* propio) {
    nativo::Almacen& a = *nativo_;
    if (Compilado* hecho = a.porTexto.Buscar(texto)) return *hecho;
    // The caller's own value, when it is exactly this text, is kept instead
    // of a copy: a layout holds its formulas anyway, so the text is stored
    // once.
    const bool suyo = propio && propio->EsTexto() && propio->ComoTexto().data() == texto.data() &&
                      propio->ComoTexto().size() == texto.size();
    return a.porTexto.Nuevo(suyo ? *propio : TextoCompartido(texto));
}

TEvaluadorFormulas::Atajo& TEvaluadorFormulas::AtajoDe(const Valor& formula) {
    if (profundidad_ == 0 || !nativo_) Nativos();
    if (!atajos_) atajos_ = std::make_unique<Atajo[]>(kAtajos);
    // A long text by its buffer, a short one by its bytes. Buffers lie a
    // few dozen bytes apart: a multiplicative hash spreads them over the
    // table, and linear probing takes the collisions.
    const std::uint64_t clave = formula.HuellaTexto();
    constexpr int kBits = std::bit_width(kAtajos - 1);
    std::size_t i = (clave * 0x9E3779B97F4A7C15ULL) >> (64 - kBits);
    while (!atajos_[i].formula.EsNil() && !atajos_[i].formula.MismoTextoSabido(formula)) i = (i + 1) & (kAtajos - 1);
    if (atajos_[i].formula.EsNil() && ++enAtajos_ > kAtajos * 3 / 4) {
        // A layout with more formulas than the table holds: start it afresh.
        for (std::size_t k = 0; k < kAtajos; ++k) atajos_[k] = Atajo();
        enAtajos_ = 1;
        i = (clave * 0x9E3779B97F4A7C15ULL) >> (64 - kBits);
    }
    Atajo& a = atajos_[i];
    if (a.almacen != nativo_->numero || a.formula.EsNil()) {
        const std::string_view t = escaner::QuitarParentesis(formula.ComoTexto());
        a.compilado = t.empty() ? nullptr : &Compilar(t, &formula);
        if (a.formula.EsNil()) a.condicion = Atajo::kSinSaber;
        a.formula = formula;
        a.almacen = nativo_->numero;
    }
    return a;
}

Valor TEvaluadorFormulas::EvaluarPorAtajo(const Valor& formula, const Valor& variables) {
    // Taken out of the table before evaluating: a nested evaluation may
    // reuse the entry.
    nativo::Compilado* const compilado = AtajoDe(formula).compilado;
    if (!compilado) return Valor::Texto("");
    Nivel nivel(*this);
    if (nivel.Excedido()) return ErrorExpresion(compilado->texto.ComoTexto());
    if (Agotado()) return Agotamiento();
    return EvaluarCompilado(*compilado, variables);
}

TEvaluadorFormulas::Motivo TEvaluadorFormulas::CondicionPorAtajo(const Valor& condicion, const Valor& variables) {
    Atajo& a = AtajoDe(condicion);
    if (a.condicion == Atajo::kSinSaber) {
        const auto fija = reglas::CondicionFija(escaner::Recortar(condicion.ComoTexto()));
        a.condicion = !fija ? Atajo::kEvaluada : *fija ? Atajo::kSiempre : Atajo::kNunca;
    }
    if (a.condicion == Atajo::kSiempre) return Motivo::Cumple;
    if (a.condicion == Atajo::kNunca) return Motivo::Falsa;
    return MotivoDeValor(EvaluarPorAtajo(condicion, variables));
}

// --- Plans ------------------------------------------------------------------------------

std::int8_t nativo::FilaDe(std::string_view nombre) noexcept {
    const int fila = TFuncFormulas::BuscarFuncion(nombre);
    return fila <= INT8_MAX ? static_cast<std::int8_t>(fila) : -1;
}

nativo::Compilado::~Compilado() {
    if (plan == Plan::Ninguno && interpretado) std::destroy_at(interpretado);
    // A Calculo holds nothing to destroy.
    if (plan == Plan::Nativo && memoria) std::destroy_at(memoria);
}

nativo::NodoPlan::~NodoPlan() {
    if (clase == TipoNodo::Motor) std::destroy_at(&argumentos);
    if (clase == TipoNodo::Funcion) delete ramas.recuerdo;
}

void nativo::NodoPlan::Hacer(TipoNodo c) {
    clase = c;
    if (c == TipoNodo::Variable) {
        std::construct_at(&sello);
        pista = kNinguna;
    } else if (c == TipoNodo::Motor) {
        std::construct_at(&argumentos);
    }
}

void TEvaluadorFormulas::NodoNativo(const Valor& nodo, NodoPlan& n) {
    n.Hacer(registros::NodoDe(nodo));
    if (n.clase == TipoNodo::Nada) return;
    const ValorHash& h = nodo.ComoHash();
    // The children in a row of the pool, each made in its place.
    auto hijos = [&](std::initializer_list<const Valor*> lista) {
        n.cuenta = static_cast<std::uint32_t>(lista.size());
        n.ramas.hijos = nativo_->nodos.Nuevos(lista.size());
        std::size_t k = 0;
        for (const Valor* e : lista) NodoNativo(*e, n.ramas.hijos[k++]);
    };
    auto hijosDe = [&](const Valor& lista) {
        if (!lista.EsArray() || lista.ComoArray().Elementos().empty()) return;
        const std::vector<Valor>& elementos = lista.ComoArray().Elementos();
        n.cuenta = static_cast<std::uint32_t>(elementos.size());
        n.ramas.hijos = nativo_->nodos.Nuevos(elementos.size());
        for (std::size_t k = 0; k < elementos.size(); ++k) NodoNativo(elementos[k], n.ramas.hijos[k]);
    };
    // Texts are kept in the node's own Valor so that the views stay valid.
    auto texto = [&](const Valor& v) {
        n.valor = v.EsTexto() ? v : Valor::Texto(ovrin::ValorAString(v));
    };
    switch (n.clase) {
        case TipoNodo::Valor: n.valor = Campo(h, "valor"); break;
        case TipoNodo::Variable:
            texto(Campo(h, "nombre"));
            n.usuario = registros::EsNombreDeUsuario(n.Texto());
            break;
        case TipoNodo::Comparacion:
            texto(Campo(h, "operator"));
            hijos({&Campo(h, "left"), &Campo(h, "right")});
            break;
        case TipoNodo::Not: hijos({&Campo(h, "child")}); break;
        case TipoNodo::And:
        case TipoNodo::Or:
        case TipoNodo::Suma: hijosDe(Campo(h, "children")); break;
        case TipoNodo::Si: hijos({&Campo(h, "condition"), &Campo(h, "true"), &Campo(h, "false")}); break;
        case TipoNodo::Motor: {
            texto(Campo(h, "name"));
            // The array itself, so that the node keeps it whatever becomes
            // of the plan.
            if (const Valor& argumentos = Campo(h, "arguments"); argumentos.EsArray()) n.argumentos = argumentos;
            break;
        }
        case TipoNodo::Funcion:
            n.valor = Campo(h, "name");
            n.fila = nativo::FilaDe(TextoDe(n.valor));
            hijosDe(Campo(h, "children"));
            break;
        case TipoNodo::Desconocido:
        case TipoNodo::Nada: break;
    }
}

NodoPlan* TEvaluadorFormulas::RegistrarPlan(const Valor& plan, bool registrar) {
    nativo::Almacen& a = *nativo_;
    auto it = a.porPlan.find(&plan.ComoHash());
    if (it != a.porPlan.end()) return it->second.second;
    NodoPlan* raiz = a.nodos.Nuevos(1);
    NodoNativo(plan, *raiz);
    if (registrar) a.porPlan.emplace(&plan.ComoHash(), std::make_pair(plan, raiz));
    return raiz;
}

// The one rule for plan nodes and for operands read in place. A node is read
// record after record in sets whose keys stay where they are: while the set
// has the key layout the node last saw, the name looks up to where it did,
// exactly or in another case, with no hashing of the name.
const Valor* nativo::BuscarVariableDeNuevo(const ValorHash& h, const NodoPlan& n) {
    std::ptrdiff_t p = h.Posicion(n.Texto());
    if (p < 0) p = h.PosicionSinCaja(n.Texto());
    n.pista = p < 0 ? NodoPlan::kNinguna : static_cast<std::uint32_t>(p);
    n.sello = h.SelloClaves();
    return p < 0 ? nullptr : &h.Entradas()[n.pista].second;
}

Valor TEvaluadorFormulas::EvaluarNativo(const NodoPlan& n, const Valor& variables) {
    if (n.clase == TipoNodo::Nada) return Valor();
    Nivel nivel(*this);
    if (nivel.Excedido()) return ErrorTexto(errores::ExpresionNoValida());
    if (Agotado()) return Agotamiento();
    auto hijo = [&](std::size_t k) { return EvaluarNativo(n.Hijo(k), variables); };
    switch (n.clase) {
        case TipoNodo::Valor: return n.valor;
        case TipoNodo::Variable: {
            const Valor* v = nativo::BuscarVariable(variables.ComoHash(), n);
            if (!v) return NoEncontrada(n.Texto());
            return n.usuario ? ResolverVariable(n.Texto(), *v, variables) : *v;
        }
        case TipoNodo::Comparacion: return ReglaComparacion(n.Texto(), hijo);
        case TipoNodo::And:
        case TipoNodo::Or:
            return ReglaConjuncion(n.clase == TipoNodo::Or, n.Hijos(), [&](const NodoPlan& h) {
                return operaciones::Veraz(EvaluarNativo(h, variables));
            });
        case TipoNodo::Not: return Valor::Logico(!operaciones::Veraz(hijo(0)));
        case TipoNodo::Suma: return ReglaSuma(n.cuenta, hijo);
        case TipoNodo::Si: return hijo(operaciones::Veraz(hijo(0)) ? 1 : 2);
        case TipoNodo::Motor: return MotorVista(n.Texto(), registros::ArrayDe(n.argumentos), variables);
        case TipoNodo::Funcion: return LlamadaRecordada(n, variables);
        case TipoNodo::Desconocido:
        case TipoNodo::Nada: break;
    }
    return Valor();
}

// --- Entry from the pipeline ------------------------------------------------------------------

Valor TEvaluadorFormulas::EvaluarCompilado(Compilado& c, const Valor& variables) {
    if (c.plan == Compilado::Plan::Nuevo) {
        c.plan = Compilado::Plan::Visto;
        // A text's first evaluation, and everything below it, takes the
        // reference path: native forms pay off only for texts evaluated
        // again, and a long-lived evaluator fed ever new formulas would
        // otherwise keep a native form for each. Not under budgets: the two
        // paths count steps differently, and a formula must not pass a step
        // budget on one evaluation and fail it on the next.
        if (diferirNativo_ && !vigilando_) {
            struct Restaurar {
                bool& usar;
                const bool antes;
                ~Restaurar() { usar = antes; }
            } restaurar{usarNativo_, usarNativo_};
            usarNativo_ = false;
            return EvaluarPorReferencia(c.texto.ComoTexto(), variables);
        }
    }
    if (c.plan == Compilado::Plan::Visto) {
        Valor plan = PlanCompilado(c.texto.ComoTexto());
        if (plan.EsHash()) {
            c.raiz = RegistrarPlan(plan, false);
            c.plan = Compilado::Plan::Nativo;
        } else if (DemasiadoHondo(c.texto.ComoTexto())) {
            c.plan = Compilado::Plan::Hondo;
        } else {
            c.plan = Compilado::Plan::Ninguno;
            c.interpretado = nullptr;  // made at the first evaluation below
            c.calculo = nullptr;       // made once its parts have their forms
        }
    }
    if (c.plan == Compilado::Plan::Nativo) return EvaluarPlanRecordado(c, variables);
    if (c.plan == Compilado::Plan::Hondo) return ErrorExpresion(c.texto.ComoTexto());
    if (!c.interpretado) PrepararInterpretado(c);
    // A sum or chain ready to be worked out at once, without budgets (under
    // them the interpretive form takes its own step first).
    if (c.calculo && !vigilando_) {
        Valor r;
        if (Calcular(c, variables, r)) return r;
    }
    return EvaluarInterpretado(c, variables);
}

}  // namespace ovrin
