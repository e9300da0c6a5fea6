// Reading a whole input with a size limit: a file or a pipe that never ends
// (/dev/zero, a runaway producer) gets a clear refusal instead of filling
// memory.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace ovrin::herramienta {

// Input files of JSON records (--vars, --options, --state).
inline constexpr std::size_t kMaximoJson = std::size_t{64} << 20;  // 64 MiB
// Barcode contents; the largest symbols hold a few kilobytes.
inline constexpr std::size_t kMaximoContenido = std::size_t{1} << 20;  // 1 MiB

// Appends all of `entrada` to `destino`; false as soon as it would pass
// `limite` bytes (what was read so far stays in `destino`).
inline bool LeerAcotado(std::istream& entrada, std::size_t limite, std::string& destino) {
    char bloque[65536];
    while (entrada.read(bloque, sizeof bloque) || entrada.gcount() > 0) {
        const auto n = static_cast<std::size_t>(entrada.gcount());
        if (destino.size() + n > limite) return false;
        destino.append(bloque, n);
        if (entrada.eof()) break;
    }
    return true;
}

}  // namespace ovrin::herramienta
