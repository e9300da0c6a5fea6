// QR Code module matrices as bit sets: W 64-bit words per row, bit c of the
// row being column c. Rows and columns from N on are always 0. Masking,
// pattern counting (along rows and, a row at a time, down columns) and
// copying work on whole words; W is 1 up to version 11,
// 2 up to version 27 and 3 up to version 40.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace ovrin::barras {

// A row of more than 64 modules; the word 0 holds columns 0..63.
template <int W>
struct FilaAncha {
    std::array<std::uint64_t, W> w{};

    friend constexpr FilaAncha operator&(FilaAncha a, const FilaAncha& b) noexcept {
        for (int i = 0; i < W; ++i) a.w[i] &= b.w[i];
        return a;
    }
    friend constexpr FilaAncha operator|(FilaAncha a, const FilaAncha& b) noexcept {
        for (int i = 0; i < W; ++i) a.w[i] |= b.w[i];
        return a;
    }
    friend constexpr FilaAncha operator^(FilaAncha a, const FilaAncha& b) noexcept {
        for (int i = 0; i < W; ++i) a.w[i] ^= b.w[i];
        return a;
    }
    friend constexpr FilaAncha operator~(FilaAncha a) noexcept {
        for (int i = 0; i < W; ++i) a.w[i] = ~a.w[i];
        return a;
    }
    // Towards column 0 by k (1..63): module c + k moves to c.
    friend constexpr FilaAncha operator>>(const FilaAncha& a, int k) noexcept {
        FilaAncha r;
        for (int i = 0; i < W; ++i) r.w[i] = (a.w[i] >> k) | (i + 1 < W ? a.w[i + 1] << (64 - k) : 0);
        return r;
    }
    friend constexpr FilaAncha operator<<(const FilaAncha& a, int k) noexcept {
        FilaAncha r;
        for (int i = 0; i < W; ++i) r.w[i] = (a.w[i] << k) | (i > 0 ? a.w[i - 1] >> (64 - k) : 0);
        return r;
    }
    friend constexpr bool operator==(const FilaAncha&, const FilaAncha&) noexcept = default;
};

template <int W>
using FilaQr = std::conditional_t<W == 1, std::uint64_t, FilaAncha<W>>;
template <int W>
using QrFilasDe = std::array<FilaQr<W>, 64 * W>;

// The matrix of versions 1 to 11, one word per row.
using QrFilas = QrFilasDe<1>;
using QrFilas2 = QrFilasDe<2>;
using QrFilas3 = QrFilasDe<3>;

// Words per row of a matrix type.
template <class Filas>
inline constexpr int kPalabrasFila = static_cast<int>(sizeof(typename Filas::value_type) / 8);

// Word `i` of a row.
constexpr std::uint64_t& Palabra(std::uint64_t& f, int) noexcept { return f; }
constexpr std::uint64_t Palabra(const std::uint64_t& f, int) noexcept { return f; }
template <int W>
constexpr std::uint64_t& Palabra(FilaAncha<W>& f, int i) noexcept {
    return f.w[i];
}
template <int W>
constexpr std::uint64_t Palabra(const FilaAncha<W>& f, int i) noexcept {
    return f.w[i];
}

inline bool QrModulo(const QrFilas& filas, int fila, int columna) noexcept {
    return (filas[fila] >> columna) & 1u;
}
template <class Filas>
inline bool QrModuloDe(const Filas& filas, int fila, int columna) noexcept {
    return (Palabra(filas[fila], columna >> 6) >> (columna & 63)) & 1u;
}

}  // namespace ovrin::barras
