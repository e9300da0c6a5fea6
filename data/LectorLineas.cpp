/*
 * Reads a file line by line through one fixed block: Siguiente returns each line with its '\n'
 * kept, as a view into the block when the line lies whole inside it, or as a copy gathered in
 * largo_ when it crosses blocks or ends the file with no line end. Llenar refills the block once
 * Siguiente has used it up, and numero_ counts the lines handed out for error messages. A returned
 * view holds only until the next call.
 */
#include "internal/LectorLineas.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "FuenteDatos.h"
#include "internal/Comun.h"

namespace ovrin::datos::detalle {

namespace {

constexpr std::size_t kBloque = 64u << 10;

}  // namespace

LectorLineas::LectorLineas(const char* subsistema, const std::string& ruta, std::string donde)
    : subsistema_(subsistema), donde_(std::move(donde)) {
    // Errors of this check are ignored; fopen then reports them.
    std::error_code ec;
    // A folder opens for reading on some systems and fails only when read.
    if (std::filesystem::is_directory(ruta, ec))
        Fallar(subsistema_, kErrorAbrir, donde_ + ": cannot open the file: it is a folder", "open");
    f_ = std::fopen(ruta.c_str(), "rb");
    if (f_ == nullptr) {
        const int e = errno;
        Fallar(subsistema_, kErrorAbrir, donde_ + ": cannot open the file: " + std::strerror(e), "open");
    }
    bloque_.resize(kBloque);
}

LectorLineas::~LectorLineas() {
    if (f_) std::fclose(f_);
}

bool LectorLineas::Llenar() {
    pos_ = 0;
    fin_ = std::fread(bloque_.data(), 1, bloque_.size(), f_);
    // A read of zero bytes is either the end of the file, where false is returned, or an error,
    // reported with the number of the line being read.
    if (fin_ == 0 && std::ferror(f_)) {
        const int e = errno;
        Fallar(subsistema_, kErrorDatos, EnLinea(donde_, numero_ + 1) + ": cannot read the file: " + std::strerror(e),
               "read");
    }
    if (primero_) {
        primero_ = false;
        // Three fixed bytes at the very start of the file are skipped, once only.
        if (fin_ >= 3 && std::memcmp(bloque_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    }
    return pos_ < fin_;
}

bool LectorLineas::Siguiente(std::string_view& linea) {
    // A long line leaves a large buffer behind: it is let go, not kept.
    if (largo_.capacity() > kBloque) largo_ = std::string();
    largo_.clear();
    bool partida = false;
    for (;;) {
        if (pos_ == fin_ && !Llenar()) {
            if (!partida) return false;
            ++numero_;  // the last line, with no line end
            linea = largo_;
            return true;
        }
        const char* inicio = bloque_.data() + pos_;
        const auto* nl = static_cast<const char*>(std::memchr(inicio, '\n', fin_ - pos_));
        const std::size_t n = nl ? static_cast<std::size_t>(nl - inicio) + 1 : fin_ - pos_;
        pos_ += n;
        if (nl && !partida) {
            ++numero_;
            linea = std::string_view(inicio, n);
            return true;
        }
        // Only lines gathered across blocks are checked; a line found whole in the block is at
        // most one block long.
        if (largo_.size() + n > kMaximoLinea)
            Fallar(subsistema_, kErrorDatos,
                   EnLinea(donde_, numero_ + 1) + ": the line is longer than " +
                       std::to_string(kMaximoLinea >> 20) + " MiB",
                   "read");
        largo_.append(inicio, n);
        partida = true;
        if (nl) {
            ++numero_;
            linea = largo_;
            return true;
        }
    }
}

}  // namespace ovrin::datos::detalle
