// Native helpers shared by the function library's files. The public methods
// take and return Valors; these work on views, numbers and day numbers so
// that the functions avoid building intermediate values.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "values/Valor.h"

namespace ovrin::funciones {

// The text form of a value, viewing the text itself or `almacen`.
std::string_view TextoDe(const Valor& v, std::string& almacen);

// The value read as a number: the text-to-number reading of its text form.
// A number keeps only the decimals of its decimal count on the way in
// (2.999 with count 2 reads as 3.00); integers come back unchanged.
Valor LeerNumero(const Valor& v);

// Whole part (truncation toward zero, with the representation nudge) of a
// number, held inside the 64-bit range.
std::int64_t ParteEnteraAcotada(const Valor& numero) noexcept;
// Whole part of the value read as a number.
inline std::int64_t EnteroDe(const Valor& v) { return ParteEnteraAcotada(LeerNumero(v)); }

// The error value "[Funcion <nombre> no valida]".
Valor ErrorFuncion(std::string_view nombre);

// --- Dates ---------------------------------------------------------------------
// Day numbers; 0 is the empty date.
std::int32_t FechaDeValor(const Valor& v);
std::int32_t FechaDeTextoSerial(std::string_view texto);
std::int32_t FechaDeTextoVisible(std::string_view texto);
// "dd/mm/yy" and "dd/mm/yyyy"; the empty date prints with spaces.
std::string TextoFechaVisible(std::int32_t fecha);
std::string TextoFechaVisibleLarga(std::int32_t fecha);
// Whether the day number is a calendar date of years 0..9999.
bool FechaEnRango(std::int64_t dia) noexcept;
inline bool EsMascaraFechaTexto(std::string_view m) noexcept { return m == "99/99/99" || m == "99/99/9999"; }

// --- Building results -------------------------------------------------------------
// A text assembled on the stack while it is short (the common case for
// printed amounts and dates) and on the heap past that, so that a result is
// allocated at most once: when it is copied into its Valor.
class TextoEnPila {
public:
    TextoEnPila() = default;
    TextoEnPila(const TextoEnPila&) = delete;
    TextoEnPila& operator=(const TextoEnPila&) = delete;

    // Room for `n` more bytes at the end, to be written by the caller.
    char* Extender(std::size_t n) {
        if (!enMonton_ && n_ + n <= sizeof buf_) {
            char* d = buf_ + n_;
            n_ += n;
            return d;
        }
        if (!enMonton_) {
            monton_.reserve(n_ + n);
            monton_.assign(buf_, n_);
            enMonton_ = true;
        }
        const std::size_t antes = monton_.size();
        monton_.resize(antes + n);
        return monton_.data() + antes;
    }
    void Agregar(std::string_view s) {
        if (!s.empty()) std::memcpy(Extender(s.size()), s.data(), s.size());
    }
    void Repetir(char c, std::size_t veces) {
        if (veces > 0) std::memset(Extender(veces), c, veces);
    }
    std::string_view Vista() const noexcept { return enMonton_ ? std::string_view(monton_) : std::string_view(buf_, n_); }
    Valor ComoValor() const { return Valor::Texto(Vista()); }

private:
    char buf_[96];
    std::size_t n_ = 0;
    bool enMonton_ = false;
    std::string monton_;
};

// --- Numbers and masks -------------------------------------------------------------
// NumeroATextoFijo(numero, 30, decimales) without its leading spaces.
std::string NumeroATextoRecortado(const Valor& numero, int decimales);
std::string_view PlantillaDeMascara(std::string_view mascaraRecortada) noexcept;
int DecimalesDePlantilla(std::string_view plantilla) noexcept;
bool PlantillaUsaMiles(std::string_view plantilla) noexcept;
// Bytes that ConSeparadorMiles adds: one thousands mark per full group of
// three integer digits after the first character.
std::size_t LargoMarcasMiles(std::string_view texto, std::string_view marcaDecimal, std::string_view marcaMiles) noexcept;
// Appends the text with the thousands mark inserted into its integer part.
void ConSeparadorMiles(std::string_view texto, std::string_view marcaDecimal, std::string_view marcaMiles,
                       TextoEnPila& salida);
// The leading number of a text as Val reads it ("0" when it has no digit);
// views the text or a literal.
std::string_view InicioNumerico(std::string_view texto) noexcept;

}  // namespace ovrin::funciones
