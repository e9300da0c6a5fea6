// QR Code symbols: the facade's fixed form (byte mode, level L, versions 1 to
// 10) and the general form (every level, versions 1 to 40, mixed segments).
//
// Encoding in numbered steps: 1 version, 2 data codewords, 3 error correction
// and interleaving, 4 function patterns, 5 codeword placement, 6 mask choice.
// The fixed form keeps all working storage on the stack; the row list of the
// answer is its only allocation (the check codeword tables are made once).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "barcode/TBarcodeUtil.h"
#include "barcode/internal/EscritorBits.h"
#include "barcode/internal/Filas.h"
#include "barcode/internal/QrCode.h"

namespace ovrin::barras {

namespace {

static_assert(QrCapacidadDatos(kQrVersionMaxima, NivelQr::L) == kQrDatosMaximos);
static_assert(QrPalabrasTotales(kQrVersionMaxima) == kQrPalabrasMaximas);

// Steps 4 to 6 on a matrix of the given row width, then the cells.
template <class Filas>
int DibujarSimbolo(int version, NivelQr nivel, const std::uint8_t* palabras, int cuenta, Filas& modulos) noexcept {
    const int lado = 4 * version + 17;
    Filas funcion;
    QrDibujarPatrones(modulos, funcion, version, nivel);
    QrColocarPalabras(modulos, funcion, lado, palabras, cuenta);
    return QrElegirMascara(modulos, funcion, lado, nivel);
}

template <class Filas>
void Celdas(const Filas& modulos, int lado, char* celdas) noexcept {
    for (int r = 0; r < lado; ++r) {
        char* destino = celdas + static_cast<std::ptrdiff_t>(r) * lado;
        for (int c = 0; c < lado; ++c)
            destino[c] = static_cast<char>('0' + ((Palabra(modulos[r], c >> 6) >> (c & 63)) & 1u));
    }
}

template <class Filas>
void DibujarEnCeldas(QrResultado& r, const std::uint8_t* palabras, int cuenta) {
    Filas modulos;
    r.mascara = DibujarSimbolo(r.version, r.nivel, palabras, cuenta, modulos);
    r.celdas.resize(static_cast<std::size_t>(r.lado) * static_cast<std::size_t>(r.lado));
    Celdas(modulos, r.lado, r.celdas.data());
}

}  // namespace

// --- Step 1 -------------------------------------------------------------------

int QrElegirVersion(std::size_t bytes) noexcept {
    if (bytes > static_cast<std::size_t>(kQrBytesMaximos)) return 0;
    const long bits = 8L * static_cast<long>(bytes);
    for (int v = 1; v <= kQrVersionMaxima; ++v)
        if (8L * QrCapacidadDatos(v, NivelQr::L) >= 4 + QrBitsCuenta(ModoQr::Bytes, v) + bits) return v;
    return 0;
}

// --- Step 2 -------------------------------------------------------------------

int QrCodificarDatos(std::string_view bytes, int version, std::uint8_t* datos) noexcept {
    const int capacidad = QrCapacidadDatos(version, NivelQr::L);
    const int capacidadBits = 8 * capacidad;
    std::memset(datos, 0, static_cast<std::size_t>(capacidad));
    EscritorBits escritor(datos);
    escritor.Poner(kQrIndicadorModo[static_cast<std::size_t>(ModoQr::Bytes)], 4);
    escritor.Poner(static_cast<unsigned>(bytes.size()), QrBitsCuenta(ModoQr::Bytes, version));
    for (const char c : bytes) escritor.Poner(static_cast<unsigned char>(c), 8);
    // Terminator and the zero bits up to a whole codeword are already zero in
    // the buffer; only the pad codewords remain.
    const int terminador = std::min(4, capacidadBits - escritor.Bits());
    const int usados = (escritor.Bits() + terminador + 7) / 8;
    for (int i = usados; i < capacidad; ++i) datos[i] = ((i - usados) % 2 == 0) ? 0xEC : 0x11;
    return capacidad;
}

bool QrCodificar(std::string_view bytes, QrSimbolo& simbolo) {
    simbolo = QrSimbolo{};
    const int version = QrElegirVersion(bytes.size());
    if (version == 0) return false;

    std::array<std::uint8_t, kQrDatosMaximos> datos{};
    QrCodificarDatos(bytes, version, datos.data());
    std::array<std::uint8_t, kQrPalabrasMaximas> palabras{};
    const int cuenta = QrCorregirEIntercalar(datos.data(), version, palabras.data());
    simbolo.mascara = DibujarSimbolo(version, NivelQr::L, palabras.data(), cuenta, simbolo.modulos);
    simbolo.version = version;
    simbolo.lado = 4 * version + 17;
    return true;
}

FalloQr QrCodificarAmplio(std::string_view bytes, const QrPeticion& peticion, QrResultado& resultado) {
    // 1. The smallest version in range whose capacity holds the cheapest
    //    segmentation for its count widths.
    const int desde = peticion.version > 0 ? peticion.version : 1;
    const int hasta = peticion.version > 0 ? peticion.version : kQrVersionMaximaTotal;
    std::array<std::vector<QrSegmento>, 3> segmentos;
    std::array<long, 3> bits{};
    std::array<bool, 3> hecho{};
    int version = 0;
    for (int v = desde; v <= hasta && version == 0; ++v) {
        const int g = QrGrupoVersion(v);
        if (!hecho[static_cast<std::size_t>(g)]) {
            segmentos[static_cast<std::size_t>(g)] = QrSegmentar(bytes, g, peticion, bits[static_cast<std::size_t>(g)]);
            hecho[static_cast<std::size_t>(g)] = true;
        }
        if (bits[static_cast<std::size_t>(g)] <= 8L * QrCapacidadDatos(v, peticion.nivel)) version = v;
    }
    if (version == 0) return peticion.version > 0 ? FalloQr::VersionPequena : FalloQr::NoCabe;

    // 2 and 3. Data codewords, check codewords, interleaving.
    std::array<std::uint8_t, kQrPalabrasTotalesMaximas> datos;
    QrEscribirSegmentos(bytes, segmentos[static_cast<std::size_t>(QrGrupoVersion(version))], version, peticion,
                        datos.data());
    std::array<std::uint8_t, kQrPalabrasTotalesMaximas> palabras;
    const int cuenta = QrCorregirEIntercalar(datos.data(), version, palabras.data(), peticion.nivel);

    // 4 to 6 on rows as wide as the symbol needs.
    resultado.version = version;
    resultado.lado = 4 * version + 17;
    resultado.nivel = peticion.nivel;
    if (resultado.lado <= 64)
        DibujarEnCeldas<QrFilas>(resultado, palabras.data(), cuenta);
    else if (resultado.lado <= 128)
        DibujarEnCeldas<QrFilas2>(resultado, palabras.data(), cuenta);
    else
        DibujarEnCeldas<QrFilas3>(resultado, palabras.data(), cuenta);
    return FalloQr::Ninguno;
}

}  // namespace ovrin::barras

namespace ovrin {

Valor ZELTOQRMATRIX(const Valor& contenido) {
    const std::string_view bytes = contenido.EsTexto() ? contenido.ComoTexto() : std::string_view();
    barras::QrSimbolo simbolo;
    if (!barras::QrCodificar(bytes, simbolo)) return barras::FilasVacias();

    std::array<char, barras::kQrLadoMaximo * barras::kQrLadoMaximo> celdas;
    barras::Celdas(simbolo.modulos, simbolo.lado, celdas.data());
    return barras::FilasComoArray(celdas.data(), simbolo.lado);
}

}  // namespace ovrin
