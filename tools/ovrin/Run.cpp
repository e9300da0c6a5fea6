// `ovrin run`: a report definition run over its data, printed as text for a
// person, as JSON Lines for a program or as PDF pages.
#include <cctype>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Comandos.h"
#include "Definicion.h"
#include "Ejecutor.h"
#include "Salida.h"
#include "SalidaPdf.h"
#include "values/ErrorOvrin.h"

namespace ovrin::herramienta {

namespace {

// The text printed by -h or --help. The defaults it quotes match kDefectoTexto, kDefectoAncho and
// kDefectoPasos below.
constexpr std::string_view kAyudaRun = R"(Usage: ovrin run REPORT.json [--param NAME=VALUE]... [--format text|jsonl|pdf] [-o FILE] [--allow-errors]
                [--allow-files DIR]... [--no-files] [--jobs N]
                [--max-text BYTES] [--max-width N] [--max-steps N] [--deadline MS] [--no-limits]

Runs a report definition over its data sources and prints it: one document
per master row, page by page.

  --param NAME=VALUE  a value for a parameter the report declares (its query
                      parameters and connector variables); read by the
                      parameter's type (a date is YYYY-MM-DD)
  --format FORMAT     text: fixed-width lines, pages separated by a form
                      feed; jsonl: one JSON object per printed band; pdf:
                      pages laid out by the definition's page, boxes, fonts,
                      lines and boxes (not to a terminal). Without it, an
                      output file named *.pdf or *.jsonl gets that format and
                      anything else text
  -o, --output FILE   write to FILE (made complete or not at all) instead of
                      standard output
  --allow-errors      exit 0 even when formulas failed or a font is missing
                      (they are still listed)
  --allow-files DIR   formulas (LoadFile) may read files below DIR; may be
                      given several times. Without it, only files below the
                      report definition's own folder can be read
  --no-files          formulas read no files at all
  -j, --jobs N        lay out N documents at once (1 to 64, default 1), each
                      with its own connection to the data; the output is the
                      same as with 1. A report where a value carries from one
                      document to the next runs on one, with a note
  --max-text BYTES    the longest text one formula may build (16777216)
  --max-width N       the largest width or decimal count a formula may ask of
                      Str or a mask (4096)
  --max-steps N       evaluation steps one formula may take (10000000)
  --deadline MS       formulas evaluated more than MS milliseconds after the
                      run started fail (none)
  --no-limits         none of the limits above, except those given

A formula past a limit prints "[Limite de evaluacion excedido: ...]" and is
listed like any failing formula; the run goes on (past the deadline, every
formula left answers that error).

A formula that fails prints its error value in place and is listed once, with
its band and field, on standard error; so does a font that is not installed
(another one is used). While a long run goes on and standard
error is a terminal, a progress line shows records, pages and the rate
(after one second; OVRIN_PROGRESS_AFTER_MS sets another delay).

Exit status: 0 success; 1 a formula failed, a query failed or the layout
cannot be composed; 2 a usage fault or a definition that is not valid.
)";

// The format an output file's name asks for, when --format is not given: a
// file called report.pdf holding text lines would surprise anyone.
std::string FormatoPorNombre(std::string_view salida) {
    // A case-insensitive suffix test. The name must be longer than the suffix, so "Report.PDF"
    // gives pdf while a name that is only ".pdf" gives text.
    const auto termina = [&](std::string_view fin) {
        if (salida.size() <= fin.size()) return false;
        for (std::size_t i = 0; i < fin.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(salida[salida.size() - fin.size() + i])) != fin[i]) return false;
        return true;
    };
    if (termina(".pdf")) return "pdf";
    if (termina(".jsonl")) return "jsonl";
    // Covers no output file at all: FormatoPorNombre("") gives text.
    return "text";
}

// A progress line on standard error, only for a person watching: after the
// run has taken a moment, at most a few times a second.
class LineaProgreso {
public:
    // The clock starts when the line is created, which is just before the run begins, so the delay
    // counts from the start of the run.
    explicit LineaProgreso(std::chrono::milliseconds espera) : inicio_(Reloj::now()), espera_(espera) {}
    // Carriage return plus erase-line removes the progress line, so that later messages on
    // standard error start on a clean line.
    ~LineaProgreso() {
        if (mostrada_) std::cerr << "\r\033[K" << std::flush;
    }
    void operator()(const informe::Progreso& p) {
        const auto ahora = Reloj::now();
        // Nothing shows before the delay has passed, and after that at most one update every 250
        // ms. The 250 ms test uses ultima_ only once a line has been shown.
        if (ahora - inicio_ < espera_ || (mostrada_ && ahora - ultima_ < std::chrono::milliseconds(250))) return;
        ultima_ = ahora;
        // The rate is records over elapsed seconds. For example, 5000 records after 2.5 s prints
        // 2000 records/s.
        const double segundos = std::chrono::duration<double>(ahora - inicio_).count();
        // snprintf truncates anything that does not fit into 160 bytes instead of overflowing.
        char linea[160];
        std::snprintf(linea, sizeof linea, "\r\033[K%lld records read, %lld pages made, %.0f records/s",
                      static_cast<long long>(p.registros), static_cast<long long>(p.paginas),
                      static_cast<double>(p.registros) / segundos);
        std::cerr << linea << std::flush;
        mostrada_ = true;
    }

private:
    using Reloj = std::chrono::steady_clock;
    Reloj::time_point inicio_, ultima_;
    std::chrono::milliseconds espera_;
    bool mostrada_ = false;
};

// The output file is written under a temporary name and renamed when the run
// is complete, so a failed run never leaves a file that looks finished. The
// temporary file sits next to the destination (one file system for the
// rename) and is always a new one, created exclusively: never a file or link
// that was there before. A destination that exists and is no regular file (a
// device such as /dev/null, a pipe) is written in place, as renaming over it
// would put a plain file where the device was.
class FicheroSalida {
public:
    // On success Flujo writes either to the destination itself (a device or pipe) or to a fresh
    // temporary file. On failure the stream stays closed, and callers must check Abierto.
    explicit FicheroSalida(std::string destino) : destino_(std::move(destino)) {
        std::error_code ec;
        const auto estado = std::filesystem::status(destino_, ec);
        if (std::filesystem::exists(estado) && !std::filesystem::is_regular_file(estado)) {
            directo_ = true;
            // A directory gets no stream, so Abierto is false and the caller reports that the file
            // cannot be written.
            if (!std::filesystem::is_directory(estado)) flujo_.open(destino_, std::ios::binary);
            return;
        }
        // The temporary name is hidden, next to the destination, and tagged with the process id
        // and a try number. For example, out/report.pdf with pid 4242 first tries
        // out/.report.pdf.4242-0.part.
        const std::filesystem::path p(destino_);
        std::string oculto(1, '.');
        oculto += p.filename().string();
        oculto += '.';
        oculto += std::to_string(getpid());
        oculto += '-';
        const std::string base = (p.parent_path() / oculto).string();
        // Up to 100 names are tried. A name that already exists moves on to the next try, while
        // any other failure to create gives up with the stream closed.
        for (int intento = 0; intento < 100; ++intento) {
            const std::string nombre = base + std::to_string(intento) + ".part";
            // O_EXCL makes the create fail if anything, including a symbolic link, already has
            // that name, so only a file made here is written. The mode 0666 is further reduced by
            // the process umask.
            const int fd = open(nombre.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) return;
            // The descriptor is only there to claim the name; the ofstream then reopens the file
            // that was just created.
            close(fd);
            temporal_ = nombre;
            flujo_.open(temporal_, std::ios::binary | std::ios::trunc);
            return;
        }
    }
    // A run that never reached a successful Terminar removes its temporary file, so a failed run
    // leaves no partial output.
    ~FicheroSalida() {
        if (!terminado_ && !temporal_.empty()) {
            flujo_.close();
            std::error_code ec;
            std::filesystem::remove(temporal_, ec);
        }
    }
    bool Abierto() const { return flujo_.is_open(); }
    std::ostream& Flujo() { return flujo_; }
    // Must come after the writer has finished. Closing flushes the stream, a failed flush or close
    // reports false, and only then is the file renamed over the destination. Because the rename
    // replaces the destination in one step, readers see either the old file or the complete new
    // one.
    bool Terminar() {
        flujo_.close();
        if (flujo_.fail()) return false;
        // A file written in place has nothing to rename.
        if (directo_) return terminado_ = true;
        std::error_code ec;
        std::filesystem::rename(temporal_, destino_, ec);
        terminado_ = !ec;
        return terminado_;
    }

private:
    std::string destino_, temporal_;
    std::ofstream flujo_;
    bool directo_ = false;  // written in place: no temporary file
    bool terminado_ = false;
};

// After a fault: what was written stays written, but the writer's teardown
// adds nothing (a PDF writer would close the document, so that the pages so
// far would look like a finished file).
void Abandonar(std::ostream& flujo, std::unique_ptr<informe::Salida>& escritor) {
    // Bytes already buffered are still written out.
    flujo.flush();
    // With badbit set, anything the writer's destructor tries to write is dropped by the stream.
    flujo.setstate(std::ios::badbit);
    // The writer is destroyed only after the stream has been marked bad, which is why these steps
    // come in this order.
    escritor.reset();
}

// 16 << 20 is 16777216 bytes, the --max-text default shown in the help.
constexpr std::uint64_t kDefectoTexto = 16 << 20;
constexpr std::uint64_t kDefectoAncho = 4096;
constexpr std::uint64_t kDefectoPasos = 10'000'000;

// Whether the argument is the option, alone or as "OPTION=VALUE".
bool EsOpcion(std::string_view a, std::string_view opcion) {
    // Matches "--max-text" and "--max-text=5", but not "--max-textx".
    return a == opcion || (a.size() > opcion.size() && a.substr(0, opcion.size()) == opcion && a[opcion.size()] == '=');
}

// A whole number above 0 written in decimal digits only.
std::optional<std::uint64_t> NumeroPositivo(std::string_view texto) {
    std::uint64_t n = 0;
    // For an unsigned type from_chars accepts no sign, so "-3" and "+3" are refused, and so are
    // "12x" (not fully read), "0" and an empty string.
    const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
    if (texto.empty() || ec != std::errc() || fin != texto.data() + texto.size() || n == 0) return std::nullopt;
    return n;
}

// Prints one line for each failing formula, with the definition file, the path, the band, the
// field if there is one and the message, plus a repeat count when the same failure happened more
// than once. Warnings and the layout error follow.
void Resumen(const informe::Definicion& d, const informe::ResumenEjecucion& r) {
    for (const auto& f : r.fallos) {
        std::cerr << "ovrin run: " << d.fichero << ":" << f.ruta << ": " << f.banda;
        if (!f.campo.empty()) std::cerr << ", field " << f.campo;
        std::cerr << ": " << f.formula << " -> " << f.mensaje;
        if (f.veces > 1) std::cerr << " (" << f.veces << " times)";
        std::cerr << '\n';
    }
    for (const auto& a : r.avisos) std::cerr << "ovrin run: warning: " << a << '\n';
    if (!r.errorCritico.empty()) std::cerr << "ovrin run: layout error: " << r.errorCritico << '\n';
}

}  // namespace

int ComandoRun(const ArgumentosComando& args) {
    std::string fichero, formato, salida;
    bool permitirErrores = false, vistoFormato = false, vistoSalida = false, vistoTrabajos = false;
    informe::OpcionesEjecucion opciones;
    bool sinFicheros = false;
    std::vector<std::string> carpetasPermitidas;
    // Budgets given on the command line; the defaults fill the rest.
    std::optional<std::uint64_t> maxTexto, maxAncho, maxPasos, plazo;
    // Links each budget option to the slot it fills, so a single branch below parses all four.
    const std::pair<std::string_view, std::optional<std::uint64_t>*> limites[] = {
        {"--max-text", &maxTexto}, {"--max-width", &maxAncho}, {"--max-steps", &maxPasos}, {"--deadline", &plazo}};
    bool sinLimites = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // Returns the value of the option a, written either as OPTION=VALUE or as the next
        // argument, which it then consumes by advancing i. An option given last with no value
        // returns the marker "\x01" so each branch can report it.
        auto valor = [&](std::string_view opcion) -> std::optional<std::string> {
            if (a.size() > opcion.size() && a.substr(0, opcion.size()) == opcion && a[opcion.size()] == '=')
                return std::string(a.substr(opcion.size() + 1));
            if (a != opcion) return std::nullopt;
            if (i + 1 >= args.size()) return std::string("\x01");
            return std::string(args[++i]);
        };
        if (a == "-h" || a == "--help") {
            std::cout << kAyudaRun;
            return 0;
        }
        if (a == "--allow-errors") {
            permitirErrores = true;
        } else if (a == "--no-files") {
            sinFicheros = true;
        } else if (a == "--no-limits") {
            sinLimites = true;
        } else if (auto l = std::find_if(std::begin(limites), std::end(limites),
                                         [&](const auto& limite) { return EsOpcion(a, limite.first); });
                   l != std::end(limites)) {
            const auto v = valor(l->first);
            const std::optional<std::uint64_t> n = v ? NumeroPositivo(*v) : std::nullopt;
            // Covers a missing value, the "\x01" marker, zero and anything that is not a plain
            // decimal number.
            if (!n) return ErrorDeUso("run", std::string(l->first) + " needs a whole number above 0");
            *l->second = *n;
        } else if (auto v = valor("--allow-files")) {
            if (*v == "\x01" || v->empty()) return ErrorDeUso("run", "--allow-files needs a folder");
            carpetasPermitidas.push_back(*v);
        } else if (auto v = valor("--param")) {
            const auto igual = v->find('=');
            if (*v == "\x01" || igual == std::string::npos || igual == 0)
                return ErrorDeUso("run", "--param needs NAME=VALUE");
            opciones.parametros.emplace_back(v->substr(0, igual), v->substr(igual + 1));
        } else if (auto v = valor("--jobs"); v || (v = valor("-j"))) {
            if (vistoTrabajos) return ErrorDeUso("run", "--jobs given twice");
            vistoTrabajos = true;
            char* fin = nullptr;
            // strtol must read the whole text; anything left over, such as "4x", leaves fin
            // pointing at a character that is not the terminator.
            const long n = *v == "\x01" ? 0 : std::strtol(v->c_str(), &fin, 10);
            if (v->empty() || *v == "\x01" || *fin != '\0' || n < 1 || n > 64)
                return ErrorDeUso("run", "--jobs needs a whole number from 1 to 64");
            opciones.trabajadores = static_cast<int>(n);
        } else if (auto v = valor("--format")) {
            if (vistoFormato) return ErrorDeUso("run", "--format given twice");
            vistoFormato = true;
            if (*v != "text" && *v != "jsonl" && *v != "pdf") return ErrorDeUso("run", "--format must be text, jsonl or pdf");
            formato = *v;
        } else if (auto v = valor("--output"); v || (v = valor("-o"))) {
            if (vistoSalida) return ErrorDeUso("run", "the output file given twice");
            vistoSalida = true;
            if (*v == "\x01" || v->empty()) return ErrorDeUso("run", "-o needs a file name");
            salida = *v;
        } else if (a.size() > 1 && a[0] == '-') {
            return ErrorDeUso("run", "unknown option \"" + std::string(a) + "\"");
        } else if (!fichero.empty()) {
            return ErrorDeUso("run", "only one REPORT may be given");
        } else {
            fichero = a;
        }
    }
    if (fichero.empty()) return ErrorDeUso("run", "a REPORT definition file is needed");
    if (sinFicheros && !carpetasPermitidas.empty())
        return ErrorDeUso("run", "--no-files and --allow-files cannot be given together");
    // A layout may come from anyone: its formulas read only what lies next to
    // it unless the person running it says otherwise.
    if (sinFicheros) {
        opciones.ficheros = PoliticaFicheros{PoliticaFicheros::Modo::Ninguno, {}};
    } else {
        if (carpetasPermitidas.empty()) {
            // A bare file name has no parent folder, so "report.json" allows reading from ".".
            const std::filesystem::path carpeta = std::filesystem::path(fichero).parent_path();
            carpetasPermitidas.push_back(carpeta.empty() ? std::string(".") : carpeta.string());
        }
        opciones.ficheros = PoliticaFicheros{PoliticaFicheros::Modo::Carpetas, carpetasPermitidas};
    }
    // Sensible limits unless lifted: large enough for any real layout,
    // small enough that no formula exhausts the machine.
    if (!sinLimites) {
        // Only the budgets not given on the command line get defaults. With --no-limits, only the
        // budgets given explicitly are set.
        if (!maxTexto) maxTexto = kDefectoTexto;
        if (!maxAncho) maxAncho = kDefectoAncho;
        if (!maxPasos) maxPasos = kDefectoPasos;
    }
    // A budget left unset is passed on as 0.
    opciones.limiteTexto = maxTexto.value_or(0);
    opciones.limiteAncho = maxAncho.value_or(0);
    opciones.limitePasos = maxPasos.value_or(0);
    opciones.plazoMs = plazo.value_or(0);
    // Uses the output name only when --format is absent; with no output file this gives text.
    if (formato.empty()) formato = FormatoPorNombre(salida);
    // PDF bytes written to a terminal are refused, while PDF piped or redirected from standard
    // output is allowed.
    if (formato == "pdf" && salida.empty() && isatty(STDOUT_FILENO))
        return ErrorDeUso("run", "--format pdf does not go to a terminal; give -o FILE");

    informe::Definicion definicion;
    try {
        // The definition is read before any output is opened, so an invalid definition creates no
        // file.
        definicion = informe::LeerDefinicion(fichero);
    } catch (const informe::ErrorDefinicion& e) {
        std::cerr << "ovrin run: " << e.what() << '\n';
        return kSalidaUso;
    }

    std::unique_ptr<FicheroSalida> destino;
    if (!salida.empty()) {
        destino = std::make_unique<FicheroSalida>(salida);
        // Covers a directory as destination and the case where no temporary file could be created.
        if (!destino->Abierto()) {
            std::cerr << "ovrin run: " << salida << ": cannot write the file\n";
            return kSalidaUso;
        }
    }
    // The writer holds this stream, so destino must outlive escritor; the declaration order here
    // ensures it.
    std::ostream& flujo = destino ? destino->Flujo() : std::cout;
    std::unique_ptr<informe::Salida> escritor;
    std::vector<std::string> avisosPdf;
    if (formato == "pdf") {
        auto pdf = render::CrearSalidaPdf(flujo, definicion);
        // The warnings are taken before the pointer is moved into escritor, and are printed after
        // the run.
        avisosPdf = pdf->Avisos();
        escritor = std::move(pdf);
    } else {
        escritor = formato == "jsonl" ? informe::CrearSalidaJsonl(flujo) : informe::CrearSalidaTexto(flujo);
    }

    std::unique_ptr<LineaProgreso> progreso;
    if (isatty(STDERR_FILENO)) {
        // OVRIN_PROGRESS_AFTER_MS changes how long a run goes before the line
        // shows (1000 ms).
        long espera = 1000;
        // A text that is not a number makes strtol give 0, which shows the line at once. A
        // negative value is also turned into 0.
        if (const char* e = std::getenv("OVRIN_PROGRESS_AFTER_MS")) espera = std::strtol(e, nullptr, 10);
        progreso = std::make_unique<LineaProgreso>(std::chrono::milliseconds(std::max(0L, espera)));
        // The callback keeps a raw pointer. progreso stays alive until after EjecutarInforme
        // returns or throws.
        opciones.progreso = [p = progreso.get()](const informe::Progreso& x) { (*p)(x); };
    }
    informe::ResumenEjecucion resumen;
    try {
        resumen = informe::EjecutarInforme(definicion, opciones, *escritor);
    } catch (const informe::ErrorParametro& e) {
        // Clearing the progress line first keeps it from running into the error message.
        progreso.reset();
        Abandonar(flujo, escritor);
        std::cerr << "ovrin run: " << e.what() << '\n';
        return kSalidaUso;
    } catch (const ErrorOvrin& e) {
        progreso.reset();
        Abandonar(flujo, escritor);
        std::cerr << "ovrin run: " << e.Descripcion() << '\n';
        return 1;
    } catch (const std::exception& e) {
        // Out of memory, or a library's own fault: the same clean failure.
        progreso.reset();
        Abandonar(flujo, escritor);
        std::cerr << "ovrin run: " << e.what() << '\n';
        return 1;
    }
    // The writer is destroyed before Terminar so that it can finish its document (for PDF, close
    // it) into the stream before that stream is closed and renamed.
    progreso.reset();
    escritor.reset();
    // The list of failures goes out after the output is complete, so the messages on standard
    // error come in run order.
    Resumen(definicion, resumen);
    if (!resumen.nota.empty()) std::cerr << "ovrin run: note: " << resumen.nota << '\n';
    for (const auto& a : avisosPdf) std::cerr << "ovrin run: warning: " << a << '\n';
    // If the file cannot be finished, the temporary file is removed when destino is destroyed and
    // the run fails.
    if (destino && !destino->Terminar()) {
        std::cerr << "ovrin run: " << salida << ": cannot write the file\n";
        return 1;
    }
    // Without -o, a write error on standard output (for example a closed pipe) still fails the
    // run.
    if (!destino && !std::cout.good()) {
        std::cerr << "ovrin run: cannot write to standard output\n";
        return 1;
    }
    // A layout error fails the run even with --allow-errors, which only excuses formula failures
    // and PDF warnings.
    if (!resumen.errorCritico.empty()) return 1;
    if ((!resumen.fallos.empty() || !avisosPdf.empty()) && !permitirErrores) return 1;
    return 0;
}

}  // namespace ovrin::herramienta
