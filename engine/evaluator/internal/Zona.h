// Memory for the evaluator's native forms: many small objects, made over an
// evaluator's life and all freed together with the store that holds them.
// One heap block per form cost a header, a size rounded up and often a
// vector's spare room besides; here they lie end to end in large blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace ovrin::nativo {

// Raw memory handed out in order, never given back before the zone goes.
// Whoever builds an object here destroys it (see Compilado).
class Zona {
public:
    Zona() = default;
    Zona(const Zona&) = delete;
    Zona& operator=(const Zona&) = delete;

    // `bytes` bytes aligned for any of the native forms (8).
    void* Reservar(std::size_t bytes) {
        bytes = (bytes + kAlineacion - 1) & ~(kAlineacion - 1);
        if (bytes > libres_) return Bloque(bytes);
        void* p = siguiente_;
        siguiente_ += bytes;
        libres_ -= bytes;
        return p;
    }

    static constexpr std::size_t kAlineacion = 8;

private:
    static constexpr std::size_t kBloque = 4096;
    // A new block, or one of its own for a request too big to share one.
    void* Bloque(std::size_t bytes) {
        bloques_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes > kBloque / 4 ? bytes : kBloque));
        std::byte* p = bloques_.back().get();
        if (bytes > kBloque / 4) return p;
        siguiente_ = p + bytes;
        libres_ = kBloque - bytes;
        return p;
    }
    std::vector<std::unique_ptr<std::byte[]>> bloques_;
    std::byte* siguiente_ = nullptr;
    std::size_t libres_ = 0;
};

// Objects of one type, made with T() in runs of consecutive ones, with
// stable addresses, destroyed together with the pool.
template <class T>
class Bloques {
public:
    Bloques() = default;
    Bloques(const Bloques&) = delete;
    Bloques& operator=(const Bloques&) = delete;

    // `n` consecutive objects (at least one).
    T* Nuevos(std::size_t n = 1) {
        if (n > kPorBloque / 4) {
            bloques_.push_back(std::make_unique<T[]>(n));
            return bloques_.back().get();
        }
        if (n > libres_) {
            bloques_.push_back(std::make_unique<T[]>(kPorBloque));
            siguiente_ = bloques_.back().get();
            libres_ = kPorBloque;
        }
        T* p = siguiente_;
        siguiente_ += n;
        libres_ -= n;
        return p;
    }

private:
    static constexpr std::size_t kPorBloque = 4096 / sizeof(T) > 16 ? 4096 / sizeof(T) : 16;
    std::vector<std::unique_ptr<T[]>> bloques_;
    T* siguiente_ = nullptr;
    std::size_t libres_ = 0;
};

}  // namespace ovrin::nativo
