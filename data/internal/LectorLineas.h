// Reading a file of a file source one line at a time through a fixed block,
// so that a file of any length is read in constant memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace ovrin::datos::detalle {

class LectorLineas {
public:
    // Lines longer than this are refused, so that a file with no line ends
    // cannot take all memory.
    static constexpr std::size_t kMaximoLinea = 64u << 20;

    // Opens `ruta`. `donde` starts every message ("csv f.csv, query
    // "detail""). Raises (subsistema, kErrorAbrir) with the system's reason
    // when the file cannot be read.
    LectorLineas(const char* subsistema, const std::string& ruta, std::string donde);
    ~LectorLineas();
    LectorLineas(const LectorLineas&) = delete;
    LectorLineas& operator=(const LectorLineas&) = delete;

    // Puts the next line, with its line end ("\n", "\r\n") when it has one,
    // in `linea` and answers true; answers false at the end of the file. A
    // UTF-8 byte order mark at the start of the file is skipped. The view
    // holds until the next call. Raises (subsistema, kErrorDatos) for a read
    // fault or a line longer than kMaximoLinea.
    bool Siguiente(std::string_view& linea);
    // The number of the line last given, from 1.
    std::size_t Numero() const noexcept { return numero_; }

private:
    bool Llenar();

    const char* subsistema_;
    std::string donde_;
    std::FILE* f_ = nullptr;
    std::string bloque_;
    std::size_t pos_ = 0, fin_ = 0;
    std::string largo_;  // a line that crosses the end of a block
    std::size_t numero_ = 0;
    bool primero_ = true;
};

}  // namespace ovrin::datos::detalle
