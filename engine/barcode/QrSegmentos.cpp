// QR Code bit streams of the general form: the cheapest mix of numeric,
// alphanumeric and byte segments, the ECI and FNC1 headers, terminator and
// pads (step 2).
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

#include "barcode/internal/EscritorBits.h"
#include "barcode/internal/QrCode.h"

namespace ovrin::barras {

namespace {

constexpr int kModos = 3;
constexpr unsigned kIndicadorEci = 0b0111;
constexpr unsigned kEciUtf8 = 26;
constexpr unsigned kIndicadorFnc1 = 0b0101;
constexpr unsigned char kSeparadorGs1 = 29;
constexpr std::uint8_t kSinModo = 0xFF;

// Costs in sixths of a bit, so that 10 bits per 3 digits and 11 bits per 2
// alphanumeric characters stay whole.
constexpr int kSextoNumerico = 20;
constexpr int kSextoAlfanumerico = 33;
constexpr int kSextoByte = 48;

bool EsDigito(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

// Alphanumeric characters a byte takes: 0 when it has no such form. Under
// FNC1 the separator is written "%" and a literal "%" doubled.
int CaracteresAlfanumericos(unsigned char c, bool gs1) noexcept {
    if (gs1 && c == kSeparadorGs1) return 1;
    if (gs1 && c == '%') return 2;
    return QrValorAlfanumerico(c) >= 0 ? 1 : 0;
}

int BitsCabecera(const QrPeticion& p) noexcept { return (p.eci ? 12 : 0) + (p.gs1 ? 4 : 0); }

// Characters a segment counts, and the bits of its data.
int CaracteresSegmento(std::string_view bytes, const QrSegmento& s, bool gs1) noexcept {
    if (s.modo != ModoQr::Alfanumerico) return s.cuenta;
    int n = 0;
    for (int i = 0; i < s.cuenta; ++i)
        n += CaracteresAlfanumericos(static_cast<unsigned char>(bytes[static_cast<std::size_t>(s.inicio + i)]), gs1);
    return n;
}

long BitsDatos(ModoQr modo, int caracteres) noexcept {
    switch (modo) {
        case ModoQr::Numerico: return 10L * (caracteres / 3) + (caracteres % 3 == 0 ? 0 : caracteres % 3 == 1 ? 4 : 7);
        case ModoQr::Alfanumerico: return 11L * (caracteres / 2) + 6L * (caracteres % 2);
        case ModoQr::Bytes: return 8L * caracteres;
    }
    return 0;
}

}  // namespace

std::vector<QrSegmento> QrSegmentar(std::string_view bytes, int grupo, const QrPeticion& peticion, long& bits) {
    const int n = static_cast<int>(bytes.size());
    std::vector<QrSegmento> segmentos;
    const int version = grupo == 0 ? 1 : grupo == 1 ? 10 : 27;  // any version of the range
    if (peticion.soloBytes || n == 0) {
        segmentos.push_back({ModoQr::Bytes, 0, n});
    } else {
        // 1. Cheapest cost of the first i + 1 bytes ending in a segment of
        //    each mode, and the mode byte i took on that path.
        std::array<long, kModos> cabecera{};
        for (int m = 0; m < kModos; ++m)
            cabecera[m] = 6L * (4 + QrBitsCuenta(static_cast<ModoQr>(m), version));
        std::vector<std::array<std::uint8_t, kModos>> modoDe(static_cast<std::size_t>(n));
        std::array<long, kModos> previo = cabecera;
        for (int i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
            std::array<long, kModos> directo;
            directo.fill(LONG_MAX);
            directo[2] = previo[2] + kSextoByte;
            const int alfa = CaracteresAlfanumericos(c, peticion.gs1);
            if (alfa > 0) directo[1] = previo[1] + alfa * kSextoAlfanumerico;
            if (EsDigito(c)) directo[0] = previo[0] + kSextoNumerico;
            auto& modos = modoDe[static_cast<std::size_t>(i)];
            for (int j = 0; j < kModos; ++j) {
                // Either byte i stays in j's segment, or a segment of another
                // mode closes after it (whole bits) and j's header follows.
                long mejor = directo[j];
                std::uint8_t desde = directo[j] == LONG_MAX ? kSinModo : static_cast<std::uint8_t>(j);
                for (int k = 0; k < kModos; ++k) {
                    if (k == j || directo[k] == LONG_MAX) continue;
                    const long cambio = (directo[k] + 5) / 6 * 6 + cabecera[j];
                    if (cambio < mejor) {
                        mejor = cambio;
                        desde = static_cast<std::uint8_t>(k);
                    }
                }
                previo[j] = mejor;
                modos[j] = desde;
            }
        }
        // 2. Walk back from the cheapest end.
        int estado = 0;
        for (int m = 1; m < kModos; ++m)
            if ((previo[m] + 5) / 6 < (previo[estado] + 5) / 6) estado = m;
        std::vector<std::uint8_t> modoByte(static_cast<std::size_t>(n));
        for (int i = n - 1; i >= 0; --i) {
            estado = modoDe[static_cast<std::size_t>(i)][estado];
            modoByte[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(estado);
        }
        // 3. Runs of one mode are the segments.
        for (int i = 0; i < n;) {
            int j = i;
            while (j < n && modoByte[static_cast<std::size_t>(j)] == modoByte[static_cast<std::size_t>(i)]) ++j;
            segmentos.push_back({static_cast<ModoQr>(modoByte[static_cast<std::size_t>(i)]), i, j - i});
            i = j;
        }
    }

    bits = BitsCabecera(peticion);
    for (const QrSegmento& s : segmentos) {
        const int caracteres = CaracteresSegmento(bytes, s, peticion.gs1);
        const int anchoCuenta = QrBitsCuenta(s.modo, version);
        // A count that overflows its field cannot be written at all.
        if (caracteres >= (1 << anchoCuenta)) {
            bits = LONG_MAX / 2;
            break;
        }
        bits += 4 + anchoCuenta + BitsDatos(s.modo, caracteres);
    }
    return segmentos;
}

void QrEscribirSegmentos(std::string_view bytes, const std::vector<QrSegmento>& segmentos, int version,
                         const QrPeticion& peticion, std::uint8_t* datos) noexcept {
    const int capacidad = QrCapacidadDatos(version, peticion.nivel);
    const int capacidadBits = 8 * capacidad;
    std::memset(datos, 0, static_cast<std::size_t>(capacidad));
    EscritorBits escritor(datos);
    if (peticion.eci) {
        escritor.Poner(kIndicadorEci, 4);
        escritor.Poner(kEciUtf8, 8);
    }
    if (peticion.gs1) escritor.Poner(kIndicadorFnc1, 4);

    for (const QrSegmento& s : segmentos) {
        const std::string_view parte = bytes.substr(static_cast<std::size_t>(s.inicio), static_cast<std::size_t>(s.cuenta));
        escritor.Poner(kQrIndicadorModo[static_cast<std::size_t>(s.modo)], 4);
        escritor.Poner(static_cast<unsigned>(CaracteresSegmento(bytes, s, peticion.gs1)), QrBitsCuenta(s.modo, version));
        switch (s.modo) {
            case ModoQr::Numerico:
                for (std::size_t i = 0; i < parte.size(); i += 3) {
                    const std::size_t k = std::min<std::size_t>(3, parte.size() - i);
                    unsigned valor = 0;
                    for (std::size_t d = 0; d < k; ++d) valor = valor * 10 + static_cast<unsigned>(parte[i + d] - '0');
                    escritor.Poner(valor, k == 3 ? 10 : k == 2 ? 7 : 4);
                }
                break;
            case ModoQr::Alfanumerico: {
                int pendiente = -1;
                auto poner = [&](int v) {
                    if (pendiente < 0) {
                        pendiente = v;
                        return;
                    }
                    escritor.Poner(static_cast<unsigned>(45 * pendiente + v), 11);
                    pendiente = -1;
                };
                for (const char ch : parte) {
                    const auto c = static_cast<unsigned char>(ch);
                    if (peticion.gs1 && c == kSeparadorGs1) {
                        poner(QrValorAlfanumerico('%'));
                    } else if (peticion.gs1 && c == '%') {
                        poner(QrValorAlfanumerico('%'));
                        poner(QrValorAlfanumerico('%'));
                    } else {
                        poner(QrValorAlfanumerico(c));
                    }
                }
                if (pendiente >= 0) escritor.Poner(static_cast<unsigned>(pendiente), 6);
                break;
            }
            case ModoQr::Bytes:
                for (const char c : parte) escritor.Poner(static_cast<unsigned char>(c), 8);
                break;
        }
    }
    // Terminator and the zero bits up to a whole codeword are already zero in
    // the buffer; only the pad codewords remain.
    const int terminador = std::min(4, capacidadBits - escritor.Bits());
    const int usados = (escritor.Bits() + terminador + 7) / 8;
    for (int i = usados; i < capacidad; ++i) datos[i] = ((i - usados) % 2 == 0) ? 0xEC : 0x11;
}

}  // namespace ovrin::barras
