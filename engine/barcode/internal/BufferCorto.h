// Working storage for encoders whose input is usually short but has no fixed
// bound: on the stack up to N elements, one heap block beyond.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace ovrin::barras {

template <class T, std::size_t N>
class BufferCorto {
public:
    BufferCorto() = default;
    // Room for n elements, left uninitialised when they fit on the stack.
    explicit BufferCorto(std::size_t n) { Preparar(n); }
    BufferCorto(const BufferCorto&) = delete;
    BufferCorto& operator=(const BufferCorto&) = delete;

    // Room for n elements; earlier contents are not kept.
    T* Preparar(std::size_t n) {
        if (n > N) grande_.resize(n);
        else grande_.clear();
        return data();
    }
    T* data() noexcept { return grande_.empty() ? fijo_.data() : grande_.data(); }
    const T* data() const noexcept { return grande_.empty() ? fijo_.data() : grande_.data(); }

private:
    std::array<T, N> fijo_;
    std::vector<T> grande_;
};

}  // namespace ovrin::barras
