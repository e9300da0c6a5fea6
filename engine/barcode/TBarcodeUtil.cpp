// The barcode facade: type names, dispatch and the result records.
#include "barcode/TBarcodeUtil.h"

#include <array>
#include <initializer_list>
#include <utility>
#include <string>
#include <string_view>

#include "barcode/internal/Code128.h"
#include "barcode/internal/QrCode.h"
#include "barcode/internal/Resultado.h"
#include "values/Ayudantes.h"
#include "values/Nombres.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin {

namespace {

// Type names after dropping everything but letters and digits and
// upper-casing, and the canonical type each stands for.
struct NombreTipo {
    std::string_view nombre;
    std::string_view canonico;
};
constexpr std::array<NombreTipo, 8> kNombresTipo{{
    // name          canonical type
    {"EAN13", "EAN13"},
    {"EAN8", "EAN8"},
    {"CODE128", "CODE128"},
    {"EAN128", "EAN128"},
    {"GS1128", "EAN128"},
    {"DATAMATRIX", "DATAMATRIX"},
    {"QR", "QR"},
    {"QRCODE", "QR"},
}};

constexpr std::string_view kErrorTipo = "Tipo de codigo de barras no soportado.";
constexpr std::string_view kErrorVacio = "Contenido de codigo de barras vacio.";
constexpr std::string_view kErrorDataMatrix = "Contenido Data Matrix demasiado largo.";
constexpr std::string_view kErrorQr = "QR admite hasta 271 bytes en esta version.";

// The three record shapes with their keys in order and the values that never
// change. A record is a copy of its template: the copy shares the key texts
// (two of them too long to live inline), so building one costs the hash, its
// entry list and the values of this call, with no look-up of a key.
Ref<ValorHash> Plantilla(std::initializer_list<std::pair<std::string_view, Valor>> entradas) {
    Ref<ValorHash> h = Crear<ValorHash>();
    h->Reservar(entradas.size());
    for (const auto& [clave, valor] : entradas) h->Asignar(clave, valor);
    return h;
}

// Positions of the values a call fills in.
enum : std::size_t {
    kBarcodeTipo = 1,
    kTexto = 2,
    kCuerpo = 3,  // "bits", "matriz" or "error"
    kMargen = 4,  // "margenIzquierdoModulos" or "margenModulos"
    kMargenDerecho = 5,
};

const ValorHash& PlantillaLineal() {
    static const Ref<ValorHash> h = Plantilla({{"tipo", Valor::Texto("barcode")},
                                               {"barcodeTipo", Valor()},
                                               {"texto", Valor()},
                                               {"bits", Valor()},
                                               {"margenIzquierdoModulos", Valor()},
                                               {"margenDerechoModulos", Valor()},
                                               {"mostrarTexto", Valor::Logico(true)}});
    return *h;
}

const ValorHash& PlantillaMatriz() {
    static const Ref<ValorHash> h = Plantilla({{"tipo", Valor::Texto("barcode")},
                                               {"barcodeTipo", Valor()},
                                               {"texto", Valor()},
                                               {"matriz", Valor()},
                                               {"margenModulos", Valor()},
                                               {"mostrarTexto", Valor::Logico(true)}});
    return *h;
}

const ValorHash& PlantillaError() {
    static const Ref<ValorHash> h = Plantilla({{"tipo", Valor::Texto("barcode")},
                                               {"barcodeTipo", Valor::Texto("")},
                                               {"texto", Valor::Texto("")},
                                               {"error", Valor()}});
    return *h;
}

}  // namespace

Valor barras::TextoDe(const Valor& contenido, std::string_view texto) {
    if (contenido.EsTexto()) {
        const std::string_view propio = contenido.ComoTexto();
        if (propio.data() == texto.data() && propio.size() == texto.size()) return contenido;
    }
    return Valor::Texto(texto);
}

Valor barras::ResultadoLineal(std::string_view tipo, Valor texto, std::string_view bits, std::int64_t izquierdo,
                              std::int64_t derecho) {
    Valor resultado = Valor::Hash(PlantillaLineal().Copiar());
    ValorHash& h = resultado.ComoHash();
    h.ValorEn(kBarcodeTipo) = Valor::Texto(tipo);
    h.ValorEn(kTexto) = std::move(texto);
    h.ValorEn(kCuerpo) = Valor::Texto(bits);
    h.ValorEn(kMargen) = Valor::Entero(izquierdo);
    h.ValorEn(kMargenDerecho) = Valor::Entero(derecho);
    return resultado;
}

Valor barras::ResultadoMatriz(std::string_view tipo, Valor texto, Valor matriz, std::int64_t margen) {
    Valor resultado = Valor::Hash(PlantillaMatriz().Copiar());
    ValorHash& h = resultado.ComoHash();
    h.ValorEn(kBarcodeTipo) = Valor::Texto(tipo);
    h.ValorEn(kTexto) = std::move(texto);
    h.ValorEn(kCuerpo) = std::move(matriz);
    h.ValorEn(kMargen) = Valor::Entero(margen);
    return resultado;
}

Valor TBarcodeUtil::Crear(const Valor& contenido, const Valor& tipo) const {
    const std::string_view canonico = NormalizarTipo(tipo);
    if (canonico.empty()) return Error(kErrorTipo);

    std::string almacen;
    const std::string_view texto = ValorAStringVista(contenido, almacen);

    // EAN comes before the empty test: its own length message covers "".
    if (canonico == "EAN13") return CrearEAN13(texto);
    if (canonico == "EAN8") return CrearEAN8(texto);
    if (texto.empty()) return Error(kErrorVacio);

    if (canonico == "CODE128" || canonico == "EAN128")
        return barras::ResultadoCode128(*this, barras::TextoDe(contenido, texto), canonico == "EAN128");

    // The matrix encoders read the text's bytes as they are.
    const Valor bytes = contenido.EsTexto() ? contenido : Valor::Texto(texto);
    if (canonico == "DATAMATRIX") {
        Valor matriz = ZELTODATAMATRIX(bytes);
        if (matriz.ComoArray().Vacio()) return Error(kErrorDataMatrix);
        return barras::ResultadoMatriz(canonico, barras::TextoDe(contenido, texto), std::move(matriz), 1);
    }
    Valor matriz = ZELTOQRMATRIX(bytes);
    if (matriz.ComoArray().Vacio()) return Error(kErrorQr);
    return barras::ResultadoMatriz(canonico, barras::TextoDe(contenido, texto), std::move(matriz), 4);
}

std::string TBarcodeUtil::Comprobar(const Valor& contenido, const Valor& tipo) const {
    // A QR Code of this form fails only for its length, and drawing one costs
    // far more than every other symbol: its answer comes from the length.
    if (NormalizarTipo(tipo) == "QR") {
        std::string almacen;
        const std::string_view texto = ValorAStringVista(contenido, almacen);
        if (texto.empty()) return std::string(kErrorVacio);
        if (barras::QrElegirVersion(texto.size()) == 0) return std::string(kErrorQr);
        return {};
    }
    const Valor r = Crear(contenido, tipo);
    const Valor* error = r.ComoHash().Buscar("error");
    return error ? std::string(error->ComoTexto()) : std::string();
}

std::string_view TBarcodeUtil::NormalizarTipo(const Valor& tipo) const {
    // Letters and digits only, upper-cased, into a small buffer: no known
    // name is longer, so a longer one is unknown without building it.
    std::string almacen;
    const std::string_view texto = ValorAStringVista(tipo, almacen);
    // A name already in its normal form (the common call) is found as it is.
    for (const NombreTipo& t : kNombresTipo)
        if (texto == t.nombre) return t.canonico;
    char nombre[12];
    std::size_t n = 0;
    for (const char c : texto) {
        const bool letra = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letra && (c < '0' || c > '9')) continue;
        if (n == sizeof nombre) return {};
        nombre[n++] = MayusculaAscii(c);
    }
    const std::string_view normalizado(nombre, n);
    for (const NombreTipo& t : kNombresTipo)
        if (normalizado == t.nombre) return t.canonico;
    return {};
}

Valor TBarcodeUtil::Error(std::string_view mensaje) const {
    Valor resultado = Valor::Hash(PlantillaError().Copiar());
    resultado.ComoHash().ValorEn(kCuerpo) = Valor::Texto(mensaje);
    return resultado;
}

std::string TBarcodeUtil::ValorAString(const Valor& v) const { return ovrin::ValorAString(v); }

bool TBarcodeUtil::EsDigitos(std::string_view texto) const noexcept {
    if (texto.empty()) return false;
    for (const char c : texto)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string TBarcodeUtil::SoloLetrasNumerosAscii(std::string_view texto) const {
    std::string resultado;
    resultado.reserve(texto.size());
    for (const char c : texto)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) resultado.push_back(c);
    return resultado;
}

}  // namespace ovrin
