#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "functions/TFuncFormulas.h"
#include "functions/Ayuda.h"

namespace ovrin {
namespace {

using namespace prueba;
namespace fs = std::filesystem;

// Runs each test inside a fresh temporary directory (relative names resolve
// against the current directory, then under "public").
class Ficheros : public ::testing::Test {
protected:
    void SetUp() override {
        anterior_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("ovrin-fun-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / "public");
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(anterior_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void Escribir(const fs::path& p, const std::string& contenido) {
        std::ofstream(p, std::ios::binary) << contenido;
    }
    // LoadFile in another thread: a blocking open must fail the test, not hang it.
    Valor CargarSinBloqueo(const std::string& ruta, const fs::path& fifo = {}) {
        auto tarea = std::async(std::launch::async, [&] { return f->LoadFile(T(ruta), T("x")); });
        if (tarea.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
            ADD_FAILURE() << "LoadFile blocked on " << ruta;
            // Give the blocked reader a writer so that the thread can end.
            if (!fifo.empty()) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        }
        return tarea.get();
    }

    Ref<TFuncFormulas> f = Crear<TFuncFormulas>();
    fs::path anterior_;
    fs::path dir_;
};

TEST_F(Ficheros, ReadsEveryByteUnchanged) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    bytes += "\r\n\x1A\r\n";  // no line-end conversion, no end-of-file marker removed
    bytes += std::string(200'000, 'z');
    Escribir("datos.bin", bytes);
    EXPECT_EQ(f->LoadFile(T("datos.bin")).ComoTexto(), bytes);
    EXPECT_EQ(f->Ejecutar(T("qx_MemoRead"), Lista({T(" datos.bin ")})).ComoTexto(), bytes);
    Escribir("vacio.txt", "");
    EXPECT_TRUE(Mismo(T(""), f->LoadFile(T("vacio.txt"), T("x"))));
}

TEST_F(Ficheros, MissingFilesGiveTheDefault) {
    EXPECT_TRUE(Mismo(T("x"), f->Ejecutar(T("LOADFILE"), Lista({T("missing.txt"), T("x")}))));
    EXPECT_TRUE(Mismo(T(""), f->Ejecutar(T("LOADFILE"), Lista({T("")}))));
    EXPECT_TRUE(Mismo(T("12"), f->LoadFile(T("missing.txt"), I(12))));
    EXPECT_TRUE(Mismo(T(""), f->qx_MemoRead(T("missing.txt"))));
    EXPECT_TRUE(Mismo(T(""), f->ResolverRutaFichero(T("   "))));
    EXPECT_TRUE(Mismo(T(""), f->ResolverRutaFichero(NIL)));
}

TEST_F(Ficheros, CurrentDirectoryFirstThenPublic) {
    Escribir("public/a.txt", "publico");
    EXPECT_TRUE(Mismo(T("publico"), f->LoadFile(T("a.txt"))));
    EXPECT_TRUE(Mismo(T("publico"), f->LoadFile(T("public/a.txt"))));
    // A leading "public/" in any case is also tried without it, under "public".
    EXPECT_TRUE(Mismo(T("publico"), f->LoadFile(T("PUBLIC/a.txt"))));
    EXPECT_TRUE(Mismo(T("public/a.txt"), f->ResolverRutaFichero(T("PUBLIC/a.txt"))));
    Escribir("a.txt", "local");
    EXPECT_TRUE(Mismo(T("local"), f->LoadFile(T(" a.txt "))));
    EXPECT_TRUE(Mismo(T("a.txt"), f->ResolverRutaFichero(T(" a.txt "))));
    EXPECT_TRUE(Mismo(T("public/a.txt"), f->ResolverRutaFichero(T("public/a.txt"))));
}

TEST_F(Ficheros, OnlyRegularFilesAreOpened) {
    fs::create_directories("dir");
    EXPECT_TRUE(Mismo(T("x"), CargarSinBloqueo("dir")));
    EXPECT_TRUE(Mismo(T("x"), CargarSinBloqueo("public")));
    EXPECT_TRUE(Mismo(T(""), f->ResolverRutaFichero(T("dir"))));
    EXPECT_TRUE(Mismo(T("x"), CargarSinBloqueo("/dev/null")));

    ASSERT_EQ(::mkfifo("tubo", 0600), 0);
    EXPECT_TRUE(Mismo(T("x"), CargarSinBloqueo("tubo", dir_ / "tubo")));
    ASSERT_EQ(::mkfifo("public/tubo2", 0600), 0);
    EXPECT_TRUE(Mismo(T("x"), CargarSinBloqueo("tubo2", dir_ / "public/tubo2")));
}

TEST_F(Ficheros, AFileBehindALinkIsRead) {
    Escribir("destino.txt", "enlazado");
    fs::create_symlink("destino.txt", "enlace.txt");
    fs::create_directory_symlink("public", "enlace-dir");
    EXPECT_TRUE(Mismo(T("enlazado"), f->LoadFile(T("enlace.txt"))));
    EXPECT_TRUE(Mismo(T("x"), CargarSinBloqueo("enlace-dir")));
}

TEST_F(Ficheros, ANulInThePathNamesNoFile) {
    Escribir("a.txt", "local");
    EXPECT_TRUE(Mismo(T("x"), f->LoadFile(T(std::string("a.txt\0.png", 10)), T("x"))));
}

// A file too large to hold in memory cannot be read: "", never a raised
// allocation failure.
TEST_F(Ficheros, FileTooLargeToHoldGivesEmptyText) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator aborts instead of refusing";
#endif
    std::ifstream modo("/proc/sys/vm/overcommit_memory");
    int overcommit = 0;
    // Where every allocation is granted, the read would go on until memory ran out.
    if (modo >> overcommit && overcommit == 1) GTEST_SKIP() << "allocations are never refused here";
    std::error_code ec;
    { std::ofstream("enorme.bin"); }
    fs::resize_file("enorme.bin", std::uintmax_t{1} << 40, ec);  // sparse: takes no disk space
    if (ec) GTEST_SKIP() << "no sparse files of 1 TB here: " << ec.message();
    EXPECT_TRUE(Mismo(T(""), f->LoadFile(T("enorme.bin"), T("x"))));
}

TEST_F(Ficheros, UnreadableFileGivesEmptyText) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    Escribir("secreto.txt", "no");
    fs::permissions("secreto.txt", fs::perms::none);
    EXPECT_TRUE(Mismo(T(""), f->LoadFile(T("secreto.txt"), T("x"))));
}

// The host's file policy: below given folders, with links and ".." resolved;
// nothing at all; or anything. A refusal answers the default and is listed.
TEST_F(Ficheros, FilePolicyDecidesWhatIsRead) {
    fs::create_directories("permitida/sub");
    fs::create_directories("fuera");
    Escribir("permitida/sub/a.txt", "dentro");
    Escribir("fuera/b.txt", "fuera");
    fs::create_symlink(dir_ / "fuera/b.txt", "permitida/enlace-fuera.txt");
    fs::create_symlink(dir_ / "permitida/sub/a.txt", "fuera/enlace-dentro.txt");
    ASSERT_EQ(::mkfifo("permitida/tubo", 0600), 0);

    f->SetPoliticaFicheros({PoliticaFicheros::Modo::Carpetas, {(dir_ / "permitida").string()}});
    struct Caso {
        std::string ruta;
        std::string esperado;
    } casos[] = {
        {"permitida/sub/a.txt", "dentro"},
        {(dir_ / "permitida/sub/a.txt").string(), "dentro"},  // absolute, inside
        {"permitida/sub/../sub/a.txt", "dentro"},
        {"fuera/enlace-dentro.txt", "dentro"},  // a link whose target lies inside
        {"fuera/b.txt", "x"},
        {"permitida/../fuera/b.txt", "x"},  // ".." out of the folder
        {"permitida/enlace-fuera.txt", "x"},  // a link out of the folder
        {(dir_ / "fuera/b.txt").string(), "x"},
        {"/etc/hostname", "x"},
        {"permitida/tubo", "x"},  // never opened: no regular file
        {"/dev/zero", "x"},
        {"permitida", "x"},
    };
    for (const Caso& c : casos) EXPECT_TRUE(Mismo(T(c.esperado), CargarSinBloqueo(c.ruta))) << c.ruta;
    const Valor avisos = f->GetAvisos();
    ASSERT_EQ(avisos.ComoArray().Tamano(), 5u);
    EXPECT_NE(ValorAString(avisos.ComoArray().Elementos()[0]).find("fuera/b.txt"), std::string::npos);

    // A folder named without its real path (through a link) still holds.
    fs::create_directory_symlink(dir_ / "permitida", "atajo");
    f->SetPoliticaFicheros({PoliticaFicheros::Modo::Carpetas, {"atajo"}});
    EXPECT_TRUE(Mismo(T("dentro"), f->LoadFile(T("permitida/sub/a.txt"), T("x"))));

    f->SetPoliticaFicheros({PoliticaFicheros::Modo::Ninguno, {}});
    EXPECT_TRUE(Mismo(T("x"), f->LoadFile(T("permitida/sub/a.txt"), T("x"))));
    EXPECT_TRUE(Mismo(T(""), f->qx_MemoRead(T("permitida/sub/a.txt"))));

    f->SetPoliticaFicheros({});
    EXPECT_TRUE(Mismo(T("fuera"), f->LoadFile(T("fuera/b.txt"), T("x"))));
}

// The options' policy lies over the library's own one while it is set.
TEST_F(Ficheros, OptionsPolicyLaysOverTheLibrarysOwn) {
    fs::create_directories("permitida");
    Escribir("permitida/a.txt", "dentro");
    Escribir("b.txt", "fuera");
    f->SetPoliticaFicheros({PoliticaFicheros::Modo::Carpetas, {"permitida"}});

    f->SetPoliticaFicherosDeOpciones(PoliticaFicheros{PoliticaFicheros::Modo::Ninguno, {}});
    EXPECT_TRUE(Mismo(T("x"), f->LoadFile(T("permitida/a.txt"), T("x"))));
    f->SetPoliticaFicherosDeOpciones(PoliticaFicheros{PoliticaFicheros::Modo::Todos, {}});
    EXPECT_TRUE(Mismo(T("fuera"), f->LoadFile(T("b.txt"), T("x"))));
    // The library's own policy, set meanwhile, applies once the options' goes.
    f->SetPoliticaFicheros({PoliticaFicheros::Modo::Carpetas, {"."}});
    EXPECT_EQ(f->GetPoliticaFicheros().modo, PoliticaFicheros::Modo::Todos);
    f->SetPoliticaFicherosDeOpciones(std::nullopt);
    EXPECT_TRUE(Mismo(T("fuera"), f->LoadFile(T("b.txt"), T("x"))));
    EXPECT_TRUE(Mismo(T("x"), f->LoadFile(T("/etc/hostname"), T("x"))));
}

// Under a text budget a file longer than the budget is not read.
TEST_F(Ficheros, AFileLongerThanTheTextBudgetIsNotRead) {
    Escribir("diez.txt", "0123456789");
    PresupuestoEvaluacion p;
    p.texto = 9;
    f->UsarPresupuesto(&p);
    EXPECT_TRUE(Mismo(T("[Limite de evaluacion excedido: texto de mas de 9 bytes]"), f->LoadFile(T("diez.txt"))));
    EXPECT_TRUE(p.Excedido());
    p.texto = 10;
    p.Empezar();
    EXPECT_TRUE(Mismo(T("0123456789"), f->LoadFile(T("diez.txt"))));
    f->UsarPresupuesto(nullptr);
}

// A function switched off answers as an unknown one, by name or by row.
TEST_F(Ficheros, FunctionsCanBeSwitchedOff) {
    EXPECT_TRUE(f->ApagarFuncion("loadfile"));
    EXPECT_FALSE(f->ApagarFuncion("NoSuchFunction"));
    Escribir("a.txt", "a");
    EXPECT_TRUE(Mismo(T("[Funcion no implementada: LoadFile]"),
                      f->Ejecutar(T("LoadFile"), Lista({T("a.txt")}))));
    EXPECT_TRUE(Mismo(T("[Funcion no implementada: LoadFile]"),
                      f->EjecutarFila(TFuncFormulas::BuscarFuncion("LOADFILE"), std::span<const Valor>())));
    EXPECT_TRUE(Mismo(T("A"), f->Ejecutar(T("Upper"), Lista({T("a")}))));
    EXPECT_TRUE(f->EncenderFuncion("LOADFILE"));
    EXPECT_TRUE(Mismo(T("a"), f->Ejecutar(T("LoadFile"), Lista({T("a.txt")}))));
}

}  // namespace
// Kernel files look regular but tell no size: some block (/proc/kmsg), some
// answer without end (/proc/self/pagemap). None is read.
TEST_F(Ficheros, KernelFilesAreNotRead) {
    for (const char* ruta : {"/proc/self/pagemap", "/proc/kmsg", "/proc/self/status"}) {
        if (!fs::exists(ruta)) continue;
        EXPECT_TRUE(Mismo(T(""), CargarSinBloqueo(ruta))) << ruta;
    }
}

}  // namespace ovrin
