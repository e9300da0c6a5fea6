/*
 * Implements the out-of-line parts of the value: long-text storage, kind codes, reference counting
 * of shared payloads, factories for dates, timestamps and containers, double-to-integer
 * saturation, and identity tests. Shared payloads arrive inside a Ref and pass their reference to
 * the value through DeCompartido. From then on, copies call RetenerCarga and destruction calls
 * SoltarCarga. Long texts keep their own count in the TextoLargo header; every other shared kind
 * counts through its Compartido base.
 */
#include "values/Valor.h"

#include <cassert>
#include <cstring>
#include <new>

#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {

namespace {

// One raw allocation holds the header followed by the bytes, so a 20-byte text takes
// sizeof(TextoLargo)+20 bytes. The count starts at 1 for the value that will own it. No
// terminating zero is written, so the bytes are only read through len.
detalle::TextoLargo* NuevoTextoLargo(std::string_view s) {
    void* mem = ::operator new(sizeof(detalle::TextoLargo) + s.size());
    auto* t = new (mem) detalle::TextoLargo{{1}, s.size()};
    std::memcpy(t->Datos(), s.data(), s.size());
    return t;
}

}  // namespace

char CodigoTipo(TipoValor tipo) noexcept {
    switch (tipo) {
        case TipoValor::Nil: return 'U';
        case TipoValor::Logico: return 'L';
        case TipoValor::Numero: return 'N';
        case TipoValor::Texto: return 'C';
        case TipoValor::Fecha: return 'D';
        case TipoValor::Marca: return 'T';
        case TipoValor::Array: return 'A';
        case TipoValor::Hash: return 'H';
        case TipoValor::Objeto: return 'O';
        case TipoValor::Callable: return 'B';
    }
    return 'U';
}

// Shared payloads are stored as pointers to their own class; the count lives
// in their Compartido base.
const Compartido* Valor::Compartida() const noexcept {
    // Each cast goes through the payload's own class so the pointer is adjusted to its Compartido
    // base. Scalars and texts have none, hence null; long texts are counted separately before this
    // is reached.
    switch (cab_.tipo) {
        case TipoValor::Array: return static_cast<const ValorArray*>(cab_.p);
        case TipoValor::Hash: return static_cast<const ValorHash*>(cab_.p);
        case TipoValor::Objeto: return static_cast<const ovrin::Objeto*>(cab_.p);
        case TipoValor::Callable: return static_cast<const Invocable*>(cab_.p);
        case TipoValor::Nil:
        case TipoValor::Logico:
        case TipoValor::Numero:
        case TipoValor::Texto:
        case TipoValor::Fecha:
        case TipoValor::Marca: return nullptr;
    }
    return nullptr;
}

void Valor::RetenerCarga() const noexcept {
    if (cab_.tipo == TipoValor::Texto) {
        // Relaxed is enough: the caller already holds a reference, so the text cannot vanish
        // meanwhile.
        static_cast<detalle::TextoLargo*>(cab_.p)->refs.fetch_add(1, std::memory_order_relaxed);
    } else {
        Compartida()->Retener();
    }
}

void Valor::SoltarCarga() noexcept {
    if (cab_.tipo == TipoValor::Texto) {
        auto* t = static_cast<detalle::TextoLargo*>(cab_.p);
        // fetch_sub returns the previous count, so 1 means this was the last reference. acq_rel
        // orders other threads' earlier uses before the destruction, and the raw delete matches
        // the raw operator new in NuevoTextoLargo.
        if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            t->~TextoLargo();
            ::operator delete(t);
        }
    } else {
        Compartida()->Soltar();
    }
}

Valor Valor::Texto(std::string_view s) {
    Valor v;
    // A 14-byte text fills buf; 15 bytes go to the heap. The unused bytes stay zero from the
    // default constructor, which MismoTextoCorto relies on.
    if (s.size() <= kTextoCorto) {
        v.corto_.tipo = TipoValor::Texto;
        v.corto_.len = static_cast<std::uint8_t>(s.size());
        if (!s.empty()) std::memcpy(v.corto_.buf, s.data(), s.size());
    } else {
        // Allocated before the value is marked long: when the allocation
        // fails, the value left behind is still the nil it started as.
        void* p = NuevoTextoLargo(s);
        v.cab_.tipo = TipoValor::Texto;
        // kLargo in bits marks a heap text, since inline lengths never exceed 14.
        v.cab_.bits = kLargo;
        v.cab_.p = p;
    }
    return v;
}

Valor Valor::Fecha(std::int32_t dia) noexcept {
    Valor v;
    v.cab_.tipo = TipoValor::Fecha;
    // The day goes into the 64-bit slot, which ComoDia reads back.
    v.cab_.i = dia;
    return v;
}

Valor Valor::Marca(std::int32_t dia, std::int32_t ms) noexcept {
    Valor v;
    v.cab_.tipo = TipoValor::Marca;
    v.cab_.i = dia;
    // A timestamp keeps the day in the 64-bit slot and the milliseconds in extra, which ComoMs
    // reads.
    v.cab_.extra = ms;
    return v;
}

// Takes over the reference the caller released; nil for a null payload.
Valor Valor::DeCompartido(TipoValor tipo, void* p) noexcept {
    Valor v;
    if (p == nullptr) return v;
    v.cab_.tipo = tipo;
    v.cab_.p = p;
    return v;
}

// Liberar hands over the Ref's reference without touching the count, so the value becomes its
// owner.
Valor Valor::Array(Ref<ValorArray> a) noexcept { return DeCompartido(TipoValor::Array, a.Liberar()); }

Valor Valor::Hash(Ref<ValorHash> h) noexcept { return DeCompartido(TipoValor::Hash, h.Liberar()); }

Valor Valor::Objeto(Ref<ovrin::Objeto> o) noexcept { return DeCompartido(TipoValor::Objeto, o.Liberar()); }

Valor Valor::Callable(Ref<Invocable> c) noexcept { return DeCompartido(TipoValor::Callable, c.Liberar()); }

Valor Valor::NuevoArray() { return Array(Crear<ValorArray>()); }
Valor Valor::NuevoHash() { return Hash(Crear<ValorHash>()); }

std::int64_t Valor::EnteroDeDoble(double d) noexcept {
    // Out-of-range and non-finite values saturate instead of being undefined.
    if (!(d == d)) return 0;
    // 9223372036854775807.0 rounds to 2^63 as a double, so >= catches every value too large; 1e19
    // gives INT64_MAX, and -3.7 truncates to -3.
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

Ref<ValorArray> Valor::RefArray() const noexcept { return EsArray() ? Ref<ValorArray>(&ComoArray()) : nullptr; }
Ref<ValorHash> Valor::RefHash() const noexcept { return EsHash() ? Ref<ValorHash>(&ComoHash()) : nullptr; }
Ref<ovrin::Objeto> Valor::RefObjeto() const noexcept {
    return EsObjeto() ? Ref<ovrin::Objeto>(&ComoObjeto()) : nullptr;
}
Ref<Invocable> Valor::RefCallable() const noexcept {
    return EsCallable() ? Ref<Invocable>(&ComoCallable()) : nullptr;
}

Valor Valor::ConDecimales(int decimales) const noexcept {
    assert(EsNumero());
    // An integer asked for 0 decimals comes back unchanged; otherwise 5 with 2 decimals becomes
    // floating 5.0 with width 0.
    if (cab_.bits == 1 && decimales == 0) return *this;
    Valor v = Flotante(ComoDoble(), decimales, 0);
    return v;
}

bool Valor::MismaInstancia(const Valor& o) const noexcept {
    if (cab_.tipo != o.cab_.tipo) return false;
    // Only shared kinds can be one instance; texts sharing a buffer answer through MismoTextoLargo
    // instead.
    switch (cab_.tipo) {
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: return cab_.p == o.cab_.p;
        case TipoValor::Nil:
        case TipoValor::Logico:
        case TipoValor::Numero:
        case TipoValor::Texto:
        case TipoValor::Fecha:
        case TipoValor::Marca: return false;
    }
    return false;
}

}  // namespace ovrin
