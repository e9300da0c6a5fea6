// The glue between request arguments (Valors) and the engine's C++
// signatures, used by the Reflexion*.cpp tables.
//
// An operation is called through a generic lambda with one `Argumento` per
// present argument; each converts itself to the parameter type the method
// declares (a Valor as it is; a text, number, logical or object only when the
// value is of that kind, else ErrorPeticion). The argument counts a method
// accepts, default arguments included, are found at compile time, so a call
// with k arguments compiles to exactly `o.Method(a1, ..., ak)`.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "Reflexion.h"
#include "values/Valor.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::herramienta {

// "nil", "a logical", "a number", "a text", ... for messages.
std::string DescribirTipo(const Valor& v);
[[noreturn]] void ArgumentoInvalido(std::size_t posicion, std::string_view esperado, const Valor& v);
// The C++ class name without its namespace ("IConectorDatos").
std::string NombreCpp(const std::type_info& tipo);

class Argumento {
public:
    Argumento(const Valor& v, std::size_t posicion) noexcept : v_(v), pos_(posicion) {}

    operator const Valor&() const noexcept { return v_; }
    operator std::string_view() const {
        if (!v_.EsTexto()) ArgumentoInvalido(pos_, "a text", v_);
        return v_.ComoTexto();
    }
    operator std::string() const { return std::string(static_cast<std::string_view>(*this)); }
    operator int() const {
        return static_cast<int>(Entero(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    operator std::int64_t() const {
        return Entero(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    }
    operator bool() const {
        if (!v_.EsLogico()) ArgumentoInvalido(pos_, "a logical", v_);
        return v_.ComoLogico();
    }
    operator double() const {
        if (!v_.EsNumero()) ArgumentoInvalido(pos_, "a number", v_);
        return v_.ComoDoble();
    }
    // Objects: nil stands for "none"; an object of another class is refused.
    template <class T>
        requires std::derived_from<T, Objeto>
    operator T*() const {
        if (v_.EsNil()) return nullptr;
        T* p = v_.ObjetoComo<T>();
        if (!p) ArgumentoInvalido(pos_, "an object of class " + NombreCpp(typeid(T)), v_);
        return p;
    }
    template <class T>
        requires std::derived_from<T, Objeto>
    operator Ref<T>() const {
        return Ref<T>(static_cast<T*>(*this));
    }

private:
    const Valor& v_;
    std::size_t pos_;

    // A whole number within [min, max]; floating values must be whole.
    std::int64_t Entero(std::int64_t min, std::int64_t max) const {
        if (!v_.EsNumero()) ArgumentoInvalido(pos_, "a whole number", v_);
        if (v_.EsEntero()) {
            std::int64_t n = v_.ComoEntero();
            if (n < min || n > max) ArgumentoInvalido(pos_, "a whole number in range", v_);
            return n;
        }
        double d = v_.ComoDoble();
        if (!(d >= static_cast<double>(min) && d <= static_cast<double>(max)) || d != static_cast<double>(static_cast<std::int64_t>(d)))
            ArgumentoInvalido(pos_, "a whole number in range", v_);
        return static_cast<std::int64_t>(d);
    }
};

// --- Results as Valors ----------------------------------------------------------
inline Valor AValor(Valor v) { return v; }
inline Valor AValor(bool b) { return Valor::Logico(b); }
template <std::integral I>
    requires(!std::same_as<I, bool>)
Valor AValor(I n) {
    return Valor::Entero(static_cast<std::int64_t>(n));
}
inline Valor AValor(double d) { return Valor::Flotante(d); }
inline Valor AValor(std::string_view s) { return Valor::Texto(s); }
inline Valor AValor(const std::string& s) { return Valor::Texto(s); }
inline Valor AValor(const Ref<ValorHash>& h) { return h ? Valor::Hash(h) : Valor(); }
inline Valor AValor(const Ref<ValorArray>& a) { return a ? Valor::Array(a) : Valor(); }
inline Valor AValor(const ValorHash& h) { return Valor::Hash(Ref<ValorHash>(const_cast<ValorHash*>(&h))); }
template <class T>
    requires std::derived_from<T, Objeto>
Valor AValor(T* p) {
    return p ? Valor::Objeto(Ref<Objeto>(p)) : Valor();
}
template <class T>
    requires std::derived_from<T, Objeto>
Valor AValor(T& p) {
    return Valor::Objeto(Ref<Objeto>(&p));
}
template <class T>
    requires std::derived_from<T, Objeto>
Valor AValor(const Ref<T>& p) {
    return p ? Valor::Objeto(Ref<Objeto>(p.get())) : Valor();
}

// --- Calls by argument count --------------------------------------------------------
inline constexpr std::size_t kMaxArgumentos = 8;

template <std::size_t>
using ArgumentoEn = const Argumento&;

template <class F, std::size_t K>
constexpr bool InvocableCon() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<F&, ArgumentoEn<I>...>;
    }(std::make_index_sequence<K>{});
}

// Bit k set when the callable accepts k arguments.
template <class F>
constexpr unsigned Aridades() {
    return []<std::size_t... K>(std::index_sequence<K...>) {
        return ((InvocableCon<F, K>() ? (1u << K) : 0u) | ...);
    }(std::make_index_sequence<kMaxArgumentos + 1>{});
}

[[noreturn]] void AridadInvalida(unsigned aridades, std::size_t dadas);

template <std::size_t K, class F>
Valor LlamarCon(F& f, Argumentos a) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> Valor {
        using R = decltype(f(Argumento(a[I], I + 1)...));
        if constexpr (std::is_void_v<R>) {
            f(Argumento(a[I], I + 1)...);
            return Valor();
        } else {
            return AValor(f(Argumento(a[I], I + 1)...));
        }
    }(std::make_index_sequence<K>{});
}

template <std::size_t K, class F>
Valor LlamarSi(F& f, Argumentos a) {
    if constexpr (InvocableCon<F, K>())
        return LlamarCon<K>(f, a);
    else
        return Valor();
}

// Calls `f` with the arguments present; a count it does not accept is a
// request error naming the counts it does.
template <class F>
Valor Despachar(F&& f, Argumentos a) {
    using G = std::remove_reference_t<F>;
    constexpr unsigned aridades = Aridades<G>();
    static_assert(aridades != 0, "no argument count fits this operation: check its parameter types");
    if (a.size() > kMaxArgumentos || !((aridades >> a.size()) & 1u)) AridadInvalida(aridades, a.size());
    Valor r;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        ((a.size() == K ? (void)(r = LlamarSi<K>(f, a)) : void()), ...);
    }(std::make_index_sequence<kMaxArgumentos + 1>{});
    return r;
}

template <class C>
C& Receptor(Objeto& o) {
    C* p = dynamic_cast<C*>(&o);
    if (!p) throw ErrorPeticion("the object is not a " + std::string(o.NombreClase()));
    return *p;
}

}  // namespace ovrin::herramienta

// One entry of a class table: the operation `nombre` calls `Clase::Metodo`.
#define OVRIN_OPERACION_COMO(Clase, nombre, Metodo)                                                    \
    ::ovrin::herramienta::Operacion {                                                                  \
        nombre, [](::ovrin::Objeto& o_, ::ovrin::herramienta::Argumentos a_) -> ::ovrin::Valor {        \
            auto& o = ::ovrin::herramienta::Receptor<Clase>(o_);                                       \
            return ::ovrin::herramienta::Despachar(                                                    \
                [&](const auto&... x) -> decltype(o.Metodo(x...)) { return o.Metodo(x...); }, a_);     \
        }                                                                                              \
    }
#define OVRIN_OPERACION(Clase, Metodo) OVRIN_OPERACION_COMO(Clase, #Metodo, Metodo)

// A data member read by its name.
#define OVRIN_MIEMBRO(Clase, miembro)                                                                  \
    ::ovrin::herramienta::Miembro {                                                                    \
        #miembro, [](::ovrin::Objeto& o_) -> ::ovrin::Valor {                                          \
            return ::ovrin::herramienta::AValor(::ovrin::herramienta::Receptor<Clase>(o_).miembro);    \
        }                                                                                              \
    }

// The class's New: its constructor with the arguments present.
#define OVRIN_CONSTRUCTOR(Clase)                                                                       \
    [](::ovrin::herramienta::Argumentos a_) -> ::ovrin::Valor {                                        \
        return ::ovrin::herramienta::Despachar(                                                        \
            [](const auto&... x) -> decltype(::ovrin::Ref<Clase>(new Clase(x...))) {                   \
                return ::ovrin::Ref<Clase>(new Clase(x...));                                           \
            },                                                                                         \
            a_);                                                                                       \
    }

// A free function of the engine called with the arguments present.
#define OVRIN_FUNCION(fn)                                                                              \
    ::ovrin::herramienta::Funcion {                                                                    \
        #fn, [](::ovrin::herramienta::Argumentos a_) -> ::ovrin::Valor {                               \
            return ::ovrin::herramienta::Despachar(                                                    \
                [](const auto&... x) -> decltype(::ovrin::fn(x...)) { return ::ovrin::fn(x...); }, a_); \
        }                                                                                              \
    }
