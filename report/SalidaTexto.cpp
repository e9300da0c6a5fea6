// Fixed-width text: each band's rows built from its fields, placed by column
// and width, counted in UTF-8 characters.
#include <algorithm>
#include <memory>
#include <sstream>

#include "Salida.h"
#include "values/Conversiones.h"

namespace ovrin::informe {

namespace {

// The first `n` characters of a UTF-8 text (as bytes).
std::string_view Primeros(std::string_view s, std::int64_t n) {
    if (n <= 0) return {};
    return SubTextoUtf8(s, 1, n);
}

class SalidaTexto final : public Salida {
public:
    explicit SalidaTexto(std::ostream& o) : o_(o) {}
    bool NecesitaSimbolos() const override { return false; }

    void InicioPagina(std::int64_t, std::int64_t, std::int64_t) override {
        // A worker's copy cannot know whether a page came before its
        // document: it starts every page with the form feed, and the
        // original drops the one of the output's first page.
        if (paginas_++ > 0 || propio_) o_ << '\f';
        linea_ = 0;
    }

    void Banda(const BandaImpresa& b) override {
        for (; linea_ < b.linea; ++linea_) o_ << '\n';
        filas_.assign(static_cast<std::size_t>(b.banda->alto), std::string());
        anchos_.assign(filas_.size(), 0);
        for (const CampoImpreso& c : b.campos) Colocar(c);
        for (auto& fila : filas_) {
            fila.erase(fila.find_last_not_of(' ') + 1);
            o_ << fila << '\n';
        }
        linea_ += b.banda->alto;
    }

    void Fin() override { o_.flush(); }

    std::unique_ptr<Salida> CopiaEnMemoria() const override {
        return std::unique_ptr<Salida>(new SalidaTexto(std::make_unique<std::ostringstream>()));
    }
    void TomarBytes(std::string& bytes) override {
        std::string hechos = std::move(*propio_).str();
        bytes.clear();
        propio_->str(std::move(bytes));
        bytes = std::move(hechos);
    }
    void EscribirBytes(std::string_view bytes) override {
        // Every document that printed anything starts with its first page.
        if (bytes.empty()) return;
        if (paginas_ == 0 && bytes.front() == '\f') bytes.remove_prefix(1);
        o_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ++paginas_;
    }

private:
    explicit SalidaTexto(std::unique_ptr<std::ostringstream> propio) : o_(*propio), propio_(std::move(propio)) {}

    std::ostream& o_;
    std::unique_ptr<std::ostringstream> propio_;  // a worker's copy writes here
    std::int64_t paginas_ = 0;
    int linea_ = 0;
    std::vector<std::string> filas_;
    std::vector<std::int64_t> anchos_;  // characters in each row so far

    void Colocar(const CampoImpreso& c) {
        const Campo& campo = *c.campo;
        if (static_cast<std::size_t>(campo.fila) >= filas_.size()) return;
        std::string& fila = filas_[static_cast<std::size_t>(campo.fila)];
        std::int64_t& usado = anchos_[static_cast<std::size_t>(campo.fila)];
        // Line breaks inside a value would break the fixed layout.
        std::string texto = c.texto;
        std::replace(texto.begin(), texto.end(), '\n', ' ');
        std::replace(texto.begin(), texto.end(), '\r', ' ');
        std::int64_t largo = LongitudUtf8(texto);
        const std::int64_t ancho = campo.ancho > 0 ? campo.ancho : largo;
        if (largo > ancho) {
            texto = std::string(Primeros(texto, ancho));
            largo = ancho;
        }
        const std::int64_t columna = campo.columna >= 0 ? campo.columna : (usado == 0 ? 0 : usado + 1);
        if (columna < usado) {
            // An overlapping field cuts what lies under it: rebuild the row
            // up to the column.
            fila = std::string(Primeros(fila, columna));
            usado = LongitudUtf8(fila);
        }
        fila.append(static_cast<std::size_t>(columna - usado), ' ');
        const std::int64_t hueco = ancho - largo;
        std::int64_t izquierda = 0;
        if (campo.alineacion == Alineacion::Derecha) izquierda = hueco;
        else if (campo.alineacion == Alineacion::Centro) izquierda = hueco / 2;
        fila.append(static_cast<std::size_t>(izquierda), ' ');
        fila += texto;
        fila.append(static_cast<std::size_t>(hueco - izquierda), ' ');
        usado = columna + ancho;
    }
};

}  // namespace

std::unique_ptr<Salida> CrearSalidaTexto(std::ostream& salida) { return std::make_unique<SalidaTexto>(salida); }

}  // namespace ovrin::informe
