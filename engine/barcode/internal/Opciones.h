// The options of the facade's options form, read from a record or a text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "barcode/internal/QrTablas.h"
#include "values/Valor.h"

namespace ovrin::barras {

struct OpcionesBarcode {
    std::optional<NivelQr> nivel;  // QR Code: "ecc"
    int version = 0;               // QR Code: "version", 0 for the smallest
    int filas = 0;                 // Data Matrix: "size" RxC (or N for N x N), 0 for the smallest
    int columnas = 0;
    bool gs1 = false;              // content is a GS1 element string
    bool eci = false;              // QR Code: ECI for UTF-8
};

// Reads `opciones`: nil (no options), a record {"ecc": "M", "version": 12,
// "size": "16x48", "gs1": true, "eci": true} or the same as a text
// "ecc=M;version=12;size=16x48;gs1;eci". Keys are case-insensitive. Returns
// "" or the failure message naming the fault.
std::string LeerOpciones(const Valor& opciones, OpcionesBarcode& resultado);

}  // namespace ovrin::barras
