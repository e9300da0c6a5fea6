// Native compiled forms of plans and classifications (see internal/Nativo.h).
#include "evaluator/internal/Nativo.h"

#include <array>
#include <string>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Escaner.h"
#include "evaluator/internal/Operaciones.h"
#include "values/Ayudantes.h"
#include "values/Errores.h"

namespace ovrin {

using nativo::Compilado;
using nativo::Condicion;
using nativo::Enlace;
using nativo::Interpretado;
using nativo::NodoPlan;

namespace {

const Valor& Campo(const ValorHash& h, std::string_view clave) {
    static const Valor kNil;
    const Valor* v = h.Buscar(clave);
    return v ? *v : kNil;
}

std::string_view TextoDe(const Valor& v) { return v.EsTexto() ? v.ComoTexto() : std::string_view(); }

bool EsDeUsuario(std::string_view nombre) {
    return nombre.size() >= 4 && (nombre.substr(0, 4) == "VAR." || nombre.substr(0, 4) == "SUM.");
}

// Argument values of a call, on the stack for the usual few.
class Valores {
public:
    explicit Valores(std::size_t n) : n_(n) {
        if (n > pila_.size()) monton_.resize(n);
    }
    Valor& operator[](std::size_t i) { return n_ > pila_.size() ? monton_[i] : pila_[i]; }
    std::span<const Valor> Vista() const {
        return n_ > pila_.size() ? std::span<const Valor>(monton_) : std::span<const Valor>(pila_.data(), n_);
    }

private:
    std::size_t n_;
    std::array<Valor, 6> pila_;
    std::vector<Valor> monton_;
};

}  // namespace

namespace prueba_interna {
void UsarNativo(TEvaluadorFormulas& evaluador, bool si) {
    evaluador.usarNativo_ = si;
    evaluador.OlvidarCompilados();
}
}  // namespace prueba_interna

void TEvaluadorFormulas::OlvidarCompilados() { nativo_.reset(); }

TEvaluadorFormulas& TEvaluadorFormulas::LiberarFormasCompiladas() {
    OlvidarCompilados();
    textosHondos_.clear();
    return *this;
}

std::size_t TEvaluadorFormulas::FormasCompiladas() const noexcept { return nativo_ ? nativo_->porTexto.size() : 0; }

nativo::Almacen& TEvaluadorFormulas::Nativos() {
    // Only between evaluations: forms in use further up the stack stay put.
    if (limiteCompilados_ != 0 && profundidad_ == 0 && nativo_ && nativo_->porTexto.size() > limiteCompilados_)
        LiberarFormasCompiladas();
    nativo::Almacen* a = nativo_.get();
    if (!a || a->clasificaciones != hFormulaPlanCache.get() || a->planes != hExecutablePlanCache.get() ||
        a->constantes != hConstantes.get() || a->numConstantes != hConstantes->Tamano()) {
        nativo_ = std::make_unique<nativo::Almacen>();
        a = nativo_.get();
        a->clasificaciones = hFormulaPlanCache.get();
        a->planes = hExecutablePlanCache.get();
        a->constantes = hConstantes.get();
        a->numConstantes = hConstantes->Tamano();
    }
    return *a;
}

Compilado& TEvaluadorFormulas::Compilar(std::string_view texto) {
    nativo::Almacen& a = *nativo_;
    auto it = a.porTexto.find(texto);
    if (it != a.porTexto.end()) return *it->second;
    auto c = std::make_unique<Compilado>();
    c->texto = Valor::Texto(texto);
    Compilado& r = *c;
    a.porTexto.emplace(r.texto.ComoTexto(), std::move(c));
    return r;
}

// --- Plans ------------------------------------------------------------------------------

NodoPlan* TEvaluadorFormulas::NodoNativo(const Valor& nodo) {
    nativo::Almacen& a = *nativo_;
    a.nodos.push_back(std::make_unique<NodoPlan>());
    NodoPlan* n = a.nodos.back().get();
    if (!nodo.EsHash()) return n;  // Nada
    const ValorHash& h = nodo.ComoHash();
    const std::string_view tipo = TextoDe(Campo(h, "tipo"));
    auto hijosDe = [&](const Valor& lista) {
        if (!lista.EsArray()) return;
        for (const Valor& e : lista.ComoArray().Elementos()) n->hijos.push_back(NodoNativo(e));
    };
    // Texts are kept in the node's own Valor so that the views stay valid.
    auto texto = [&](const Valor& v) {
        n->valor = v.EsTexto() ? v : Valor::Texto(ovrin::ValorAString(v));
        n->texto = n->valor.ComoTexto();
    };
    if (tipo == "value") {
        n->clase = NodoPlan::Clase::Valor;
        n->valor = Campo(h, "valor");
    } else if (tipo == "variable") {
        n->clase = NodoPlan::Clase::Variable;
        texto(Campo(h, "nombre"));
        n->usuario = EsDeUsuario(n->texto);
    } else if (tipo == "comparison") {
        n->clase = NodoPlan::Clase::Comparacion;
        texto(Campo(h, "operator"));
        n->hijos = {NodoNativo(Campo(h, "left")), NodoNativo(Campo(h, "right"))};
    } else if (tipo == "not") {
        n->clase = NodoPlan::Clase::Not;
        n->hijos = {NodoNativo(Campo(h, "child"))};
    } else if (tipo == "and" || tipo == "or" || tipo == "sum") {
        n->clase = tipo == "and" ? NodoPlan::Clase::And : tipo == "or" ? NodoPlan::Clase::Or : NodoPlan::Clase::Suma;
        hijosDe(Campo(h, "children"));
    } else if (tipo == "if") {
        n->clase = NodoPlan::Clase::Si;
        n->hijos = {NodoNativo(Campo(h, "condition")), NodoNativo(Campo(h, "true")), NodoNativo(Campo(h, "false"))};
    } else if (tipo == "engine_function") {
        n->clase = NodoPlan::Clase::Motor;
        texto(Campo(h, "name"));
        const Valor& argumentos = Campo(h, "arguments");
        n->argumentos = argumentos.EsArray() ? &argumentos.ComoArray() : nullptr;
    } else if (tipo == "function") {
        n->clase = NodoPlan::Clase::Funcion;
        n->valor = Campo(h, "name");
        n->fila = TFuncFormulas::BuscarFuncion(TextoDe(n->valor));
        hijosDe(Campo(h, "children"));
    } else {
        n->clase = NodoPlan::Clase::Desconocido;
    }
    return n;
}

NodoPlan* TEvaluadorFormulas::RegistrarPlan(const Valor& plan) {
    nativo::Almacen& a = *nativo_;
    auto it = a.porPlan.find(&plan.ComoHash());
    if (it != a.porPlan.end()) return it->second.second;
    NodoPlan* raiz = NodoNativo(plan);
    a.porPlan.emplace(&plan.ComoHash(), std::make_pair(plan, raiz));
    return raiz;
}

Valor TEvaluadorFormulas::EvaluarNativo(const NodoPlan& n, const Valor& variables) {
    if (n.clase == NodoPlan::Clase::Nada) return Valor();
    Nivel nivel(*this);
    if (nivel.Excedido()) return ErrorTexto(errores::ExpresionNoValida());
    if (Agotado()) return Agotamiento();
    switch (n.clase) {
        case NodoPlan::Clase::Valor: return n.valor;
        case NodoPlan::Clase::Variable: {
            const ValorHash& h = variables.ComoHash();
            const Valor* v = h.Buscar(n.texto);
            if (!v) v = h.BuscarSinCaja(n.texto);
            if (!v) return NoEncontrada(n.texto);
            return n.usuario ? ResolverVariable(n.texto, *v, variables) : *v;
        }
        case NodoPlan::Clase::Comparacion: {
            Valor izquierda = EvaluarNativo(*n.hijos[0], variables);
            Valor derecha = EvaluarNativo(*n.hijos[1], variables);
            return Valor::Logico(operaciones::Comparar(izquierda, n.texto, derecha));
        }
        case NodoPlan::Clase::And:
            for (const NodoPlan* h : n.hijos) {
                if (!operaciones::Veraz(EvaluarNativo(*h, variables))) return Valor::Logico(false);
            }
            return Valor::Logico(true);
        case NodoPlan::Clase::Or:
            for (const NodoPlan* h : n.hijos) {
                if (operaciones::Veraz(EvaluarNativo(*h, variables))) return Valor::Logico(true);
            }
            return Valor::Logico(false);
        case NodoPlan::Clase::Not: return Valor::Logico(!operaciones::Veraz(EvaluarNativo(*n.hijos[0], variables)));
        case NodoPlan::Clase::Suma: {
            Valores valores(n.hijos.size());
            for (std::size_t i = 0; i < n.hijos.size(); ++i) valores[i] = EvaluarNativo(*n.hijos[i], variables);
            return vigilando_ ? SumarVigilado(valores.Vista()) : operaciones::AplicarSuma(valores.Vista());
        }
        case NodoPlan::Clase::Si: {
            const bool verdad = operaciones::Veraz(EvaluarNativo(*n.hijos[0], variables));
            return EvaluarNativo(*n.hijos[verdad ? 1 : 2], variables);
        }
        case NodoPlan::Clase::Motor: return MotorVista(n.texto, n.argumentos, variables);
        case NodoPlan::Clase::Funcion: {
            Valores valores(n.hijos.size());
            for (std::size_t i = 0; i < n.hijos.size(); ++i) valores[i] = EvaluarNativo(*n.hijos[i], variables);
            return LlamarBiblioteca(n.valor, valores.Vista(), n.fila);
        }
        case NodoPlan::Clase::Desconocido:
        case NodoPlan::Clase::Nada: break;
    }
    return Valor();
}

// --- Classifications --------------------------------------------------------------------------

namespace {

Enlace EnlaceA(const Valor& texto) { return Enlace{TextoDe(texto), {}, nullptr, false}; }

Condicion CondicionDe(const Valor& texto) {
    Condicion c;
    const std::string_view t = escaner::Recortar(TextoDe(texto));
    if (t.empty()) {
        c.fija = true;
    } else {
        c.fija = operaciones::PalabraDeVerdad(t);
    }
    c.enlace = Enlace{t, {}, nullptr, false};
    return c;
}

}  // namespace

void TEvaluadorFormulas::PrepararInterpretado(Compilado& c) {
    auto i = std::make_unique<Interpretado>();
    i->registro = Clasificar(c.texto.ComoTexto());
    const ValorHash& r = i->registro.ComoHash();
    const std::string_view tipo = TextoDe(Campo(r, "tipo"));
    auto partes = [&](std::string_view clave) -> const std::vector<Valor>* {
        const Valor& v = Campo(r, clave);
        return v.EsArray() ? &v.ComoArray().Elementos() : nullptr;
    };
    using C = Interpretado::Clase;
    if (tipo == "not") {
        i->clase = C::Not;
        i->condiciones.push_back(CondicionDe(Campo(r, "expresion")));
    } else if (tipo == "or" || tipo == "and") {
        i->clase = tipo == "or" ? C::Or : C::And;
        if (auto p = partes("partes")) {
            for (const Valor& e : *p) i->condiciones.push_back(CondicionDe(e));
        }
    } else if (tipo == "comparacion") {
        i->clase = C::Comparacion;
        i->enlaces = {EnlaceA(Campo(r, "left")), EnlaceA(Campo(r, "right"))};
        i->operador = TextoDe(Campo(r, "operator"));
    } else if (tipo == "suma") {
        i->clase = C::Suma;
        if (auto p = partes("partes")) {
            for (const Valor& e : *p) i->enlaces.push_back(EnlaceA(e));
        }
    } else if (tipo == "aritmetica") {
        i->clase = C::Aritmetica;
        if (auto p = partes("partes")) {
            for (const Valor& par : *p) {
                const std::vector<Valor>* e = par.EsArray() ? &par.ComoArray().Elementos() : nullptr;
                static const Valor kNil;
                const Valor& operando = (e && !e->empty()) ? (*e)[0] : kNil;
                const Valor& operador = (e && e->size() >= 2) ? (*e)[1] : kNil;
                i->enlaces.push_back(EnlaceA(operando));
                i->operandos.push_back(TextoDe(operando));
                const std::string_view op = TextoDe(operador);
                // '-', '*' or '/'; 'x' stands for any other operator text.
                i->operadores.push_back(op.size() == 1 && (op[0] == '-' || op[0] == '*' || op[0] == '/') ? op[0]
                                                                                                           : 'x');
            }
        }
        i->aridadValida = partes("partes") != nullptr;
    } else if (tipo == "funcion") {
        const std::string_view clave = TextoDe(Campo(r, "clave"));
        const Valor& argumentos = Campo(r, "argumentos");
        const std::vector<Valor>* args = argumentos.EsArray() ? &argumentos.ComoArray().Elementos() : nullptr;
        i->nombre = Campo(r, "funcion");
        if (clave == "IF" || clave == "COND" || clave == "IIF") {
            i->clase = C::Si;
            i->aridadValida = args && args->size() == 3;
            if (i->aridadValida) {
                i->condiciones.push_back(CondicionDe((*args)[0]));
                i->enlaces = {EnlaceA((*args)[1]), EnlaceA((*args)[2])};
            }
        } else if (EsMotor(TextoDe(i->nombre))) {
            i->clase = C::Motor;
            i->argumentos = args ? &argumentos.ComoArray() : nullptr;
        } else {
            i->clase = C::Funcion;
            i->fila = TFuncFormulas::BuscarFuncion(TextoDe(i->nombre));
            if (args) {
                for (const Valor& a : *args) {
                    i->enlaces.push_back(EnlaceA(a));
                    i->vacios.push_back(TextoDe(a).empty());
                }
            }
        }
    } else {
        i->clase = C::Operando;
    }
    c.interpretado = std::move(i);
}

Valor TEvaluadorFormulas::EvaluarEnlace(Enlace& e, const Valor& variables) {
    if (!e.resuelto) {
        e.limpio = escaner::QuitarParentesis(e.texto);
        e.destino = e.limpio.empty() ? nullptr : &Compilar(e.limpio);
        e.resuelto = true;
    }
    if (!e.destino) return Valor::Texto("");
    Nivel nivel(*this);
    if (nivel.Excedido()) return ErrorExpresion(e.limpio);
    return EvaluarCompilado(*e.destino, variables);
}

TEvaluadorFormulas::Motivo TEvaluadorFormulas::MotivoDe(Condicion& c, const Valor& variables) {
    if (c.fija) return *c.fija ? Motivo::Cumple : Motivo::Falsa;
    Valor r = EvaluarEnlace(c.enlace, variables);
    if (r.EsTexto() && errores::ContieneError(r.ComoTexto())) return Motivo::NoValida;
    return operaciones::Veraz(r) ? Motivo::Cumple : Motivo::Falsa;
}

Valor TEvaluadorFormulas::EvaluarInterpretado(Compilado& c, const Valor& variables) {
    if (Agotado()) return Agotamiento();
    Interpretado& i = *c.interpretado;
    using C = Interpretado::Clase;
    switch (i.clase) {
        case C::Operando: return ResolverOperando(c.texto.ComoTexto(), variables);
        case C::Not: return Valor::Logico(MotivoDe(i.condiciones[0], variables) != Motivo::Cumple);
        case C::Or:
            for (Condicion& k : i.condiciones) {
                if (MotivoDe(k, variables) == Motivo::Cumple) return Valor::Logico(true);
            }
            return Valor::Logico(false);
        case C::And:
            for (Condicion& k : i.condiciones) {
                if (MotivoDe(k, variables) != Motivo::Cumple) return Valor::Logico(false);
            }
            return Valor::Logico(true);
        case C::Comparacion: {
            Valor izquierda = EvaluarEnlace(i.enlaces[0], variables);
            Valor derecha = EvaluarEnlace(i.enlaces[1], variables);
            return Valor::Logico(operaciones::Comparar(izquierda, i.operador, derecha));
        }
        case C::Suma: {
            Valores valores(i.enlaces.size());
            for (std::size_t k = 0; k < i.enlaces.size(); ++k) valores[k] = EvaluarEnlace(i.enlaces[k], variables);
            return vigilando_ ? SumarVigilado(valores.Vista()) : operaciones::AplicarSuma(valores.Vista());
        }
        case C::Aritmetica: return AritmeticaNativa(i, variables);
        case C::Si: {
            if (i.aridadValida) {
                const Motivo m = MotivoDe(i.condiciones[0], variables);
                if (m != Motivo::NoValida) return EvaluarEnlace(i.enlaces[m == Motivo::Cumple ? 0 : 1], variables);
            }
            return ErrorTexto(errores::IIfNoValida(c.texto.ComoTexto()));
        }
        case C::Motor: return MotorVista(TextoDe(i.nombre), i.argumentos, variables);
        case C::Funcion: {
            Valores valores(i.enlaces.size());
            for (std::size_t k = 0; k < i.enlaces.size(); ++k) {
                valores[k] = i.vacios[k] ? Valor::Texto("") : EvaluarEnlace(i.enlaces[k], variables);
            }
            return LlamarBiblioteca(i.nombre, valores.Vista(), i.fila);
        }
    }
    return Valor();
}

Valor TEvaluadorFormulas::AritmeticaNativa(Interpretado& i, const Valor& variables) {
    if (!i.aridadValida) return ErrorTexto(errores::ExpresionNoValida());
    Valor acumulado;
    bool hay = false;
    for (std::size_t k = 0; k < i.enlaces.size(); ++k) {
        Valor valor = EvaluarEnlace(i.enlaces[k], variables);
        if (!hay) {
            acumulado = std::move(valor);
            hay = true;
            continue;
        }
        const char op = i.operadores[k];
        const bool numericos = ovrin::EsNumerico(acumulado) && ovrin::EsNumerico(valor);
        if (op == '-' && !numericos) {
            if (!oFuncFormulas) return ErrorExpresion(i.operandos[k]);
            Valor dias = oFuncFormulas->DateDifference(acumulado, valor);
            if (!ovrin::EsNumerico(dias)) return ErrorExpresion(i.operandos[k]);
            acumulado = std::move(dias);
            continue;
        }
        if (!numericos) return ErrorExpresion(i.operandos[k]);
        acumulado = op == 'x' ? operaciones::Releer(acumulado)
                              : operaciones::Operar(operaciones::Releer(acumulado), op, operaciones::Releer(valor));
    }
    if (!hay || !ovrin::EsNumerico(acumulado)) return ErrorTexto(errores::ExpresionNoValida());
    return operaciones::Integral(acumulado);
}

// --- Entry from the pipeline ------------------------------------------------------------------

Valor TEvaluadorFormulas::EvaluarCompilado(Compilado& c, const Valor& variables) {
    if (c.plan == Compilado::Plan::Desconocido) {
        Valor plan = PlanCompilado(c.texto.ComoTexto());
        if (plan.EsHash()) {
            c.raiz = RegistrarPlan(plan);
            c.planValor = std::move(plan);
            c.plan = Compilado::Plan::Nativo;
        } else {
            c.plan = DemasiadoHondo(c.texto.ComoTexto()) ? Compilado::Plan::Hondo : Compilado::Plan::Ninguno;
        }
    }
    if (c.plan == Compilado::Plan::Nativo) return EvaluarNativo(*c.raiz, variables);
    if (c.plan == Compilado::Plan::Hondo) return ErrorExpresion(c.texto.ComoTexto());
    if (!c.interpretado) PrepararInterpretado(c);
    return EvaluarInterpretado(c, variables);
}

}  // namespace ovrin
