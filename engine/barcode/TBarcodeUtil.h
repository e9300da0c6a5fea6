// Barcodes for report layouts: a value and a type name in, a description
// record ("ResultadoBarcode") out, which a renderer draws without knowing any
// symbology. Linear symbols (EAN-13, EAN-8, Code 128, GS1-128) come as a
// module string plus quiet-zone widths; matrix symbols (QR Code, Data Matrix)
// as a list of module rows plus one margin; failures as an "error" text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ovrin/values/Valor.h"

namespace ovrin {

// Stateless: every call builds its answer from its arguments alone, so one
// instance may serve any number of callers. Construct with
// `Crear<TBarcodeUtil>()` (the constructor is the object's New).
class TBarcodeUtil : public Objeto {
public:
    TBarcodeUtil() noexcept = default;
    std::string_view NombreClase() const noexcept override { return "TBarcodeUtil"; }

    // The entry point. `contenido` is turned into text (ValorAString), `tipo`
    // names the symbology (see NormalizarTipo). Answers the ResultadoBarcode
    // hash: linear, matrix or failure shape. Never raises.
    Valor Crear(const Valor& contenido, const Valor& tipo = Valor()) const;

    // The failure text Crear would give for the same arguments ("" when it
    // would give a symbol), without drawing the symbol where the answer is
    // known sooner: for outputs that print a barcode's content, not its
    // modules. Never raises.
    std::string Comprobar(const Valor& contenido, const Valor& tipo = Valor()) const;

    // The options form: the same types and record shapes, with the full
    // ranges (QR Code versions 1 to 40 at levels L, M, Q, H with mixed
    // segments; Data Matrix square sizes to 144x144 and the rectangular ones,
    // every encodation) and the smallest symbol that holds the content unless
    // an option fixes it. `opciones` is nil (no option), a record or a text
    // ("ecc=M;version=12;size=16x48;gs1;eci"); under gs1 the content is a GS1
    // element string "(01)09501101530003(10)ABC" for GS1-128, Data Matrix and
    // QR Code. A bad option or content gives the failure record. Never raises.
    Valor CrearConOpciones(const Valor& contenido, const Valor& tipo, const Valor& opciones = Valor()) const;

    // "EAN13", "EAN8", "CODE128", "EAN128", "DATAMATRIX", "QR", or "" for an
    // unknown name. Case, blanks and punctuation of the name are ignored
    // («gs1-128», «QR Code»). The view refers to static storage.
    std::string_view NormalizarTipo(const Valor& tipo) const;

    // --- Internal steps of Crear ------------------------------------------------
    // Public so that tools and tests can call every operation by name; layout
    // code needs only Crear.

    // Results for a content text: 12 (13) digits for EAN-13, 7 (8) for EAN-8,
    // the check digit appended (verified).
    Valor CrearEAN13(std::string_view texto) const;
    Valor CrearEAN8(std::string_view texto) const;
    // GS1 modulo-10 check digit 0..9 over the first 12 (EAN-13) or 7 (EAN-8)
    // characters; a byte that is not a digit counts as 0 and a shorter text
    // counts only the characters it has.
    int DigitoControlEAN13(std::string_view digitos) const noexcept;
    int DigitoControlEAN8(std::string_view digitos) const noexcept;
    // Code 128 ("CODE128") or, when `gs1` is the logical true, GS1-128
    // ("EAN128") result for a content text.
    Valor CrearCode128(std::string_view texto, const Valor& gs1) const;
    // Module string of a Code 128 symbol (code sets B and C), or "" when the
    // text holds a byte outside 32..126 (other than 29 under `gs1`).
    std::string Code128Bits(std::string_view texto, const Valor& gs1) const;
    // Number of consecutive ASCII digits from the 1-based `posicion`; 0 when
    // the position is outside the text or holds no digit.
    int DigitRun(std::string_view texto, std::int64_t posicion) const noexcept;
    // Width digits (bar, space, bar, ...) to modules: "2112" -> "110100".
    // Bytes other than digits count as width 0.
    std::string PatternBits(std::string_view anchos) const;
    // Module strings of exactly 13 (95 modules) or 8 (67 modules) digits; ""
    // for anything else.
    std::string Ean13Bits(std::string_view digitos) const;
    std::string Ean8Bits(std::string_view digitos) const;
    // The failure record: "tipo", "barcodeTipo" "", "texto" "", "error".
    Valor Error(std::string_view mensaje) const;
    std::string ValorAString(const Valor& v) const;
    // True when the text is not empty and every byte is "0".."9".
    bool EsDigitos(std::string_view texto) const noexcept;
    // The text without the bytes that are not ASCII letters or digits.
    std::string SoloLetrasNumerosAscii(std::string_view texto) const;
};

// QR Code (byte mode, level L, versions 1 to 10) of the content's bytes: one
// text per module row, top to bottom, "1" dark / "0" light, no quiet zone.
// A non-text content counts as no bytes; more than 271 bytes give an empty
// array.
Valor ZELTOQRMATRIX(const Valor& contenido);

// Data Matrix ECC 200 (ASCII encodation, square 10x10 to 44x44) of the
// content's bytes, rows as for ZELTOQRMATRIX. A non-text content counts as no
// bytes; content needing more than 144 codewords gives an empty array.
Valor ZELTODATAMATRIX(const Valor& contenido);

}  // namespace ovrin
