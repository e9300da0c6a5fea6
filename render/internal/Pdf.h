// The file layer of the report PDF output: numbered objects and streams
// written to an ostream as they are made, then the cross-reference table and
// the trailer. Knows nothing of pages or fonts.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::render::detalle {

// `v` appended in PDF syntax: fixed point, at most `decimales` (0 to 6)
// digits after the point, rounded half away from zero, trailing zeros
// dropped ("12.5", "0", "-3"). Values that are not finite are written as 0:
// a PDF has no syntax for them.
void Numero(std::string& s, double v, int decimales = 3);
void Entero(std::string& s, std::int64_t v);

// UTF-8 as UTF-16 code units; broken sequences become U+FFFD.
std::u16string Utf16(std::string_view utf8);

// A text string in hexadecimal UTF-16BE with its byte order mark: holds any
// text and needs no escaping.
std::string CadenaTexto(std::string_view utf8);

class EscritorPdf {
public:
    // Writes the header. `salida` must outlive the writer.
    explicit EscritorPdf(std::ostream& salida);
    EscritorPdf(const EscritorPdf&) = delete;
    EscritorPdf& operator=(const EscritorPdf&) = delete;
    ~EscritorPdf();

    // A new object number, written later (forward references are allowed).
    int Reservar();
    // "n 0 obj <cuerpo> endobj". Each reserved number is written once.
    void Objeto(int n, std::string_view cuerpo);
    // A stream: `diccionario` holds the entries other than /Length and
    // /Filter. `comprimir` deflates the data.
    void Flujo(int n, std::string_view diccionario, std::string_view datos, bool comprimir = true);
    // The cross-reference table and trailer; objects reserved and never
    // written are listed as free.
    void Terminar(int catalogo, int info);

    // false once a write failed (the stream's own state) or zlib refused.
    bool Bien() const noexcept { return bien_ && static_cast<bool>(salida_); }

private:
    std::ostream& salida_;
    std::uint64_t posicion_ = 0;
    std::vector<std::uint64_t> desplazamientos_;  // by object number - 1; 0 until written
    z_stream z_{};
    bool zListo_ = false;
    std::vector<unsigned char> comprimido_;  // reused between streams, never shrunk
    std::size_t largoComprimido_ = 0;
    std::string cabecera_;
    bool bien_ = true;

    void Escribir(std::string_view s);
    void Empezar(int n);
    bool Comprimir(std::string_view datos);
};

}  // namespace ovrin::render::detalle
