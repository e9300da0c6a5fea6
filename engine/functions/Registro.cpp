// Lifecycle, catalogue and dispatch of the function library.
#include <algorithm>
#include <array>
#include <compare>
#include <cstring>

#include "functions/TFuncFormulas.h"
#include "functions/internal/Comun.h"
#include "values/Ayudantes.h"
#include "values/Conversiones.h"
#include "values/Errores.h"
#include "values/ValorArray.h"

namespace ovrin {

namespace {

// The catalogue in dispatch-table order; the row number is the dispatch code.
struct FilaCatalogo {
    std::string_view clave;
    std::string_view nombre;
};
// Rows must stay in the same order as the Fila enum below, because EjecutarFila casts the row
// number to Fila. The static_asserts check only the count. The rows are not alphabetical
// ("QX_MEMOREAD" sits among the E and H rows), so lookups go through kIndice, which is sorted
// separately.
constexpr std::array<FilaCatalogo, 42> kCatalogo{{
    {"ABS", "Abs"},           {"ADDDAYS", "AddDays"},   {"ALLTRIM", "AllTrim"},   {"AT", "At"},
    {"BARCODE", "Barcode"},   {"CHR", "Chr"},           {"CONTAINS", "Contains"}, {"CTOD", "CToD"},
    {"DATE", "Date"},         {"DATEYMD", "DateYMD"},   {"DOW", "Dow"},           {"DTOC", "DToC"},
    {"DTOS", "DToS"},         {"EMPTY", "Empty"},       {"EXP10", "Exp10"},       {"QX_MEMOREAD", "qx_MemoRead"},
    {"HOUR", "Hour"},         {"INT", "Int"},           {"ISNULL", "IsNull"},     {"LEFT", "Left"},
    {"LEN", "Len"},           {"LOADFILE", "LoadFile"}, {"LOWER", "Lower"},       {"LTRIM", "LTrim"},
    {"MAX", "Max"},           {"MONTH", "Month"},       {"NOW", "Now"},           {"NULL", "NULL"},
    {"RAT", "RAt"},           {"STRPOS", "StrPos"},     {"RIGHT", "Right"},       {"RGB", "RGB"},
    {"ROUND", "Round"},       {"RTRIM", "RTrim"},       {"STOD", "SToD"},         {"STR", "Str"},
    {"STRTRAN", "StrTran"},   {"SUBSTR", "SubStr"},     {"TRANSFORM", "Transform"}, {"UPPER", "Upper"},
    {"VAL", "Val"},           {"YEAR", "Year"},
}};

enum Fila : int {
    kAbs, kAddDays, kAllTrim, kAt, kBarcode, kChr, kContains, kCToD, kDate, kDateYMD, kDow, kDToC, kDToS,
    kEmpty, kExp10, kQxMemoRead, kHour, kInt, kIsNull, kLeft, kLen, kLoadFile, kLower, kLTrim, kMax, kMonth,
    kNow, kNull, kRAt, kStrPos, kRight, kRGB, kRound, kRTrim, kSToD, kStr, kStrTran, kSubStr, kTransform,
    kUpper, kVal, kYear,
};
// The last enum member plus one must equal the catalogue size, so a row added to only one of the
// two stops compilation.
static_assert(kYear + 1 == static_cast<int>(kCatalogo.size()));
// apagadas_ is a 64-bit mask, and a 65th row would shift past its width.
static_assert(kCatalogo.size() <= 64, "one bit per row in the switched-off set");

// BuscarFuncion rejects any trimmed name longer than this before packing, so Empaquetar never
// drops bytes of a name it is given.
constexpr std::size_t kClaveMaxima = 11;  // "QX_MEMOREAD"

// A key of up to 11 bytes packed into two integers (bytes 0-7; bytes 8-10
// and the length), so that the look-up compares integers, not texts.
struct ClaveEmpaquetada {
    std::uint64_t alto = 0;
    std::uint64_t bajo = 0;
    friend constexpr auto operator<=>(const ClaveEmpaquetada&, const ClaveEmpaquetada&) = default;
};

// `clave` holds at most kClaveMaxima bytes; ASCII letters are upper-cased.
constexpr ClaveEmpaquetada Empaquetar(std::string_view clave) noexcept {
    // Example: "ABS" gives alto = 0x4142530000000000 and bajo = 0x03. Comparing alto and then bajo
    // orders the keys as their bytes do, with the zero padding putting "AB" before "ABS".
    ClaveEmpaquetada k;
    for (std::size_t i = 0; i < kClaveMaxima; ++i) {
        unsigned char c = i < clave.size() ? static_cast<unsigned char>(clave[i]) : 0;
        // Only ASCII a-z is folded; any other byte, including UTF-8, is compared as it stands.
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        std::uint64_t& parte = i < 8 ? k.alto : k.bajo;
        parte = parte << 8 | c;
    }
    // The length goes in the lowest byte, so a key ending in zero bytes does not pack like a
    // shorter one.
    k.bajo = k.bajo << 8 | clave.size();
    return k;
}

struct EntradaIndice {
    ClaveEmpaquetada clave;
    std::uint8_t fila;
};

// The catalogue ordered by packed key, for a binary search without allocation.
constexpr std::array<EntradaIndice, 42> kIndice = [] {
    std::array<EntradaIndice, 42> indice{};
    for (std::size_t i = 0; i < indice.size(); ++i)
        indice[i] = {Empaquetar(kCatalogo[i].clave), static_cast<std::uint8_t>(i)};
    // Sorting the packed keys at compile time gives the order lower_bound needs, and fila keeps
    // the catalogue row, so the sort never changes a dispatch code.
    std::sort(indice.begin(), indice.end(),
              [](const EntradaIndice& a, const EntradaIndice& b) { return a.clave < b.clave; });
    return indice;
}();

// Function-local statics are built once and live for the whole program, so N, T and O in
// EjecutarFila can hand out references to them.
const Valor& Nil() {
    static const Valor v;
    return v;
}
const Valor& TextoVacio() {
    static const Valor v = Valor::Texto("");
    return v;
}
const Valor& Uno() {
    static const Valor v = Valor::Entero(1);
    return v;
}
const Valor& Cero() {
    static const Valor v = Valor::Entero(0);
    return v;
}

// The message uses the name as received, untrimmed and with its own case.
Valor NoImplementada(const Valor& nombre) {
    std::string almacen;
    std::string_view n = funciones::TextoDe(nombre, almacen);
    return Valor::Texto(errores::FuncionNoImplementada(n));
}

}  // namespace

namespace funciones {

// The view may refer to almacen, so almacen must outlive every use of the view.
std::string_view TextoDe(const Valor& v, std::string& almacen) { return ValorAStringVista(v, almacen); }

Valor ErrorFuncion(std::string_view nombre) { return Valor::Texto(errores::FuncionNoValida(nombre)); }

}  // namespace funciones

TFuncFormulas::TFuncFormulas() { Init(); }

// Reserving before the 42 insertions avoids growth of the hash. The dispatch never reads this
// hash.
TFuncFormulas* TFuncFormulas::Init() {
    hFunciones = Crear<ValorHash>();
    hFunciones->Reservar(kCatalogo.size());
    for (const FilaCatalogo& fila : kCatalogo) hFunciones->Asignar(fila.clave, Valor::Texto(fila.nombre));
    hTransformPlanCache = Crear<ValorHash>();
    lCreated = false;
    return this;
}

TFuncFormulas* TFuncFormulas::Create() {
    lCreated = true;
    return this;
}

// apagadas_, both file policies, the budget pointer and the clock are left as they were.
TFuncFormulas* TFuncFormulas::End() {
    hFunciones = Crear<ValorHash>();
    hTransformPlanCache = Crear<ValorHash>();
    lCreated = false;
    return nullptr;
}

// Example: " substr " trims to "substr", packs the same as "SUBSTR" and answers row 37. An empty
// name, or one of 12 or more bytes, answers -1 without packing.
int TFuncFormulas::BuscarFuncion(std::string_view nombre) noexcept {
    const std::string_view recortado = RecortarAmbos(nombre);
    if (recortado.empty() || recortado.size() > kClaveMaxima) return -1;
    const ClaveEmpaquetada clave = Empaquetar(recortado);
    auto it = std::lower_bound(kIndice.begin(), kIndice.end(), clave,
                               [](const EntradaIndice& e, const ClaveEmpaquetada& k) { return e.clave < k; });
    // lower_bound lands on the neighbouring entry when the name is missing, so the equality test
    // is what rejects unknown names.
    if (it == kIndice.end() || it->clave != clave) return -1;
    return it->fila;
}

Valor TFuncFormulas::Ejecutar(const Valor& cNombre, std::span<const Valor> aArgs) {
    std::string almacen;
    const int fila = BuscarFuncion(funciones::TextoDe(cNombre, almacen));
    // The shift binds tighter than &, so this reads bit `fila` of the mask. A switched-off row
    // answers exactly like an unknown name.
    if (fila < 0 || (apagadas_ >> fila & 1) != 0) return NoImplementada(cNombre);
    return EjecutarFila(fila, aArgs);
}

Valor TFuncFormulas::Ejecutar(const Valor& cNombre, const Valor& aArgs) {
    if (aArgs.EsArray()) {
        // Keep the list alive while the functions read it.
        const Ref<ValorArray> lista = aArgs.RefArray();
        return Ejecutar(cNombre, std::span<const Valor>(lista->Elementos()));
    }
    // Any value that is not an array counts as no arguments, so every position takes its row's
    // default.
    return Ejecutar(cNombre, std::span<const Valor>());
}

bool TFuncFormulas::ApagarFuncion(std::string_view nombre) {
    const int fila = BuscarFuncion(nombre);
    if (fila < 0) return false;
    // Setting a bit that is already set changes nothing, so repeated calls are harmless; the same
    // holds for clearing in EncenderFuncion.
    apagadas_ |= std::uint64_t{1} << fila;
    return true;
}

bool TFuncFormulas::EncenderFuncion(std::string_view nombre) {
    const int fila = BuscarFuncion(nombre);
    if (fila < 0) return false;
    apagadas_ &= ~(std::uint64_t{1} << fila);
    return true;
}

Valor TFuncFormulas::EjecutarFila(int fila, std::span<const Valor> a) {
    // This repeats Ejecutar's test so that callers going straight to EjecutarFila also see
    // switched-off functions. A row outside the catalogue skips it and falls past the switch.
    if (fila >= 0 && fila < static_cast<int>(kCatalogo.size()) && (apagadas_ >> fila & 1) != 0) {
        return NoImplementada(Valor::Texto(kCatalogo[static_cast<std::size_t>(fila)].nombre));
    }
    // Absent positions take the row's stand-in; O() also maps a present nil.
    auto N = [&](std::size_t i) -> const Valor& { return i < a.size() ? a[i] : Nil(); };
    auto T = [&](std::size_t i) -> const Valor& { return i < a.size() ? a[i] : TextoVacio(); };
    // Example: Round(2.5) and Round(2.5, nil) both receive Cero() as the decimals; N would pass
    // the nil on instead.
    auto O = [&](std::size_t i, const Valor& sustituto) -> const Valor& {
        return (i < a.size() && !a[i].EsNil()) ? a[i] : sustituto;
    };
    switch (static_cast<Fila>(fila)) {
        case kAbs: return Abs(N(0));
        case kAddDays: return AddDays(N(0), N(1));
        case kAllTrim: return AllTrim(T(0));
        case kAt: return At(T(0), N(1));
        case kBarcode: return Barcode(N(0), N(1), N(2));
        case kChr: return Chr(N(0));
        case kContains: return Contains(T(0), N(1));
        case kCToD: return CToD(T(0));
        case kDate: return Date();
        case kDateYMD: return DateYMD(N(0), N(1), N(2));
        case kDow: return Dow(N(0));
        case kDToC: return DToC(N(0));
        case kDToS: return DToS(N(0));
        case kEmpty: return Empty(N(0));
        case kExp10: return Exp10(N(0));
        case kQxMemoRead: return qx_MemoRead(T(0));
        case kHour: return Hour(N(0));
        case kInt: return Int(N(0));
        case kIsNull: return IsNull(N(0));
        case kLeft: return Left(T(0), N(1));
        case kLen: return Len(T(0));
        case kLoadFile: return LoadFile(T(0), O(1, TextoVacio()));
        case kLower: return Lower(T(0));
        case kLTrim: return LTrim(T(0));
        // Max receives the whole span, so it sees every argument rather than fixed positions.
        case kMax: return Max(a);
        case kMonth: return Month(N(0));
        case kNow: return Now();
        case kNull: return Null();
        case kRAt: return RAt(T(0), N(1));
        case kStrPos: return StrPos(T(0), N(1), O(2, Uno()));
        case kRight: return Right(T(0), N(1));
        case kRGB: return RGB(N(0), N(1), N(2));
        case kRound: return Round(N(0), O(1, Cero()));
        case kRTrim: return RTrim(T(0));
        case kSToD: return SToD(T(0));
        case kStr: return Str(N(0), N(1), N(2));
        // The search text goes through N, so an absent or nil search reaches StrTran as nil. An
        // absent start becomes 1, and an absent count stays nil.
        case kStrTran: return StrTran(T(0), N(1), O(2, TextoVacio()), O(3, Uno()), N(4));
        case kSubStr: return SubStr(T(0), N(1), N(2));
        case kTransform: return Transform(N(0), N(1));
        case kUpper: return Upper(T(0));
        case kVal: return Val(T(0));
        case kYear: return Year(N(0));
    }
    // Reached only for a row number outside the enum, since Fila has int as its underlying type
    // and every int is a valid value.
    return NoImplementada(TextoVacio());
}

// --- Shared helpers as operations ------------------------------------------------

Valor TFuncFormulas::ValorAString(const Valor& x) {
    // A text is answered as it is. Any other value goes through the free function of the same
    // name, which the ovrin:: qualification reaches because the member hides it.
    if (x.EsTexto()) return x;
    return Valor::Texto(ovrin::ValorAString(x));
}

Valor TFuncFormulas::ArgAt(const Valor& lista, const Valor& posicion, const Valor& defecto) {
    // A position that is not a number answers the default without looking at the list.
    if (!posicion.EsNumero()) return defecto;
    return ovrin::ArgAt(lista, posicion.ComoEntero(), defecto);
}

Valor TFuncFormulas::EsNumerico(const Valor& x) { return Valor::Logico(ovrin::EsNumerico(x)); }

}  // namespace ovrin
