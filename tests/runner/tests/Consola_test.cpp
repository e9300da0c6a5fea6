// The console entry and the failure handler, seen from outside: the tests run
// the lanza_fallo program and read its streams and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runner/Comprobaciones.h"
#include "runner/Entrada.h"
#include "runner/ManejadorConsola.h"

// Declared here so that posix_spawn can pass the test process's own environment on to the child.
extern char** environ;

namespace ovrin {
namespace {

// The outcome of one child run: its exit status, and the full text of its standard output and
// standard error. The status stays -1 when the child could not be started or did not exit
// normally.
struct Ejecucion {
    int estado = -1;
    std::string salida;
    std::string errores;
};

std::string LeerArchivo(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// mkstemp replaces the six X's in place and creates the file. The descriptor is closed at once
// because only the path is needed. The spawn later opens that path with O_TRUNC but without
// O_CREAT, so the file must already exist.
std::string ArchivoTemporal() {
    std::string plantilla = testing::TempDir() + "lanza_fallo_XXXXXX";
    const int fd = mkstemp(plantilla.data());
    if (fd >= 0) close(fd);
    return plantilla;
}

// Runs the lanza_fallo program (path OVRIN_LANZA_FALLO, supplied by the build) with `modo` as its
// only argument. Its stdout and stderr are redirected into two fresh temporary files by the
// spawn's file actions. The function waits for the child, reads both files and deletes them, so
// each call leaves nothing behind.
Ejecucion EjecutarLanzaFallo(const char* modo) {
    const std::string rutaSalida = ArchivoTemporal();
    const std::string rutaErrores = ArchivoTemporal();
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, rutaSalida.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, rutaErrores.c_str(), O_WRONLY | O_TRUNC, 0);
    std::string programa = OVRIN_LANZA_FALLO;
    std::string argumento = modo;
    // argv needs mutable char pointers, hence the string copies held in local variables that
    // outlive the spawn.
    char* argv[] = {programa.data(), argumento.data(), nullptr};
    Ejecucion e;
    pid_t pid = 0;
    if (posix_spawn(&pid, programa.c_str(), &acciones, nullptr, argv, environ) == 0) {
        int estado = 0;
        waitpid(pid, &estado, 0);
        // A child ended by a signal leaves the status at -1, which no test accepts.
        e.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    }
    posix_spawn_file_actions_destroy(&acciones);
    // The files are read only after waitpid has returned, so the child's output is complete by
    // then.
    e.salida = LeerArchivo(rutaSalida);
    e.errores = LeerArchivo(rutaErrores);
    std::remove(rutaSalida.c_str());
    std::remove(rutaErrores.c_str());
    return e;
}

// getline drops each newline. A final newline does not add an empty line, and a last line without
// one is still kept.
std::vector<std::string> Lineas(const std::string& texto) {
    std::vector<std::string> lineas;
    std::istringstream s(texto);
    for (std::string l; std::getline(s, l);) lineas.push_back(l);
    return lineas;
}

// The source line of lanza_fallo.cpp that carries the marker "// nivel X".
std::size_t LineaMarcada(const std::string& marca) {
    // OVRIN_LANZA_FALLO_FUENTE is the path of the child's source. Lines are counted from 1, and
    // the marker must end the line. When no line carries the marker the result is 0.
    std::istringstream fuente(LeerArchivo(OVRIN_LANZA_FALLO_FUENTE));
    std::size_t numero = 0;
    for (std::string l; std::getline(fuente, l);) {
        ++numero;
        if (l.ends_with("// nivel " + marca)) return numero;
    }
    return 0;
}

struct Informe {
    std::vector<std::string> cabecera;  // the lines before the levels
    std::vector<NivelPila> niveles;
};

// Splits a failure report into its header and its levels, checking that each
// level line reads "  N: routine(line)" with N counting up from 1.
Informe LeerInforme(const std::string& errores) {
    Informe informe;
    const std::regex nivel(R"(  (\d+): (.+)\((\d+)\))");
    bool enPila = false;
    for (const std::string& l : Lineas(errores)) {
        if (!enPila) {
            informe.cabecera.push_back(l);
            // "Stack:" itself is kept in the header; every line after it must be a level.
            enPila = l == "Stack:";
            continue;
        }
        std::smatch m;
        if (!std::regex_match(l, m, nivel)) {
            ADD_FAILURE() << "not a level line: [" << l << "]";
            continue;
        }
        // Level numbers must count up from 1 without gaps: the first level line must read 1, the
        // next 2, and so on.
        EXPECT_EQ(std::stoul(m[1]), informe.niveles.size() + 1) << l;
        informe.niveles.push_back({m[2], std::stoul(m[3])});
    }
    return informe;
}

// Position of the first level whose routine name ends with `rutina`, or -1.
std::ptrdiff_t BuscarNivel(const Informe& informe, std::string_view rutina) {
    for (std::size_t i = 0; i < informe.niveles.size(); ++i) {
        // Matching on the end of the name lets a test ignore namespace prefixes such as
        // "(anonymous namespace)::".
        if (std::string_view(informe.niveles[i].rutina).ends_with(rutina)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

void EsperarCierreEnMain(const Informe& informe) {
    // A failing ASSERT here returns only from this helper; the calling test goes on to its
    // remaining checks.
    ASSERT_FALSE(informe.niveles.empty());
    EXPECT_EQ(informe.niveles.back().rutina, "main");
    EXPECT_GT(informe.niveles.back().linea, 0u);
}

// The sub-code is printed in the padded display form, which accounts for the blanks before 1001.
// Level 1 must sit on the line of the throw, and levels 2 and 3 on the call lines above it.
// EjecutarEntrada may appear later than index 3, because the scenario's lambda and std::function
// frames can lie in between.
TEST(ManejadorConsola, ErrorOvrinSinManejarSeInformaConSuPila) {
    const Ejecucion e = EjecutarLanzaFallo("ovrin");
    EXPECT_EQ(e.estado, 1);
    EXPECT_EQ(e.salida, "");
    const Informe informe = LeerInforme(e.errores);
    EXPECT_EQ(informe.cabecera, (std::vector<std::string>{
                                    "",
                                    "ERROR OVRIN NO INTERACTIVO",
                                    "SubSystem: BASE",
                                    "SubCode:       1001",
                                    "Description: Argumento no valido",
                                    "Operation: <",
                                    "Stack:",
                                }));
    // Level 1 is the routine that raised; then its callers, outwards.
    ASSERT_GE(informe.niveles.size(), 4u) << e.errores;
    const std::string llamadas[] = {"Nivel3", "Nivel2", "Nivel1"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(informe.niveles[i].rutina.ends_with(llamadas[i])) << e.errores;
        // Level i (counting from 0) must be at the line marked "nivel 3-i": index 0 is "nivel 3"
        // and index 2 is "nivel 1".
        EXPECT_EQ(informe.niveles[i].linea, LineaMarcada(std::to_string(3 - i))) << e.errores;
    }
    EXPECT_GE(BuscarNivel(informe, "EjecutarEntrada"), 3) << e.errores;
    EsperarCierreEnMain(informe);
}

// The FAIL block printed before the raise stays on standard output. No verdict line follows it,
// because the handler ends the process first.
TEST(ManejadorConsola, LasLineasYaEscritasQuedanPeroNoHayVeredicto) {
    const Ejecucion e = EjecutarLanzaFallo("tras-check");
    EXPECT_EQ(e.estado, 1);
    EXPECT_EQ(e.salida, "FAIL Antes del fallo\n  esperado:          2\n  actual  :          1\n");
    const Informe informe = LeerInforme(e.errores);
    ASSERT_GE(informe.cabecera.size(), 2u);
    EXPECT_EQ(informe.cabecera[0], "");
    EXPECT_EQ(informe.cabecera[1], "ERROR OVRIN NO INTERACTIVO");
    EsperarCierreEnMain(informe);
}

// The description begins with the message that libstdc++'s vector::at gives, and the Operation
// field carries the demangled exception type. The check on level 0 shows that the runtime's throw
// helper is left out of the listing.
TEST(ManejadorConsola, OtraExcepcionLlevaSuTipoYSuMensaje) {
    const Ejecucion e = EjecutarLanzaFallo("std");
    EXPECT_EQ(e.estado, 1);
    EXPECT_EQ(e.salida, "");
    const Informe informe = LeerInforme(e.errores);
    ASSERT_EQ(informe.cabecera.size(), 7u) << e.errores;
    EXPECT_EQ(informe.cabecera[2], "SubSystem: C++");
    EXPECT_EQ(informe.cabecera[3], "SubCode:          0");
    EXPECT_TRUE(informe.cabecera[4].starts_with("Description: vector::_M_range_check")) << informe.cabecera[4];
    EXPECT_EQ(informe.cabecera[5], "Operation: std::out_of_range");
    // The runtime's throw helper is not a level; the vector's own routines may
    // be, in an unoptimised build.
    const std::ptrdiff_t fuera = BuscarNivel(informe, "FueraDeRango");
    ASSERT_GE(fuera, 0) << e.errores;
    EXPECT_EQ(informe.niveles[fuera].linea, LineaMarcada("std"));
    EXPECT_EQ(informe.niveles[0].rutina.find("__throw"), std::string::npos) << e.errores;
    EsperarCierreEnMain(informe);
}

// The sub-code is compared with the display form of kErrorIndice, so the test does not depend on
// that constant's value. The raising routine, ValorArray::En, must be followed directly by its
// caller. En's own line is checked only when the build sets OVRIN_MOTOR_CON_LINEAS.
TEST(ManejadorConsola, FalloDelModeloDeValoresLlevaLineasDelMotor) {
    const Ejecucion e = EjecutarLanzaFallo("valor");
    EXPECT_EQ(e.estado, 1);
    EXPECT_EQ(e.salida, "");
    const Informe informe = LeerInforme(e.errores);
    ASSERT_EQ(informe.cabecera.size(), 7u) << e.errores;
    EXPECT_EQ(informe.cabecera[2], "SubSystem: BASE");
    EXPECT_EQ(informe.cabecera[3], "SubCode: " + TextoPantalla(Valor::Entero(kErrorIndice)));
    const std::ptrdiff_t en = BuscarNivel(informe, "ovrin::ValorArray::En");
    const std::ptrdiff_t llamador = BuscarNivel(informe, "FueraDelArray");
    ASSERT_GE(en, 0) << e.errores;
    ASSERT_EQ(llamador, en + 1) << e.errores;
    if (OVRIN_MOTOR_CON_LINEAS) {
        EXPECT_GT(informe.niveles[en].linea, 0u) << e.errores;
    }
    EXPECT_EQ(informe.niveles[llamador].linea, LineaMarcada("valor"));
    EsperarCierreEnMain(informe);
}

// When the handler is called directly rather than through an exception, level 1 is the routine
// that made the call, at its marked line.
TEST(ManejadorConsola, LlamadaDirectaEmpiezaEnQuienLlama) {
    const Ejecucion e = EjecutarLanzaFallo("directo");
    EXPECT_EQ(e.estado, 1);
    EXPECT_EQ(e.salida, "");
    const Informe informe = LeerInforme(e.errores);
    ASSERT_EQ(informe.cabecera.size(), 7u) << e.errores;
    EXPECT_EQ(informe.cabecera[2], "SubSystem: PRUEBA");
    EXPECT_EQ(informe.cabecera[3], "SubCode:          7");
    ASSERT_FALSE(informe.niveles.empty());
    EXPECT_TRUE(informe.niveles[0].rutina.ends_with("InformaDirecto")) << e.errores;
    EXPECT_EQ(informe.niveles[0].linea, LineaMarcada("directo"));
    EsperarCierreEnMain(informe);
}

// "Segundo" passes and prints nothing. The verdict line carries the failure count 2, and that
// count is also the exit status.
TEST(Entrada, DosChecksFallidosDanSeisLineasYEstadoDos) {
    const Ejecucion e = EjecutarLanzaFallo("dos-fallos");
    EXPECT_EQ(e.estado, 2);
    EXPECT_EQ(e.errores, "");
    EXPECT_EQ(e.salida,
              "FAIL Primero\n"
              "  esperado: 10\n"
              "  actual  :         10\n"
              "FAIL Tercero\n"
              "  esperado: abc\n"
              "  actual  : abc \n"
              "TContextoEjecucion Ovrin FAIL: 2\n");
}

TEST(Entrada, TodoBienEsUnaSolaLinea) {
    const Ejecucion e = EjecutarLanzaFallo("ok");
    EXPECT_EQ(e.estado, 0);
    EXPECT_EQ(e.errores, "");
    EXPECT_EQ(e.salida, "TContextoEjecucion Ovrin OK\n");
}

// EjecutarEntrada runs in this process here. The terminate handler is saved before the call and
// restored after it, so whatever the entry installs does not outlive the test. The scenario
// returns a count of 300. The steps must run as "ejecutar" then "liberar", and the verdict must be
// printed before the release.
TEST(Entrada, VeredictoAntesDeLiberarYEstadoAcotado) {
    std::vector<std::string> pasos;
    const Escenario escenario{
        .ejecutar = [&pasos] {
            pasos.push_back("ejecutar");
            return 300;
        },
        .liberar = [&pasos] { pasos.push_back("liberar"); },
    };
    const std::terminate_handler anterior = std::get_terminate();
    testing::internal::CaptureStdout();
    const int estado = EjecutarEntrada(escenario);
    const std::string salida = testing::internal::GetCapturedStdout();
    std::set_terminate(anterior);
    EXPECT_EQ(salida, "TContextoEjecucion Ovrin FAIL: 300\n");
    EXPECT_EQ(pasos, (std::vector<std::string>{"ejecutar", "liberar"}));
    // 300 would wrap to 44 as an exit status; a count that does not fit stays
    // a failure.
    EXPECT_EQ(estado, 255);
}

// Only the last parameter list is cut off, together with any qualifiers and clone suffix after it.
// Parentheses earlier in the name survive, as in "EscenarioContexto()::{lambda()#1}::operator()".
// Nested parentheses inside the cut list, as in "f(void (*)(int), int)", do not end the cut early.
// An empty name stays empty.
TEST(NombreRutina, QuitaParametrosCalificadoresYClones) {
    const std::pair<const char*, const char*> casos[] = {
        {"main", "main"},
        {"(anonymous namespace)::Nivel2(int) [clone .cold]", "(anonymous namespace)::Nivel2"},
        {"ovrin::TContextoEjecucion::GetVariables() const", "ovrin::TContextoEjecucion::GetVariables"},
        {"std::vector<int, std::allocator<int> >::at(unsigned long) const &&",
         "std::vector<int, std::allocator<int> >::at"},
        {"ovrin::EscenarioContexto()::{lambda()#1}::operator()() const",
         "ovrin::EscenarioContexto()::{lambda()#1}::operator()"},
        {"f(void (*)(int), int)", "f"},
        {"", ""},
    };
    for (const auto& [nombre, esperado] : casos) EXPECT_EQ(NombreRutina(nombre), esperado) << nombre;
}

}  // namespace
}  // namespace ovrin
