// Where a report run's printed bands go. The runner evaluates every field and
// hands each printed band, in order, to one Salida: fixed-width text for a
// person, JSON Lines for a program (and later page layouts).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ovrin/report/Definicion.h"
#include "ovrin/values/Valor.h"

namespace ovrin::informe {

// One evaluated field: its value (a barcode field holds its content; a masked
// field, the mask's text) and the text printed for it (the error value when
// it failed). A barcode
// field also carries the encoder's record.
struct CampoImpreso {
    const Campo* campo = nullptr;
    Valor valor;
    std::string texto;
    Valor barcode;  // the barcode record, nil for a text field
    bool error = false;
};

struct BandaImpresa {
    const Banda* banda = nullptr;
    std::int64_t documento = 0;  // 1-based
    std::int64_t pagina = 0;     // 1-based, within the document
    std::int64_t totalPaginas = 0;
    std::int64_t registro = -1;  // detail index within the document, -1 outside the detail
    int linea = 0;               // first line of the band on its page, from 0
    std::vector<CampoImpreso> campos;
};

class Salida {
public:
    virtual ~Salida() = default;
    virtual void InicioDocumento(std::int64_t /*documento*/) {}
    virtual void InicioPagina(std::int64_t /*documento*/, std::int64_t /*pagina*/, std::int64_t /*total*/) {}
    virtual void Banda(const BandaImpresa& banda) = 0;
    // False when the output reads each field's value, not its printed text:
    // then `texto` is filled only for literals, barcodes and failures.
    virtual bool NecesitaTexto() const { return true; }
    // False when the output prints a barcode field's content, not its
    // symbol: then `barcode` stays nil and the content is only checked, so a
    // content no symbol can hold still fails the same way.
    virtual bool NecesitaSimbolos() const { return true; }
    // The page is done; `lineas` is the page length.
    virtual void FinPagina(int /*lineas*/) {}
    virtual void FinDocumento() {}
    virtual void Fin() {}

    // A run with several workers lays documents out on the workers' threads.
    // An output that can turn bands into bytes there gives each worker a copy
    // of itself that keeps them in memory; the run takes each document's
    // bytes from the copy (TomarBytes) and hands them to the original, in
    // document order (EscribirBytes). nullptr, the default: the run records
    // every call instead and replays it on the original.
    virtual std::unique_ptr<Salida> CopiaEnMemoria() const { return nullptr; }
    // On a copy: what it made since the last call, moved into `bytes` (whose
    // old contents are dropped and whose room the copy may reuse).
    virtual void TomarBytes(std::string& /*bytes*/) {}
    virtual void EscribirBytes(std::string_view /*bytes*/) {}
};

// Bands laid out as fixed-width lines, a page after another; pages after the
// first start with a form feed, and the page footer sits on the page's last
// lines.
std::unique_ptr<Salida> CrearSalidaTexto(std::ostream& salida);
// One JSON object per printed band: document, page, band, record and the
// evaluated fields by name.
std::unique_ptr<Salida> CrearSalidaJsonl(std::ostream& salida);

// JSON text of a value: numbers as their exact text, dates "YYYY-MM-DD",
// timestamps "YYYY-MM-DD HH:MM:SS.fff", texts with broken UTF-8 repaired.
void EscribirValorJson(const Valor& v, std::string& salida);
void EscribirTextoJson(std::string_view s, std::string& salida);

}  // namespace ovrin::informe
