// Sums and arithmetic chains over operands read in place (see Cuenta in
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

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Nativo.h"
#include "evaluator/internal/Registros.h"
#include "evaluator/internal/Reglas.h"

namespace ovrin {

using nativo::Compilado;
using nativo::Cuenta;
using nativo::Enlace;
using nativo::Interpretado;

namespace {

// Operands read on the stack: longer sums are evaluated part by part.
constexpr std::size_t kMaxOperandos = 16;

// A part read in place once compiled: a literal or a plain variable.
bool EsHoja(const Enlace& e) {
    if (!e.resuelto || !e.destino || e.destino->plan != Compilado::Plan::Nativo) return false;
    const registros::Nodo clase = e.destino->raiz->clase;
    return clase == registros::Nodo::Valor || clase == registros::Nodo::Variable;
}

// A part that is an arithmetic chain, with no plan of its own.
const Interpretado* CadenaDe(const Enlace& e) {
    if (!e.resuelto || !e.destino || e.destino->plan != Compilado::Plan::Ninguno || !e.destino->interpretado) {
        return nullptr;
    }
    const Interpretado& i = *e.destino->interpretado;
    return i.clase == Interpretado::Clase::Aritmetica && i.aridadValida ? &i : nullptr;
}

// Adds the operands of the parts `enlaces` at nesting level `nivel` (the
// sum or chain being armed is at 0), chains taken apart; false when a part
// is neither an operand read in place nor such a chain.
bool Recoger(const std::vector<Enlace>& enlaces, int nivel, Cuenta& c) {
    for (const Enlace& e : enlaces) {
        if (EsHoja(e)) {
            // LeerHoja reads it only with two levels to spare.
            c.hojas.push_back(e.destino->raiz);
            c.altura = std::max(c.altura, nivel + 2);
            ++c.pasos;
            continue;
        }
        const Interpretado* cadena = CadenaDe(e);
        if (!cadena || !Recoger(cadena->enlaces, nivel + 1, c)) return false;
        ++c.pasos;
    }
    return true;
}

}  // namespace

void TEvaluadorFormulas::ArmarCuenta(Interpretado& i) {
    --i.intentosCuenta;
    if (i.clase == Interpretado::Clase::Aritmetica && !i.aridadValida) return;
    auto c = std::make_unique<Cuenta>();
    if (!Recoger(i.enlaces, 0, *c)) return;
    if (c->hojas.size() > kMaxOperandos) {
        i.intentosCuenta = 0;
        return;
    }
    i.cuenta = std::move(c);
}

// The chain's value from its operands, read in order from `operandos`
// (left past them).
Valor TEvaluadorFormulas::CadenaContada(const Interpretado& cadena, const Valor* const*& operandos) {
    return ReglaAritmetica(cadena.enlaces.size(), [&](std::size_t k) {
        const Enlace& e = cadena.enlaces[k];
        if (e.destino->plan == Compilado::Plan::Nativo) return PiezaAritmetica{Valor(), *operandos++, e.operador, e.texto};
        return PiezaAritmetica{CadenaContada(*e.destino->interpretado, operandos), nullptr, e.operador, e.texto};
    });
}

bool TEvaluadorFormulas::Contar(Interpretado& i, const Valor& variables, Valor& salida) {
    const Cuenta& c = *i.cuenta;
    if (profundidad_ + c.altura > kProfundidadMaxima) return false;
    // What LeerHoja reads, with its checks made once for all: the nesting
    // above, native forms that stay.
    const Valor* leidos[kMaxOperandos];
    for (std::size_t k = 0; k < c.hojas.size(); ++k) {
        leidos[k] = nativo::HojaEnSitio(*c.hojas[k], variables);
        if (!leidos[k]) {
            // Operands that are not numbers where they lie (a missing name, a
            // user variable's formula) may stay so: made again a few times
            // at most.
            i.cuenta.reset();
            return false;
        }
    }
    // Under budgets, all the parts' steps at once, unless the budgets are
    // due to be looked at among them: then the parts take them one by one,
    // so that a budget passes at the very same step.
    if (vigilando_ && !presupuesto_.PasosSinRevision(c.pasos)) return false;
    const Valor* const* operandos = leidos;
    if (i.clase == Interpretado::Clase::Aritmetica) {
        salida = CadenaContada(i, operandos);
        return true;
    }
    salida = ReglaSuma(i.enlaces.size(), [&](std::size_t k) {
        const Enlace& e = i.enlaces[k];
        if (e.destino->plan == Compilado::Plan::Nativo) return Valor(**operandos++);
        return CadenaContada(*e.destino->interpretado, operandos);
    });
    return true;
}

}  // namespace ovrin
