// The dynamic value every part of the engine exchanges.
//
// A Valor is 16 bytes: a kind tag plus a small payload. Nil, logicals,
// numbers, dates, timestamps and texts of up to 14 bytes live inline; longer
// texts, arrays, hashes, objects and callables live behind one reference
// counted pointer. Copying a Valor that holds a container shares the
// container (reference semantics); texts are immutable, so sharing them is
// invisible.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "ovrin/values/Compartido.h"

namespace ovrin {

namespace detalle {
// Heap text: one allocation holding the count, the length and the bytes.
struct TextoLargo {
    std::atomic<std::uint32_t> refs;
    std::size_t len;
    const char* Datos() const noexcept { return reinterpret_cast<const char*>(this + 1); }
    char* Datos() noexcept { return reinterpret_cast<char*>(this + 1); }
};
}  // namespace detalle

class ValorArray;
class ValorHash;
class Objeto;
class Invocable;

// The kinds, in the order of their one-letter codes "U L N C D T A H O B".
enum class TipoValor : std::uint8_t { Nil, Logico, Numero, Texto, Fecha, Marca, Array, Hash, Objeto, Callable };

// One-letter code of a kind: 'U', 'L', 'N', 'C', 'D', 'T', 'A', 'H', 'O', 'B'.
char CodigoTipo(TipoValor tipo) noexcept;

class Valor {
public:
    // Texts of up to this many bytes need no allocation.
    static constexpr std::size_t kTextoCorto = 14;

    Valor() noexcept { cab_ = {}; }
    Valor(const Valor& o) noexcept;
    Valor(Valor&& o) noexcept;
    Valor& operator=(const Valor& o) noexcept;
    Valor& operator=(Valor&& o) noexcept;
    ~Valor() {
        if (EsCompartido()) SoltarCarga();
    }

    // Factories. Decimal counts above 255 are held at 255; a display width of
    // 0 means "from the magnitude" (Number to text); a number read from text
    // carries the width its text gave it.
    static Valor Nil() noexcept { return Valor(); }
    static Valor Logico(bool b) noexcept;
    static Valor Entero(std::int64_t n, int ancho = 0) noexcept;
    static Valor Flotante(double d, int decimales = 2, int ancho = 0) noexcept;
    static Valor Texto(std::string_view s);
    static Valor Fecha(std::int32_t dia) noexcept;
    static Valor Marca(std::int32_t dia, std::int32_t ms) noexcept;
    static Valor Array(Ref<ValorArray> a) noexcept;
    static Valor Hash(Ref<ValorHash> h) noexcept;
    static Valor Objeto(Ref<ovrin::Objeto> o) noexcept;
    static Valor Callable(Ref<Invocable> c) noexcept;
    static Valor NuevoArray();
    static Valor NuevoHash();

    TipoValor Tipo() const noexcept { return cab_.tipo; }
    char Codigo() const noexcept { return CodigoTipo(cab_.tipo); }

    bool EsNil() const noexcept { return cab_.tipo == TipoValor::Nil; }
    bool EsLogico() const noexcept { return cab_.tipo == TipoValor::Logico; }
    bool EsNumero() const noexcept { return cab_.tipo == TipoValor::Numero; }
    bool EsTexto() const noexcept { return cab_.tipo == TipoValor::Texto; }
    bool EsFecha() const noexcept { return cab_.tipo == TipoValor::Fecha; }
    bool EsMarca() const noexcept { return cab_.tipo == TipoValor::Marca; }
    bool EsArray() const noexcept { return cab_.tipo == TipoValor::Array; }
    bool EsHash() const noexcept { return cab_.tipo == TipoValor::Hash; }
    bool EsObjeto() const noexcept { return cab_.tipo == TipoValor::Objeto; }
    bool EsCallable() const noexcept { return cab_.tipo == TipoValor::Callable; }

    // Accessors; each asserts its kind in debug builds.
    bool ComoLogico() const noexcept;
    // Numbers: integer form, value as double, decimal count, stored width.
    bool EsEntero() const noexcept;
    std::int64_t ComoEntero() const noexcept;  // a floating value is truncated
    double ComoDoble() const noexcept;         // an integer is converted
    int Decimales() const noexcept;
    int AnchoTexto() const noexcept;  // 0 unless the number was read from text
    std::string_view ComoTexto() const noexcept;
    std::int32_t ComoDia() const noexcept;  // dates and timestamps
    std::int32_t ComoMs() const noexcept;   // timestamps
    ValorArray& ComoArray() const noexcept;
    ValorHash& ComoHash() const noexcept;
    ovrin::Objeto& ComoObjeto() const noexcept;
    Invocable& ComoCallable() const noexcept;
    Ref<ValorArray> RefArray() const noexcept;
    Ref<ValorHash> RefHash() const noexcept;
    Ref<ovrin::Objeto> RefObjeto() const noexcept;
    Ref<Invocable> RefCallable() const noexcept;

    // The object as a T, or nullptr when this is not an object of that class.
    template <class T>
    T* ObjetoComo() const noexcept;

    // A number with another decimal count / display width (same value).
    Valor ConDecimales(int decimales) const noexcept;

    // True when both hold the very same shared payload (arrays, hashes,
    // objects, callables).
    bool MismaInstancia(const Valor& o) const noexcept;
    // True when both are texts too long to live inside the value and share
    // one buffer: the same text for certain, known without reading it.
    bool MismoTextoLargo(const Valor& o) const noexcept {
        return cab_.tipo == TipoValor::Texto && o.cab_.tipo == TipoValor::Texto && cab_.bits == kLargo &&
               o.cab_.bits == kLargo && cab_.p == o.cab_.p;
    }
    bool EsTextoLargo() const noexcept { return cab_.tipo == TipoValor::Texto && cab_.bits == kLargo; }
    // A text held inside the value, compared whole: the same bytes are the
    // same text. The bytes past its length are zero in the texts this class
    // makes, so equal texts compare equal; any other bytes only make them
    // compare unequal.
    bool MismoTextoCorto(const Valor& o) const noexcept {
        return cab_.tipo == TipoValor::Texto && cab_.bits != kLargo && std::memcmp(this, &o, sizeof(Valor)) == 0;
    }
    // The same text, known without reading it: the same buffer, or the same
    // bytes held inside the value. False says nothing.
    bool MismoTextoSabido(const Valor& o) const noexcept { return MismoTextoLargo(o) || MismoTextoCorto(o); }
    // A word for look-up tables keyed by texts of either form: the buffer of
    // a long text, the folded bytes of a short one. Nothing else is read.
    std::uint64_t HuellaTexto() const noexcept {
        if (EsTextoLargo()) return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cab_.p));
        std::uint64_t w[2];
        std::memcpy(w, this, sizeof w);
        return w[0] ^ (w[1] * 0xC2B2AE3D27D4EB4FULL);
    }

private:
    struct Cabecera {
        TipoValor tipo;
        std::uint8_t bits;       // number: 1 = integer; text: inline length or kLargo
        std::uint8_t decimales;  // number
        std::uint8_t ancho;      // number: display width taken from text, 0 = none
        std::int32_t extra;      // date: day number; timestamp: milliseconds
        union {
            std::int64_t i;
            double d;
            std::int32_t dia;
            void* p;
        };
    };
    struct Corto {
        TipoValor tipo;
        std::uint8_t len;
        char buf[kTextoCorto];
    };
    static constexpr std::uint8_t kLargo = 0xFF;

    union {
        Cabecera cab_;
        Corto corto_;
    };

    // Containers (the kinds from Array on) and long texts hold a shared
    // payload. Tested on every copy and destruction, so two compares rather
    // than a switch over the kinds.
    static_assert(TipoValor::Array < TipoValor::Hash && TipoValor::Hash < TipoValor::Objeto &&
                  TipoValor::Objeto < TipoValor::Callable && TipoValor::Texto < TipoValor::Array &&
                  TipoValor::Fecha < TipoValor::Array && TipoValor::Marca < TipoValor::Array);
    bool EsCompartido() const noexcept {
        return cab_.tipo >= TipoValor::Array || (cab_.tipo == TipoValor::Texto && cab_.bits == kLargo);
    }
    static std::int64_t EnteroDeDoble(double d) noexcept;
    static Valor DeCompartido(TipoValor tipo, void* p) noexcept;
    const Compartido* Compartida() const noexcept;
    void RetenerCarga() const noexcept;
    void SoltarCarga() noexcept;
};

static_assert(sizeof(Valor) == 16, "Valor must stay a 16-byte tagged value");

// Instances of the system's classes held in a Valor of kind object.
class Objeto : public Compartido {
public:
    virtual std::string_view NombreClase() const noexcept = 0;
};

// Callables held in a Valor of kind callable (progress callbacks).
class Invocable : public Compartido {
public:
    virtual Valor Invocar(std::span<const Valor> argumentos) = 0;
};

// Copies and moves, inline: values are copied at every step of an
// evaluation, and most hold no shared payload.
inline Valor::Valor(const Valor& o) noexcept {
    std::memcpy(static_cast<void*>(this), &o, sizeof(Valor));
    if (EsCompartido()) RetenerCarga();
}

inline Valor::Valor(Valor&& o) noexcept {
    std::memcpy(static_cast<void*>(this), &o, sizeof(Valor));
    o.cab_ = {};
}

inline Valor& Valor::operator=(const Valor& o) noexcept {
    if (this != &o) {
        if (o.EsCompartido()) o.RetenerCarga();
        if (EsCompartido()) SoltarCarga();
        std::memcpy(static_cast<void*>(this), &o, sizeof(Valor));
    }
    return *this;
}

inline Valor& Valor::operator=(Valor&& o) noexcept {
    if (this != &o) {
        if (EsCompartido()) SoltarCarga();
        std::memcpy(static_cast<void*>(this), &o, sizeof(Valor));
        o.cab_ = {};
    }
    return *this;
}

// Factories of scalars, inline: arithmetic makes one at every operator.
inline Valor Valor::Logico(bool b) noexcept {
    Valor v;
    v.cab_.tipo = TipoValor::Logico;
    v.cab_.bits = b ? 1 : 0;
    return v;
}

inline Valor Valor::Entero(std::int64_t n, int ancho) noexcept {
    Valor v;
    v.cab_.tipo = TipoValor::Numero;
    v.cab_.bits = 1;
    v.cab_.ancho = static_cast<std::uint8_t>(ancho < 0 ? 0 : (ancho > 255 ? 255 : ancho));
    v.cab_.i = n;
    return v;
}

inline Valor Valor::Flotante(double d, int decimales, int ancho) noexcept {
    Valor v;
    v.cab_.tipo = TipoValor::Numero;
    v.cab_.bits = 0;
    v.cab_.decimales = static_cast<std::uint8_t>(decimales < 0 ? 0 : (decimales > 255 ? 255 : decimales));
    v.cab_.ancho = static_cast<std::uint8_t>(ancho < 0 ? 0 : (ancho > 255 ? 255 : ancho));
    v.cab_.d = d;
    return v;
}

// Hot accessors, inline.
inline bool Valor::ComoLogico() const noexcept {
    assert(EsLogico());
    return cab_.bits != 0;
}
inline bool Valor::EsEntero() const noexcept { return cab_.tipo == TipoValor::Numero && cab_.bits == 1; }
inline std::int64_t Valor::ComoEntero() const noexcept {
    assert(EsNumero());
    return cab_.bits == 1 ? cab_.i : EnteroDeDoble(cab_.d);
}
inline double Valor::ComoDoble() const noexcept {
    assert(EsNumero());
    return cab_.bits == 1 ? static_cast<double>(cab_.i) : cab_.d;
}
inline int Valor::Decimales() const noexcept {
    assert(EsNumero());
    return cab_.bits == 1 ? 0 : cab_.decimales;
}
inline int Valor::AnchoTexto() const noexcept {
    assert(EsNumero());
    return cab_.ancho;
}
inline std::string_view Valor::ComoTexto() const noexcept {
    assert(EsTexto());
    if (cab_.bits == kLargo) {
        const auto* t = static_cast<const detalle::TextoLargo*>(cab_.p);
        return {t->Datos(), t->len};
    }
    return {corto_.buf, corto_.len};
}
inline std::int32_t Valor::ComoDia() const noexcept {
    assert(EsFecha() || EsMarca());
    return static_cast<std::int32_t>(cab_.i);
}
inline std::int32_t Valor::ComoMs() const noexcept {
    assert(EsMarca());
    return cab_.extra;
}
inline ValorArray& Valor::ComoArray() const noexcept {
    assert(EsArray());
    return *static_cast<ValorArray*>(cab_.p);
}
inline ValorHash& Valor::ComoHash() const noexcept {
    assert(EsHash());
    return *static_cast<ValorHash*>(cab_.p);
}
inline ovrin::Objeto& Valor::ComoObjeto() const noexcept {
    assert(EsObjeto());
    return *static_cast<ovrin::Objeto*>(cab_.p);
}
inline Invocable& Valor::ComoCallable() const noexcept {
    assert(EsCallable());
    return *static_cast<Invocable*>(cab_.p);
}

template <class T>
T* Valor::ObjetoComo() const noexcept {
    return EsObjeto() ? dynamic_cast<T*>(static_cast<ovrin::Objeto*>(cab_.p)) : nullptr;
}

}  // namespace ovrin
