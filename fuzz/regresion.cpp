// Replays saved inputs through one fuzz harness, for the normal build and
// CTest: every file of the directories given on the command line goes to
// LLVMFuzzerTestOneInput, except those listed in the file named by
// --pendientes (one "<harness>/<file>" per line; "#" starts a comment).
// Files are listed in name order so that a failure is reproducible.
//
// Usage: fuzz_<harness>_regresion --arnes NAME [--pendientes FILE] DIR...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n);

namespace {

std::set<std::string> LeerPendientes(const std::string& fichero) {
    std::set<std::string> pendientes;
    std::ifstream f(fichero);
    std::string linea;
    while (std::getline(f, linea)) {
        linea = linea.substr(0, linea.find('#'));
        while (!linea.empty() && (linea.back() == ' ' || linea.back() == '\t' || linea.back() == '\r')) linea.pop_back();
        std::size_t i = linea.find_first_not_of(" \t");
        if (i != std::string::npos) pendientes.insert(linea.substr(i));
    }
    return pendientes;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string arnes, pendientesFichero;
    std::vector<fs::path> directorios;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--arnes" && i + 1 < argc) arnes = argv[++i];
        else if (a == "--pendientes" && i + 1 < argc) pendientesFichero = argv[++i];
        else directorios.emplace_back(a);
    }
    const std::set<std::string> pendientes =
        pendientesFichero.empty() ? std::set<std::string>() : LeerPendientes(pendientesFichero);

    std::vector<fs::path> ficheros;
    for (const fs::path& d : directorios) {
        std::error_code ec;
        if (!fs::is_directory(d, ec)) continue;
        for (const auto& e : fs::directory_iterator(d))
            if (e.is_regular_file()) ficheros.push_back(e.path());
    }
    std::sort(ficheros.begin(), ficheros.end());

    std::size_t ejecutados = 0, omitidos = 0;
    for (const fs::path& p : ficheros) {
        if (pendientes.count(arnes + "/" + p.filename().string())) {
            std::printf("omitido (pendiente): %s\n", p.string().c_str());
            ++omitidos;
            continue;
        }
        std::ifstream f(p, std::ios::binary);
        std::vector<char> datos((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::printf("%s\n", p.string().c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(datos.data()), datos.size());
        ++ejecutados;
    }
    std::printf("%zu entradas de %s sin fallo, %zu pendientes omitidas\n", ejecutados, arnes.c_str(), omitidos);
    return 0;
}
