#include "values/Valor.h"

#include <cassert>
#include <cstring>
#include <new>

#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {

namespace {

// Heap text: one allocation holding the count, the length and the bytes.
struct TextoLargo {
    std::atomic<std::uint32_t> refs;
    std::size_t len;
    char* Datos() noexcept { return reinterpret_cast<char*>(this + 1); }
};

TextoLargo* NuevoTextoLargo(std::string_view s) {
    void* mem = ::operator new(sizeof(TextoLargo) + s.size());
    auto* t = new (mem) TextoLargo{{1}, s.size()};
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

void Valor::RetenerCarga() const noexcept {
    if (cab_.tipo == TipoValor::Texto) {
        static_cast<TextoLargo*>(cab_.p)->refs.fetch_add(1, std::memory_order_relaxed);
    } else {
        static_cast<const Compartido*>(cab_.p)->Retener();
    }
}

void Valor::SoltarCarga() noexcept {
    if (cab_.tipo == TipoValor::Texto) {
        auto* t = static_cast<TextoLargo*>(cab_.p);
        if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            t->~TextoLargo();
            ::operator delete(t);
        }
    } else {
        static_cast<const Compartido*>(cab_.p)->Soltar();
    }
}

Valor::Valor(const Valor& o) noexcept {
    std::memcpy(static_cast<void*>(this), &o, sizeof(Valor));
    if (EsCompartido()) RetenerCarga();
}

Valor::Valor(Valor&& o) noexcept {
    std::memcpy(static_cast<void*>(this), &o, sizeof(Valor));
    o.cab_ = {};
}

Valor& Valor::operator=(const Valor& o) noexcept {
    if (this != &o) {
        if (o.EsCompartido()) o.RetenerCarga();
        if (EsCompartido()) SoltarCarga();
        std::memcpy(static_cast<void*>(this), &o, sizeof(Valor));
    }
    return *this;
}

Valor& Valor::operator=(Valor&& o) noexcept {
    if (this != &o) {
        if (EsCompartido()) SoltarCarga();
        std::memcpy(static_cast<void*>(this), &o, sizeof(Valor));
        o.cab_ = {};
    }
    return *this;
}

Valor Valor::Logico(bool b) noexcept {
    Valor v;
    v.cab_.tipo = TipoValor::Logico;
    v.cab_.bits = b ? 1 : 0;
    return v;
}

Valor Valor::Entero(std::int64_t n, int ancho) noexcept {
    Valor v;
    v.cab_.tipo = TipoValor::Numero;
    v.cab_.bits = 1;
    v.cab_.ancho = static_cast<std::uint8_t>(ancho < 0 ? 0 : (ancho > 255 ? 255 : ancho));
    v.cab_.i = n;
    return v;
}

Valor Valor::Flotante(double d, int decimales, int ancho) noexcept {
    Valor v;
    v.cab_.tipo = TipoValor::Numero;
    v.cab_.bits = 0;
    v.cab_.decimales = static_cast<std::uint8_t>(decimales < 0 ? 0 : (decimales > 255 ? 255 : decimales));
    v.cab_.ancho = static_cast<std::uint8_t>(ancho < 0 ? 0 : (ancho > 255 ? 255 : ancho));
    v.cab_.d = d;
    return v;
}

Valor Valor::Texto(std::string_view s) {
    Valor v;
    if (s.size() <= kTextoCorto) {
        v.corto_.tipo = TipoValor::Texto;
        v.corto_.len = static_cast<std::uint8_t>(s.size());
        if (!s.empty()) std::memcpy(v.corto_.buf, s.data(), s.size());
    } else {
        v.cab_.tipo = TipoValor::Texto;
        v.cab_.bits = kLargo;
        v.cab_.p = NuevoTextoLargo(s);
    }
    return v;
}

Valor Valor::Fecha(std::int32_t dia) noexcept {
    Valor v;
    v.cab_.tipo = TipoValor::Fecha;
    v.cab_.i = dia;
    return v;
}

Valor Valor::Marca(std::int32_t dia, std::int32_t ms) noexcept {
    Valor v;
    v.cab_.tipo = TipoValor::Marca;
    v.cab_.i = dia;
    v.cab_.extra = ms;
    return v;
}

Valor Valor::Array(Ref<ValorArray> a) noexcept {
    Valor v;
    if (!a) return v;
    v.cab_.tipo = TipoValor::Array;
    v.cab_.p = static_cast<Compartido*>(a.Liberar());
    return v;
}

Valor Valor::Hash(Ref<ValorHash> h) noexcept {
    Valor v;
    if (!h) return v;
    v.cab_.tipo = TipoValor::Hash;
    v.cab_.p = static_cast<Compartido*>(h.Liberar());
    return v;
}

Valor Valor::Objeto(Ref<ovrin::Objeto> o) noexcept {
    Valor v;
    if (!o) return v;
    v.cab_.tipo = TipoValor::Objeto;
    v.cab_.p = static_cast<Compartido*>(o.Liberar());
    return v;
}

Valor Valor::Callable(Ref<Invocable> c) noexcept {
    Valor v;
    if (!c) return v;
    v.cab_.tipo = TipoValor::Callable;
    v.cab_.p = static_cast<Compartido*>(c.Liberar());
    return v;
}

Valor Valor::NuevoArray() { return Array(Crear<ValorArray>()); }
Valor Valor::NuevoHash() { return Hash(Crear<ValorHash>()); }

bool Valor::ComoLogico() const noexcept {
    assert(EsLogico());
    return cab_.bits != 0;
}

bool Valor::EsEntero() const noexcept { return cab_.tipo == TipoValor::Numero && cab_.bits == 1; }

std::int64_t Valor::ComoEntero() const noexcept {
    assert(EsNumero());
    if (cab_.bits == 1) return cab_.i;
    double d = cab_.d;
    // Out-of-range and non-finite values saturate instead of being undefined.
    if (!(d == d)) return 0;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

double Valor::ComoDoble() const noexcept {
    assert(EsNumero());
    return cab_.bits == 1 ? static_cast<double>(cab_.i) : cab_.d;
}

int Valor::Decimales() const noexcept {
    assert(EsNumero());
    return cab_.bits == 1 ? 0 : cab_.decimales;
}

int Valor::AnchoTexto() const noexcept {
    assert(EsNumero());
    return cab_.ancho;
}

std::string_view Valor::ComoTexto() const noexcept {
    assert(EsTexto());
    if (cab_.bits == kLargo) {
        auto* t = static_cast<TextoLargo*>(cab_.p);
        return {t->Datos(), t->len};
    }
    return {corto_.buf, corto_.len};
}

std::int32_t Valor::ComoDia() const noexcept {
    assert(EsFecha() || EsMarca());
    return static_cast<std::int32_t>(cab_.i);
}

std::int32_t Valor::ComoMs() const noexcept {
    assert(EsMarca());
    return cab_.extra;
}

ValorArray& Valor::ComoArray() const noexcept {
    assert(EsArray());
    return *static_cast<ValorArray*>(static_cast<Compartido*>(cab_.p));
}

ValorHash& Valor::ComoHash() const noexcept {
    assert(EsHash());
    return *static_cast<ValorHash*>(static_cast<Compartido*>(cab_.p));
}

ovrin::Objeto& Valor::ComoObjeto() const noexcept {
    assert(EsObjeto());
    return *static_cast<ovrin::Objeto*>(static_cast<Compartido*>(cab_.p));
}

Invocable& Valor::ComoCallable() const noexcept {
    assert(EsCallable());
    return *static_cast<Invocable*>(static_cast<Compartido*>(cab_.p));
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
    if (cab_.bits == 1 && decimales == 0) return *this;
    Valor v = Flotante(ComoDoble(), decimales, 0);
    return v;
}

bool Valor::MismaInstancia(const Valor& o) const noexcept {
    if (cab_.tipo != o.cab_.tipo) return false;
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
