/*
 * Serves a line-based JSON protocol: each input line is one request and gets one answer line.
 * EjecutarScript reads the lines and passes them to Sesion::Responder, which parses the JSON,
 * resolving references against the session's names. Atender then picks the request form: create an
 * object ("new"), bind a value ("let"), call or read a named object ("on" with "call" or "get"),
 * call a free function ("call") or read a name ("get"). The map nombres_ carries objects and
 * values from one request to the next. Faults in the request answer with "error", while failures
 * raised during evaluation also carry "raised": true.
 */
#include "Script.h"

#include <istream>
#include <ostream>
#include <vector>

#include "Json.h"
#include "Reflexion.h"
#include "values/Ayudantes.h"
#include "values/ErrorOvrin.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

namespace ovrin::herramienta {

namespace {

// The keys each form of request may carry (the first one names the form).
struct Forma {
    std::string_view clave;
    std::vector<std::string_view> permitidas;
};

// A plain linear search; the lists hold at most three keys.
bool Permitida(const std::vector<std::string_view>& permitidas, std::string_view clave) {
    for (auto p : permitidas)
        if (p == clave) return true;
    return false;
}

// Any key that is not text, or not in the list, rejects the whole request. A key that is not text
// is shown with an empty name.
void ExigirClaves(const ValorHash& h, std::string_view forma, const std::vector<std::string_view>& permitidas) {
    for (const auto& [k, _] : h.Entradas()) {
        std::string_view clave = k.EsTexto() ? k.ComoTexto() : std::string_view();
        if (!k.EsTexto() || !Permitida(permitidas, clave))
            throw ErrorPeticion("unexpected key \"" + Utf8Saneado(clave) + "\" in a \"" + std::string(forma) +
                                "\" request");
    }
}

// A missing key, a value that is not text and an empty string all give the same message.
std::string_view TextoExigido(const ValorHash& h, std::string_view clave) {
    const Valor* v = h.Buscar(clave);
    if (!v || !v->EsTexto() || v->ComoTexto().empty())
        throw ErrorPeticion("\"" + std::string(clave) + "\" must be a non-empty string");
    return v->ComoTexto();
}

// Without "args" the call gets no arguments. The span points into the request, so it is valid only
// while the request is.
std::span<const Valor> ArgumentosDe(const ValorHash& h) {
    const Valor* a = h.Buscar("args");
    if (!a) return {};
    if (!a->EsArray()) throw ErrorPeticion("\"args\" must be an array");
    return a->ComoArray().Elementos();
}

// Run through Utf8Saneado so that text from the request can be quoted inside a message.
std::string Cita(std::string_view s) { return "\"" + Utf8Saneado(s) + "\""; }

}  // namespace

// Used for faults in the request itself: bad JSON, unknown names, bad arguments.
std::string Sesion::RespuestaError(std::string_view mensaje) {
    std::string r = "{\"ok\": false, \"error\": ";
    EscribirCadena(Utf8Saneado(mensaje), r);
    r += "}";
    return r;
}

// Marks failures raised while the code was running, as opposed to faults in the request.
std::string Sesion::RespuestaLanzada(std::string_view mensaje) {
    std::string r = "{\"ok\": false, \"raised\": true, \"error\": ";
    EscribirCadena(Utf8Saneado(mensaje), r);
    r += "}";
    return r;
}

// Besides the JSON form, the answer carries the value's kind code and its text form. Numbers also
// get their decimal count and whether they are whole.
std::string Sesion::RespuestaValor(const Valor& v) {
    std::string r = "{\"ok\": true, \"result\": ";
    try {
        EscribirJson(v, r);
    } catch (const ErrorEscritura& e) {
        // A value that cannot be written as JSON turns the whole answer into an error, so no
        // half-built object is sent.
        return RespuestaError(std::string("the result cannot be written: ") + e.what());
    }
    r += ", \"kind\": \"";
    r += v.Codigo();
    r += "\", \"text\": ";
    // The text form is wrapped as a text value so that it goes through the same JSON escaping.
    EscribirJson(Valor::Texto(ValorAString(v)), r);
    if (v.EsNumero()) {
        r += ", \"decimals\": " + std::to_string(v.Decimales());
        r += v.EsEntero() ? ", \"integer\": true" : ", \"integer\": false";
    }
    r += "}";
    return r;
}

// Callers have checked that nombre is text before calling.
const Valor& Sesion::Nombrado(const Valor& nombre, std::string_view papel) const {
    auto it = nombres_.find(std::string(nombre.ComoTexto()));
    if (it == nombres_.end()) throw ErrorPeticion("unknown " + std::string(papel) + " " + Cita(nombre.ComoTexto()));
    return it->second;
}

std::string Sesion::Responder(std::string_view linea) {
    try {
        ErrorJson error;
        // Lets the JSON reader replace a reference with a value already bound in this session.
        // Unknown names are left for the reader to report.
        ResolverReferencia resolver = [this](std::string_view nombre) -> std::optional<Valor> {
            auto it = nombres_.find(std::string(nombre));
            if (it == nombres_.end()) return std::nullopt;
            return it->second;
        };
        Valor peticion = LeerJson(linea, resolver, error);
        // A parse fault is reported with its column, and the request is not served.
        if (!error.mensaje.empty()) return RespuestaError("invalid request at column " + std::to_string(error.columna) + ": " + error.mensaje);
        return Atender(peticion);
    } catch (const ErrorPeticion& e) {
        return RespuestaError(e.what());
    } catch (const ErrorOvrin& e) {
        return RespuestaLanzada(e.what());
    } catch (const std::exception& e) {
        return RespuestaLanzada(e.what());
    } catch (...) {
        return RespuestaLanzada("unknown failure");
    }
}

// The keys are tried in a fixed order: new, let, on, call, get. For example, a request holding
// both "new" and "call" is read as "new" and then refused by ExigirClaves because of the extra
// key.
std::string Sesion::Atender(const Valor& peticion) {
    if (!peticion.EsHash())
        throw ErrorPeticion("a request must be a JSON object with \"new\", \"call\", \"get\" or \"let\"");
    const ValorHash& h = peticion.ComoHash();

    if (h.Contiene("new")) {
        ExigirClaves(h, "new", {"new", "as", "args"});
        std::string_view clase = TextoExigido(h, "new");
        std::string nombre(TextoExigido(h, "as"));
        const TablaClase* tabla = BuscarClase(clase);
        if (!tabla) throw ErrorPeticion("unknown class " + Cita(clase));
        Valor objeto;
        try {
            // Construction faults in the arguments are given the class name as a prefix, for
            // example "Foo New: ...".
            objeto = tabla->construir(ArgumentosDe(h));
        } catch (const ErrorPeticion& e) {
            throw ErrorPeticion(std::string(clase) + " New: " + e.what());
        }
        // Binding a name that is already in use replaces its earlier value.
        nombres_[nombre] = std::move(objeto);
        return "{\"ok\": true}";
    }

    if (h.Contiene("let")) {
        ExigirClaves(h, "let", {"let", "value"});
        std::string nombre(TextoExigido(h, "let"));
        const Valor* valor = h.Buscar("value");
        if (!valor) throw ErrorPeticion("a \"let\" request needs a \"value\"");
        nombres_[nombre] = *valor;
        return "{\"ok\": true}";
    }

    if (h.Contiene("on")) {
        // Buscar cannot return null here, because Contiene has just found the key.
        const Valor& nombre = *h.Buscar("on");
        if (!nombre.EsTexto()) throw ErrorPeticion("\"on\" must be a string");
        const Valor& objeto = Nombrado(nombre, "name");
        if (!objeto.EsObjeto()) throw ErrorPeticion(Cita(nombre.ComoTexto()) + " is not an object");
        std::string_view clase = objeto.ComoObjeto().NombreClase();
        const TablaClase* tabla = BuscarClase(clase);
        if (!tabla) throw ErrorPeticion("objects of class " + Cita(clase) + " have no operations here");

        if (h.Contiene("call")) {
            ExigirClaves(h, "call", {"on", "call", "args"});
            std::string_view op = TextoExigido(h, "call");
            const Operacion* operacion = tabla->BuscarOperacion(op);
            if (!operacion) throw ErrorPeticion("unknown operation " + Cita(op) + " of " + std::string(clase));
            // Keep the object alive even if the call rebinds or drops it.
            Valor receptor = objeto;
            Valor r;
            try {
                // Faults are given "Class.operation:" as a prefix so the answer shows which call
                // failed.
                r = operacion->llamar(receptor.ComoObjeto(), ArgumentosDe(h));
            } catch (const ErrorPeticion& e) {
                throw ErrorPeticion(std::string(clase) + "." + std::string(op) + ": " + e.what());
            }
            return RespuestaValor(r);
        }
        if (h.Contiene("get")) {
            ExigirClaves(h, "get", {"on", "get"});
            std::string_view miembro = TextoExigido(h, "get");
            const Miembro* m = tabla->BuscarMiembro(miembro);
            if (!m) throw ErrorPeticion("unknown member " + Cita(miembro) + " of " + std::string(clase));
            // Reading a member goes through the member table, not through an operation.
            return RespuestaValor(m->leer(objeto.ComoObjeto()));
        }
        throw ErrorPeticion("a request with \"on\" needs \"call\" or \"get\"");
    }

    if (h.Contiene("call")) {
        ExigirClaves(h, "call", {"call", "args"});
        std::string_view nombre = TextoExigido(h, "call");
        const Funcion* f = BuscarFuncion(nombre);
        if (!f) throw ErrorPeticion("unknown function " + Cita(nombre));
        Valor r;
        try {
            // Faults are given the function's name as a prefix.
            r = f->llamar(ArgumentosDe(h));
        } catch (const ErrorPeticion& e) {
            throw ErrorPeticion(std::string(nombre) + ": " + e.what());
        }
        return RespuestaValor(r);
    }

    if (h.Contiene("get")) {
        ExigirClaves(h, "get", {"get"});
        const Valor& nombre = *h.Buscar("get");
        if (!nombre.EsTexto()) throw ErrorPeticion("\"get\" must be a string");
        // Returns whatever is bound, object or plain value, in the usual result form.
        return RespuestaValor(Nombrado(nombre, "name"));
    }

    throw ErrorPeticion("a request must be a JSON object with \"new\", \"call\", \"get\" or \"let\"");
}

// Reads bytes one at a time straight from the stream buffer, so no line longer than lineaMaxima is
// ever held in memory. It returns 0 at the end of input, while a read fault escapes as
// ErrorLectura.
int EjecutarScript(std::istream& entrada, std::ostream& salida, std::size_t lineaMaxima) {
    Sesion sesion;
    std::streambuf* buf = entrada.rdbuf();
    std::string linea;
    bool fin = false;
    while (!fin) {
        linea.clear();
        bool larga = false;
        std::size_t total = 0;
        for (;;) {
            int c;
            try {
                c = buf->sbumpc();
            } catch (const std::exception& e) {
                // A stream that cannot be read (a directory, an I/O fault).
                salida << std::flush;
                // The answers already written are flushed before the fault is passed on.
                throw ErrorLectura(e.what());
            }
            // A last line without a newline is still answered before the loop ends.
            if (c == std::char_traits<char>::eof()) {
                fin = true;
                break;
            }
            if (c == '\n') break;
            ++total;
            // Past the limit the rest of the line is skipped, never stored.
            if (total > lineaMaxima) {
                larga = true;
                linea.clear();
                continue;
            }
            linea.push_back(static_cast<char>(c));
        }
        // Drops the carriage return at the end of a CRLF line so that the JSON parser never sees
        // it.
        if (!larga && !linea.empty() && linea.back() == '\r') linea.pop_back();
        if (!larga) {
            bool blanca = true;
            for (char c : linea)
                if (c != ' ' && c != '\t' && c != '\r') blanca = false;
            // Blank lines get no answer; an overlong line is never checked for blankness and is
            // always answered.
            if (blanca) continue;
        }
        std::string respuesta = larga ? Sesion::RespuestaError("line too long: more than " +
                                                               std::to_string(lineaMaxima) + " bytes")
                                      : sesion.Responder(linea);
        salida << respuesta << '\n';
        // Answers wait in the buffer while more requests are already there
        // to read; a caller waiting for this answer gets it at once.
        if (buf->in_avail() <= 0) salida << std::flush;
    }
    salida << std::flush;
    return 0;
}

}  // namespace ovrin::herramienta
