// `ovrin barcode`: one barcode record, printed as JSON and drawn on request
// through the rendering library.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "Comandos.h"
#include "DibujoBarcode.h"
#include "Entrada.h"
#include "Json.h"
#include "barcode/TBarcodeUtil.h"
#include "values/Ayudantes.h"

namespace ovrin::herramienta {

namespace {

// Printed as is for --help or -h. Its limits (scale 1 to 100, height and margin up to 1000) must
// agree with the constants and checks below.
constexpr std::string_view kAyudaBarcode = R"(Usage: ovrin barcode TYPE CONTENT [--png FILE] [--svg FILE] [--pdf FILE] [--terminal[=inverted]]
                     [--scale N] [--height N] [--margin N] [--fg COLOR] [--bg COLOR]
                     [--rotate 0|90|180|270] [--text|--no-text] [--quiet]
                     [--ecc L|M|Q|H] [--version N] [--size RxC] [--gs1] [--extended]

Encodes CONTENT ("-" reads the raw bytes of standard input) as a barcode of
TYPE (EAN13, EAN8, CODE128, EAN128/GS1-128, DATAMATRIX, QR; case, blanks and
punctuation ignored) and prints the description record as one JSON object,
failures included.

  --png FILE    write the symbol with its quiet zones as a PNG image; "-"
                writes it to standard output, and then no JSON record
  --svg FILE    the same as SVG
  --pdf FILE    the same as a one-page PDF
  --terminal    draw the symbol with block characters; =inverted draws the
                light modules, for a dark terminal
  --scale N     pixels per module, 1 to 100 (default 4); PDF takes a pixel as
                1/96 inch
  --height N    height of a linear symbol's bars in modules (default 50)
  --margin N    quiet zone on every side in modules, never less than the
                symbology needs (EAN-13 11 left and 7 right, EAN-8 7, Code 128
                10, QR Code 4, Data Matrix 1)
  --fg COLOR    colour of the bars and modules, #RRGGBB or #RRGGBBAA
                (default #000000)
  --bg COLOR    colour of the background (default #ffffff; #ffffff00 for none)
  --rotate N    turn the image clockwise by 0, 90, 180 or 270 degrees
  --text        human-readable text under EAN-13, EAN-8 and Code 128 /
  --no-text     GS1-128 (default: as the record's "mostrarTexto" says)
  --quiet       print no JSON record

Any of the following selects the full ranges (QR Code versions 1 to 40,
Data Matrix up to 144x144 and rectangular), the smallest symbol that holds
the content unless an option fixes it:
  --ecc L|M|Q|H QR Code error-correction level (default L)
  --version N   QR Code version 1 to 40
  --size RxC    Data Matrix size, rows x columns (N for N x N)
  --gs1         CONTENT is a GS1 element string, "(01)09501101530003(10)AB",
                for GS1-128, Data Matrix and QR Code
  --extended    the full ranges with no other option

An option with a value takes it as the next argument or after "=" (--scale=3).
Each option may be given once; a file name's extension, if it has one, must
match its format.

Exit status: 0 encoded, 1 the record is a failure (its error on standard
error), 2 usage fault or a file that cannot be written.
)";

// Upper bounds for --scale, --height and --margin. The error messages for height and margin spell
// out 1000 literally, so a change here needs them changed too.
constexpr int kEscalaMaxima = 100;
constexpr double kAltoMaximo = 1000;
constexpr int kMargenMaximo = 1000;

// One requested image output. A file name of "-" means standard output.
struct Destino {
    render::FormatoImagen formato;
    std::string fichero;
};

// A whole number or a decimal, nothing else around it.
std::optional<double> Numero(const std::string& v) {
    // Only digits and dots pass the first check, so "-2", "+2", " 2" and "1e3" are refused before
    // stod sees them, and no caller ever gets a negative value. stod must then use every
    // character: "1.2.3" stops after "1.2" and fails the fin check.
    if (v.empty() || v.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    try {
        std::size_t fin = 0;
        const double d = std::stod(v, &fin);
        if (fin != v.size() || !std::isfinite(d)) return std::nullopt;
        return d;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Lower-cases ASCII only; it lets a file extension such as ".PNG" match "png".
std::string Minusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// Writes to standard output for "-", otherwise truncates or creates the file. On failure it fills
// error and returns false. Closing before the final check catches errors that only surface when
// the buffer is flushed at close.
bool Escribir(const Destino& d, const std::string& bytes, std::string& error) {
    if (d.fichero == "-") {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        if (!std::cout) error = "cannot write to standard output";
        return static_cast<bool>(std::cout);
    }
    std::ofstream f(d.fichero, std::ios::binary | std::ios::trunc);
    if (!f) {
        error = "cannot open \"" + d.fichero + "\" for writing";
        return false;
    }
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) error = "cannot write \"" + d.fichero + "\"";
    return static_cast<bool>(f);
}

}  // namespace

// Options are parsed and validated first, then the content is read, the record is built and
// printed as JSON, and only then are the drawings made. It returns 0, 1 when the record is a
// failure, or the usage status for argument faults and output that cannot be written.
int ComandoBarcode(const ArgumentosComando& args) {
    std::vector<std::string_view> posicionales;
    std::vector<Destino> destinos;
    render::OpcionesBarcode dibujo;
    // Left empty when there is no terminal drawing; holds false for normal and true for inverted.
    std::optional<bool> terminal;  // inverted when true
    bool silencio = false;
    // The options form's text, and whether any of its flags was given.
    std::string opciones;
    bool conOpciones = false;
    // Holds each option key once, so a repeat is refused. --text and --no-text share the key
    // "--text".
    std::set<std::string> vistas;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kAyudaBarcode;
            return 0;
        }
        // Anything shorter than three characters or not starting with "--" is positional,
        // including "-" as the content and a bare "--".
        if (a.size() < 3 || a.substr(0, 2) != "--") {
            posicionales.push_back(a);
            continue;
        }
        // --name VALUE or --name=VALUE; flags take no value.
        const auto igual = a.find('=');
        // "--scale=3" splits into nombre "--scale" and valor "3". "--png=" gives an empty value,
        // which is refused further down.
        std::string nombre(a.substr(0, igual));
        std::optional<std::string> valor;
        if (igual != std::string_view::npos) valor = std::string(a.substr(igual + 1));
        // --text and --no-text are one option said two ways.
        const std::string clave = nombre == "--no-text" ? "--text" : nombre;
        static const std::set<std::string> kConValor = {"--png",    "--svg", "--pdf", "--scale",   "--height",
                                                        "--margin", "--fg",  "--bg",  "--rotate", "--ecc",
                                                        "--version", "--size"};
        static const std::set<std::string> kSinValor = {"--text", "--no-text", "--quiet", "--gs1", "--extended"};
        if (kConValor.count(nombre)) {
            if (!valor) {
                if (i + 1 >= args.size()) return ErrorDeUso("barcode", nombre + " needs a value");
                // The next argument is taken as the value whatever it looks like, even when it
                // starts with "--".
                valor = std::string(args[++i]);
            }
        } else if (kSinValor.count(nombre)) {
            if (valor) return ErrorDeUso("barcode", nombre + " takes no value");
        } else if (nombre != "--terminal") {
            return ErrorDeUso("barcode", "unknown option \"" + std::string(a) + "\"");
        }
        if (!vistas.insert(clave).second)
            return ErrorDeUso("barcode", clave == "--text" ? std::string("give only one of --text and --no-text, once")
                                                           : nombre + " given twice");
        // For flags, v falls back to the option's own name, so it always refers to a live string.
        const std::string& v = valor ? *valor : nombre;

        if (nombre == "--png" || nombre == "--svg" || nombre == "--pdf") {
            const std::string ext = nombre.substr(2);
            const std::string propia = std::filesystem::path(v).extension().string();
            if (v.empty()) return ErrorDeUso("barcode", nombre + " needs a file name, or - for standard output");
            // An extension is compared only when there is one, so "out" and "out.PNG" pass for
            // --png, while "out.svg" is refused.
            if (v != "-" && !propia.empty() && Minusculas(propia) != "." + ext)
                return ErrorDeUso("barcode", nombre + " writes " + (ext == "svg" ? "an SVG" : ext == "png" ? "a PNG" : "a PDF") +
                                                 " image, but \"" + v + "\" ends in " + propia);
            destinos.push_back({ext == "png"   ? render::FormatoImagen::Png
                                : ext == "svg" ? render::FormatoImagen::Svg
                                               : render::FormatoImagen::Pdf,
                                v});
        } else if (nombre == "--terminal") {
            if (valor && *valor != "inverted" && *valor != "normal")
                return ErrorDeUso("barcode", "--terminal takes =inverted or =normal, not \"" + *valor + "\"");
            // Plain --terminal and =normal both give false, which still switches the drawing on;
            // only =inverted gives true.
            terminal = valor && *valor == "inverted";
        } else if (nombre == "--scale") {
            const auto n = Numero(v);
            if (!n || *n != std::floor(*n) || *n < 1 || *n > kEscalaMaxima)
                return ErrorDeUso("barcode", "--scale must be a whole number from 1 to " +
                                                 std::to_string(kEscalaMaxima) + ", not \"" + v + "\"");
            dibujo.modulo = *n;
        } else if (nombre == "--height") {
            const auto n = Numero(v);
            // Unlike scale and margin, the height may be fractional, for example 12.5 modules.
            if (!n || *n <= 0 || *n > kAltoMaximo)
                return ErrorDeUso("barcode", "--height must be a number of modules above 0 and at most 1000, not \"" +
                                                 v + "\"");
            dibujo.altoBarras = *n;
        } else if (nombre == "--margin") {
            const auto n = Numero(v);
            if (!n || *n != std::floor(*n) || *n > kMargenMaximo)
                return ErrorDeUso("barcode", "--margin must be a whole number of modules from 0 to 1000, not \"" + v + "\"");
            dibujo.margen = static_cast<int>(*n);
        } else if (nombre == "--fg" || nombre == "--bg") {
            const auto c = render::LeerColor(v);
            if (!c) return ErrorDeUso("barcode", nombre + " must be a colour #RRGGBB or #RRGGBBAA, not \"" + v + "\"");
            (nombre == "--fg" ? dibujo.frente : dibujo.fondo) = *c;
        } else if (nombre == "--rotate") {
            if (v != "0" && v != "90" && v != "180" && v != "270")
                return ErrorDeUso("barcode", "--rotate must be 0, 90, 180 or 270, not \"" + v + "\"");
            // v is one of four literal strings here, so stoi cannot fail.
            dibujo.rotacion = std::stoi(v);
        } else if (nombre == "--text" || nombre == "--no-text") {
            dibujo.texto = nombre == "--text";
        } else if (nombre == "--quiet") {
            silencio = true;
        } else if (nombre == "--ecc" || nombre == "--version" || nombre == "--size") {
            // The values are joined into "name=value;" entries, for example --ecc M --version 5
            // gives "ecc=M;version=5;", so a value holding ';' or ',' is refused.
            if (v.find_first_of(";,") != std::string::npos)
                return ErrorDeUso("barcode", nombre + " takes one value, not \"" + v + "\"");
            opciones += nombre.substr(2) + "=" + v + ";";
            conOpciones = true;
        } else if (nombre == "--gs1" || nombre == "--extended") {
            // --extended adds nothing to the text. It only sets conOpciones, so the full-range
            // builder runs with whatever options were given, possibly none.
            if (nombre == "--gs1") opciones += "gs1;";
            conOpciones = true;
        }
    }
    if (posicionales.size() != 2) return ErrorDeUso("barcode", "expected TYPE and CONTENT");
    // Counts the outputs bound for standard output: the terminal drawing plus each "-"
    // destination. At most one is allowed.
    int aSalida = terminal ? 1 : 0;
    for (const Destino& d : destinos) aSalida += d.fichero == "-";
    // An image goes to standard output only when there is no terminal drawing. In that case the
    // JSON record is left out so the image bytes stay alone.
    const bool imagenEnSalida = aSalida > 0 && !terminal;
    if (aSalida > 1) return ErrorDeUso("barcode", "only one of the drawings may go to standard output");
    if (imagenEnSalida && isatty(STDOUT_FILENO))
        return ErrorDeUso("barcode", "standard output is a terminal; give a file name or use --terminal");

    std::string contenido;
    if (posicionales[1] == "-") {
        try {
            // LeerAcotado returns false when the input exceeds kMaximoContenido. Shifting by 20
            // turns that byte count into MiB for the message.
            if (!LeerAcotado(std::cin, kMaximoContenido, contenido)) {
                std::cerr << "ovrin barcode: standard input holds more than " << (kMaximoContenido >> 20)
                          << " MiB; no symbol holds that much\n";
                return kSalidaUso;
            }
        } catch (const std::exception& e) {
            std::cerr << "ovrin barcode: cannot read standard input: " << e.what() << '\n';
            return kSalidaUso;
        }
    } else {
        contenido = posicionales[1];
    }

    TBarcodeUtil util;
    // The builder that takes options is used only when one of --ecc, --version, --size, --gs1 or
    // --extended was given; otherwise Crear runs with its defaults.
    const Valor registro = conOpciones ? util.CrearConOpciones(Valor::Texto(contenido), Valor::Texto(posicionales[0]),
                                                               Valor::Texto(opciones))
                                       : util.Crear(Valor::Texto(contenido), Valor::Texto(posicionales[0]));
    // Failures are printed as JSON too. The flush pushes the record out before the error text on
    // standard error and before any drawing.
    if (!silencio && !imagenEnSalida) std::cout << EscribirJson(registro) << '\n';
    std::cout.flush();
    // A record with an "error" key is a failure: exit 1 before any drawing, even when drawings
    // were requested.
    if (const Valor* error = HashBuscar(registro, "error")) {
        std::cerr << "ovrin barcode: " << ValorAString(*error) << '\n';
        return 1;
    }
    if (destinos.empty() && !terminal) return 0;

    std::string motivo;
    const std::optional<render::Simbolo> simbolo = render::SimboloDe(registro, &motivo);
    if (!simbolo) {
        std::cerr << "ovrin barcode: the record has no symbol to draw: " << motivo << '\n';
        return 1;
    }
    if (terminal) {
        // No terminal is that wide, and the drawing would be megabytes of
        // block characters.
        constexpr long kColumnasMaximas = 10000;
        // The width counts both quiet zones, and it is compared in modules directly against the
        // column limit.
        const long columnas = static_cast<long>(simbolo->margenIzquierdo) + simbolo->columnas + simbolo->margenDerecho;
        if (columnas > kColumnasMaximas) {
            std::cerr << "ovrin barcode: the symbol is " << columnas << " modules wide, more than a terminal drawing may be ("
                      << kColumnasMaximas << " columns)\n";
            return kSalidaUso;
        }
        std::cout << render::Terminal(*simbolo, *terminal) << std::flush;
    }
    for (const Destino& d : destinos) {
        std::ostringstream imagen;
        std::string error;
        std::vector<std::string> avisos;
        // Each image is rendered in memory before anything is written, so a render failure leaves
        // no partial file. The first failure ends the command with the usage status and skips the
        // remaining destinations. Warnings are printed only after a successful write.
        if (!render::EscribirImagen(*simbolo, dibujo, d.formato, imagen, error, &avisos) ||
            !Escribir(d, imagen.str(), error)) {
            std::cerr << "ovrin barcode: " << error << '\n';
            return kSalidaUso;
        }
        for (const std::string& a : avisos) std::cerr << "ovrin barcode: warning: " << a << '\n';
    }
    return 0;
}

}  // namespace ovrin::herramienta
