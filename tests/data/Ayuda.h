// Helpers of the data source tests: a scratch folder, a short text form of
// values that shows kind, digits and decimals, and error capture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FuenteDatos.h"
#include "values/ErrorOvrin.h"

namespace ovrin::datos::prueba {

// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
class Carpeta {
public:
    Carpeta();
    ~Carpeta();
    Carpeta(const Carpeta&) = delete;
    Carpeta& operator=(const Carpeta&) = delete;
    const std::filesystem::path& Ruta() const noexcept { return ruta_; }
    std::string Archivo(const std::string& nombre) const { return (ruta_ / nombre).string(); }
    // Writes `contenido` byte for byte and answers the file's path.
    std::string Escribir(const std::string& nombre, const std::string& contenido) const;

private:
    std::filesystem::path ruta_;
};

// "U", "L:1", "N:12.50/2" (digits / decimals, "N:42/i" for an
// integer), "C:text", "D:2024-01-05", "T:2024-01-05 10:20:30.123".
std::string Describir(const Valor& v);
std::string DescribirFila(const std::vector<Valor>& fila);

// Every row of a cursor, described.
std::vector<std::string> Filas(Cursor& cursor);
std::vector<std::string> Filas(FuenteDatos& fuente, const Consulta& consulta);

// The ErrorOvrin that f raises; a failure of the test when it raises none.
ErrorOvrin Error(const std::function<void()>& f);

}  // namespace ovrin::datos::prueba
