// `ovrin barcode --png` read back by an independent decoder: the image must
// have the documented size and decode to the content it was made from.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Json.h"
#include "LecturaImagen.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::herramienta {
namespace {

namespace fs = std::filesystem;

// Gray pixels row after row, one byte each; an ancho of 0 marks a failed read.
struct Imagen {
    int ancho = 0, alto = 0;
    std::vector<std::uint8_t> gris;
};

// Uses libpng's simplified API: the format is set to gray after the header is read, so libpng
// converts any colour type, and PNG_IMAGE_SIZE is computed for that format. Any failure yields an
// empty Imagen.
Imagen LeerPng(const fs::path& ruta) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    Imagen r;
    if (!png_image_begin_read_from_file(&img, ruta.c_str())) return r;
    img.format = PNG_FORMAT_GRAY;
    r.gris.resize(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means rows are packed at their natural width, which matches the buffer
    // sized above.
    if (!png_image_finish_read(&img, nullptr, r.gris.data(), 0, nullptr)) {
        png_image_free(&img);
        return {};
    }
    r.ancho = static_cast<int>(img.width);
    r.alto = static_cast<int>(img.height);
    return r;
}

// estado stays -1 when popen fails or the child does not exit normally.
struct Ejecucion {
    int estado = -1;
    std::string salida;
};

// Runs `ovrin barcode ARGS` through the shell, standard output captured.
Ejecucion Ovrin(const std::string& args) {
    // Only the binary path is quoted here; callers must quote their own arguments with Comillas.
    std::string orden = std::string("'") + OVRIN_BINARIO + "' barcode " + args;
    Ejecucion e;
    FILE* p = popen(orden.c_str(), "r");
    if (!p) return e;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) e.salida.append(buf, n);
    int st = pclose(p);
    e.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return e;
}

// Shell single-quoting: each ' becomes '\'' (close the quote, an escaped quote, reopen), so a'b
// turns into 'a'\''b'.
std::string Comillas(std::string_view s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'')
            r += "'\\''";
        else
            r += c;
    }
    return r + "'";
}

class BarcodePng : public ::testing::Test {
protected:
    // The folder name carries the process id, so separate test processes do not share a folder;
    // SetUp and TearDown recreate it for each test.
    fs::path dir_ = fs::temp_directory_path() / ("ovrin_png_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir_); }
    void TearDown() override { fs::remove_all(dir_); }

    // Encodes, checks the image size against the printed record, decodes.
    ZXing::Result Leer(const std::string& tipo, const std::string& argContenido, ZXing::BarcodeFormat formato,
                       int escala, const std::string& extra = "") {
        fs::path png = dir_ / "s.png";
        Ejecucion e = Ovrin(Comillas(tipo) + " " + argContenido + " --png " + Comillas(png.string()) + " --scale " +
                            std::to_string(escala) + extra);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_EQ(e.estado, 0) << e.salida;
        ErrorJson error;
        Valor registro = LeerJson(e.salida, nullptr, error);
        EXPECT_EQ(error.mensaje, "") << e.salida;
        Imagen img = LeerPng(png);
        EXPECT_GT(img.ancho, 0) << "no PNG written";
        // An empty Result is invalid, so the caller's isValid check fails instead of decoding
        // garbage.
        if (!registro.EsHash() || img.ancho == 0) return {};
        const ValorHash& h = registro.ComoHash();
        // Linear width is (left margin + bits + right margin) × scale; margins of 2 and 1 around
        // "1101" give 7 modules, which is 21 pixels at scale 3.
        if (const Valor* bits = h.Buscar("bits")) {
            int modulos = static_cast<int>(h.Buscar("margenIzquierdoModulos")->ComoEntero() +
                                           static_cast<std::int64_t>(bits->ComoTexto().size()) +
                                           h.Buscar("margenDerechoModulos")->ComoEntero());
            EXPECT_EQ(img.ancho, modulos * escala);
            // The human-readable text goes under the 50 modules of bars.
            if (extra.find("--no-text") != std::string::npos)
                EXPECT_EQ(img.alto, 50 * escala);
            else
                EXPECT_GT(img.alto, 50 * escala + 5);
        } else {
            // A matrix is square: rows plus both margins, so 2 rows with margin 1 give 4 modules,
            // which is 12 pixels at scale 3.
            int lado = static_cast<int>(h.Buscar("matriz")->ComoArray().Tamano() +
                                        2 * h.Buscar("margenModulos")->ComoEntero());
            EXPECT_EQ(img.ancho, lado * escala);
            EXPECT_EQ(img.alto, lado * escala);
        }
        ZXing::DecodeHints hints;
        hints.setFormats(formato);
        hints.setTryHarder(true);
        // Lum means one byte per pixel, which matches the PNG_FORMAT_GRAY buffer read above.
        return ZXing::ReadBarcode({img.gris.data(), img.ancho, img.alto, ZXing::ImageFormat::Lum}, hints);
    }
};

TEST_F(BarcodePng, SimbolosLinealesSeLeenConSuTexto) {
    struct Caso {
        const char* tipo;
        const char* contenido;
        ZXing::BarcodeFormat formato;
        const char* leido;
    };
    // EAN codes are given without their last digit and read back with it, as the check digit the
    // encoder appends.
    const Caso casos[] = {
        {"EAN13", "400638133393", ZXing::BarcodeFormat::EAN13, "4006381333931"},
        {"ean-8", "9638507", ZXing::BarcodeFormat::EAN8, "96385074"},
        {"CODE128", "Ovrin A12345 b", ZXing::BarcodeFormat::Code128, "Ovrin A12345 b"},
        {"Code 128", "12345", ZXing::BarcodeFormat::Code128, "12345"},
    };
    for (const Caso& c : casos) {
        for (int escala : {1, 3}) {
            // Scale 1 goes with --no-text and scale 3 with text, so both height branches in Leer
            // run for every case.
            ZXing::Result r = Leer(c.tipo, Comillas(c.contenido), c.formato, escala, escala == 1 ? " --no-text" : "");
            EXPECT_TRUE(r.isValid()) << c.tipo << " " << c.contenido << " scale " << escala;
            EXPECT_EQ(r.text(), c.leido) << c.tipo;
        }
    }
}

TEST_F(BarcodePng, Gs1LlevaFnc1) {
    ZXing::Result r = Leer("GS1-128", "0101234567890128", ZXing::BarcodeFormat::Code128, 2);
    ASSERT_TRUE(r.isValid());
    // The reader reports the FNC1 in first position as the GS1 identifier.
    EXPECT_EQ(r.symbologyIdentifier(), "]C1");
    EXPECT_NE(r.text().find("01234567890128"), std::string::npos) << r.text();
}

TEST_F(BarcodePng, MatricesSeLeenConSusBytes) {
    struct Caso {
        const char* tipo;
        std::string contenido;
        ZXing::BarcodeFormat formato;
    };
    const Caso casos[] = {
        {"QR", "Hola, mundo 123", ZXing::BarcodeFormat::QRCode},
        {"qr code", std::string(200, 'x') + "fin", ZXing::BarcodeFormat::QRCode},
        {"DATAMATRIX", "ABC-123 xyz", ZXing::BarcodeFormat::DataMatrix},
        {"Data Matrix", "0123456789012345678901234567890123456789", ZXing::BarcodeFormat::DataMatrix},
    };
    for (const Caso& c : casos) {
        ZXing::Result r = Leer(c.tipo, Comillas(c.contenido), c.formato, 3);
        ASSERT_TRUE(r.isValid()) << c.tipo << " " << c.contenido;
        EXPECT_EQ(r.text(), c.contenido) << c.tipo;
    }
}

TEST_F(BarcodePng, ContenidoBinarioDesdeLaEntrada) {
    // "-" reads the raw bytes of standard input, none of them interpreted.
    std::string bytes = "\x01\xff\x80 ovrin \xc3\xb1\n";
    fs::path entrada = dir_ / "contenido.bin";
    std::ofstream(entrada, std::ios::binary) << bytes;
    // The redirection is appended after the other arguments, so the shell feeds the file to the
    // binary's standard input.
    ZXing::Result r = Leer("QR", "-", ZXing::BarcodeFormat::QRCode, 2, " < " + Comillas(entrada.string()));
    ASSERT_TRUE(r.isValid());
    const ZXing::ByteArray& leidos = r.bytes();
    // Compared through bytes() because the content is not valid UTF-8.
    EXPECT_EQ(std::string(leidos.begin(), leidos.end()), bytes);
}

// The image on standard output instead of a record, and a PDF page read the
// way a printer would print it.
TEST_F(BarcodePng, PngPorLaSalidaYPdf) {
    Ejecucion e = Ovrin("QR 'Hola, mundo' --png - --scale=2 --rotate 270");
    ASSERT_EQ(e.estado, 0);
    // Decodes the PNG from the captured output in memory, since no file was written.
    const prueba::ImagenGris img = prueba::PngGris(e.salida);
    EXPECT_EQ(img.ancho, (21 + 8) * 2);
    auto r = prueba::Decodificar(img, ZXing::BarcodeFormat::QRCode);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text(), "Hola, mundo");

    const fs::path pdf = dir_ / "gs1.pdf";
    // --quiet is expected to leave standard output empty, and the PDF goes to the file.
    e = Ovrin("GS1-128 '(01)09501101530003(10)ABC' --gs1 --quiet --pdf " + Comillas(pdf.string()));
    ASSERT_EQ(e.estado, 0);
    EXPECT_EQ(e.salida, "");
    const auto paginas = prueba::PaginasPdf(pdf.string());
    ASSERT_EQ(paginas.size(), 1u);
    r = prueba::Decodificar(paginas[0], ZXing::BarcodeFormat::Code128);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].symbologyIdentifier(), "]C1");
    // The parentheses of the input do not appear in the decoded text.
    EXPECT_EQ(r[0].text(), "010950110153000310ABC");
}

}  // namespace
}  // namespace ovrin::herramienta
