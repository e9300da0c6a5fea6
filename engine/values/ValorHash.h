// Insertion-ordered map from key to value, shared by reference.
//
// Keys are texts (matched exactly: same length, same bytes), numbers, dates
// and timestamps; any other kind as a key raises ErrorOvrin. Assigning to a
// present key replaces its value in place, a new key is appended, deleting
// keeps the order of the rest. Small hashes are scanned; from a few entries on
// an index answers exact look-ups in expected O(1). A second, lazily built
// index answers the case-insensitive look-up (trimmed, upper-cased text keys,
// first in insertion order) exactly as the walk in insertion order would.
//
// Threads: any number of threads may read one hash at once (const look-ups,
// the case-insensitive one included) while no thread changes it; a change
// needs the hash to itself.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "ovrin/values/Valor.h"

namespace ovrin {

class ValorHash : public Compartido {
public:
    using Entrada = std::pair<Valor, Valor>;

    ValorHash() = default;
    ValorHash(const ValorHash& o);
    ValorHash& operator=(const ValorHash& o);
    ~ValorHash() override;

    std::size_t Tamano() const noexcept { return entradas_.size(); }
    bool Vacio() const noexcept { return entradas_.empty(); }

    // Exact look-ups. Buscar returns nullptr for a missing key; an invalid key
    // kind raises ErrorOvrin.
    const Valor* Buscar(std::string_view clave) const noexcept;
    Valor* Buscar(std::string_view clave) noexcept;
    const Valor* Buscar(const Valor& clave) const;
    Valor* Buscar(const Valor& clave);
    bool Contiene(std::string_view clave) const noexcept { return Buscar(clave) != nullptr; }
    bool Contiene(const Valor& clave) const { return Buscar(clave) != nullptr; }
    // 0-based position of a key in insertion order, or -1.
    std::ptrdiff_t Posicion(std::string_view clave) const noexcept;
    std::ptrdiff_t Posicion(const Valor& clave) const;

    // Direct indexing: a missing key raises ErrorOvrin.
    const Valor& Obtener(std::string_view clave) const;
    const Valor& Obtener(const Valor& clave) const;

    // Replace in place or append. Returns the stored value.
    Valor& Asignar(std::string_view clave, Valor valor);
    Valor& Asignar(const Valor& clave, Valor valor);

    // Removes a key; the others keep their order. A missing key does nothing.
    bool Borrar(std::string_view clave);
    bool Borrar(const Valor& clave);
    void Vaciar() noexcept;
    // Keeps the first n entries and drops the rest, both indexes kept valid:
    // the cost is that of the entries dropped, not of the whole hash.
    void Truncar(std::size_t n);
    // Room for n entries (and their index) without regrowing.
    void Reservar(std::size_t n);

    // Case-insensitive look-up: the value of the first text key, in insertion
    // order, whose trimmed upper-cased form equals that of `clave`, or nullptr.
    const Valor* BuscarSinCaja(std::string_view clave) const;
    std::ptrdiff_t PosicionSinCaja(std::string_view clave) const;

    // Entries in insertion order.
    const std::vector<Entrada>& Entradas() const noexcept { return entradas_; }
    // Entry values may be changed through this; keys may not.
    Valor& ValorEn(std::size_t i) noexcept {
        ++cambios_;
        return entradas_[i].second;
    }

    // Tells a hash that has not changed since an earlier look at it: equal
    // stamps mean the same object with no change in between (every call that
    // may change the entries, a non-const Buscar included, moves the stamp).
    // Nested containers are not looked into.
    struct Sello {
        std::uint64_t serie = 0;
        std::uint64_t cambios = 0;
        bool operator==(const Sello&) const = default;
    };
    Sello SelloActual() const noexcept { return {serie_, cambios_}; }
    // Names one layout of keys: changes when a key is added, removed or the
    // hash is replaced, not when a value is written. While it holds, every
    // name looks up to where it did.
    Sello SelloClaves() const noexcept { return {serie_, claves_}; }

    // A new hash with the same keys in the same order (values shared), or
    // with nested arrays and hashes copied too.
    Ref<ValorHash> Copiar() const;
    Ref<ValorHash> CopiarProfundo() const;

private:
    // The case-insensitive index is built by the first look-up that needs
    // it, which may run on any of several reading threads: one of them wins
    // kConstruyendo and publishes kListo with release order; the others scan
    // meanwhile instead of waiting. Only changes (single-threaded) reset it.
    // (First, so that it fits in the room the shared base leaves after its
    // count.)
    enum : std::uint8_t { kSinIndice, kConstruyendo, kListo };
    mutable std::atomic<std::uint8_t> sinCaja_{kSinIndice};
    std::vector<Entrada> entradas_;
    // A number no other hash of the process was given, and a count of changes.
    std::uint64_t serie_ = NuevaSerie();
    std::uint64_t cambios_ = 0;
    std::uint64_t claves_ = 0;
    static std::uint64_t NuevaSerie() noexcept;
    // A table of slots that costs one pointer while unused: most hashes are
    // small records that never get an index, and there are many of them.
    class Tabla {
    public:
        Tabla() noexcept = default;
        Tabla(const Tabla& o);
        Tabla(Tabla&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
        Tabla& operator=(const Tabla& o);
        Tabla& operator=(Tabla&& o) noexcept;
        ~Tabla() { delete[] p_; }
        std::size_t size() const noexcept { return p_ ? p_[0] : 0; }
        bool empty() const noexcept { return p_ == nullptr; }
        std::uint32_t& operator[](std::size_t i) noexcept { return p_[i + 1]; }
        std::uint32_t operator[](std::size_t i) const noexcept { return p_[i + 1]; }
        void assign(std::size_t n, std::uint32_t v);
        void clear() noexcept;

    private:
        std::uint32_t* p_ = nullptr;  // p_[0]: the number of slots that follow
    };
    // Open-addressing index: slot holds entry position + 1, 0 for empty.
    mutable Tabla indice_;
    mutable Tabla indiceSinCaja_;

    bool SinCajaListo() const noexcept { return sinCaja_.load(std::memory_order_acquire) == kListo; }

    void ReconstruirIndice(std::size_t capacidad = 0) const;
    void ReconstruirIndiceSinCaja() const;
    void InsertarEnIndice(std::size_t pos) const;
    void InsertarEnIndiceSinCaja(std::size_t pos) const;
    template <class Casa>
    static void QuitarDeIndice(Tabla& indice, std::size_t pos, std::uint64_t h, Casa casa);
    std::ptrdiff_t BuscarPosicion(std::string_view clave, std::uint64_t h) const noexcept;
    std::ptrdiff_t BuscarPosicionValor(const Valor& clave) const;
    Valor& Anadir(Valor clave, Valor valor);
};

// Hash of a key text (exact bytes); exposed for caches keyed the same way.
std::uint64_t HashTexto(std::string_view s) noexcept;

}  // namespace ovrin
