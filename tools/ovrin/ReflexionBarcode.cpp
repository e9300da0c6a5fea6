// TBarcodeUtil by name: the entry point and every step of it.
#include "Enlace.h"
#include "barcode/TBarcodeUtil.h"

namespace ovrin::herramienta {

const TablaClase& TablaBarcode() {
    using T = TBarcodeUtil;
    // Built once, on the first call, and kept for the program's life, so pointers from
    // BuscarOperacion stay valid. Every row here uses the generic macro, and the empty braces
    // leave TBarcodeUtil with no data members readable by name.
    static const TablaClase tabla{
        "TBarcodeUtil",
        OVRIN_CONSTRUCTOR(T),
        {
            OVRIN_OPERACION(T, Crear),
            OVRIN_OPERACION(T, CrearConOpciones),
            OVRIN_OPERACION(T, NormalizarTipo),
            OVRIN_OPERACION(T, CrearEAN13),
            OVRIN_OPERACION(T, DigitoControlEAN13),
            OVRIN_OPERACION(T, CrearEAN8),
            OVRIN_OPERACION(T, DigitoControlEAN8),
            OVRIN_OPERACION(T, CrearCode128),
            OVRIN_OPERACION(T, Code128Bits),
            OVRIN_OPERACION(T, DigitRun),
            OVRIN_OPERACION(T, PatternBits),
            OVRIN_OPERACION(T, Ean13Bits),
            OVRIN_OPERACION(T, Ean8Bits),
            OVRIN_OPERACION(T, Error),
            OVRIN_OPERACION(T, ValorAString),
            OVRIN_OPERACION(T, EsDigitos),
            OVRIN_OPERACION(T, SoloLetrasNumerosAscii),
        },
        {},
    };
    // A reference to the static table; callers never own or copy it.
    return tabla;
}

}  // namespace ovrin::herramienta
