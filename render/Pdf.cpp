/*
 * Writes a PDF file object by object, with helpers that format numbers, convert UTF-8 to UTF-16
 * and deflate data. The caller hands objects and streams to Encolar, which puts them in the ring
 * `cola_`; a writer thread running Bucle takes each job and runs Hacer, which records the object's
 * byte offset in desplazamientos_ and writes it. Terminar queues the final job, which writes the
 * xref table and trailer from those offsets, and then joins the thread. Finished jobs come back
 * through hechos_ and are freed on the caller's thread, and stream buffers are recycled through
 * libres_ and Buffer. When no thread can be started, every job runs in place on the caller's
 * thread. Any failure clears bien_, and after that nothing more is written.
 */
#include "internal/Pdf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace ovrin::render::detalle {

namespace {

// Content streams are rewritten for every page: the fastest level gives
// nearly the size of the default one at a fraction of its time.
constexpr int kNivelZlib = Z_BEST_SPEED;

constexpr char kHex[] = "0123456789ABCDEF";

// Larger jobs handed over at each wake of the writer's thread, and buffers
// kept for reuse.
constexpr int kLote = 4;
// At most this many emptied stream buffers wait in libres_; any beyond that are freed with their
// job.
constexpr std::size_t kLibresMaximos = 4;

}  // namespace

void Numero(std::string& s, double v, int decimales) {
    if (!std::isfinite(v)) v = 0;
    decimales = std::clamp(decimales, 0, 6);
    static constexpr std::int64_t kPotencias[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const std::int64_t p = kPotencias[decimales];
    const double escalado = v * static_cast<double>(p);
    char buf[48];
    // Beyond what an integer holds (no coordinate comes near) the general
    // conversion does it; otherwise integers are several times faster.
    if (!(std::abs(escalado) < 9e15)) {
        // On a conversion error nothing is appended, since the end is taken as buf.
        auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimales);
        s.append(buf, ec == std::errc() ? fin : buf);
        return;
    }
    std::int64_t n = std::llround(escalado);
    if (n == 0) {
        s += '0';
        return;
    }
    if (n < 0) {
        s += '-';
        n = -n;
    }
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, n / p);
    s.append(buf, fin);
    std::int64_t fraccion = n % p;
    if (fraccion == 0) return;
    int cifras = decimales;
    // Ends because fraccion is nonzero here; each trailing zero removed drops one printed digit.
    while (fraccion % 10 == 0) {
        fraccion /= 10;
        --cifras;
    }
    s += '.';
    char* f = buf + cifras;
    // Fills exactly cifras digits from the right, keeping leading zeros: 0.05 at 2 decimals gives
    // fraccion 5 and cifras 2, written as "05".
    for (char* q = f; q > buf; fraccion /= 10) *--q = static_cast<char>('0' + fraccion % 10);
    s.append(buf, f);
}

void Entero(std::string& s, std::int64_t v) {
    char buf[24];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, fin);
}

// Decodes UTF-8 by hand; a byte that starts no accepted sequence gives U+FFFD and decoding resumes
// at the next byte.
std::u16string Utf16(std::string_view t) {
    std::u16string r;
    r.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        const auto c = static_cast<unsigned char>(t[i]);
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) cp = c;
        else {
            // Bytes F0..F4 start four-byte forms, bytes from E0 start three-byte forms, and C2..DF
            // start two-byte forms; continuation bytes 80..BF and C0, C1 get 0 and are rejected.
            n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            char32_t v = n == 4 ? c & 0x07u : n == 3 ? c & 0x0Fu : c & 0x1Fu;
            // A sequence cut off by the end of the input is rejected.
            bool bien = n > 0 && i + n <= t.size();
            for (std::size_t k = 1; bien && k < n; ++k) {
                const auto b = static_cast<unsigned char>(t[i + k]);
                bien = (b & 0xC0) == 0x80;
                v = (v << 6) | (b & 0x3Fu);
            }
            // Overlong forms, surrogates and values past U+10FFFF are not text.
            bien = bien && !(n == 3 && v < 0x800) && !(n == 4 && (v < 0x10000 || v > 0x10FFFF)) &&
                   !(v >= 0xD800 && v < 0xE000);
            if (bien) cp = v;
            else n = 1;
        }
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // whose top bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            r += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            r += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            r += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return r;
}

// One-shot compression at kNivelZlib. Input over 1 GiB returns an empty string, and so does a zlib
// failure.
std::string Desinflar(std::string_view datos) {
    if (datos.size() > (1u << 30)) return {};
    uLongf largo = compressBound(static_cast<uLong>(datos.size()));
    std::string r(largo, '\0');
    if (compress2(reinterpret_cast<Bytef*>(r.data()), &largo, reinterpret_cast<const Bytef*>(datos.data()),
                  static_cast<uLong>(datos.size()), kNivelZlib) != Z_OK)
        return {};
    r.resize(largo);
    return r;
}

// A PDF text string in hex: the FEFF byte-order mark, then four hex digits per UTF-16 unit, so "é"
// gives <FEFF00E9>.
std::string CadenaTexto(std::string_view utf8) {
    std::string s = "<FEFF";
    for (char16_t u : Utf16(utf8))
        for (int d = 12; d >= 0; d -= 4) s += kHex[(u >> d) & 0xF];
    s += '>';
    return s;
}

EscritorPdf::EscritorPdf(std::ostream& salida) : salida_(salida) {
    // The second line's high bytes mark the file as binary for transports
    // that look. Written before the thread starts, which then owns the
    // stream.
    Escribir("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    try {
        hilo_ = std::thread([this] { Bucle(); });
    } catch (const std::system_error&) {
        // No thread to be had: every call does its work in place.
    }
}

// Detener joins the thread before the shared deflate state is released.
EscritorPdf::~EscritorPdf() {
    Detener();
    if (zListo_) deflateEnd(&z_);
}

// Sets parar_ and wakes both waits. The thread finishes a job already in progress, then returns at
// its next check without touching the queue; jobs still queued are discarded, and so are finished
// ones not yet collected.
void EscritorPdf::Detener() {
    {
        std::lock_guard<std::mutex> l(m_);
        parar_ = true;
    }
    hayTrabajo_.notify_all();
    haySitio_.notify_all();
    if (hilo_.joinable()) hilo_.join();
    for (Trabajo& t : cola_) t = Trabajo{};
    enCola_ = 0;
    hechos_.clear();
    recogidos_.clear();
}

// Wakes the thread at once, clearing the batch count, and blocks until the queue is empty and no
// job is in progress; it returns at once when there is no thread.
void EscritorPdf::Esperar() {
    if (!hilo_.joinable()) return;
    std::unique_lock<std::mutex> l(m_);
    sinAvisar_ = 0;
    hayTrabajo_.notify_one();
    libre_.wait(l, [&] { return parar_ || (enCola_ == 0 && !ocupado_); });
}

// Aviso::Ninguno does not wake the thread; the object is written when a later batch, a full queue,
// Esperar or Terminar wakes it, or when the thread is already running.
void EscritorPdf::Objeto(int n, std::string cuerpo) {
    Trabajo t;
    t.n = n;
    t.datos = std::move(cuerpo);
    Encolar(std::move(t), Aviso::Ninguno);
}

void EscritorPdf::Flujo(int n, std::string diccionario, std::string datos, bool comprimir,
                        std::unique_ptr<Preparacion> preparar) {
    Trabajo t;
    // Only streams that cost work count toward kLote; the thread is woken after four of them, so
    // it runs in batches instead of once per job.
    const Aviso aviso = comprimir || preparar ? Aviso::EnLote : Aviso::Ninguno;
    t.preparar = std::move(preparar);
    t.tipo = Trabajo::Tipo::Flujo;
    t.n = n;
    t.diccionario = std::move(diccionario);
    t.datos = std::move(datos);
    t.comprimir = comprimir;
    Encolar(std::move(t), aviso);
}

// The final job carries reservados_, so numbers reserved but never written still get entries in
// the xref table. Aviso::Ya wakes the thread, which writes the trailer and ends; the join waits
// for that, and Recoger frees the jobs handed back.
void EscritorPdf::Terminar(int catalogo, int info) {
    Trabajo t;
    t.tipo = Trabajo::Tipo::Fin;
    t.n = catalogo;
    t.info = info;
    t.reservados = reservados_;
    Encolar(std::move(t), Aviso::Ya);
    // The thread ends after the trailer.
    if (hilo_.joinable()) hilo_.join();
    Recoger();
}

// Gives a recycled stream buffer, emptied but with its capacity, or a new empty string when none
// is kept.
std::string EscritorPdf::Buffer() {
    std::lock_guard<std::mutex> l(m_);
    if (libres_.empty()) return {};
    std::string b = std::move(libres_.back());
    libres_.pop_back();
    return b;
}

// With no thread the job runs here. With a full ring the caller wakes the thread and waits for
// room. The slot index wraps: with primero_ 6, enCola_ 3 and 8 slots, the job goes in slot 1.
// Finished jobs are swapped out under the lock and freed after it is released, so their memory is
// not released while the thread is kept waiting.
void EscritorPdf::Encolar(Trabajo t, Aviso aviso) {
    if (!hilo_.joinable()) {
        Hacer(t);
        return;
    }
    {
        std::unique_lock<std::mutex> l(m_);
        if (enCola_ == cola_.size()) {
            sinAvisar_ = 0;
            hayTrabajo_.notify_one();
            haySitio_.wait(l, [&] { return enCola_ < cola_.size(); });
        }
        cola_[(primero_ + enCola_) % cola_.size()] = std::move(t);
        ++enCola_;
        recogidos_.swap(hechos_);
    }
    if (aviso == Aviso::EnLote) ++sinAvisar_;
    if (aviso == Aviso::Ya || sinAvisar_ >= kLote) {
        sinAvisar_ = 0;
        hayTrabajo_.notify_one();
    }
    recogidos_.clear();
}

void EscritorPdf::Recoger() {
    {
        std::lock_guard<std::mutex> l(m_);
        recogidos_.swap(hechos_);
    }
    recogidos_.clear();
}

// Takes one job under the lock and marks it in progress for Esperar, then frees its slot for a
// waiting Encolar before doing the work outside the lock. The final job returns without being
// handed back. Other jobs have their data cleared, with capacity kept, and a stream's buffer joins
// libres_ while fewer than kLibresMaximos are kept.
void EscritorPdf::Bucle() {
    for (;;) {
        Trabajo t;
        {
            std::unique_lock<std::mutex> l(m_);
            hayTrabajo_.wait(l, [&] { return parar_ || enCola_ > 0; });
            if (parar_) return;
            t = std::move(cola_[primero_]);
            primero_ = (primero_ + 1) % cola_.size();
            --enCola_;
            ocupado_ = true;
        }
        haySitio_.notify_one();
        try {
            Hacer(t);
        } catch (...) {
            bien_ = false;  // out of memory: the file is lost, the run goes on
        }
        if (t.tipo == Trabajo::Tipo::Fin) return;
        t.datos.clear();
        {
            std::lock_guard<std::mutex> l(m_);
            if (t.tipo == Trabajo::Tipo::Flujo && libres_.size() < kLibresMaximos) libres_.push_back(std::move(t.datos));
            try {
                hechos_.push_back(std::move(t));
            } catch (...) {
                // No room to hand it back: freed here instead.
            }
            // Cleared under the same lock as the hand-back, so Esperar never sees an empty queue
            // while a job is still being finished.
            ocupado_ = false;
        }
        libre_.notify_all();
    }
}

void EscritorPdf::Hacer(Trabajo& t) {
    switch (t.tipo) {
        case Trabajo::Tipo::Objeto:
            Empezar(t.n);
            Escribir(t.datos);
            Escribir("\nendobj\n");
            return;
        case Trabajo::Tipo::Flujo: {
            // Preparation runs on the writer's side before compression, so its cost leaves the
            // caller's thread along with the deflate.
            if (t.preparar) t.preparar->Hacer(t.datos, espacio_);
            // zlib counts in 32 bits; nothing this output makes comes near.
            if (t.comprimir && (t.datos.size() > (1u << 30) || !Comprimir(t.datos))) {
                bien_ = false;
                return;
            }
            // Points into comprimido_, which holds good only until the next Comprimir; it is
            // written out before then.
            const std::string_view cuerpo =
                t.comprimir ? std::string_view(reinterpret_cast<const char*>(comprimido_.data()), largoComprimido_)
                            : std::string_view(t.datos);
            Empezar(t.n);
            std::string d = "<<";
            d += t.diccionario;
            if (t.comprimir) d += " /Filter /FlateDecode";
            // The length is the byte count actually written between stream and endstream,
            // compressed or not.
            d += " /Length ";
            Entero(d, static_cast<std::int64_t>(cuerpo.size()));
            d += " >>\nstream\n";
            Escribir(d);
            Escribir(cuerpo);
            Escribir("\nendstream\nendobj\n");
            return;
        }
        case Trabajo::Tipo::Fin: Cerrar(t.n, t.info, t.reservados); return;
    }
}

// posicion_ counts every byte written so far; these counts become the xref offsets, so each byte
// has to pass through here.
void EscritorPdf::Escribir(std::string_view s) {
    if (!bien_) return;
    salida_.write(s.data(), static_cast<std::streamsize>(s.size()));
    posicion_ += s.size();
    if (!salida_) bien_ = false;
}

// Offsets are stored at n-1, and 0 means not yet written; an object never lands at offset 0, since
// the header is written first. A number above the current size pads the table with zeros, which
// count as free entries.
void EscritorPdf::Empezar(int n) {
    if (n < 1) {
        bien_ = false;  // a number never reserved: a bug, not bad input
        return;
    }
    if (static_cast<std::size_t>(n) > desplazamientos_.size()) desplazamientos_.resize(static_cast<std::size_t>(n), 0);
    std::uint64_t& d = desplazamientos_[static_cast<std::size_t>(n) - 1];
    if (d != 0) {
        bien_ = false;  // written twice: a bug too
        return;
    }
    d = posicion_;
    cabecera_.clear();
    Entero(cabecera_, n);
    cabecera_ += " 0 obj\n";
    Escribir(cabecera_);
}

// One z_stream is reused through deflateReset. The output buffer is grown to deflateBound so that
// a single Z_FINISH call completes, and after the reset total_out is this stream's length alone.
bool EscritorPdf::Comprimir(std::string_view datos) {
    if (!zListo_) {
        if (deflateInit(&z_, kNivelZlib) != Z_OK) return false;
        zListo_ = true;
    } else if (deflateReset(&z_) != Z_OK) {
        return false;
    }
    const std::size_t cota = deflateBound(&z_, static_cast<uLong>(datos.size()));
    if (comprimido_.size() < cota) comprimido_.resize(cota);
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(datos.data()));
    z_.avail_in = static_cast<uInt>(datos.size());
    z_.next_out = comprimido_.data();
    z_.avail_out = static_cast<uInt>(comprimido_.size());
    if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
    largoComprimido_ = z_.total_out;
    return true;
}

// The table has one entry per object number plus entry 0, padded up to reservados, so unwritten
// numbers appear as free entries. Each entry is 20 bytes: a ten-digit offset, a five-digit
// generation and n or f. For example, an object at byte 15 gives "0000000015 00000 n \n".
void EscritorPdf::Cerrar(int catalogo, int info, int reservados) {
    if (static_cast<std::size_t>(reservados) > desplazamientos_.size())
        desplazamientos_.resize(static_cast<std::size_t>(reservados), 0);
    const std::uint64_t xref = posicion_;
    std::string s = "xref\n0 ";
    Entero(s, static_cast<std::int64_t>(desplazamientos_.size()) + 1);
    s += "\n0000000000 65535 f \n";
    s.reserve(s.size() + 20 * desplazamientos_.size());
    for (std::uint64_t d : desplazamientos_) {
        if (d == 0) {
            s += "0000000000 00000 f \n";
            continue;
        }
        char buf[24];
        auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, d);
        if (fin - buf < 10) s.append(static_cast<std::size_t>(10 - (fin - buf)), '0');
        s.append(buf, fin);
        s += " 00000 n \n";
    }
    s += "trailer\n<< /Size ";
    Entero(s, static_cast<std::int64_t>(desplazamientos_.size()) + 1);
    s += " /Root ";
    Entero(s, catalogo);
    s += " 0 R /Info ";
    Entero(s, info);
    s += " 0 R >>\nstartxref\n";
    Entero(s, static_cast<std::int64_t>(xref));
    s += "\n%%EOF\n";
    Escribir(s);
    // A flush failure is caught here too, since Escribir checks the stream only after each write.
    salida_.flush();
    if (!salida_) bien_ = false;
}

}  // namespace ovrin::render::detalle
