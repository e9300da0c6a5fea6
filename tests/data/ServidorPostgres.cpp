#include "ServidorPostgres.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ovrin::datos::prueba {

namespace {

std::string Comillas(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// The newest installed server: /usr/lib/postgresql/<version>/bin.
std::string BuscarBinarios() {
    std::string mejor;
    int version = -1;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string nombre = e.path().filename().string();
        const int v = std::atoi(nombre.c_str());
        if (v > version && std::filesystem::exists(e.path() / "bin" / "pg_ctl")) {
            version = v;
            mejor = (e.path() / "bin").string();
        }
    }
    return mejor;
}

std::string Leer(const std::string& ruta) {
    std::ifstream f(ruta);
    std::stringstream s;
    s << f.rdbuf();
    std::string t = s.str();
    return t.size() > 2000 ? t.substr(t.size() - 2000) : t;
}

}  // namespace

ServidorPostgres::ServidorPostgres() {
    bin_ = BuscarBinarios();
    if (bin_.empty()) {
        error_ = "no PostgreSQL server under /usr/lib/postgresql (Debian package postgresql)";
        return;
    }
    if (geteuid() == 0) usuario_ = getpwnam("postgres") ? "postgres" : "nobody";

    std::string plantilla = (std::filesystem::temp_directory_path() / "ovrin-pg-XXXXXX").string();
    if (mkdtemp(plantilla.data()) == nullptr) {
        error_ = "mkdtemp failed";
        return;
    }
    carpeta_ = plantilla;
    if (!usuario_.empty()) {
        const passwd* pw = getpwnam(usuario_.c_str());
        if (pw == nullptr || chown(carpeta_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            error_ = "cannot hand " + carpeta_ + " to user " + usuario_;
            std::filesystem::remove_all(carpeta_);
            return;
        }
    }

    // The watchdog: reads its standard input, a pipe whose only write end
    // this process holds, until the end of file that this process's exit
    // brings; then stops the server and removes the folder.
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    // A program of the test still running when it died (initdb) may write
    // into the folder after its removal: the watchdog repeats until the
    // folder stays gone.
    const std::string parar = (usuario_.empty() ? "" : "runuser -u " + usuario_ + " -- ") +
                              Comillas(bin_ + "/pg_ctl") + " -D " + Comillas(carpeta_ + "/data") +
                              " -m immediate stop >/dev/null 2>&1";
    const std::string guion = "cat >/dev/null; n=0; while [ -e " + Comillas(carpeta_) + " ] && [ $n -lt 60 ]; do " +
                              parar + "; rm -rf " + Comillas(carpeta_) + "; sleep 1; n=$((n+1)); done";
    guardianPid_ = fork();
    if (guardianPid_ == 0) {
        setsid();  // out of the test's process group, so a kill of the group spares it
        dup2(tubo[0], 0);
        execl("/bin/sh", "sh", "-c", guion.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(tubo[0]);
    guardian_ = tubo[1];
    if (guardianPid_ < 0) {
        error_ = "fork failed";
        return;
    }

    if (Ejecutar("initdb", "-D " + Comillas(carpeta_ + "/data") + " -A trust -U ovrin -E UTF8 --locale=C -N") != 0) {
        error_ = "initdb failed: " + Leer(carpeta_ + "/ctl.log");
        return;
    }
    creado_ = true;
    Arrancar();
}

bool ServidorPostgres::Arrancar() {
    if (listo_ || !creado_) return listo_;  // without a cluster, Error() keeps the reason
    // Only the socket in the folder; fsync off, as nothing here must survive.
    const std::string opciones = "-c listen_addresses='' -c unix_socket_directories=" + Comillas(carpeta_) +
                                 " -c fsync=off -c full_page_writes=off";
    if (Ejecutar("pg_ctl", "-D " + Comillas(carpeta_ + "/data") + " -w -t 60 -l " +
                               Comillas(carpeta_ + "/server.log") + " -o " + Comillas(opciones) + " start") != 0) {
        error_ = "pg_ctl start failed: " + Leer(carpeta_ + "/ctl.log") + Leer(carpeta_ + "/server.log");
        return false;
    }
    listo_ = true;
    return true;
}

bool ServidorPostgres::Parar() {
    if (!listo_) return true;
    // -w: pg_ctl returns once the server is gone, so no test races it.
    if (Ejecutar("pg_ctl", "-D " + Comillas(carpeta_ + "/data") + " -w -t 60 -m immediate stop") != 0) return false;
    listo_ = false;
    return true;
}

ServidorPostgres::~ServidorPostgres() {
    if (listo_) Ejecutar("pg_ctl", "-D " + Comillas(carpeta_ + "/data") + " -w -m fast stop");
    std::error_code ec;
    if (!carpeta_.empty()) std::filesystem::remove_all(carpeta_, ec);
    // Closing the pipe lets the watchdog finish, with nothing left to do.
    if (guardian_ >= 0) close(guardian_);
    if (guardianPid_ > 0) waitpid(guardianPid_, nullptr, 0);
}

int ServidorPostgres::Ejecutar(const std::string& programa, const std::string& argumentos) {
    const std::string orden = (usuario_.empty() ? "" : "runuser -u " + usuario_ + " -- ") +
                              Comillas(bin_ + "/" + programa) + " " + argumentos + " >>" +
                              Comillas(carpeta_ + "/ctl.log") + " 2>&1";
    const int r = std::system(orden.c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

}  // namespace ovrin::datos::prueba
