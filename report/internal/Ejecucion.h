// The state of one report run, shared by the run's two source files: the
// set-up and data reading (Ejecutor.cpp) and the page layout (Paginacion.cpp).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Conector.h"
#include "Definicion.h"
#include "Ejecutor.h"
#include "FuenteDatos.h"
#include "Salida.h"
#include "barcode/TBarcodeUtil.h"
#include "context/TContextoEjecucion.h"
#include "evaluator/TEvaluadorFormulas.h"
#include "internal/Filas.h"

namespace ovrin::informe::detalle {

// A layout that can never be composed (a band taller than the page).
struct ErrorComposicion {
    std::string mensaje;
};

struct CampoCompilado {
    const Campo* campo = nullptr;
    Valor formula;  // text evaluated (the mask folded in through Transform)
    Valor plan;     // compiled plan, or nil
    std::string ruta;  // of the formula, for the summary
    Valor tipoBarras;  // the barcode type as a value, nil for a text field
};

struct BandaCompilada {
    const Banda* banda = nullptr;
    Valor condicion;  // nil when always visible
    std::vector<std::pair<Valor, Valor>> locales;  // name, formula
    std::vector<CampoCompilado> campos;
};

class Reparto;

class Ejecucion {
public:
    Ejecucion(const Definicion& d, const OpcionesEjecucion& o, Salida& s);
    ~Ejecucion();
    ResumenEjecucion Ejecutar();

    // Why documents cannot be laid out by separate workers (a value that
    // carries from one document to the next), or "" when they can.
    std::string MotivoSinReparto() const;

private:
    friend class Pasada;
    friend class Reparto;

    const Definicion& def_;
    const OpcionesEjecucion& opc_;
    Salida& salida_;
    ResumenEjecucion resumen_;
    Progreso progreso_;

    Ref<TEvaluadorFormulas> evaluador_;
    Ref<ConectorInforme> conector_;
    Ref<TContextoEjecucion> contexto_;
    Ref<TBarcodeUtil> barcode_;
    Valor opciones_;
    std::map<std::string, std::unique_ptr<datos::FuenteDatos>> fuentes_;
    // Opens the definition's sources for this run, each reading one
    // snapshot of its data for the whole run.
    void AbrirFuentes();

    BandaCompilada cabInforme_, pieInforme_, cabPagina_, piePagina_, detalle_;
    std::vector<BandaCompilada> cabGrupo_, pieGrupo_;
    std::vector<Valor> claveGrupo_;
    Valor reinicioDocumento_, reinicioPagina_;  // arrays of accumulator names
    std::vector<Valor> reinicioGrupo_;

    // What the formulas ask for, found once from their texts.
    bool usaTotalPaginas_ = false;
    bool usaTotalRegistros_ = false;
    bool usaSum_ = false;
    bool usaPaginasPorClave_ = false;
    // Whether where a band falls can depend on the accumulators (a condition
    // or group key that reads them, directly or through a user variable);
    // otherwise the counting pass does not accumulate.
    bool maquetaUsaAcumuladores_ = true;

    std::vector<Valor> clavesDetalle_;  // "ALIAS.COLUMN" keys, shared by every record
    std::map<std::string, std::size_t> indiceFallos_;
    std::int64_t documento_ = 0;

    void PrepararOpciones();
    void Compilar();
    BandaCompilada CompilarBanda(const Banda& b);
    void Documento();
    // A query of the definition with its parameters evaluated now.
    std::unique_ptr<datos::Cursor> Abrir(const ConsultaDef& q, const char* nombre);
    std::unique_ptr<datos::Cursor> AbrirDetalle();
    std::vector<Valor> ParametrosConsulta(const ConsultaDef& q);
    void RegistrarFallo(const std::string& ruta, const Banda& b, const std::string& campo, const std::string& formula,
                        const std::string& mensaje);
    // Empties the context's warning and discard lists; discards count in
    // the summary when `contar`.
    void Drenar(bool contar);
    void InformarProgreso();
    // What the run has summed since the last call (the worker of a split run
    // hands each document's share to the writer).
    ResumenEjecucion TomarResumen();
};

// The documents of the run laid out by `trabajadores` workers, written in
// order to the run's output; the answer is that of Ejecucion::Ejecutar.
ResumenEjecucion EjecutarRepartido(Ejecucion& principal, int trabajadores);

}  // namespace ovrin::informe::detalle
