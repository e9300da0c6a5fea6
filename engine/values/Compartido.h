// Intrusive reference counting for the shared kinds of Valor (texts on the
// heap, arrays, hashes, objects and callables).
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace ovrin {

// Base of every shared payload. The count is atomic so that two independent
// runs on two threads never race on a payload they happen to share; within a
// run everything is single-threaded.
class Compartido {
public:
    Compartido() noexcept = default;
    Compartido(const Compartido&) noexcept {}
    Compartido& operator=(const Compartido&) noexcept { return *this; }
    virtual ~Compartido() = default;

    void Retener() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Soltar() const noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    // Acquire: a caller that sees 1 and then changes the payload in place must
    // see every access of the owners that let go of it on other threads.
    std::uint32_t Referencias() const noexcept { return refs_.load(std::memory_order_acquire); }

private:
    mutable std::atomic<std::uint32_t> refs_{0};
};

// Owning pointer to a Compartido; copying shares the payload.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    explicit Ref(T* p) noexcept : p_(p) {
        if (p_) p_->Retener();
    }
    Ref(const Ref& o) noexcept : p_(o.p_) {
        if (p_) p_->Retener();
    }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& o) noexcept : p_(o.get()) {
        if (p_) p_->Retener();
    }
    ~Ref() {
        if (p_) p_->Soltar();
    }
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    T* get() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }

    // Hands the raw pointer over without releasing it (used by Valor's payload).
    T* Liberar() noexcept { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

template <class T, class... A>
Ref<T> Crear(A&&... args) {
    return Ref<T>(new T(std::forward<A>(args)...));
}

}  // namespace ovrin
