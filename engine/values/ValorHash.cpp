/*
 * Keeps ValorHash entries in a vector in insertion order; every look-up resolves to a position in
 * that vector. Up to kUmbralIndice entries, look-ups scan the vector. Above that, an
 * open-addressing table of positions + 1 answers exact keys. A second table answers trimmed,
 * case-insensitive text keys; the first look-up that needs it builds it, using an atomic state so
 * concurrent readers stay consistent. Appends extend both tables. Deletions rebuild the exact
 * table and drop the other. Truncation takes entries out of both tables in place. The serie_,
 * cambios_ and claves_ counters feed the stamps that tell callers whether anything changed.
 */
#include "values/ValorHash.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "values/Ayudantes.h"
#include "values/ErrorOvrin.h"
#include "values/Nombres.h"
#include "values/internal/CopiaProfunda.h"
#include "values/internal/Liberacion.h"
#include "values/ValorArray.h"

namespace ovrin {

namespace {

// Below this many entries a scan beats hashing.
constexpr std::size_t kUmbralIndice = 8;

// Starting value and multiplier for the byte-by-byte loop in HashTexto.
constexpr std::uint64_t kFnvBase = 1469598103934665603ULL;
constexpr std::uint64_t kFnvPrimo = 1099511628211ULL;

// Slots are chosen with `& mask`, which keeps only low bits. The shifts and multiply fold the high
// bits into those low bits so they still affect the slot.
inline std::uint64_t Mezclar(std::uint64_t h) noexcept {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

// The case-insensitive table finds a key only if HashNombre gives the same hash to every trimmed
// form that IgualSinCaja calls equal.
std::uint64_t HashSinCaja(std::string_view recortado) noexcept { return Mezclar(HashNombre(recortado)); }

// Only texts, numbers, dates and timestamps pass. The final return is reached only by a value
// outside the enumeration.
bool ClaveValida(const Valor& k) noexcept {
    switch (k.Tipo()) {
        case TipoValor::Texto:
        case TipoValor::Numero:
        case TipoValor::Fecha:
        case TipoValor::Marca: return true;
        case TipoValor::Nil:
        case TipoValor::Logico:
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        case TipoValor::Callable: return false;
    }
    return false;
}

[[noreturn]] void ClaveInvalida(const Valor& k) {
    throw ErrorOvrin("BASE", kErrorClave, "Argument error: invalid hash key", std::string("key of kind ") + k.Codigo());
}

std::uint64_t HashClave(const Valor& k) noexcept {
    switch (k.Tipo()) {
        case TipoValor::Texto: return HashTexto(k.ComoTexto());
        case TipoValor::Numero: {
            double d = k.ComoDoble();
            // -0 == 0 is true, so this assignment replaces the bits of -0 with those of +0. Both
            // spellings then land in the same slot, matching MismoValor, which treats them as
            // equal.
            if (d == 0) d = 0;  // -0 and 0 are the same key
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            return Mezclar(bits ^ 0x9e3779b97f4a7c15ULL);
        }
        case TipoValor::Fecha: return Mezclar(static_cast<std::uint64_t>(k.ComoDia()) * 31 + 7);
        case TipoValor::Marca:
            return Mezclar((static_cast<std::uint64_t>(k.ComoDia()) << 32) ^ static_cast<std::uint32_t>(k.ComoMs()) ^ 11);
        case TipoValor::Nil:
        case TipoValor::Logico:
        case TipoValor::Array:
        case TipoValor::Hash:
        case TipoValor::Objeto:
        // Invalid kinds hash to 0. Every path that hashes a Valor key has already passed it
        // through ClaveValida.
        case TipoValor::Callable: return 0;
    }
    return 0;
}

// Keys are equal when their values are (MismoValor); keys are never
// containers, and equal numbers hash alike through their double value.
inline bool ClavesIguales(const Valor& a, const Valor& b) noexcept { return MismoValor(a, b); }

}  // namespace

std::uint64_t HashTexto(std::string_view s) noexcept {
    std::uint64_t h = kFnvBase;
    for (unsigned char c : s) h = (h ^ c) * kFnvPrimo;
    return Mezclar(h);
}

ValorHash::~ValorHash() { detalle::LiberarValoresDeEntradas(entradas_); }

std::uint64_t ValorHash::NuevaSerie() noexcept {
    // Each thread takes numbers in blocks: threads making hashes side by side
    // would otherwise fight over one counter's cache line at every hash.
    constexpr std::uint64_t kBloque = 1024;
    static std::atomic<std::uint64_t> siguiente{1};
    thread_local std::uint64_t proximo = 0, fin = 0;
    if (proximo == fin) {
        proximo = siguiente.fetch_add(kBloque, std::memory_order_relaxed);
        fin = proximo + kBloque;
    }
    return proximo++;
}

// The indexes hold positions only, so a copy can take them as they are.
ValorHash::ValorHash(const ValorHash& o)
    : Compartido(), entradas_(o.entradas_), indice_(o.indice_) {
    // serie_ and cambios_ keep their default initialisers, so the copy gets a fresh serie. The
    // case-insensitive table is taken only if the source has finished building it; otherwise the
    // copy starts at kSinIndice and builds its own when first needed.
    if (o.SinCajaListo()) {
        indiceSinCaja_ = o.indiceSinCaja_;
        sinCaja_.store(kListo, std::memory_order_relaxed);
    }
}

ValorHash& ValorHash::operator=(const ValorHash& o) {
    if (this != &o) {
        // The object keeps its own serie, so both counters are advanced. Stamps taken before the
        // assignment will then differ from those taken after it.
        ++cambios_;
        ++claves_;
        entradas_ = o.entradas_;
        indice_ = o.indice_;
        const bool listo = o.SinCajaListo();
        // If the source's table is not ready, any table this object held is discarded rather than
        // kept out of step with the new entries.
        indiceSinCaja_ = listo ? o.indiceSinCaja_ : Tabla();
        sinCaja_.store(listo ? kListo : kSinIndice, std::memory_order_relaxed);
    }
    return *this;
}

// --- slot tables -----------------------------------------------------------------

ValorHash::Tabla::Tabla(const Tabla& o) {
    // A null table stays null. Otherwise the copy includes the leading slot-count word along with
    // the slots.
    if (!o.p_) return;
    p_ = new std::uint32_t[o.size() + 1];
    std::memcpy(p_, o.p_, (o.size() + 1) * sizeof(std::uint32_t));
}

ValorHash::Tabla& ValorHash::Tabla::operator=(const Tabla& o) {
    if (this != &o) {
        // Copy-and-swap: the old buffer is freed by copia's destructor. If the allocation throws,
        // this table is left unchanged.
        Tabla copia(o);
        std::swap(p_, copia.p_);
    }
    return *this;
}

ValorHash::Tabla& ValorHash::Tabla::operator=(Tabla&& o) noexcept {
    std::swap(p_, o.p_);
    return *this;
}

// A zero size frees the buffer. A new buffer is allocated only when the size changes, so when the
// size stays the same the count in p_[0] is already correct and only the slots are refilled.
void ValorHash::Tabla::assign(std::size_t n, std::uint32_t v) {
    if (n == 0) return clear();
    if (n != size()) {
        auto* nuevo = new std::uint32_t[n + 1];
        delete[] p_;
        p_ = nuevo;
        p_[0] = static_cast<std::uint32_t>(n);
    }
    std::fill(p_ + 1, p_ + 1 + n, v);
}

void ValorHash::Tabla::clear() noexcept {
    delete[] p_;
    p_ = nullptr;
}

// --- exact index ---------------------------------------------------------------

void ValorHash::Reservar(std::size_t n) {
    entradas_.reserve(n);
    // Size the index for n entries now rather than rebuilding it while growing.
    if (n > kUmbralIndice && indice_.size() < n * 2 + 2) ReconstruirIndice(n);
}

void ValorHash::ReconstruirIndice(std::size_t capacidad) const {
    // The size is a power of two of at least twice the entries plus two, so the table is never
    // more than half full. For 9 entries: 9 * 2 + 2 = 20, rounded up to 32 slots.
    std::size_t cap = std::bit_ceil(std::max(entradas_.size(), capacidad) * 2 + 2);
    indice_.assign(cap, 0);
    for (std::size_t i = 0; i < entradas_.size(); ++i) InsertarEnIndice(i);
}

void ValorHash::InsertarEnIndice(std::size_t pos) const {
    const std::size_t mask = indice_.size() - 1;
    // Linear probing. The loop always ends because the table keeps more empty slots than entries.
    std::size_t slot = HashClave(entradas_[pos].first) & mask;
    while (indice_[slot] != 0) slot = (slot + 1) & mask;
    // Stores position + 1 so that 0 can mark an empty slot.
    indice_[slot] = static_cast<std::uint32_t>(pos + 1);
}

std::ptrdiff_t ValorHash::BuscarPosicion(std::string_view clave, std::uint64_t h) const noexcept {
    // Without a table, h is never read. Callers pass 0 here to avoid hashing a text they are only
    // going to scan for.
    if (indice_.empty()) {
        for (std::size_t i = 0; i < entradas_.size(); ++i) {
            const Valor& k = entradas_[i].first;
            if (k.EsTexto() && k.ComoTexto() == clave) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    const std::size_t mask = indice_.size() - 1;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        std::uint32_t e = indice_[slot];
        // Reaching an empty slot means the key is absent, because insertion always fills the first
        // empty slot on the probe path.
        if (e == 0) return -1;
        const Valor& k = entradas_[e - 1].first;
        if (k.EsTexto() && k.ComoTexto() == clave) return static_cast<std::ptrdiff_t>(e - 1);
    }
}

std::ptrdiff_t ValorHash::BuscarPosicionValor(const Valor& clave) const {
    // An invalid key kind throws even when the hash is empty.
    if (!ClaveValida(clave)) ClaveInvalida(clave);
    if (clave.EsTexto()) {
        std::string_view s = clave.ComoTexto();
        // For texts, HashClave returns HashTexto, so this probe starts at the slot where
        // InsertarEnIndice put the key.
        return BuscarPosicion(s, indice_.empty() ? 0 : HashTexto(s));
    }
    if (indice_.empty()) {
        for (std::size_t i = 0; i < entradas_.size(); ++i) {
            if (ClavesIguales(entradas_[i].first, clave)) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    const std::size_t mask = indice_.size() - 1;
    for (std::size_t slot = HashClave(clave) & mask;; slot = (slot + 1) & mask) {
        std::uint32_t e = indice_[slot];
        if (e == 0) return -1;
        if (ClavesIguales(entradas_[e - 1].first, clave)) return static_cast<std::ptrdiff_t>(e - 1);
    }
}

std::ptrdiff_t ValorHash::Posicion(std::string_view clave) const noexcept {
    return BuscarPosicion(clave, indice_.empty() ? 0 : HashTexto(clave));
}

std::ptrdiff_t ValorHash::Posicion(const Valor& clave) const { return BuscarPosicionValor(clave); }

const Valor* ValorHash::Buscar(std::string_view clave) const noexcept {
    std::ptrdiff_t p = Posicion(clave);
    return p < 0 ? nullptr : &entradas_[static_cast<std::size_t>(p)].second;
}

Valor* ValorHash::Buscar(std::string_view clave) noexcept {
    // Counts as a change because the caller may write through the returned pointer. claves_ stays
    // the same because the set of keys cannot change this way.
    ++cambios_;
    std::ptrdiff_t p = Posicion(clave);
    return p < 0 ? nullptr : &entradas_[static_cast<std::size_t>(p)].second;
}

const Valor* ValorHash::Buscar(const Valor& clave) const {
    std::ptrdiff_t p = BuscarPosicionValor(clave);
    return p < 0 ? nullptr : &entradas_[static_cast<std::size_t>(p)].second;
}

Valor* ValorHash::Buscar(const Valor& clave) {
    ++cambios_;
    std::ptrdiff_t p = BuscarPosicionValor(clave);
    return p < 0 ? nullptr : &entradas_[static_cast<std::size_t>(p)].second;
}

const Valor& ValorHash::Obtener(std::string_view clave) const {
    if (const Valor* v = Buscar(clave)) return *v;
    throw ErrorOvrin("BASE", kErrorIndice, "Bound error: missing hash key", std::string(clave));
}

const Valor& ValorHash::Obtener(const Valor& clave) const {
    if (const Valor* v = Buscar(clave)) return *v;
    throw ErrorOvrin("BASE", kErrorIndice, "Bound error: missing hash key",
                     clave.EsTexto() ? std::string(clave.ComoTexto()) : std::string(1, clave.Codigo()));
}

// --- assignment and deletion ---------------------------------------------------

Valor& ValorHash::Anadir(Valor clave, Valor valor) {
    // Does not check for an existing key; both Asignar overloads look the key up first. For
    // example, the 9th entry creates the exact table with 32 slots; at 17 entries, 34 > 32
    // triggers a rebuild to 64 slots.
    ++cambios_;
    ++claves_;
    entradas_.emplace_back(std::move(clave), std::move(valor));
    const std::size_t pos = entradas_.size() - 1;
    if (!indice_.empty()) {
        if (entradas_.size() * 2 > indice_.size()) {
            ReconstruirIndice();
        } else {
            InsertarEnIndice(pos);
        }
    } else if (entradas_.size() > kUmbralIndice) {
        ReconstruirIndice();
    }
    // The case-insensitive table is updated only once it is built; before that it is left for the
    // first look-up to build. Non-text keys never enter it.
    if (SinCajaListo() && entradas_[pos].first.EsTexto()) {
        if (entradas_.size() * 2 > indiceSinCaja_.size()) {
            ReconstruirIndiceSinCaja();
        } else {
            InsertarEnIndiceSinCaja(pos);
        }
    }
    return entradas_[pos].second;
}

Valor& ValorHash::Asignar(std::string_view clave, Valor valor) {
    if (Valor* v = Buscar(clave)) {
        *v = std::move(valor);
        return *v;
    }
    return Anadir(Valor::Texto(clave), std::move(valor));
}

Valor& ValorHash::Asignar(const Valor& clave, Valor valor) {
    if (Valor* v = Buscar(clave)) {
        *v = std::move(valor);
        return *v;
    }
    return Anadir(clave, std::move(valor));
}

// Both stamps advance even when the key is missing.
bool ValorHash::Borrar(std::string_view clave) {
    ++cambios_;
    ++claves_;
    std::ptrdiff_t p = Posicion(clave);
    if (p < 0) return false;
    // Removing an entry moves every later entry down one position, so the stored positions go
    // stale. The exact table is therefore rebuilt, and the case-insensitive one is reset to be
    // rebuilt lazily.
    entradas_.erase(entradas_.begin() + p);
    if (!indice_.empty()) ReconstruirIndice();
    sinCaja_.store(kSinIndice, std::memory_order_relaxed);
    return true;
}

bool ValorHash::Borrar(const Valor& clave) {
    ++cambios_;
    ++claves_;
    std::ptrdiff_t p = BuscarPosicionValor(clave);
    if (p < 0) return false;
    entradas_.erase(entradas_.begin() + p);
    if (!indice_.empty()) ReconstruirIndice();
    sinCaja_.store(kSinIndice, std::memory_order_relaxed);
    return true;
}

void ValorHash::Vaciar() noexcept {
    ++cambios_;
    ++claves_;
    entradas_.clear();
    indice_.clear();
    indiceSinCaja_.clear();
    sinCaja_.store(kSinIndice, std::memory_order_relaxed);
}

// Removes the slot holding `pos` from a linear-probing index by shifting the
// rest of its run back, so no tombstone is left for later look-ups to skip.
// `casa(p)` is the hash of entry p in that index.
template <class Casa>
void ValorHash::QuitarDeIndice(Tabla& indice, std::size_t pos, std::uint64_t h, Casa casa) {
    // Starts at the home slot. An empty slot before finding pos + 1 means this table never held
    // the entry.
    if (indice.empty()) return;
    const std::size_t mask = indice.size() - 1;
    std::size_t hueco = h & mask;
    while (indice[hueco] != pos + 1) {
        if (indice[hueco] == 0) return;  // not indexed (a later spelling of a case-insensitive key)
        hueco = (hueco + 1) & mask;
    }
    for (std::size_t j = (hueco + 1) & mask; indice[j] != 0; j = (j + 1) & mask) {
        const std::size_t origen = casa(indice[j] - 1) & mask;
        // An entry whose home lies cyclically in (hueco, j] stays where it is.
        const bool quieto = hueco <= j ? (hueco < origen && origen <= j) : (hueco < origen || origen <= j);
        if (quieto) continue;
        indice[hueco] = indice[j];
        hueco = j;
    }
    // The last slot vacated by the shifts becomes the empty slot.
    indice[hueco] = 0;
}

void ValorHash::Truncar(std::size_t n) {
    ++cambios_;
    // Nothing to drop. cambios_ still advances, but claves_ does not.
    if (n >= entradas_.size()) return;
    ++claves_;
    // Entries are dropped from the highest position down, so the positions stored for the entries
    // that remain stay valid. Each entry is taken out of the tables before pop_back, so `casa`
    // only reads entries that still exist.
    for (std::size_t pos = entradas_.size(); pos-- > n;) {
        const Valor& clave = entradas_[pos].first;
        QuitarDeIndice(indice_, pos, HashClave(clave), [this](std::size_t p) { return HashClave(entradas_[p].first); });
        if (SinCajaListo() && clave.EsTexto()) {
            // A text key that lost to an earlier spelling was never placed in this table, and
            // QuitarDeIndice then stops at the first empty slot.
            QuitarDeIndice(indiceSinCaja_, pos, HashSinCaja(RecortarNombre(clave.ComoTexto())), [this](std::size_t p) {
                return HashSinCaja(RecortarNombre(entradas_[p].first.ComoTexto()));
            });
        }
        entradas_.pop_back();
    }
}

// --- case-insensitive index ---------------------------------------------------

void ValorHash::ReconstruirIndiceSinCaja() const {
    // The size counts all entries, texts or not, so the table stays at most half full.
    std::size_t cap = std::bit_ceil(entradas_.size() * 2 + 2);
    indiceSinCaja_.assign(cap, 0);
    for (std::size_t i = 0; i < entradas_.size(); ++i) {
        if (entradas_[i].first.EsTexto()) InsertarEnIndiceSinCaja(i);
    }
}

void ValorHash::InsertarEnIndiceSinCaja(std::size_t pos) const {
    std::string_view clave = RecortarNombre(entradas_[pos].first.ComoTexto());
    const std::size_t mask = indiceSinCaja_.size() - 1;
    std::size_t slot = HashSinCaja(clave) & mask;
    while (indiceSinCaja_[slot] != 0) {
        // Only the first key in insertion order with this form is indexed.
        if (IgualSinCaja(RecortarNombre(entradas_[indiceSinCaja_[slot] - 1].first.ComoTexto()), clave)) return;
        slot = (slot + 1) & mask;
    }
    indiceSinCaja_[slot] = static_cast<std::uint32_t>(pos + 1);
}

const Valor* ValorHash::BuscarSinCaja(std::string_view clave) const {
    const std::ptrdiff_t p = PosicionSinCaja(clave);
    return p < 0 ? nullptr : &entradas_[static_cast<std::size_t>(p)].second;
}

std::ptrdiff_t ValorHash::PosicionSinCaja(std::string_view clave) const {
    std::string_view buscada = RecortarNombre(clave);
    auto escanear = [&]() -> std::ptrdiff_t {
        for (std::size_t i = 0; i < entradas_.size(); ++i) {
            const Valor& k = entradas_[i].first;
            if (k.EsTexto() && IgualSinCaja(RecortarNombre(k.ComoTexto()), buscada)) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    };
    // A hash this small is always scanned, and its case-insensitive table is never built.
    if (entradas_.size() <= kUmbralIndice) return escanear();
    if (!SinCajaListo()) {
        std::uint8_t esperado = kSinIndice;
        // Only the thread that moves the state from kSinIndice to kConstruyendo builds the table.
        if (sinCaja_.compare_exchange_strong(esperado, kConstruyendo, std::memory_order_acquire)) {
            try {
                ReconstruirIndiceSinCaja();
            } catch (...) {
                // Resetting the state lets a later look-up retry after a failed build, such as a
                // failed allocation.
                sinCaja_.store(kSinIndice, std::memory_order_relaxed);
                throw;
            }
            // The release store pairs with the acquire load in SinCajaListo, so a reader that sees
            // kListo also sees the filled slots.
            sinCaja_.store(kListo, std::memory_order_release);
        } else if (esperado != kListo) {
            return escanear();  // another reader is building it; the scan answers the same
        }
    }
    const std::size_t mask = indiceSinCaja_.size() - 1;
    for (std::size_t slot = HashSinCaja(buscada) & mask;; slot = (slot + 1) & mask) {
        std::uint32_t e = indiceSinCaja_[slot];
        if (e == 0) return -1;
        if (IgualSinCaja(RecortarNombre(entradas_[e - 1].first.ComoTexto()), buscada))
            return static_cast<std::ptrdiff_t>(e - 1);
    }
}

// --- copies --------------------------------------------------------------------

Ref<ValorHash> ValorHash::Copiar() const { return Crear<ValorHash>(*this); }

// Nested arrays and hashes are copied by detalle::CopiarHashProfundo.
Ref<ValorHash> ValorHash::CopiarProfundo() const { return detalle::CopiarHashProfundo(*this); }

}  // namespace ovrin
