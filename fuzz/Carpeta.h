// Shared by the harnesses that need files: one private folder under the
// system's temporary folder, made on first use and removed when the process
// ends normally (a crash leaves it behind, next to its reproducer's report).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ovrin::fuzz {

class Carpeta {
public:
    static Carpeta& Comun() {
        static Carpeta c;
        return c;
    }

    const std::string& Ruta() const noexcept { return ruta_; }

    // Writes (replaces) a file of the folder and answers its path.
    std::string Escribir(std::string_view nombre, std::string_view contenido) const {
        const std::string ruta = ruta_ + "/" + std::string(nombre);
        std::FILE* f = std::fopen(ruta.c_str(), "wb");
        if (!f || std::fwrite(contenido.data(), 1, contenido.size(), f) != contenido.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "fuzz: cannot write %s\n", ruta.c_str());
            std::abort();
        }
        return ruta;
    }

private:
    Carpeta() {
        std::error_code ec;
        std::string plantilla = (std::filesystem::temp_directory_path(ec) / "ovrin-fuzz-XXXXXX").string();
        if (ec || !mkdtemp(plantilla.data())) {
            std::fprintf(stderr, "fuzz: cannot make a temporary folder\n");
            std::abort();
        }
        ruta_ = plantilla;
    }
    ~Carpeta() {
        std::error_code ec;
        std::filesystem::remove_all(ruta_, ec);
    }

    std::string ruta_;
};

}  // namespace ovrin::fuzz
