// The evaluator's native compiled forms.
//
// Every text that the pipeline evaluates gets, on first use, a `Compilado`:
// its executable plan turned into a tree of C++ nodes (no hash look-ups,
// no tipo texts, library functions resolved to their row), and/or its
// classification turned into direct links to the compiled forms of its
// parts. They are built exactly when the pipeline would first build the
// cached plan or classification they come from, so the visible caches
// (hExecutablePlanCache, hFormulaPlanCache) fill the same way, and they give
// the same values, error values and `cLastError` as the plan and
// classification records do. They are dropped whenever those caches (or the
// constants) are replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "evaluator/internal/Registros.h"
#include "evaluator/internal/Zona.h"
#include "values/Valor.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {

class TEvaluadorFormulas;

namespace nativo {

struct Compilado;

// What the answers of the library's functions depend on besides their
// arguments: which library, which functions are switched off, and the mask
// plans stored in it.
struct SelloBiblioteca {
    const void* biblioteca = nullptr;
    std::uint64_t apagadas = 0;
    ValorHash::Sello mascaras{};
    std::uint64_t presupuestos = 0;  // the budgets read, under budgets; 0 without
    bool operator==(const SelloBiblioteca&) const = default;
};

// The states of the library seen lately, by number: remembered answers keep
// the number of the state they were made in (8 bytes instead of the 40 of
// the state). Numbers are never reused; a state seen again while it is one
// of the last two keeps its number, one seen again later gets a new one
// (its remembered answers are then simply not given again).
class EstadosBiblioteca {
public:
    std::uint64_t NumeroDe(const SelloBiblioteca& sello) noexcept {
        if (sello == ultimos_[0].sello) return ultimos_[0].numero;
        return Otro(sello);
    }

private:
    std::uint64_t Otro(const SelloBiblioteca& sello) noexcept;
    struct Estado {
        SelloBiblioteca sello;
        std::uint64_t numero = 0;
    };
    Estado ultimos_[2];
    std::uint64_t numeros_ = 0;
};

// The last answer of one call, in a plan, to a library function whose
// answer follows from its arguments (see Memoria for whole plans): the
// arguments are still evaluated every time, and identical ones give that
// answer without calling the library again. Useful where the plan as a
// whole cannot be remembered (it reads "VAR." names, or fields that change).
struct RecuerdoLlamada {
    std::vector<Valor> argumentos;
    Valor resultado;
    bool lleno = false;
    int fallos = 0;
    std::uint64_t estado = 0;  // EstadosBiblioteca's number of the library's state
};

// A node of a native plan; mirrors one PlanEjecutable node. Nodes live in
// the store's pool (Almacen::nodos), children in a row, and the fields that
// only one kind uses share their room: 40 bytes a node.
struct NodoPlan {
    NodoPlan() noexcept {}
    NodoPlan(const NodoPlan&) = delete;
    NodoPlan& operator=(const NodoPlan&) = delete;
    ~NodoPlan();

    registros::Nodo clase = registros::Nodo::Nada;
    bool usuario = false;  // Variable: the name starts with "VAR." or "SUM."
    // Funcion: calls so far without a RecuerdoLlamada (kSinRecuerdo: one
    // whose answer does not follow from its arguments alone).
    static constexpr std::uint8_t kSinRecuerdo = 0xFF;
    mutable std::uint8_t vistas = 0;
    std::int8_t fila = -1;  // Funcion: FilaDe its name
    static constexpr std::uint32_t kNinguna = 0xFFFFFFFF;
    union {
        std::uint32_t cuenta = 0;     // the kinds with children: how many
        // Variable: where the name was found last time (kNinguna: nowhere),
        // in the set with the key layout `sello`.
        mutable std::uint32_t pista;
    };
    // Valor: the value; Variable, Motor, Funcion: the name; Comparacion: the
    // operator (always a text but for Valor).
    ovrin::Valor valor;
    struct Ramas {
        NodoPlan* hijos = nullptr;             // Comparacion: left, right; Not: child; Si: condition, true, false
        RecuerdoLlamada* recuerdo = nullptr;   // Funcion, owned
    };
    union {
        mutable Ramas ramas{};           // the kinds with children
        mutable ValorHash::Sello sello;  // Variable
        ovrin::Valor argumentos;         // Motor: the argument texts (an array, or nil)
    };

    std::string_view Texto() const noexcept { return valor.ComoTexto(); }
    // The k-th child of a node of a kind with children.
    const NodoPlan& Hijo(std::size_t k) const noexcept { return ramas.hijos[k]; }
    // The children of a node of any kind.
    std::span<const NodoPlan> Hijos() const noexcept {
        if (clase == registros::Nodo::Variable || clase == registros::Nodo::Motor) return {};
        return {ramas.hijos, cuenta};
    }
    // Gives the node its kind, making the kind's own fields.
    void Hacer(registros::Nodo c);
};

// A reference from an interpretive form to a part's text, evaluated as the
// pipeline evaluates any text: unwrapped, "" when empty, its compiled form
// otherwise (resolved on first use). 16 bytes.
struct Enlace {
    union {
        // Until resolved: the text as the classification holds it (a
        // condition part: trimmed), `largo` bytes.
        const char* texto = nullptr;
        // Once resolved: the part's form; nullptr when the text is empty
        // once unwrapped.
        Compilado* destino;
    };
    std::uint32_t largo = 0;
    bool resuelto = false;
    char operador = 0;  // Aritmetica: the operator after this operand ('-', '*', '/' or 0)
    // A condition part ("CumpleCondicion" of a text): blank holds, a truth
    // word decides without evaluation, anything else is evaluated.
    enum class Fija : std::uint8_t { No, Cumple, Falla } fija = Fija::No;

    std::string_view Texto() const noexcept { return {texto, largo}; }  // until resolved
};

// A sum or an arithmetic chain whose operands are all literals or plain
// variables, or chains of such (a chain is split at its weakest operator,
// so "B / 4 - C" is a chain over "B / 4" and "C"), once every part has its
// native form: its operands are read where they lie, all of them before
// anything is computed, and the chains and the sum are worked out by the
// same rules, without evaluating each part on its own. It lies in the
// store's zone with its operands' nodes right after it.
struct Calculo {
    std::uint32_t altura = 0;  // the nesting levels the part-by-part evaluation goes down
    std::uint32_t cuantas = 0;  // how many operands follow
    // Under budgets, the steps the part-by-part evaluation takes after the
    // sum's own: one per chain and one per operand.
    std::uint64_t pasos = 0;

    // Every operand's node, in evaluation order.
    std::span<const NodoPlan* const> Hojas() const noexcept {
        return {std::launder(reinterpret_cast<const NodoPlan* const*>(this + 1)), cuantas};
    }
};

// The interpretive form of a text, made from its classification when it has
// no plan. It lies in the store's zone with its links right after it.
struct Interpretado {
    enum class Clase : std::uint8_t { Operando, Not, Or, And, Comparacion, Suma, Aritmetica, Si, Motor, Funcion };
    Clase clase = Clase::Operando;
    bool aridadValida = false;     // Si: exactly three arguments; Aritmetica: parts to read
    std::int8_t fila = -1;         // Funcion: as NodoPlan::fila
    std::uint32_t cuenta = 0;      // how many links follow
    Ref<ValorHash> registro;       // the classification: keeps what the form points into alive
    union {
        const ovrin::Valor* nombre = nullptr;  // Motor, Funcion: the name, in the record
        const ovrin::Valor* operador;          // Comparacion: the operator, in the record
        const ovrin::Valor* partes;            // Aritmetica: the (operand, operator) pairs, in the record
    };

    // Not: the condition; Or, And: the conditions; Si: the condition, then
    // the two branches (none when the arity is wrong); Comparacion: left,
    // right; Suma, Aritmetica, Funcion: the parts.
    std::span<Enlace> Enlaces() noexcept { return {std::launder(reinterpret_cast<Enlace*>(this + 1)), cuenta}; }
    // One with `cuenta` empty links, in the zone.
    static Interpretado* Nuevo(Zona& zona, std::size_t cuenta);
};

// The library's row of a function name as the forms keep it: -1 when it
// has none (the catalogue has at most 64 rows; a row past what the field
// holds would be looked up by name).
std::int8_t FilaDe(std::string_view nombre) noexcept;

// A variable of a plan node by its exact name, else by the name in any case.
// Out of line: the name looked up afresh, and where it led remembered.
const ovrin::Valor* BuscarVariableDeNuevo(const ValorHash& h, const NodoPlan& n);
// Inline: every record's reads take the remembered place.
inline const ovrin::Valor* BuscarVariable(const ValorHash& h, const NodoPlan& n) {
    if (n.sello != h.SelloClaves()) return BuscarVariableDeNuevo(h, n);
    return n.pista == NodoPlan::kNinguna ? nullptr : &h.Entradas()[n.pista].second;
}
// The value of a literal or plain variable node where it lies; nullptr for
// any other node, a missing name, or a user variable's formula.
inline const ovrin::Valor* HojaEnSitio(const NodoPlan& n, const ovrin::Valor& variables) {
    if (n.clase == registros::Nodo::Valor) return &n.valor;
    if (n.clase != registros::Nodo::Variable) return nullptr;
    const ovrin::Valor* v = BuscarVariable(variables.ComoHash(), n);
    // A user variable's text is a formula of its own: the full path
    // resolves it. Any other value of such a name is the value.
    return v && n.usuario && v->EsTexto() ? nullptr : v;
}

// The last answer of a plan that reads only variables (none of "VAR." or
// "SUM.") and calls only library functions whose answer follows from their
// arguments: while the variables it reads hold identical values, and nothing
// the calls depend on has changed, the plan would answer the same again.
// Layout formulas are evaluated over and over with their inputs unchanged
// (a header's user variables at every detail record). A plan whose inputs
// keep changing stops being remembered after a few misses.
// It lies in the store's zone with its reads right after it: 32 bytes and
// 24 a read.
struct Memoria {
    // One per variable node: what it read last time. Whether the name was
    // found rides in the lowest bit of the node's address (nodes are aligned
    // to 8).
    class Lectura {
    public:
        explicit Lectura(const NodoPlan& nodo) noexcept : nodo_(reinterpret_cast<std::uintptr_t>(&nodo)) {}
        const NodoPlan& Nodo() const noexcept { return *reinterpret_cast<const NodoPlan*>(nodo_ & ~kHallada); }
        bool Hallada() const noexcept { return (nodo_ & kHallada) != 0; }
        const Valor& Leido() const noexcept { return valor_; }
        // What the node read: the value found, or nullptr when the name was not.
        void Anotar(const Valor* v) {
            nodo_ = (nodo_ & ~kHallada) | (v ? kHallada : 0);
            valor_ = v ? *v : Valor();
        }

    private:
        static constexpr std::uintptr_t kHallada = 1;
        std::uintptr_t nodo_;
        Valor valor_;
    };
    static constexpr std::size_t kLecturasMaximas = UINT16_MAX;  // a plan reading more is not remembered
    static constexpr std::uint64_t kPasosMaximos = UINT32_MAX;   // an answer that took more is not kept

    std::uint16_t cuenta = 0;        // how many reads follow
    std::uint8_t profundidad = 0;    // the nesting level it was evaluated at
    std::uint8_t fallos : 7 = 0;
    bool llena : 1 = false;
    std::uint32_t pasos = 0;         // under budgets: the steps its evaluation took
    std::uint64_t estado = 0;        // EstadosBiblioteca's number of the library's state
    Valor resultado;

    ~Memoria() { std::destroy_n(Lecturas().data(), cuenta); }
    std::span<Lectura> Lecturas() noexcept {
        return {std::launder(reinterpret_cast<Lectura*>(this + 1)), cuenta};
    }
    // One with a read for each of `nodos` (at most kLecturasMaximas), in the zone.
    static Memoria* Nuevo(Zona& zona, std::span<const NodoPlan* const> nodos);
};

struct Compilado {
    Compilado() noexcept {}
    Compilado(const Compilado&) = delete;
    Compilado& operator=(const Compilado&) = delete;
    ~Compilado();

    ovrin::Valor texto;       // the unwrapped text, owner of the key
    // Nuevo: never evaluated; Visto: evaluated once, by the reference path.
    // Hondo: too tall for a plan, answered by the nesting error.
    enum class Plan : std::uint8_t { Nuevo, Visto, Ninguno, Nativo, Hondo } plan = Plan::Nuevo;
    // Nativo: evaluations so far without a Memoria (kSinMemoria: a plan that
    // can never be remembered). Ninguno, a sum or chain: tries so far at
    // making its Calculo.
    static constexpr std::uint8_t kSinMemoria = 0xFF;
    std::uint8_t vistas = 0;
    union {
        // Nativo: the native tree, which holds everything it reads of its plan.
        NodoPlan* raiz = nullptr;
        // Ninguno: the interpretive form once made, in the store's zone.
        Interpretado* interpretado;
    };
    union {
        Memoria* memoria = nullptr;  // Nativo: a plan that may be remembered, in the store's zone
        Calculo* calculo;            // Ninguno: a sum or chain worked out at once, in the store's zone
    };
};

// The compiled forms by their text: an open-addressing table of the forms'
// numbers (4 bytes a slot), the forms in blocks of the store, instead of a
// node and a form allocated apart for each text. Forms are never removed
// but all together, with the store.
class Compilados {
public:
    Compilados() = default;
    Compilados(const Compilados&) = delete;
    Compilados& operator=(const Compilados&) = delete;

    Compilado* Buscar(std::string_view texto) const noexcept;
    // A new form for a text the table does not hold.
    Compilado& Nuevo(ovrin::Valor texto);
    std::size_t Tamano() const noexcept { return cuantos_; }

private:
    static constexpr std::size_t kPorBloque = 64;
    Compilado& Forma(std::uint32_t numero) const noexcept { return bloques_[numero / kPorBloque][numero % kPorBloque]; }
    std::size_t Ranura(std::string_view texto) const noexcept;  // where the text is, or would go
    void Crecer();
    std::vector<std::uint32_t> ranuras_;  // a power of two of them: 1 + a form's number, 0 when free
    std::vector<std::unique_ptr<Compilado[]>> bloques_;
    std::size_t cuantos_ = 0;
};

// Everything compiled by one evaluator, tied to the cache objects it was
// built against.
struct Almacen {
    Almacen();
    ~Almacen();
    Almacen(const Almacen&) = delete;
    Almacen& operator=(const Almacen&) = delete;

    std::uint64_t numero = 0;  // one per store the evaluator made, never reused
    const ValorHash* clasificaciones = nullptr;
    const ValorHash* planes = nullptr;
    const ValorHash* constantes = nullptr;
    std::size_t numConstantes = 0;
    Zona zona;  // before what lives in it, which goes first
    Compilados porTexto;
    // Native trees of plans met through CompileFormulaPlan, by identity
    // (with the plan, so that no other hash takes its address). The plans
    // of texts are not registered: the texts' forms hold their trees.
    std::unordered_map<const ValorHash*, std::pair<ovrin::Valor, NodoPlan*>> porPlan;
    Bloques<NodoPlan> nodos;
    EstadosBiblioteca estados;
};

}  // namespace nativo

namespace prueba_interna {
// Switches the native compiled forms on or off (the reference path).
void UsarNativo(TEvaluadorFormulas& evaluador, bool si);
}  // namespace prueba_interna

}  // namespace ovrin
