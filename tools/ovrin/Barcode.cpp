// `ovrin barcode`: one barcode record, printed as JSON and drawn on request.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "Comandos.h"
#include "Dibujo.h"
#include "Json.h"
#include "barcode/TBarcodeUtil.h"
#include "values/Ayudantes.h"

namespace ovrin::herramienta {

namespace {

constexpr std::string_view kAyudaBarcode = R"(Usage: ovrin barcode TYPE CONTENT [--png FILE] [--svg FILE] [--scale N] [--terminal]
                     [--ecc L|M|Q|H] [--version N] [--size RxC] [--gs1] [--extended]

Encodes CONTENT ("-" reads the raw bytes of standard input) as a barcode of
TYPE (EAN13, EAN8, CODE128, EAN128/GS1-128, DATAMATRIX, QR; case, blanks and
punctuation ignored) and prints the description record as one JSON object,
failures included.

  --png FILE    write the symbol with its quiet zones as a PNG image
  --svg FILE    the same as SVG
  --scale N     pixels per module, 1 to 100 (default 4); a linear symbol is
                (left margin + modules + right margin) x N wide, 50 x N high
  --terminal    draw the symbol with block characters

Any of the following selects the full ranges (QR Code versions 1 to 40,
Data Matrix up to 144x144 and rectangular), the smallest symbol that holds
the content unless an option fixes it:
  --ecc L|M|Q|H QR Code error-correction level (default L)
  --version N   QR Code version 1 to 40
  --size RxC    Data Matrix size, rows x columns (N for N x N)
  --gs1         CONTENT is a GS1 element string, "(01)09501101530003(10)AB",
                for GS1-128, Data Matrix and QR Code
  --extended    the full ranges with no other option

Exit status: 0 encoded, 1 the record is a failure (its error on standard
error), 2 usage fault or a file that cannot be written.
)";

constexpr int kEscalaMaxima = 100;

}  // namespace

int ComandoBarcode(const ArgumentosComando& args) {
    std::vector<std::string_view> posicionales;
    std::optional<std::string> png, svg;
    int escala = 4;
    bool terminal = false;
    // The options form's text, and whether any of its flags was given.
    std::string opciones;
    bool conOpciones = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kAyudaBarcode;
            return 0;
        }
        if (a == "--png" || a == "--svg" || a == "--scale") {
            if (i + 1 >= args.size()) return ErrorDeUso("barcode", std::string(a) + " needs a value");
            std::string v(args[++i]);
            if (a == "--png") {
                png = v;
            } else if (a == "--svg") {
                svg = v;
            } else {
                std::size_t fin = 0;
                int n = 0;
                try {
                    n = std::stoi(v, &fin);
                } catch (const std::exception&) {
                    fin = 0;
                }
                if (fin != v.size() || n < 1 || n > kEscalaMaxima)
                    return ErrorDeUso("barcode", "--scale must be a whole number from 1 to " +
                                                     std::to_string(kEscalaMaxima) + ", not \"" + v + "\"");
                escala = n;
            }
            continue;
        }
        if (a == "--terminal") {
            terminal = true;
            continue;
        }
        if (a == "--ecc" || a == "--version" || a == "--size") {
            if (i + 1 >= args.size()) return ErrorDeUso("barcode", std::string(a) + " needs a value");
            const std::string_view v = args[++i];
            if (v.find_first_of(";,") != std::string_view::npos)
                return ErrorDeUso("barcode", std::string(a) + " takes one value, not \"" + std::string(v) + "\"");
            opciones += std::string(a.substr(2)) + "=" + std::string(v) + ";";
            conOpciones = true;
            continue;
        }
        if (a == "--gs1" || a == "--extended") {
            if (a == "--gs1") opciones += "gs1;";
            conOpciones = true;
            continue;
        }
        if (a.size() > 1 && a[0] == '-' && a[1] == '-') return ErrorDeUso("barcode", "unknown option \"" + std::string(a) + "\"");
        posicionales.push_back(a);
    }
    if (posicionales.size() != 2) return ErrorDeUso("barcode", "expected TYPE and CONTENT");

    std::string contenido;
    if (posicionales[1] == "-") {
        try {
            contenido.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        } catch (const std::exception& e) {
            std::cerr << "ovrin barcode: cannot read standard input: " << e.what() << '\n';
            return kSalidaUso;
        }
    } else {
        contenido = posicionales[1];
    }

    TBarcodeUtil util;
    Valor registro = conOpciones ? util.CrearConOpciones(Valor::Texto(contenido), Valor::Texto(posicionales[0]),
                                                         Valor::Texto(opciones))
                                 : util.Crear(Valor::Texto(contenido), Valor::Texto(posicionales[0]));
    std::cout << EscribirJson(registro) << '\n';
    if (const Valor* error = HashBuscar(registro, "error")) {
        std::cout.flush();
        std::cerr << "ovrin barcode: " << ValorAString(*error) << '\n';
        return 1;
    }
    if (!png && !svg && !terminal) return 0;

    std::optional<Simbolo> simbolo = SimboloDe(registro);
    if (!simbolo) {
        std::cerr << "ovrin barcode: the record has no symbol to draw\n";
        return 1;
    }
    if (terminal) std::cout << Terminal(*simbolo);
    std::cout.flush();
    if (png) {
        std::string error;
        if (!EscribirPng(*simbolo, escala, *png, error)) {
            std::cerr << "ovrin barcode: " << error << '\n';
            return kSalidaUso;
        }
    }
    if (svg) {
        std::ofstream f(*svg, std::ios::binary);
        f << Svg(*simbolo, escala);
        f.close();
        if (!f) {
            std::cerr << "ovrin barcode: cannot write \"" << *svg << "\"\n";
            return kSalidaUso;
        }
    }
    return 0;
}

}  // namespace ovrin::herramienta
