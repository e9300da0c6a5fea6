// Interpretive native forms: a text without a plan, evaluated from its
// classification through direct links to the compiled forms of its parts
// (see internal/Nativo.h).
#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Nativo.h"
#include "evaluator/internal/Registros.h"
#include "evaluator/internal/Reglas.h"
#include "values/Errores.h"

namespace ovrin {

using nativo::Compilado;
using nativo::Enlace;
using nativo::Interpretado;
using nativo::NodoPlan;

using registros::Campo;
using registros::TextoDe;
using TipoNodo = registros::Nodo;

static_assert(std::is_trivially_destructible_v<Enlace>, "the links are dropped with their form, unseen");
static_assert(sizeof(Interpretado) % alignof(Enlace) == 0 && alignof(Interpretado) <= nativo::Zona::kAlineacion);

Interpretado* Interpretado::Nuevo(nativo::Zona& zona, std::size_t cuenta) {
    void* p = zona.Reservar(sizeof(Interpretado) + cuenta * sizeof(Enlace));
    auto* i = ::new (p) Interpretado();
    std::uninitialized_value_construct_n(reinterpret_cast<Enlace*>(i + 1), cuenta);
    i->cuenta = static_cast<std::uint32_t>(cuenta);
    return i;
}

namespace {

// A link's text as a pointer and a 32-bit length: a part longer than that
// could not have been classified in memory anyway.
Enlace EnlaceA(std::string_view texto) {
    if (texto.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    Enlace e;
    e.texto = texto.data();
    e.largo = static_cast<std::uint32_t>(texto.size());
    return e;
}

Enlace EnlaceA(const Valor& texto) { return EnlaceA(TextoDe(texto)); }

Enlace CondicionDe(const Valor& texto) {
    const std::string_view t = escaner::Recortar(TextoDe(texto));
    Enlace e = EnlaceA(t);
    if (const auto fija = reglas::CondicionFija(t)) e.fija = *fija ? Enlace::Fija::Cumple : Enlace::Fija::Falla;
    return e;
}

}  // namespace

void TEvaluadorFormulas::PrepararInterpretado(Compilado& c) {
    Valor registro = Clasificar(c.texto.ComoTexto());
    const ValorHash& r = registro.ComoHash();
    auto partes = [&](std::string_view clave) -> const std::vector<Valor>* {
        const Valor& v = Campo(r, clave);
        return v.EsArray() ? &v.ComoArray().Elementos() : nullptr;
    };
    using C = Interpretado::Clase;
    using registros::Clase;
    // What the form is made of, gathered before it is made at its size.
    C clase = C::Operando;
    bool aridadValida = false;
    std::int8_t fila = -1;
    // The record's field the form points to (Interpretado's union).
    const Valor* campo = nullptr;
    std::vector<Enlace> enlaces;
    // A record of no known kind is read as a single operand.
    const Clase tipo = registros::ClaseDe(r).value_or(Clase::Argumento);
    if (tipo == Clase::Not) {
        clase = C::Not;
        enlaces.push_back(CondicionDe(Campo(r, "expresion")));
    } else if (tipo == Clase::Or || tipo == Clase::And) {
        clase = tipo == Clase::Or ? C::Or : C::And;
        if (auto p = partes("partes")) {
            for (const Valor& e : *p) enlaces.push_back(CondicionDe(e));
        }
    } else if (tipo == Clase::Comparacion) {
        clase = C::Comparacion;
        enlaces = {EnlaceA(Campo(r, "left")), EnlaceA(Campo(r, "right"))};
        campo = &Campo(r, "operator");
    } else if (tipo == Clase::Suma) {
        clase = C::Suma;
        if (auto p = partes("partes")) {
            for (const Valor& e : *p) enlaces.push_back(EnlaceA(e));
        }
    } else if (tipo == Clase::Aritmetica) {
        clase = C::Aritmetica;
        campo = &Campo(r, "partes");
        if (auto p = partes("partes")) {
            for (const Valor& par : *p) {
                enlaces.push_back(EnlaceA(registros::ElementoDe(par, 0)));
                enlaces.back().operador = reglas::OperadorAritmetico(TextoDe(registros::ElementoDe(par, 1)));
            }
        }
        aridadValida = partes("partes") != nullptr;
    } else if (tipo == Clase::Funcion) {
        const std::vector<Valor>* args = partes("argumentos");
        campo = &Campo(r, "funcion");
        if (registros::EsCondicional(TextoDe(Campo(r, "clave")))) {
            clase = C::Si;
            aridadValida = args && args->size() == 3;
            if (aridadValida) enlaces = {CondicionDe((*args)[0]), EnlaceA((*args)[1]), EnlaceA((*args)[2])};
        } else if (EsMotor(TextoDe(*campo))) {
            // Its argument texts are read from the record when it is called.
            clase = C::Motor;
        } else {
            clase = C::Funcion;
            fila = nativo::FilaDe(TextoDe(*campo));
            if (args) {
                for (const Valor& a : *args) enlaces.push_back(EnlaceA(a));
            }
        }
    }
    Interpretado* i = Interpretado::Nuevo(nativo_->zona, enlaces.size());
    i->clase = clase;
    i->aridadValida = aridadValida;
    i->fila = fila;
    i->registro = registro.RefHash();
    if (clase == C::Comparacion) {
        i->operador = campo;
    } else if (clase == C::Aritmetica) {
        i->partes = campo;
    } else {
        i->nombre = campo;
    }
    std::copy(enlaces.begin(), enlaces.end(), i->Enlaces().begin());
    c.interpretado = i;
}

const Valor* TEvaluadorFormulas::LeerHoja(const Enlace& e, const Valor& variables) {
    // The two levels the full path counts (the link, the plan node) must fit
    // under the limit.
    if (!e.resuelto || !e.destino || e.destino->plan != Compilado::Plan::Nativo ||
        profundidad_ + 2 > kProfundidadMaxima) {
        return nullptr;
    }
    const Valor* hoja = nativo::HojaEnSitio(*e.destino->raiz, variables);
    // Under budgets the leaf takes the one step its plan node would take,
    // unless the budgets are due to be looked at on it: then the full path
    // takes it, so that a budget passes at the very same step.
    if (!hoja || (vigilando_ && !presupuesto_.PasosSinRevision(1))) return nullptr;
    return hoja;
}

Valor TEvaluadorFormulas::EvaluarEnlace(Enlace& e, const Valor& variables) {
    if (!e.resuelto) {
        const std::string_view limpio = escaner::QuitarParentesis(e.Texto());
        e.destino = limpio.empty() ? nullptr : &Compilar(limpio);
        e.resuelto = true;
        // A part of a text evaluated again is made native at once: waiting
        // for its own second evaluation would make a formula native one
        // level of nesting per evaluation.
        if (e.destino && e.destino->plan == Compilado::Plan::Nuevo) e.destino->plan = Compilado::Plan::Visto;
    }
    if (!e.destino) return Valor::Texto("");
    if (const Valor* hoja = LeerHoja(e, variables)) return *hoja;
    Nivel nivel(*this);
    // The part's form holds its text trimmed and unwrapped.
    if (nivel.Excedido()) return ErrorExpresion(e.destino->texto.ComoTexto());
    return EvaluarCompilado(*e.destino, variables);
}

TEvaluadorFormulas::Motivo TEvaluadorFormulas::MotivoDe(Enlace& c, const Valor& variables) {
    if (c.fija != Enlace::Fija::No) return c.fija == Enlace::Fija::Cumple ? Motivo::Cumple : Motivo::Falsa;
    return MotivoDeValor(EvaluarEnlace(c, variables));
}

Valor TEvaluadorFormulas::EvaluarInterpretado(Compilado& c, const Valor& variables) {
    if (Agotado()) return Agotamiento();
    Interpretado& i = *c.interpretado;
    const std::span<Enlace> enlaces = i.Enlaces();
    auto enlace = [&](std::size_t k) { return EvaluarEnlace(enlaces[k], variables); };
    auto cumple = [&](Enlace& k) { return MotivoDe(k, variables) == Motivo::Cumple; };
    using C = Interpretado::Clase;
    // Under budgets a sum or chain ready to be worked out at once is taken
    // here, after this form's own step (without them EvaluarCompilado took
    // it already).
    if (c.calculo && vigilando_) {
        Valor r;
        if (Calcular(c, variables, r)) return r;
    }
    switch (i.clase) {
        case C::Operando: return ResolverOperando(c.texto.ComoTexto(), variables);
        case C::Not: return Valor::Logico(!cumple(enlaces[0]));
        case C::Or:
        case C::And: return ReglaConjuncion(i.clase == C::Or, enlaces, cumple);
        case C::Comparacion: return ReglaComparacion(TextoDe(*i.operador), enlace);
        case C::Suma: {
            Valor r = ReglaSuma(enlaces.size(), enlace);
            if (!c.calculo) ArmarCalculo(c);
            return r;
        }
        case C::Aritmetica: {
            if (!i.aridadValida) return ErrorTexto(errores::ExpresionNoValida());
            Valor r = ReglaAritmetica(
                enlaces.size(),
                [&](std::size_t k) {
                    if (const Valor* hoja = LeerHoja(enlaces[k], variables))
                        return PiezaAritmetica{Valor(), hoja, enlaces[k].operador};
                    return PiezaAritmetica{enlace(k), nullptr, enlaces[k].operador};
                },
                [&](std::size_t k) { return TextoDe(registros::ElementoDe(registros::ElementoDe(*i.partes, k), 0)); });
            if (!c.calculo) ArmarCalculo(c);
            return r;
        }
        case C::Si:
            return ReglaIIf(
                c.texto.ComoTexto(), i.aridadValida, [&] { return MotivoDe(enlaces[0], variables); },
                [&](int rama) { return enlace(static_cast<std::size_t>(rama) + 1); });
        case C::Motor:
            return MotorVista(TextoDe(*i.nombre), registros::ArrayDe(Campo(*i.registro, "argumentos")), variables);
        case C::Funcion:
            // An empty argument is the empty text, as any link to an empty text.
            return ReglaLlamada(*i.nombre, i.fila, enlaces.size(), enlace);
    }
    return Valor();
}

}  // namespace ovrin
