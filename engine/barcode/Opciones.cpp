// The facade's options form: reading the options and dispatching to the
// general encoders.
#include "barcode/internal/Opciones.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/Code128.h"
#include "barcode/internal/DataMatrix.h"
#include "barcode/internal/Filas.h"
#include "barcode/internal/Gs1.h"
#include "barcode/internal/QrCode.h"
#include "barcode/internal/Resultado.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/ValorHash.h"

namespace ovrin {

namespace barras {

namespace {

// Only spaces and tabs are trimmed from each end; other whitespace stays part of the text.
std::string_view Recortar(std::string_view s) noexcept {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}


// A whole number of at most four digits, or -1.
int Entero(std::string_view s) noexcept {
    // Blanks around the number are ignored. A sign, any other character, an empty text or five or
    // more digits give -1, so the result stays within 0..9999.
    s = Recortar(s);
    if (s.empty() || s.size() > 4) return -1;
    int n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "1", "true", "si", "yes" and the empty value (a bare flag) are true;
// "0", "false", "no" false; anything else is a fault.
std::optional<bool> Logico(std::string_view s) {
    // Comparing against the upper-cased text makes the words case-insensitive; ".T." and ".F." are
    // accepted as well.
    const std::string v = AMayusculas(Recortar(s));
    if (v.empty() || v == "1" || v == "TRUE" || v == "SI" || v == "YES" || v == ".T.") return true;
    if (v == "0" || v == "FALSE" || v == "NO" || v == ".F.") return false;
    return std::nullopt;
}

// Built by appending: g++ 12 at -O3 warns falsely on "\"" + text + "\"".
std::string Citado(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 2);
    r.push_back('"');
    r.append(s);
    r.push_back('"');
    return r;
}

// One option given as a key and the text of its value.
std::string Asignar(std::string_view clave, std::string_view valor, OpcionesBarcode& o) {
    // The key is trimmed and upper-cased for matching, while the value is only trimmed so that
    // error messages quote it as written.
    const std::string k = AMayusculas(Recortar(clave));
    const std::string_view v = Recortar(valor);
    if (k == "ECC" || k == "NIVEL" || k == "LEVEL") {
        const std::string n = AMayusculas(v);
        if (n == "L") o.nivel = NivelQr::L;
        else if (n == "M") o.nivel = NivelQr::M;
        else if (n == "Q") o.nivel = NivelQr::Q;
        else if (n == "H") o.nivel = NivelQr::H;
        else return "Nivel de correccion QR desconocido: " + Citado(v) + " (L, M, Q o H).";
        return {};
    }
    if (k == "VERSION") {
        const int n = Entero(v);
        // A non-numeric value makes Entero return -1, which fails the lower bound just as 0 does.
        if (n < 1 || n > kQrVersionMaximaTotal) return "Version QR no valida: " + Citado(v) + " (1 a 40).";
        o.version = n;
        return {};
    }
    if (k == "SIZE" || k == "TAMANO") {
        // "12x14", "12X14" and "12*14" set 12 rows and 14 columns; a single number such as "16"
        // gives 16 x 16. A missing side, as in "x14", makes Entero return -1 and the size is
        // refused.
        const std::size_t x = v.find_first_of("xX*");
        const int filas = Entero(v.substr(0, x));
        const int columnas = x == std::string_view::npos ? filas : Entero(v.substr(x + 1));
        if (filas < 1 || columnas < 1) return "Tamano Data Matrix no valido: " + Citado(v) + " (filas x columnas).";
        o.filas = filas;
        o.columnas = columnas;
        return {};
    }
    if (k == "GS1" || k == "ECI") {
        const std::optional<bool> b = Logico(v);
        if (!b) return "Valor no valido para la opcion " + std::string(Recortar(clave)) + ": " + Citado(v) + ".";
        (k == "GS1" ? o.gs1 : o.eci) = *b;
        return {};
    }
    return "Opcion de codigo de barras desconocida: " + Citado(Recortar(clave)) + ".";
}

}  // namespace

std::string LeerOpciones(const Valor& opciones, OpcionesBarcode& o) {
    // Resetting first keeps any earlier contents of `o` from surviving; a nil value leaves every
    // option at its default.
    o = OpcionesBarcode{};
    if (opciones.EsNil()) return {};
    if (opciones.EsTexto()) {
        std::string_view resto = opciones.ComoTexto();
        while (!resto.empty()) {
            // Entries are split on ';' or ','. "ecc=H; version=5,gs1" makes three assignments, and
            // the bare "gs1" gets an empty value, which Logico reads as true. Empty entries, such
            // as one after a trailing ';', are skipped, and the first faulty entry ends the
            // reading.
            const std::size_t fin = resto.find_first_of(";,");
            const std::string_view parte = resto.substr(0, fin);
            resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
            if (Recortar(parte).empty()) continue;
            // Only the first '=' splits the entry, so any later '=' stays in the value.
            const std::size_t igual = parte.find('=');
            std::string e = igual == std::string_view::npos ? Asignar(parte, "", o)
                                                            : Asignar(parte.substr(0, igual), parte.substr(igual + 1), o);
            if (!e.empty()) return e;
        }
        return {};
    }
    if (opciones.EsHash()) {
        for (const auto& [clave, valor] : opciones.ComoHash().Entradas()) {
            // Only text keys can name an option; any other key is reported by its string form.
            if (!clave.EsTexto()) return "Opcion de codigo de barras desconocida: " + Citado(ValorAString(clave)) + ".";
            // A logical false turns a flag off; anything else is read as text.
            const std::string texto = valor.EsLogico() ? (valor.ComoLogico() ? "1" : "0") : ValorAString(valor);
            std::string e = Asignar(clave.ComoTexto(), texto, o);
            if (!e.empty()) return e;
        }
        return {};
    }
    return "Opciones de codigo de barras no validas: se espera un registro o un texto.";
}

}  // namespace barras

namespace {

constexpr std::string_view kErrorTipo = "Tipo de codigo de barras no soportado.";
constexpr std::string_view kErrorVacio = "Contenido de codigo de barras vacio.";

std::string_view NombreNivel(barras::NivelQr n) noexcept {
    using barras::NivelQr;
    switch (n) {
        case NivelQr::L: return "L";
        case NivelQr::M: return "M";
        case NivelQr::Q: return "Q";
        case NivelQr::H: return "H";
    }
    // Reached only for a value outside the four named enumerators.
    return "L";
}

// The first option given that the symbology has no use for, or "".
std::string_view OpcionAjena(std::string_view tipo, const barras::OpcionesBarcode& o) noexcept {
    const bool qr = tipo == "QR";
    const bool dm = tipo == "DATAMATRIX";
    // The checks run in a fixed order, so when several options do not apply, the first of ecc,
    // version, size, eci, gs1 is the one reported.
    if (o.nivel && !qr) return "ecc";
    if (o.version != 0 && !qr) return "version";
    if (o.filas != 0 && !dm) return "size";
    if (o.eci && !qr) return "eci";
    // gs1 is refused only for the EAN types; every other symbology accepts it.
    if (o.gs1 && (tipo == "EAN13" || tipo == "EAN8")) return "gs1";
    return {};
}

}  // namespace

Valor TBarcodeUtil::CrearConOpciones(const Valor& contenido, const Valor& tipo, const Valor& opciones) const {
    const std::string_view canonico = NormalizarTipo(tipo);
    // An empty canonical name from NormalizarTipo means the type is not supported.
    if (canonico.empty()) return Error(kErrorTipo);
    barras::OpcionesBarcode o;
    if (std::string e = barras::LeerOpciones(opciones, o); !e.empty()) return Error(e);
    if (const std::string_view ajena = OpcionAjena(canonico, o); !ajena.empty())
        return Error("La opcion " + std::string(ajena) + " no se aplica a " + std::string(canonico) + ".");

    std::string almacen;
    // `almacen` holds any text built by the conversion and must outlive `texto`.
    const std::string_view texto = ValorAStringVista(contenido, almacen);
    // The EAN types go to their own encoders before the emptiness check, so an empty text gets
    // their length message instead of kErrorVacio.
    if (canonico == "EAN13") return CrearEAN13(texto);
    if (canonico == "EAN8") return CrearEAN8(texto);
    if (texto.empty()) return Error(kErrorVacio);

    // Under gs1 the symbol carries the element string's data with byte 29
    // where a separator goes; the readable text keeps the parentheses.
    std::string datosGs1;
    if (o.gs1) {
        if (std::string e = barras::Gs1Analizar(texto, datosGs1); !e.empty()) return Error(e);
    }
    const std::string_view datos = o.gs1 ? std::string_view(datosGs1) : texto;

    if (canonico == "CODE128" || canonico == "EAN128") {
        const bool gs1 = o.gs1 || canonico == "EAN128";
        // Without gs1, both CODE128 and EAN128 go through ResultadoCode128 on the raw text, with
        // the GS1 flag set for EAN128.
        if (!o.gs1) return barras::ResultadoCode128(*this, barras::TextoDe(contenido, texto), gs1);
        // With gs1 the parsed element data, including its separator bytes, is encoded. An empty
        // bit string means a character could not be encoded.
        std::string bits = Code128Bits(datos, Valor::Logico(true));
        if (bits.empty()) return Error("EAN128 admite ASCII imprimible y separadores GS.");
        return barras::ResultadoLineal("EAN128", barras::TextoDe(contenido, texto), bits, 10, 10);
    }

    if (canonico == "DATAMATRIX") {
        barras::DmResultado r;
        const std::string e = barras::DmCodificarAmplio(datos, o.gs1, o.filas, o.columnas, r);
        if (!e.empty()) return Error(e);
        // The final argument is 1 for Data Matrix and 4 for QR.
        return barras::ResultadoMatriz(canonico, barras::TextoDe(contenido, texto),
                                       barras::FilasComoArray(r.celdas.data(), r.filas, r.columnas), 1);
    }

    // Every canonical type not handled above reaches the QR encoder.
    barras::QrPeticion peticion;
    // An unset level defaults to L; the version is passed as read, and 0 is what OpcionAjena
    // treats as none given.
    peticion.nivel = o.nivel.value_or(barras::NivelQr::L);
    peticion.version = o.version;
    peticion.eci = o.eci;
    peticion.gs1 = o.gs1;
    barras::QrResultado r;
    switch (barras::QrCodificarAmplio(datos, peticion, r)) {
        case barras::FalloQr::Ninguno: break;
        case barras::FalloQr::NoCabe:
            return Error("Contenido QR demasiado largo para el nivel " + std::string(NombreNivel(peticion.nivel)) +
                         " (version 40).");
        case barras::FalloQr::VersionPequena:
            return Error("El contenido no cabe en la version QR " + std::to_string(o.version) + " con nivel " +
                         std::string(NombreNivel(peticion.nivel)) + ".");
    }
    return barras::ResultadoMatriz(canonico, barras::TextoDe(contenido, texto),
                                   barras::FilasComoArray(r.celdas.data(), r.lado), 4);
}

}  // namespace ovrin
