// The example invoice for the benchmarks: a definition of the example copied
// next to a database of `facturas` invoices, generated once with the
// example's own script and kept in the build tree. Needs OVRIN_EJEMPLO,
// OVRIN_PYTHON and OVRIN_DATOS_BENCH from the benchmark's .cmake file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ovrin::bench {

// The copied definition's path, or "" when the database cannot be made.
inline std::string PrepararFactura(std::int64_t facturas, const std::string& definicion) {
    namespace fs = std::filesystem;
    const fs::path carpeta = fs::path(OVRIN_DATOS_BENCH) / ("facturas_" + std::to_string(facturas));
    const fs::path db = carpeta / "factura.db";
    if (!fs::exists(db)) {
        fs::create_directories(carpeta);
        const std::string orden = std::string(OVRIN_PYTHON) + " " + OVRIN_EJEMPLO + "/generar.py --invoices " +
                                  std::to_string(facturas) + " " + (carpeta / "tmp.db").string();
        if (std::system(orden.c_str()) != 0) return "";
        fs::rename(carpeta / "tmp.db", db);
    }
    fs::copy_file(fs::path(OVRIN_EJEMPLO) / definicion, carpeta / definicion, fs::copy_options::overwrite_existing);
    return (carpeta / definicion).string();
}

}  // namespace ovrin::bench
