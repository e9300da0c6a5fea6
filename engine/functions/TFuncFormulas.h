// The library of named functions that formulas call (SubStr, Transform,
// Year, ...).
//
// The evaluator hands `Ejecutar` a function name and the argument values it
// has already evaluated and gets one Valor back. Every function works on its
// arguments alone (plus the clock and the file system for the few that say
// so), never raises for an argument of the wrong kind, and reports failure as
// an error value "[Funcion <display name> no valida]" (or -1, nil, or the
// barcode record's "error" entry where noted).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ovrin/functions/Presupuesto.h"
#include "ovrin/values/Conversiones.h"
#include "ovrin/values/Valor.h"
#include "ovrin/values/ValorArray.h"
#include "ovrin/values/ValorHash.h"

namespace ovrin {

// Which files LoadFile and qx_MemoRead may read. A refused read answers as a
// missing file does (the function's default) and is listed in the library's
// warnings. The default reads anything the process can read.
struct PoliticaFicheros {
    enum class Modo : std::uint8_t { Ninguno, Carpetas, Todos };
    Modo modo = Modo::Todos;
    // Carpetas: files whose real path (links and ".." resolved) lies below
    // one of these folders.
    std::vector<std::string> carpetas{};
};

class TFuncFormulas : public Objeto {
public:
    // Catalogue of the 42 functions `Ejecutar` answers: upper-case name ->
    // display name, in dispatch-table order. Emptied by End. The dispatch
    // itself does not consult it.
    Ref<ValorHash> hFunciones;
    // Mask plans of Transform: trimmed mask text (exact) -> plan record with
    // "cMask", "nDecimals", "cDecimal", "cThousands", "lDateMask". One entry
    // per distinct mask; never pruned until End.
    Ref<ValorHash> hTransformPlanCache;
    // False after Init and End, true after Create; nothing tests it.
    bool lCreated = false;

    // New: builds the object and runs Init.
    TFuncFormulas();
    std::string_view NombreClase() const noexcept override { return "TFuncFormulas"; }

    // --- Lifecycle -------------------------------------------------------------
    TFuncFormulas* Init();    // catalogue filled, cache emptied, lCreated false
    TFuncFormulas* Create();  // lCreated true
    // Catalogue and cache replaced by empty hashes, lCreated false. Answers
    // nil (nullptr): the object is finished, nothing chains after it.
    TFuncFormulas* End();

    // --- Dispatch --------------------------------------------------------------
    // Calls the function named by the text form of `cNombre` (trimmed, ASCII
    // upper-cased, exact match against the catalogue keys). Positions beyond
    // the span's size are absent and get the row's defaults; present nil
    // values are passed on unchanged except where a row maps nil to a value.
    // An unknown name answers "[Funcion no implementada: " + name as received
    // + "]".
    Valor Ejecutar(const Valor& cNombre, std::span<const Valor> aArgs);
    // Same with the arguments as a ValorArray (any other value is no list).
    Valor Ejecutar(const Valor& cNombre, const Valor& aArgs);

    // 0-based row of the catalogue for a name, trimmed and matched ignoring
    // ASCII case, or -1. Lets a caller resolve a name once and call
    // `EjecutarFila` for every evaluation afterwards.
    static int BuscarFuncion(std::string_view nombre) noexcept;
    // Calls the row found by BuscarFuncion; an invalid row answers the
    // not-implemented text with an empty name.
    Valor EjecutarFila(int fila, std::span<const Valor> aArgs);

    // --- What the host allows --------------------------------------------------
    // The library's own file policy.
    void SetPoliticaFicheros(PoliticaFicheros politica);
    // A policy laid over the library's own one while it is set (an evaluator
    // passes the one its options record names); nullopt lifts it, and the
    // library's own policy applies again.
    void SetPoliticaFicherosDeOpciones(std::optional<PoliticaFicheros> politica);
    // The policy in force: the options' one when set, else the library's own.
    const PoliticaFicheros& GetPoliticaFicheros() const noexcept {
        return politicaOpciones_ ? *politicaOpciones_ : politica_;
    }
    // The budget of the evaluation in progress (nullptr: none); answers the
    // one it replaces, for the caller to put back. The library only reads the
    // text and width limits and marks the budget passed.
    PresupuestoEvaluacion* UsarPresupuesto(PresupuestoEvaluacion* presupuesto) noexcept {
        PresupuestoEvaluacion* antes = presupuesto_;
        presupuesto_ = presupuesto;
        return antes;
    }
    // Switches one function of the catalogue off or on again (by name, any
    // case); a function switched off answers as an unknown one does. False
    // for a name the catalogue does not have.
    bool ApagarFuncion(std::string_view nombre);
    // The functions switched off, one bit per catalogue row.
    std::uint64_t Apagadas() const noexcept { return apagadas_; }
    bool EncenderFuncion(std::string_view nombre);
    // Texts of what the policies refused, oldest first (the first 1000).
    Valor GetAvisos();
    // The clock Date, Now and Hour read; empty (the default): the
    // process-wide one (FijarReloj). Libraries on different threads can each
    // have their own.
    void SetReloj(std::function<MomentoLocal()> reloj) { reloj_ = std::move(reloj); }

    // --- Numbers -----------------------------------------------------------------
    Valor Abs(const Valor& x = Valor());
    Valor Int(const Valor& x = Valor());
    Valor Round(const Valor& x = Valor(), const Valor& d = Valor::Entero(0));
    Valor Exp10(const Valor& x = Valor());
    Valor Val(const Valor& x = Valor::Texto(""));
    // Width absent = 10; a width above 1 000 000 fails rather than build the text.
    Valor Str(const Valor& x = Valor(), const Valor& ancho = Valor(), const Valor& decimales = Valor());
    // The greatest value by the ordering of values (ties keep the earlier);
    // nil for no values.
    Valor Max(std::span<const Valor> valores);
    template <class... V>
    Valor Max(const V&... valores) {
        const Valor lista[] = {Valor(), Valor(valores)...};
        return Max(std::span<const Valor>(lista + 1, sizeof...(V)));
    }
    // Formats a number (or a date under "99/99/99" / "99/99/9999") with a
    // report mask; nil value or mask -> "[Funcion Transform no valida]".
    Valor Transform(const Valor& x = Valor(), const Valor& mascara = Valor());

    // --- Dates (results are the visible "dd/mm/yy", long "dd/mm/yyyy" or
    // serial "yyyymmdd" texts) -----------------------------------------------------
    // A result outside years 0..9999 fails like an unreadable date.
    Valor AddDays(const Valor& x = Valor(), const Valor& n = Valor());
    // A visible "d/m/y" text (a date or timestamp value gives its own day).
    Valor CToD(const Valor& x = Valor::Texto(""));
    Valor Date();
    Valor DateYMD(const Valor& y = Valor(), const Valor& m = Valor(), const Valor& d = Valor());
    // Days a - b as an integer, or nil when either does not read as a date.
    Valor DateDifference(const Valor& a, const Valor& b);
    Valor Dow(const Valor& x = Valor());
    Valor DToC(const Valor& x = Valor());
    Valor DToS(const Valor& x = Valor());
    Valor Hour(const Valor& x = Valor());
    Valor Month(const Valor& x = Valor());
    Valor Now();
    Valor SToD(const Valor& x = Valor::Texto(""));
    Valor Year(const Valor& x = Valor());

    // --- Texts and general ---------------------------------------------------------
    Valor AllTrim(const Valor& x = Valor::Texto(""));
    Valor LTrim(const Valor& x = Valor::Texto(""));
    Valor RTrim(const Valor& x = Valor::Texto(""));
    Valor Upper(const Valor& x = Valor::Texto(""));
    Valor Lower(const Valor& x = Valor::Texto(""));
    Valor Len(const Valor& x = Valor::Texto(""));  // UTF-8 characters
    // 1-based byte positions, 0 when absent or the search is empty.
    Valor At(const Valor& buscado = Valor::Texto(""), const Valor& texto = Valor());
    Valor RAt(const Valor& buscado = Valor::Texto(""), const Valor& texto = Valor());
    // 0-based byte position of the n-th non-overlapping occurrence, or -1.
    Valor StrPos(const Valor& texto = Valor::Texto(""), const Valor& buscado = Valor(),
                 const Valor& n = Valor::Entero(1));
    Valor Contains(const Valor& texto = Valor::Texto(""), const Valor& buscado = Valor());
    // Left, Right and SubStr count UTF-8 characters.
    Valor Left(const Valor& texto = Valor::Texto(""), const Valor& n = Valor());
    Valor Right(const Valor& texto = Valor::Texto(""), const Valor& n = Valor());
    Valor SubStr(const Valor& texto = Valor::Texto(""), const Valor& inicio = Valor(),
                 const Valor& cantidad = Valor());
    Valor StrTran(const Valor& texto = Valor::Texto(""), const Valor& buscado = Valor(),
                  const Valor& reemplazo = Valor::Texto(""), const Valor& inicio = Valor::Entero(1),
                  const Valor& cantidad = Valor());
    Valor Chr(const Valor& n = Valor());  // one byte, not UTF-8 encoded
    Valor Empty(const Valor& x = Valor());
    Valor IsNull(const Valor& x = Valor());
    // The formula function "NULL" (the name is taken by the C++ macro).
    Valor Null();
    Valor RGB(const Valor& r = Valor(), const Valor& g = Valor(), const Valor& b = Valor());
    // Whole file as bytes; the default's text form when the path names no
    // regular file (directories, devices and FIFOs are never opened) or the
    // file policy refuses it.
    Valor LoadFile(const Valor& ruta = Valor::Texto(""), const Valor& defecto = Valor::Texto(""));
    Valor qx_MemoRead(const Valor& ruta = Valor::Texto(""));
    // A barcode description record (TBarcodeUtil's answer), or the failure
    // record {"tipo": "barcode", "error": "Funcion Barcode no valida"}. A
    // third argument (an options record or a text such as "ecc=M;version=12")
    // selects the barcode utility's options form.
    Valor Barcode(const Valor& valor = Valor(), const Valor& tipo = Valor(), const Valor& opciones = Valor());

    // --- Internal operations ---------------------------------------------------------
    // Helpers of the functions above, public so that tools can call every
    // operation by name. All take and return Valors.
    Valor ValorAString(const Valor& x);                    // the text form
    Valor ArgAt(const Valor& lista, const Valor& posicion, const Valor& defecto = Valor());
    Valor EsNumerico(const Valor& x);                      // logical
    Valor NormalizarComponenteColor(const Valor& x);       // integer 0..255
    // The first of p, "public/"p (and p without a leading "public/" under
    // "public") that names a regular file, with the platform separator; "".
    Valor ResolverRutaFichero(const Valor& ruta);
    // A date out of any value: a date or timestamp gives its own day, else
    // its text form as a serial "yyyymmdd" or a visible "d/m/y" (years below
    // 100 are 2000 onwards); the empty date (day 0) when neither reads.
    Valor FechaDesdeValor(const Valor& x);
    Valor FechaDesdeTextoSerial(const Valor& texto);       // date
    Valor FechaDesdeTextoVisible(const Valor& texto);      // date
    Valor FechaValida(const Valor& x);                     // logical
    Valor FormatearFechaVisible(const Valor& fecha);       // "dd/mm/yy"
    Valor FormatearFechaVisibleLarga(const Valor& fecha);  // "dd/mm/yyyy"
    Valor LongitudTexto(const Valor& s);                   // integer
    // start: 0-based character index; count nil = to the end, <= 0 = "".
    Valor SubTexto(const Valor& s, const Valor& inicio, const Valor& cantidad = Valor());
    Valor ContarDecimalesMascara(const Valor& plantilla);  // integer
    Valor MascaraUsaMiles(const Valor& plantilla);         // logical
    Valor ExtraerPlantillaNumericaTransform(const Valor& mascara);
    Valor AjustarAnchoMascaraNumerica(const Valor& texto, const Valor& plantilla);
    Valor AplicarSeparadorMiles(const Valor& texto, const Valor& marcaDecimal, const Valor& marcaMiles);
    Valor EsMascaraFecha(const Valor& mascara);            // logical
    Valor FormatearFechaConMascara(const Valor& fecha, const Valor& mascara);
    Valor NumeroATexto(const Valor& n, const Valor& decimales);
    Valor MaxArray(const Valor& lista);
    Valor ExtraerNumeroInicial(const Valor& texto);

private:
    // The cached plan of a trimmed mask, built and stored on first use.
    Ref<ValorHash> PlanDeMascara(std::string_view mascara);
    // The path to open for a resolved name, or "" when the policy refuses it
    // (the refusal is recorded).
    std::string PermitirLectura(const std::string& nombre, std::string_view funcion);
    void Avisar(std::string aviso);
    MomentoLocal Ahora() const { return reloj_ ? reloj_() : AhoraLocal(); }

    // Whether a result of `bytes` may be built under the budget lent for
    // this evaluation (always, without one).
    bool TextoCabe(std::uint64_t bytes) { return !presupuesto_ || presupuesto_->TextoCabe(bytes); }
    bool AnchoCabe(std::int64_t n, std::string_view que = "ancho") {
        return !presupuesto_ || presupuesto_->AnchoCabe(n, que);
    }
    // The budget error value (after TextoCabe or AnchoCabe said no).
    Valor Limite() const { return presupuesto_->Error(); }

    PoliticaFicheros politica_;
    std::optional<PoliticaFicheros> politicaOpciones_;
    // The real paths of the folders of the policy in force, resolved when a
    // policy is set.
    std::vector<std::string> carpetasReales_;
    PresupuestoEvaluacion* presupuesto_ = nullptr;
    std::uint64_t apagadas_ = 0;  // one bit per catalogue row
    Ref<ValorArray> avisos_;
    std::function<MomentoLocal()> reloj_;
};

}  // namespace ovrin
