// Error values: every kind's text, recognised by its own predicate only,
// and the looser tests with the cases that set them apart.
#include <gtest/gtest.h>

#include <string>

#include "values/Errores.h"

namespace ovrin::errores {
namespace {

struct Caso {
    Tipo tipo;
    std::string texto;  // built
    std::string_view esperado;
    std::string_view sujeto;
};

// The texts callers and saved outputs rely on, byte for byte.
const Caso kCasos[] = {
    {Tipo::ExpresionNoValida, ExpresionNoValida(), "[Expresion no valida]", ""},
    {Tipo::OperandoNoValido, OperandoNoValido("a b"), "[Expresion no valida: a b]", "a b"},
    {Tipo::FuncionNoValida, FuncionNoValida("Left"), "[Funcion Left no valida]", "Left"},
    {Tipo::FuncionNoImplementada, FuncionNoImplementada("FOO"), "[Funcion no implementada: FOO]", "FOO"},
    {Tipo::IIfNoValida, IIfNoValida("IIF(1,2)"), "[Formula IIf no valida: IIF(1,2)]", "IIF(1,2)"},
    {Tipo::VariableNoEncontrada, VariableNoEncontrada("X"), "[Variable no encontrada: X]", "X"},
    {Tipo::ColorNoSoportado, ColorNoSoportado("QZ.COLOR.ROSA"), "[Constante QZ.Color no soportada: QZ.COLOR.ROSA]",
     "QZ.COLOR.ROSA"},
    {Tipo::ReferenciaCircular, ReferenciaCircular("VAR.A"), "[Referencia circular: VAR.A]", "VAR.A"},
    {Tipo::LimiteExcedido, LimiteExcedido("pasos"), "[Limite de evaluacion excedido: pasos]", "pasos"},
};

TEST(Errores, CadaClaseTieneSuTextoYSoloSuPredicado) {
    static_assert(std::size(kCasos) == kFormas.size());
    for (const Caso& c : kCasos) {
        EXPECT_EQ(c.texto, c.esperado);
        EXPECT_EQ(Sujeto(c.tipo, c.texto), c.sujeto) << c.texto;
        for (std::size_t k = 0; k < kFormas.size(); ++k) {
            EXPECT_EQ(Es(static_cast<Tipo>(k), c.texto), static_cast<Tipo>(k) == c.tipo) << c.texto << " / " << k;
        }
        // Cut short or with text after it, it is no error value of that kind.
        EXPECT_FALSE(Es(c.tipo, c.texto.substr(0, c.texto.size() - 1))) << c.texto;
        EXPECT_FALSE(Es(c.tipo, c.texto + "x")) << c.texto;
    }
    // The named predicates are the table's.
    EXPECT_TRUE(EsVariableNoEncontrada("[Variable no encontrada: ]"));
    EXPECT_FALSE(EsVariableNoEncontrada("[Variable no encontrada:]"));
    EXPECT_TRUE(EsLimiteExcedido(LimiteExcedido("memoria agotada")));
}

TEST(Errores, LasPruebasAmpliasSeparanLoQueDeben) {
    struct Amplio {
        std::string_view texto;
        bool falloDeBiblioteca;
        bool contieneError;
    };
    const Amplio kAmplios[] = {
        {"[Funcion Left no valida]", true, true},
        {"[FUNCION LEFT NO VALIDA]", true, true},  // passed through Upper
        {"[funcion no implementada: foo]", true, true},
        {"[Funcion x", false, true},
        {"[Funcionx]", false, true},
        {"[Expresion no valida]", false, true},
        {"abc[Variable no encontrada: X]", false, true},  // joined by "+"
        {"abc", false, false},
        {"", false, false},
    };
    for (const Amplio& a : kAmplios) {
        EXPECT_EQ(EsFalloDeBiblioteca(a.texto), a.falloDeBiblioteca) << a.texto;
        EXPECT_EQ(ContieneError(a.texto), a.contieneError) << a.texto;
    }
}

}  // namespace
}  // namespace ovrin::errores
