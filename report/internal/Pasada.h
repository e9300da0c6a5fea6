// One pass of a document's layout: pages, groups, detail records. The
// counting pass (imprimir false) evaluates only what decides where bands fall
// (conditions, group keys, accumulators); the printing pass also evaluates
// the fields and hands the bands to the output.
#pragma once

#include <cstdint>
#include <vector>

#include "internal/Ejecucion.h"

namespace ovrin::informe::detalle {

class Pasada {
public:
    // `total`: detail records of the document, -1 when not known yet;
    // `totalPaginas`: 0 when not known yet.
    Pasada(Ejecucion& e, bool imprimir, FilasDetalle& filas, std::int64_t total, std::int64_t totalPaginas);

    void Ejecutar();
    std::int64_t Paginas() const noexcept { return pagina_; }
    std::int64_t Registros() const noexcept { return registros_; }
    // Pages by group key text: {"KEY": {"aPaginas": [pages]}}, for PageBy.
    Valor PaginasPorClave() const { return paginasPorClave_; }

private:
    Ejecucion& e_;
    TContextoEjecucion& c_;
    const bool imprimir_;
    FilasDetalle& filas_;
    const std::int64_t total_;
    const std::int64_t totalPaginas_;
    const bool progreso_;

    std::int64_t pagina_ = 1;
    int linea_ = 0;
    int lineasCabecera_ = 0;  // lines the page's headers took
    int limite_ = 0;          // first line of the page footer
    std::int64_t indice_ = -1;
    std::int64_t registros_ = 0;
    std::vector<Valor> claves_;
    std::vector<bool> abiertos_;
    Valor paginasPorClave_;
    BandaImpresa impresa_;

    std::int64_t TotalParaPagina() const noexcept { return totalPaginas_ > 0 ? totalPaginas_ : pagina_; }
    void IniciarPagina();
    void TerminarPagina();
    void SaltoPagina();
    bool Visible(const BandaCompilada& b);
    // Makes room for a band of `alto` lines, starting a new page if needed.
    void Colocar(const BandaCompilada& b);
    void Imprimir(const BandaCompilada& b);
    void Emitir(const BandaCompilada& b);
    void Empujar(const Valor& registro, std::int64_t indice, const Valor& anterior, const Valor& siguiente);
    void AnotarPagina(std::size_t grupo);
};

}  // namespace ovrin::informe::detalle
