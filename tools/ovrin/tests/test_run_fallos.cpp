// `ovrin run` when a data source fails half way through a run: exit status
// 1, the source's message on standard error, and no output file that looks
// finished, in every format. A file given with -o is not created, and one
// that was there keeps its content; on standard output the documents printed
// before the fault stay, but a PDF is left without its closing trailer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Comillas(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

std::string Leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class RunFallos : public ::testing::Test {
protected:
    void SetUp() override {
        std::string plantilla = (fs::temp_directory_path() / "ovrin-fallos-XXXXXX").string();
        ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
        carpeta_ = plantilla;
        // Two documents print, then the third master row breaks its column's kind.
        std::ofstream(carpeta_ / "clientes.csv", std::ios::binary) << "ID,NOMBRE\n1,Ana\n2,Luis\nx,Eva\n";
        std::ofstream(carpeta_ / "informe.json", std::ios::binary) << R"({
          "sources": {"clientes": {"type": "csv", "path": "clientes.csv", "columns": {"ID": "integer"}}},
          "master": {"alias": "C"},
          "bands": {"reportHeader": {"fields": [{"name": "id", "formula": "C.ID"},
                                                {"name": "nombre", "formula": "C.NOMBRE", "column": 6}]}}})";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(carpeta_, ec);
    }

    // Runs `ovrin run` in the folder; answers its exit status.
    int Run(const std::vector<std::string>& args) {
        std::string orden = "cd " + Comillas(carpeta_.string()) + " && " + Comillas(OVRIN_BINARIO) + " run";
        for (const auto& a : args) orden += " " + Comillas(a);
        orden += " > salida.txt 2> errores.txt";
        const int st = std::system(orden.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::string Salida() const { return Leer(carpeta_ / "salida.txt"); }
    std::string Errores() const { return Leer(carpeta_ / "errores.txt"); }
    // The folder's files other than the inputs and the captured streams.
    std::set<std::string> Restos() const {
        std::set<std::string> r;
        for (const auto& e : fs::directory_iterator(carpeta_)) r.insert(e.path().filename().string());
        for (const char* n : {"clientes.csv", "informe.json", "salida.txt", "errores.txt"}) r.erase(n);
        return r;
    }

    static constexpr const char* kMensaje =
        "ovrin run: csv clientes.csv, query \"master\", line 4, column \"ID\": \"x\" is not an integer\n";
    fs::path carpeta_;
};

TEST_F(RunFallos, AnOutputFileIsNotLeftHalfWritten) {
    for (const std::string formato : {"text", "jsonl", "pdf"}) {
        for (const bool existia : {false, true}) {
            SCOPED_TRACE(formato + (existia ? ", over an existing file" : ", no file before"));
            const std::string fichero = "informe." + formato;
            if (existia) std::ofstream(carpeta_ / fichero, std::ios::binary) << "the previous run's output\n";
            EXPECT_EQ(Run({"informe.json", "--format", formato, "-o", fichero}), 1);
            EXPECT_EQ(Errores(), kMensaje);
            EXPECT_EQ(Salida(), "");
            if (existia) {
                EXPECT_EQ(Leer(carpeta_ / fichero), "the previous run's output\n");
                fs::remove(carpeta_ / fichero);
            }
            // Neither the output nor its temporary file.
            EXPECT_EQ(Restos(), std::set<std::string>{});
        }
    }
}

TEST_F(RunFallos, StandardOutputKeepsWhatWasPrintedAndTheStatusSaysItFailed) {
    EXPECT_EQ(Run({"informe.json"}), 1);
    EXPECT_EQ(Errores(), kMensaje);
    EXPECT_NE(Salida().find("1     Ana"), std::string::npos) << Salida();
    EXPECT_NE(Salida().find("2     Luis"), std::string::npos) << Salida();

    EXPECT_EQ(Run({"informe.json", "--format", "pdf"}), 1);
    EXPECT_EQ(Errores(), kMensaje);
    const std::string pdf = Salida();
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(pdf.find("%%EOF"), std::string::npos) << "the PDF looks finished";
    EXPECT_EQ(Restos(), std::set<std::string>{});
}

TEST_F(RunFallos, ADeviceGivenAsTheOutputStaysADevice) {
    // Renaming a finished temporary file over /dev/null would replace the
    // device with a plain file; a fifo shows the same without touching /dev.
    ASSERT_EQ(mkfifo((carpeta_ / "tubo").c_str(), 0600), 0);
    std::ofstream(carpeta_ / "buena.csv", std::ios::binary) << "ID,NOMBRE\n1,Ana\n";
    std::string def = Leer(carpeta_ / "informe.json");
    def.replace(def.find("clientes.csv"), 12, "buena.csv");
    std::ofstream(carpeta_ / "buena.json", std::ios::binary) << def;
    // The reader runs in the shell, so that opening the fifo does not block;
    // it gives up after a while should the run never open the fifo.
    const std::string orden = "cd " + Comillas(carpeta_.string()) + " || exit 1; timeout 10 cat tubo > leido.txt & " +
                              Comillas(OVRIN_BINARIO) + " run buena.json -o tubo 2> errores.txt; echo $? > rc.txt; wait";
    ASSERT_EQ(std::system(orden.c_str()), 0);
    EXPECT_EQ(Leer(carpeta_ / "rc.txt"), "0\n") << Errores();
    EXPECT_TRUE(fs::is_fifo(carpeta_ / "tubo"));
    EXPECT_NE(Leer(carpeta_ / "leido.txt").find("1     Ana"), std::string::npos);
}

}  // namespace
