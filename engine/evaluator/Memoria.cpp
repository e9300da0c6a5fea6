// Remembered answers of native plans (see nativo::Memoria).
#include <array>
#include <bit>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "evaluator/TEvaluadorFormulas.h"
#include "evaluator/internal/Nativo.h"
#include "evaluator/internal/Reglas.h"
#include "functions/TFuncFormulas.h"
#include "values/Ayudantes.h"

namespace ovrin {

using nativo::Compilado;
using nativo::Memoria;
using nativo::NodoPlan;
using TipoNodo = registros::Nodo;

namespace {

// Library functions whose answer follows from their arguments alone: no
// clock, no files, no warnings.
bool FuncionPura(int fila) {
    static const std::array<int, 36> kFilas = [] {
        constexpr std::string_view kPuras[] = {
            "ABS",   "ADDDAYS", "ALLTRIM", "AT",    "CHR",    "CONTAINS", "CTOD",   "DATEYMD",   "DOW",
            "DTOC",  "DTOS",    "EMPTY",   "EXP10", "INT",    "ISNULL",   "LEFT",   "LEN",       "LOWER",
            "LTRIM", "MAX",     "MONTH",   "RAT",   "STRPOS", "RIGHT",    "RGB",    "ROUND",     "RTRIM",
            "STOD",  "STR",     "STRTRAN", "SUBSTR", "UPPER", "VAL",      "YEAR",   "TRANSFORM", "NULL"};
        std::array<int, 36> filas{};
        for (std::size_t i = 0; i < filas.size(); ++i) filas[i] = TFuncFormulas::BuscarFuncion(kPuras[i]);
        return filas;
    }();
    if (fila < 0) return false;
    for (int f : kFilas)
        if (f == fila) return true;
    return false;
}

// Whether the plan may be remembered, gathering its variable nodes.
bool Recordable(const NodoPlan& n, std::vector<const NodoPlan*>& lecturas) {
    switch (n.clase) {
        case TipoNodo::Valor: break;
        case TipoNodo::Variable:
            if (n.usuario) return false;
            lecturas.push_back(&n);
            break;
        case TipoNodo::Funcion:
            if (!FuncionPura(n.fila)) return false;
            break;
        case TipoNodo::Comparacion:
        case TipoNodo::Not:
        case TipoNodo::And:
        case TipoNodo::Or:
        case TipoNodo::Suma:
        case TipoNodo::Si: break;
        case TipoNodo::Motor:
        case TipoNodo::Desconocido:
        case TipoNodo::Nada: return false;
    }
    for (const NodoPlan& h : n.Hijos())
        if (!Recordable(h, lecturas)) return false;
    return true;
}

bool Escalar(const Valor& v) {
    switch (v.Tipo()) {
        case TipoValor::Nil:
        case TipoValor::Logico:
        case TipoValor::Numero:
        case TipoValor::Texto:
        case TipoValor::Fecha:
        case TipoValor::Marca: return true;
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: return false;
    }
    return false;
}

constexpr int kFallosParaOlvidar = 3;

}  // namespace

static_assert(TEvaluadorFormulas::kProfundidadMaxima <= UINT8_MAX, "Memoria::profundidad holds any level");
static_assert(alignof(NodoPlan) > 1, "a read keeps a flag in the node's address");
static_assert(sizeof(Memoria) % alignof(Memoria::Lectura) == 0 && alignof(Memoria) <= nativo::Zona::kAlineacion);

Memoria* Memoria::Nuevo(nativo::Zona& zona, std::span<const NodoPlan* const> nodos) {
    void* p = zona.Reservar(sizeof(Memoria) + nodos.size() * sizeof(Lectura));
    auto* m = ::new (p) Memoria();
    auto* lecturas = reinterpret_cast<Lectura*>(m + 1);
    for (std::size_t k = 0; k < nodos.size(); ++k) ::new (lecturas + k) Lectura(*nodos[k]);
    m->cuenta = static_cast<std::uint16_t>(nodos.size());
    return m;
}

std::uint64_t nativo::EstadosBiblioteca::Otro(const SelloBiblioteca& sello) noexcept {
    std::swap(ultimos_[0], ultimos_[1]);
    if (sello != ultimos_[0].sello) ultimos_[0] = {sello, ++numeros_};
    return ultimos_[0].numero;
}

Valor TEvaluadorFormulas::EvaluarPlanRecordado(Compilado& c, const Valor& variables) {
    // Under budgets an answer is given again only when the steps its
    // evaluation took fit before the budgets are next looked at: it takes
    // them, and no budget can pass among them. Otherwise the plan is
    // evaluated, so that a budget passes at the very step, and with the very
    // values in between, that it would have. An answer whose evaluation
    // passed a budget is not kept, and none is given again once one is passed.
    if (!oFuncFormulas || !variables.EsHash() || Pasado())
        return EvaluarNativo(*c.raiz, variables);
    // Made at the second native evaluation: many parts are evaluated once.
    if (!c.memoria) {
        if (c.vistas < 1) {
            ++c.vistas;
            return EvaluarNativo(*c.raiz, variables);
        }
        if (c.vistas == Compilado::kSinMemoria) return EvaluarNativo(*c.raiz, variables);
        std::vector<const NodoPlan*> lecturas;
        if (!Recordable(*c.raiz, lecturas) || lecturas.size() > Memoria::kLecturasMaximas) {
            c.vistas = Compilado::kSinMemoria;
            return EvaluarNativo(*c.raiz, variables);
        }
        c.memoria = Memoria::Nuevo(nativo_->zona, lecturas);
    }
    Memoria& m = *c.memoria;
    if (m.fallos >= kFallosParaOlvidar) return EvaluarNativo(*c.raiz, variables);

    const ValorHash& vars = variables.ComoHash();
    const std::span<Memoria::Lectura> lecturas = m.Lecturas();
    auto leer = [&](std::size_t k) { return nativo::BuscarVariable(vars, lecturas[k].Nodo()); };
    const std::uint64_t estado = nativo_->estados.NumeroDe(SelloDeBiblioteca());
    if (m.llena && profundidad_ <= m.profundidad && m.estado == estado) {
        bool iguales = true;
        for (std::size_t k = 0; k < lecturas.size() && iguales; ++k) {
            const Valor* v = leer(k);
            iguales = v ? (lecturas[k].Hallada() && Identicos(*v, lecturas[k].Leido())) : !lecturas[k].Hallada();
        }
        if (iguales && (!vigilando_ || presupuesto_.PasosSinRevision(m.pasos))) {
            m.fallos = 0;
            return m.resultado;
        }
    }

    const std::uint64_t errores = erroresEscritos_;
    const std::uint64_t antes = vigilando_ ? presupuesto_.Dados() : 0;
    Valor r = EvaluarNativo(*c.raiz, variables);
    ++m.fallos;
    m.llena = false;
    // An answer that wrote an error, or that callers could change in place,
    // is not kept.
    if (erroresEscritos_ != errores || !Escalar(r) || Pasado()) return r;
    const std::uint64_t pasos = vigilando_ ? presupuesto_.Dados() - antes : 0;
    if (pasos > Memoria::kPasosMaximos) return r;
    m.pasos = static_cast<std::uint32_t>(pasos);
    for (std::size_t k = 0; k < lecturas.size(); ++k) {
        const Valor* v = leer(k);
        if (v && !Escalar(*v)) return r;
        lecturas[k].Anotar(v);
    }
    m.resultado = r;
    m.profundidad = static_cast<std::uint8_t>(profundidad_);
    m.estado = estado;
    m.llena = true;
    return r;
}

nativo::SelloBiblioteca TEvaluadorFormulas::SelloDeBiblioteca() const {
    const auto& mascaras = oFuncFormulas->hTransformPlanCache;
    return {oFuncFormulas.get(), oFuncFormulas->Apagadas(), mascaras ? mascaras->SelloActual() : ValorHash::Sello{},
            vigilando_ ? presupuestosLeidos_ : 0};
}

Valor TEvaluadorFormulas::LlamadaRecordada(const NodoPlan& n, const Valor& variables) {
    auto hijo = [&](std::size_t k) { return EvaluarNativo(n.Hijo(k), variables); };
    auto llamar = [&] { return ReglaLlamada(n.valor, n.fila, n.cuenta, hijo); };
    // A call takes no steps of its own; under budgets its answer is kept
    // only when the call passed none (see EvaluarPlanRecordado).
    if (n.vistas == NodoPlan::kSinRecuerdo || !oFuncFormulas || Pasado()) return llamar();
    // Made at the second call: most calls are made once.
    nativo::RecuerdoLlamada*& recuerdo = n.ramas.recuerdo;
    if (!recuerdo) {
        if (!FuncionPura(n.fila)) {
            n.vistas = NodoPlan::kSinRecuerdo;
            return llamar();
        }
        if (n.vistas++ < 1) return llamar();
        recuerdo = new nativo::RecuerdoLlamada();
    }
    nativo::RecuerdoLlamada& m = *recuerdo;
    if (m.fallos >= kFallosParaOlvidar) return llamar();

    // The arguments are evaluated as always: they may write errors of their own.
    const std::size_t cuantos = n.cuenta;
    reglas::Valores argumentos(cuantos);
    for (std::size_t k = 0; k < cuantos; ++k) argumentos[k] = hijo(k);
    const std::uint64_t estado = nativo_->estados.NumeroDe(SelloDeBiblioteca());
    if (m.lleno && m.estado == estado && !Pasado()) {
        bool iguales = true;
        for (std::size_t k = 0; k < cuantos && iguales; ++k) iguales = Identicos(argumentos[k], m.argumentos[k]);
        if (iguales) {
            m.fallos = 0;
            return m.resultado;
        }
    }

    const std::uint64_t errores = erroresEscritos_;
    Valor r = LlamarBiblioteca(n.valor, argumentos.Vista(), n.fila);
    ++m.fallos;
    m.lleno = false;
    // An answer that wrote an error, or that callers could change in place,
    // is not kept; nor are arguments that are containers.
    if (erroresEscritos_ != errores || !Escalar(r) || Pasado()) return r;
    for (std::size_t k = 0; k < cuantos; ++k)
        if (!Escalar(argumentos[k])) return r;
    const auto vista = argumentos.Vista();
    m.argumentos.assign(vista.begin(), vista.end());
    m.resultado = r;
    m.estado = estado;
    m.lleno = true;
    return r;
}

}  // namespace ovrin
