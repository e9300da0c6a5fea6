// Appends bits, most significant first, to a zero-filled codeword buffer.
#pragma once

#include <cstdint>

namespace ovrin::barras {

class EscritorBits {
public:
    explicit EscritorBits(std::uint8_t* destino) noexcept : destino_(destino) {}
    void Poner(unsigned valor, int cuantos) noexcept {
        for (int i = cuantos - 1; i >= 0; --i, ++bits_)
            if ((valor >> i) & 1u) destino_[bits_ >> 3] |= static_cast<std::uint8_t>(0x80u >> (bits_ & 7));
    }
    int Bits() const noexcept { return bits_; }

private:
    std::uint8_t* destino_;
    int bits_ = 0;
};

}  // namespace ovrin::barras
