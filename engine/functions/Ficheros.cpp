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
#include <vector>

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

namespace {

std::vector<std::string> CarpetasReales(const std::vector<std::string>& carpetas) {
    std::vector<std::string> reales;
    for (const std::string& carpeta : carpetas) {
        std::error_code ec;
        const fs::path real = fs::canonical(fs::path(carpeta), ec);
        // A folder that does not exist lets nothing through.
        if (!ec) reales.push_back(real.string());
    }
    return reales;
}

}  // namespace

void TFuncFormulas::SetPoliticaFicheros(PoliticaFicheros politica) {
    politica_ = std::move(politica);
    if (!politicaOpciones_) carpetasReales_ = CarpetasReales(politica_.carpetas);
}

void TFuncFormulas::SetPoliticaFicherosDeOpciones(std::optional<PoliticaFicheros> politica) {
    // Nothing to lift: the folders are not resolved again for nothing.
    if (!politica && !politicaOpciones_) return;
    politicaOpciones_ = std::move(politica);
    carpetasReales_ = CarpetasReales(GetPoliticaFicheros().carpetas);
}

Valor TFuncFormulas::GetAvisos() { return avisos_ ? Valor::Array(avisos_) : Valor::NuevoArray(); }

void TFuncFormulas::Avisar(std::string aviso) {
    if (!avisos_) avisos_ = Crear<ValorArray>();
    if (avisos_->Tamano() < 1000) avisos_->Agregar(Valor::Texto(aviso));
}

std::string TFuncFormulas::PermitirLectura(const std::string& nombre, std::string_view funcion) {
    const PoliticaFicheros::Modo modo = GetPoliticaFicheros().modo;
    if (modo == PoliticaFicheros::Modo::Todos) return nombre;
    if (modo == PoliticaFicheros::Modo::Carpetas) {
        // The real path, links and ".." resolved, is what gets opened, so a
        // link swapped in after this check cannot lead elsewhere.
        std::error_code ec;
        const std::string real = fs::canonical(fs::path(nombre), ec).string();
        if (!ec) {
            for (const std::string& carpeta : carpetasReales_) {
                const bool raiz = carpeta.size() == 1 && carpeta[0] == static_cast<char>(fs::path::preferred_separator);
                if (real.size() > carpeta.size() && real.compare(0, carpeta.size(), carpeta) == 0 &&
                    (raiz || real[carpeta.size()] == static_cast<char>(fs::path::preferred_separator))) {
                    return real;
                }
            }
        }
    }
    Avisar(std::string(funcion) + ": reading \"" + nombre + "\" is not allowed by the file policy");
    return "";
}

Valor TFuncFormulas::LoadFile(const Valor& ruta, const Valor& defecto) {
    std::string almacen;
    const std::string resuelto = Resolver(TextoDe(ruta, almacen));
    if (resuelto.empty()) return ValorAString(defecto);
    const std::string nombre = PermitirLectura(resuelto, "LoadFile");
    // Tested again right before opening: the name may have changed meanwhile.
    if (nombre.empty() || !EsFicheroRegular(nombre)) return ValorAString(defecto);
    // A size the system cannot tell is a file that cannot be read.
    std::error_code ec;
    const std::uintmax_t tamano = fs::file_size(fs::path(nombre), ec);
    if (ec) return ValorAString(defecto);
    // Kernel files (/proc, /sys) report no size and may block or never end:
    // nothing is read from a file of size 0, which holds no bytes anyway.
    if (tamano == 0) return Valor::Texto("");
    if (!TextoCabe(tamano)) return Limite();
    try {
        return Valor::Texto(LeerFichero(nombre, tamano));
    } catch (const std::bad_alloc&) {
        // Too large to hold in memory: a file that cannot be read.
        return Valor::Texto("");
    }
}

Valor TFuncFormulas::qx_MemoRead(const Valor& ruta) { return LoadFile(ruta, Valor::Texto("")); }

}  // namespace ovrin
