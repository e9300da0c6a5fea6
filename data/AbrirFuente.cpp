/*
 * Finds the opener for a data source by its kind name, after checking the timeout. A timeout
 * outside its range, or a kind that matches no name in the table, raises an open error through
 * Fallar, which throws.
 */
#include <array>

#include "FuenteDatos.h"
#include "internal/Comun.h"
#include "internal/Fuentes.h"

namespace ovrin::datos {

std::unique_ptr<FuenteDatos> AbrirFuente(const ConfigFuente& config) {
    using Constructor = std::unique_ptr<FuenteDatos> (*)(const ConfigFuente&);
    static constexpr std::array<std::pair<const char*, Constructor>, 4> kTipos = {{
        {"sqlite", detalle::AbrirSqlite},
        {"postgresql", detalle::AbrirPostgresql},
        {"csv", detalle::AbrirCsv},
        {"jsonl", detalle::AbrirJsonl},
    }};
    // The timeout is checked before the kind is looked up, so even a known kind fails when its
    // timeout is out of range. Zero means no timeout.
    if (config.tiempoMaximoMs < 0 || config.tiempoMaximoMs > kMaximoTiempoMs)
        detalle::Fallar("DATOS", kErrorAbrir,
                        config.tipo + " source: the timeout must be from 0 (none) to " +
                            std::to_string(kMaximoTiempoMs) + " ms, not " + std::to_string(config.tiempoMaximoMs),
                        "open");
    std::string conocidos;
    for (const auto& [nombre, abrir] : kTipos) {
        if (config.tipo == nombre) return abrir(config);
        // The list of kinds is built during the scan. When no kind matches, it holds all four
        // names in table order.
        conocidos += conocidos.empty() ? nombre : std::string(", ") + nombre;
    }
    detalle::Fallar("DATOS", kErrorAbrir,
                    "unknown kind of data source \"" + config.tipo + "\" (known kinds: " + conocidos + ")", "open");
}

}  // namespace ovrin::datos
