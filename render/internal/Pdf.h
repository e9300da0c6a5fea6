// The file layer of the report PDF output: numbered objects and streams
// written to an ostream as they are made, then the cross-reference table and
// the trailer. Knows nothing of pages or fonts.
#pragma once

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <array>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ovrin::render::detalle {

// `v` appended in PDF syntax: fixed point, at most `decimales` (0 to 6)
// digits after the point, rounded half away from zero, trailing zeros
// dropped ("12.5", "0", "-3"). Values that are not finite are written as 0:
// a PDF has no syntax for them.
void Numero(std::string& s, double v, int decimales = 3);
void Entero(std::string& s, std::int64_t v);

// `datos` deflated as the writer deflates streams, for data compressed once
// and written many times; empty when zlib fails.
std::string Desinflar(std::string_view datos);

// UTF-8 as UTF-16 code units; broken sequences become U+FFFD.
std::u16string Utf16(std::string_view utf8);

// A text string in hexadecimal UTF-16BE with its byte order mark: holds any
// text and needs no escaping.
std::string CadenaTexto(std::string_view utf8);

// Work done on a stream's data by the writer's thread just before it is
// compressed: what takes long to write out leaves the caller's thread free.
class Preparacion {
public:
    virtual ~Preparacion() = default;
    // May build the new data in `espacio` (the writer's own spare buffer)
    // and swap the two: no buffer is then made or freed for it.
    virtual void Hacer(std::string& datos, std::string& espacio) = 0;
};

// Objects are handed over as they are made and written, streams deflated
// first, by a thread of the writer's own: compressing a page then overlaps
// laying out the next. Output order is the order of the calls.
class EscritorPdf {
public:
    // Writes the header. `salida` must outlive the writer and is written
    // only by it until Terminar returns.
    explicit EscritorPdf(std::ostream& salida);
    EscritorPdf(const EscritorPdf&) = delete;
    EscritorPdf& operator=(const EscritorPdf&) = delete;
    // Without Terminar, stops the thread and leaves the file incomplete.
    ~EscritorPdf();
    // The same, now: jobs not yet started are dropped, so nothing their
    // preparations refer to is touched afterwards.
    void Detener();

    // A new object number, written later (forward references are allowed).
    int Reservar() { return ++reservados_; }
    // "n 0 obj <cuerpo> endobj". Each reserved number is written once.
    void Objeto(int n, std::string cuerpo);
    // A stream: `diccionario` holds the entries other than /Length and
    // /Filter. `comprimir` deflates the data.
    void Flujo(int n, std::string diccionario, std::string datos, bool comprimir = true,
               std::unique_ptr<Preparacion> preparar = nullptr);
    // Returns once everything handed over so far is written: what the
    // preparations touched is the caller's again.
    void Esperar();
    // The cross-reference table and trailer, once everything before is
    // written; objects reserved and never written are listed as free.
    void Terminar(int catalogo, int info);

    // A cleared buffer for the next stream's data, reusing one the writer
    // is done with when it can.
    std::string Buffer();

    // false once a write failed (the stream's own state) or zlib refused.
    // Final once Terminar has returned.
    bool Bien() const noexcept { return bien_.load(); }

private:
    struct Trabajo {
        enum class Tipo { Objeto, Flujo, Fin } tipo = Tipo::Objeto;
        int n = 0, info = 0, reservados = 0;
        std::string diccionario, datos;
        bool comprimir = false;
        std::unique_ptr<Preparacion> preparar;
    };

    std::ostream& salida_;
    int reservados_ = 0;
    std::atomic<bool> bien_{true};

    // Shared with the thread.
    std::mutex m_;
    std::condition_variable hayTrabajo_, haySitio_, libre_;
    // The jobs waiting: a few pages, so that memory stays flat however fast
    // pages come. A ring, so that nothing is allocated per job.
    std::array<Trabajo, 16> cola_;
    std::size_t primero_ = 0, enCola_ = 0;
    std::vector<std::string> libres_;
    // Jobs done, handed back so that what the caller's thread allocated is
    // freed there: freeing it on the writer's thread takes the allocator's
    // lock of the other thread at every page.
    std::vector<Trabajo> hechos_;
    bool parar_ = false;
    bool ocupado_ = false;  // a job is in hand
    std::thread hilo_;

    // The caller's own.
    std::vector<Trabajo> recogidos_;

    // The thread's own.
    std::uint64_t posicion_ = 0;
    std::string espacio_;  // for preparations
    std::vector<std::uint64_t> desplazamientos_;  // by object number - 1; 0 until written
    z_stream z_{};
    bool zListo_ = false;
    std::vector<unsigned char> comprimido_;  // reused between streams, never shrunk
    std::size_t largoComprimido_ = 0;
    std::string cabecera_;

    // How soon the thread is woken for a job. Each wake is a switch of
    // threads, which costs about what writing a small page does, so small
    // jobs wait for a larger one, and larger ones are handed over a few at
    // a time.
    enum class Aviso { Ninguno, EnLote, Ya };
    void Encolar(Trabajo t, Aviso aviso);
    int sinAvisar_ = 0;  // larger jobs queued since the thread was last woken; the caller's
    void Recoger();
    void Bucle();
    void Hacer(Trabajo& t);
    void Escribir(std::string_view s);
    void Empezar(int n);
    bool Comprimir(std::string_view datos);
    void Cerrar(int catalogo, int info, int reservados);
};

}  // namespace ovrin::render::detalle
