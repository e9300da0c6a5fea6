// The progress line of `ovrin run` shows on a terminal (a pseudo-terminal
// here) and never when standard error is a file or a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const kDefinicion = "casos/factura/factura.json";

// Standard error of the command as a terminal shows it, and its exit status.
std::string EnTerminal(int& estado) {
    int maestro = -1;
    const pid_t pid = forkpty(&maestro, nullptr, nullptr, nullptr);
    if (pid == 0) {
        const int nulo = open("/dev/null", O_WRONLY);
        dup2(nulo, STDOUT_FILENO);
        setenv("OVRIN_PROGRESS_AFTER_MS", "0", 1);
        execl(OVRIN_BINARIO, OVRIN_BINARIO, "run", kDefinicion, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string salida;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(maestro, buf, sizeof buf);
        if (n > 0) salida.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;  // EIO once the child has closed the terminal
    }
    close(maestro);
    waitpid(pid, &estado, 0);
    return salida;
}

TEST(RunProgreso, ShowsOnATerminalOnly) {
    int estado = -1;
    const std::string terminal = EnTerminal(estado);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0) << terminal;
    EXPECT_NE(terminal.find("records read, "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" pages made, "), std::string::npos) << terminal;
    // The line is cleared when the run ends.
    EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\033[K");

    const std::string orden = std::string("OVRIN_PROGRESS_AFTER_MS=0 ") + OVRIN_BINARIO + " run " + kDefinicion +
                              " > /dev/null 2> progreso_fichero.txt";
    ASSERT_EQ(std::system(orden.c_str()), 0);
    std::ifstream f("progreso_fichero.txt");
    const std::string fichero{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    EXPECT_EQ(fichero, "");
}

}  // namespace
