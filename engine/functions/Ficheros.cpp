// LoadFile and qx_MemoRead: a whole file as a text, byte for byte. A path is
// only ever opened when it names a regular file of a size the system can
// tell, so a directory, a device, a FIFO or a kernel file answers without
// blocking or reading without end.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>

#include "functions/TFuncFormulas.h"
#include "functions/internal/Comun.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"

namespace ovrin {

using funciones::TextoDe;

namespace {

namespace fs = std::filesystem;

bool EsFicheroRegular(const std::string& nombre) {
    std::error_code ec;
    return fs::is_regular_file(fs::status(fs::path(nombre), ec)) && !ec;
}

// "/" in a formula path stands for the platform's separator.
std::string ConSeparador(std::string nombre) {
    constexpr char kSeparador = static_cast<char>(fs::path::preferred_separator);
    if constexpr (kSeparador != '/') {
        for (char& c : nombre)
            if (c == '/') c = kSeparador;
    }
    return nombre;
}

std::string Resolver(std::string_view ruta) {
    const std::string_view p = RecortarAmbos(ruta);
    // A NUL would cut the name short at the file system and open another file.
    if (p.empty() || p.find('\0') != std::string_view::npos) return "";
    const std::string separador(1, static_cast<char>(fs::path::preferred_separator));
    std::string candidatos[3] = {std::string(p), "public" + separador + std::string(p), ""};
    int n = 2;
    if (p.size() >= 7 && AMinusculas(p.substr(0, 7)) == "public/")
        candidatos[n++] = "public" + separador + std::string(p.substr(7));
    for (int i = 0; i < n; ++i) {
        std::string nombre = ConSeparador(std::move(candidatos[i]));
        if (EsFicheroRegular(nombre)) return nombre;
    }
    return "";
}

// The content as far as the size the file system reported when the name was
// resolved, or "" when the file cannot be read. Reading stops at that size, so
// a file that grows while it is read, or a kernel file that answers without
// end, cannot fill memory. May raise std::bad_alloc for a file too large to
// hold.
std::string LeerFichero(const std::string& nombre, std::uintmax_t tamano) {
    if (tamano > std::string().max_size()) return "";
    std::ifstream entrada(fs::path(nombre), std::ios::in | std::ios::binary);
    if (!entrada) return "";
    std::string contenido(static_cast<std::size_t>(tamano), '\0');
    entrada.read(contenido.data(), static_cast<std::streamsize>(contenido.size()));
    if (entrada.bad()) return "";
    contenido.resize(static_cast<std::size_t>(entrada.gcount()));
    return contenido;
}

}  // namespace

Valor TFuncFormulas::ResolverRutaFichero(const Valor& ruta) {
    std::string almacen;
    return Valor::Texto(Resolver(TextoDe(ruta, almacen)));
}

Valor TFuncFormulas::LoadFile(const Valor& ruta, const Valor& defecto) {
    std::string almacen;
    const std::string nombre = Resolver(TextoDe(ruta, almacen));
    // Tested again right before opening: the name may have changed meanwhile.
    if (nombre.empty() || !EsFicheroRegular(nombre)) return ValorAString(defecto);
    // A size the system cannot tell is a file that cannot be read.
    std::error_code ec;
    const std::uintmax_t tamano = fs::file_size(fs::path(nombre), ec);
    if (ec) return ValorAString(defecto);
    // Kernel files (/proc, /sys) report no size and may block or never end:
    // nothing is read from a file of size 0, which holds no bytes anyway.
    if (tamano == 0) return Valor::Texto("");
    try {
        return Valor::Texto(LeerFichero(nombre, tamano));
    } catch (const std::bad_alloc&) {
        // Too large to hold in memory: a file that cannot be read.
        return Valor::Texto("");
    }
}

Valor TFuncFormulas::qx_MemoRead(const Valor& ruta) { return LoadFile(ruta, Valor::Texto("")); }

}  // namespace ovrin
