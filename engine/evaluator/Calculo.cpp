// Sums and arithmetic chains over operands read in place (see Calculo in
// internal/Nativo.h).
//
// "A * 2 + B / 4 - C" evaluated part by part enters each chain, each chain
// its operands, each with its own nesting level and checks: most of the
// work for a few numbers. Once every part has its native form, the
// operands are all read first (nothing has been computed when one cannot
// be, so the part-by-part evaluation can still take over unseen), and
// then the chains and the sum are worked out by the very rules the
// part-by-part evaluation applies.
#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Nativo.h"
#include "evaluator/internal/Registros.h"
#include "evaluator/internal/Reglas.h"

namespace ovrin {

using nativo::Compilado;
using nativo::Calculo;
using nativo::Enlace;
using nativo::Interpretado;
using nativo::NodoPlan;

namespace {

// Operands read on the stack: longer sums are evaluated part by part.
constexpr std::size_t kMaxOperandos = 16;
// Tries at making a sum's or chain's Calculo: operands that cannot be read in
// place (a missing name, a user variable's formula) may stay so.
constexpr std::uint8_t kIntentos = 4;

// A part read in place once compiled: a literal or a plain variable.
bool EsHoja(const Enlace& e) {
    if (!e.resuelto || !e.destino || e.destino->plan != Compilado::Plan::Nativo) return false;
    const registros::Nodo clase = e.destino->raiz->clase;
    return clase == registros::Nodo::Valor || clase == registros::Nodo::Variable;
}

// A part that is an arithmetic chain, with no plan of its own.
Interpretado* CadenaDe(const Enlace& e) {
    if (!e.resuelto || !e.destino || e.destino->plan != Compilado::Plan::Ninguno || !e.destino->interpretado) {
        return nullptr;
    }
    Interpretado& i = *e.destino->interpretado;
    return i.clase == Interpretado::Clase::Aritmetica && i.aridadValida ? &i : nullptr;
}

// What a Calculo is made of, gathered before it is made at its size.
struct Recogida {
    std::vector<const NodoPlan*> hojas;
    std::uint32_t altura = 0;
    std::uint64_t pasos = 0;
};

// Adds the operands of the parts `enlaces` at nesting level `nivel` (the
// sum or chain being armed is at 0), chains taken apart; false when a part
// is neither an operand read in place nor such a chain.
bool Recoger(std::span<Enlace> enlaces, std::uint32_t nivel, Recogida& r) {
    for (const Enlace& e : enlaces) {
        if (EsHoja(e)) {
            // LeerHoja reads it only with two levels to spare.
            r.hojas.push_back(e.destino->raiz);
            r.altura = std::max(r.altura, nivel + 2);
            ++r.pasos;
            continue;
        }
        Interpretado* cadena = CadenaDe(e);
        if (!cadena || !Recoger(cadena->Enlaces(), nivel + 1, r)) return false;
        ++r.pasos;
    }
    return true;
}

// How many operands a chain of a Calculo reads, its inner chains' included.
std::size_t OperandosDe(Interpretado& cadena) {
    std::size_t n = 0;
    for (const Enlace& e : cadena.Enlaces()) {
        n += e.destino->plan == Compilado::Plan::Nativo ? 1 : OperandosDe(*e.destino->interpretado);
    }
    return n;
}

}  // namespace

void TEvaluadorFormulas::ArmarCalculo(Compilado& c) {
    if (c.calculo || c.vistas >= kIntentos) return;
    ++c.vistas;
    Interpretado& i = *c.interpretado;
    if (i.clase == Interpretado::Clase::Aritmetica && !i.aridadValida) return;
    Recogida r;
    if (!Recoger(i.Enlaces(), 0, r)) return;
    if (r.hojas.size() > kMaxOperandos) {
        c.vistas = kIntentos;
        return;
    }
    static_assert(std::is_trivially_destructible_v<Calculo>, "a Calculo is dropped with the zone, unseen");
    static_assert(sizeof(Calculo) % alignof(const NodoPlan*) == 0 && alignof(Calculo) <= nativo::Zona::kAlineacion);
    void* p = nativo_->zona.Reservar(sizeof(Calculo) + r.hojas.size() * sizeof(const NodoPlan*));
    auto* calculo = ::new (p) Calculo();
    calculo->altura = r.altura;
    calculo->cuantas = static_cast<std::uint32_t>(r.hojas.size());
    calculo->pasos = r.pasos;
    std::uninitialized_copy(r.hojas.begin(), r.hojas.end(), reinterpret_cast<const NodoPlan**>(calculo + 1));
    c.calculo = calculo;
}

// The chain's value from its operands, read in order from `operandos`
// (left past them).
Valor TEvaluadorFormulas::CadenaContada(Interpretado& cadena, const Valor* const*& operandos) {
    const std::span<Enlace> enlaces = cadena.Enlaces();
    const Valor* const* inicio = operandos;
    Valor r = ReglaAritmetica(
        enlaces.size(),
        [&](std::size_t k) {
            const Enlace& e = enlaces[k];
            if (e.destino->plan == Compilado::Plan::Nativo) return PiezaAritmetica{Valor(), *operandos++, e.operador};
            return PiezaAritmetica{CadenaContada(*e.destino->interpretado, operandos), nullptr, e.operador};
        },
        [&](std::size_t k) { return registros::TextoDe(registros::ElementoDe(registros::ElementoDe(*cadena.partes, k), 0)); });
    // A chain that failed at an operand took none of those after it: what
    // comes next reads past all of this chain's. Whatever the rule answers
    // but a number may be such a failure.
    if (!r.EsNumero()) operandos = inicio + OperandosDe(cadena);
    return r;
}

bool TEvaluadorFormulas::Calcular(Compilado& c, const Valor& variables, Valor& salida) {
    const Calculo& calculo = *c.calculo;
    if (profundidad_ + calculo.altura > kProfundidadMaxima) return false;
    // What LeerHoja reads, with its checks made once for all: the nesting
    // above, native forms that stay.
    const std::span<const NodoPlan* const> hojas = calculo.Hojas();
    const Valor* leidos[kMaxOperandos];
    for (std::size_t k = 0; k < hojas.size(); ++k) {
        leidos[k] = nativo::HojaEnSitio(*hojas[k], variables);
        if (!leidos[k]) {
            // Made again a few times at most (see kIntentos).
            c.calculo = nullptr;
            return false;
        }
    }
    // Under budgets, all the parts' steps at once, unless the budgets are
    // due to be looked at among them: then the parts take them one by one,
    // so that a budget passes at the very same step.
    if (vigilando_ && !presupuesto_.PasosSinRevision(calculo.pasos)) return false;
    const Valor* const* operandos = leidos;
    Interpretado& i = *c.interpretado;
    if (i.clase == Interpretado::Clase::Aritmetica) {
        salida = CadenaContada(i, operandos);
        return true;
    }
    const std::span<Enlace> enlaces = i.Enlaces();
    salida = ReglaSuma(enlaces.size(), [&](std::size_t k) {
        const Enlace& e = enlaces[k];
        if (e.destino->plan == Compilado::Plan::Nativo) return Valor(**operandos++);
        return CadenaContada(*e.destino->interpretado, operandos);
    });
    return true;
}

}  // namespace ovrin
