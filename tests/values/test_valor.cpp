// The value model: kinds, inline vs shared payloads, reference semantics and
// the insertion-ordered hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "values/ErrorOvrin.h"
#include "values/ValorArray.h"
#include "values/ValorHash.h"

using namespace ovrin;

// Each constructor yields its own one-letter kind code, but Entero and Flotante both report 'N',
// so the code cannot tell integer form from floating form; EsEntero does that.
TEST(Valor, KindsAndCodes) {
    struct Caso {
        Valor v;
        char codigo;
    } casos[] = {
        {Valor(), 'U'},
        {Valor::Logico(true), 'L'},
        {Valor::Entero(3), 'N'},
        {Valor::Flotante(2.5, 1), 'N'},
        {Valor::Texto("abc"), 'C'},
        {Valor::Fecha(2451545), 'D'},
        {Valor::Marca(2451545, 1000), 'T'},
        {Valor::NuevoArray(), 'A'},
        {Valor::NuevoHash(), 'H'},
    };
    for (const auto& c : casos) EXPECT_EQ(c.v.Codigo(), c.codigo);
}

// A number keeps the form it was built in, its decimal count and its text width: Flotante(20.5, 1,
// 4) reads back 1 decimal and a width of 4, while an Entero reports 0 decimals.
TEST(Valor, NumbersKeepFormAndDecimals) {
    Valor i = Valor::Entero(-7);
    EXPECT_TRUE(i.EsEntero());
    EXPECT_EQ(i.ComoEntero(), -7);
    EXPECT_EQ(i.Decimales(), 0);
    Valor f = Valor::Flotante(20.5, 1, 4);
    EXPECT_FALSE(f.EsEntero());
    EXPECT_DOUBLE_EQ(f.ComoDoble(), 20.5);
    EXPECT_EQ(f.Decimales(), 1);
    EXPECT_EQ(f.AnchoTexto(), 4);
    // A requested count of 900 decimals reads back as 255, so the count is capped at that ceiling
    // rather than wrapped (900 wrapped to a byte would be 132).
    EXPECT_EQ(Valor::Flotante(1.0, 900).Decimales(), 255);
    // Truncation of floating values saturates instead of overflowing.
    EXPECT_EQ(Valor::Flotante(1e300).ComoEntero(), INT64_MAX);
    // ComoEntero truncates toward zero: -2.9 gives -2, not -3.
    EXPECT_EQ(Valor::Flotante(-2.9).ComoEntero(), -2);
}

TEST(Valor, TextsShortAndLongAreByteStrings) {
    const std::string corto("a\0b", 3);
    const std::string largo(1000, 'x');
    // The cases cover an empty text, an embedded NUL (so length is kept rather than found by a
    // terminator), and lengths 14, 15 and 1000, so both short and long texts go through copy, move
    // and reassignment.
    for (const std::string& s : {std::string(), corto, std::string(14, 'y'), std::string(15, 'z'), largo}) {
        Valor v = Valor::Texto(s);
        Valor copia = v;
        Valor movido = std::move(copia);
        EXPECT_EQ(v.ComoTexto(), s);
        EXPECT_EQ(movido.ComoTexto(), s);
        // A moved-from Valor is Nil, and assigning to it again brings it back to life as an
        // ordinary copy.
        EXPECT_TRUE(copia.EsNil());
        copia = v;
        // Overwriting the source with an integer must leave the earlier copy's text readable, so a
        // copy never depends on the source keeping its payload.
        v = Valor::Entero(1);
        EXPECT_EQ(copia.ComoTexto(), s);
    }
}

// Copying a Valor that holds a hash or an array shares the container. A change made through either
// copy shows in both, and MismaInstancia tells a shared container from a separate one.
TEST(Valor, ContainersAreSharedByReference) {
    Valor h = Valor::NuevoHash();
    Valor otro = h;
    otro.ComoHash().Asignar("k", Valor::Entero(1));
    EXPECT_EQ(h.ComoHash().Tamano(), 1u);
    EXPECT_TRUE(h.MismaInstancia(otro));
    EXPECT_FALSE(h.MismaInstancia(Valor::NuevoHash()));

    Valor a = Valor::NuevoArray();
    Valor b = a;
    b.ComoArray().Agregar(Valor::Texto("x"));
    EXPECT_EQ(a.ComoArray().Tamano(), 1u);
}

// Arrays are indexed from 1. ConLongitud(2) fills both slots with Nil, and both index 0 and one
// past the end throw ErrorOvrin.
TEST(ValorArray, OneBasedAccessAndErrors) {
    auto a = ValorArray::ConLongitud(2);
    EXPECT_TRUE(a->En(1).EsNil());
    a->Poner(2, Valor::Entero(5));
    EXPECT_EQ(a->En(2).ComoEntero(), 5);
    EXPECT_THROW(a->En(0), ErrorOvrin);
    EXPECT_THROW(a->En(3), ErrorOvrin);
    a->Agregar(Valor::Flotante(1.5, 1));
    a->Agregar(Valor::Entero(-1));
    // BuscarNumero returns the 1-based position of the first match, or 0 when nothing matches.
    // Here 1.5 was appended after the two preset slots, so it sits at 3.
    EXPECT_EQ(a->BuscarNumero(1.5), 3u);
    EXPECT_EQ(a->BuscarNumero(9), 0u);
}

// Copiar shares nested containers, so adding "b" to interior shows in plana (size 2).
// CopiarProfundo built its own inner hash, which still has 1 entry.
TEST(ValorArray, DeepCopyCopiesNestedContainers) {
    Valor interior = Valor::NuevoHash();
    interior.ComoHash().Asignar("a", Valor::Entero(1));
    auto a = Crear<ValorArray>();
    a->Agregar(interior);
    auto plana = a->Copiar();
    auto profunda = a->CopiarProfundo();
    interior.ComoHash().Asignar("b", Valor::Entero(2));
    EXPECT_EQ(plana->En(1).ComoHash().Tamano(), 2u);
    EXPECT_EQ(profunda->En(1).ComoHash().Tamano(), 1u);
}

namespace {
// Lists the keys in iteration order, joined by commas, and writes a non-text key as its kind code,
// so a whole ordering check is one string comparison.
std::string Claves(const ValorHash& h) {
    std::string r;
    for (const auto& [k, v] : h.Entradas()) {
        if (!r.empty()) r += ",";
        r += k.EsTexto() ? std::string(k.ComoTexto()) : std::string(1, k.Codigo());
    }
    return r;
}
}  // namespace

// Small hashes are scanned and large ones indexed; both must behave alike.
class ValorHashOrden : public ::testing::TestWithParam<int> {};

// Replacing "b" keeps its slot, while deleting "a" and assigning it again moves it to the end,
// giving "b,c,a" after the padding keys. Deleting a key that is not there changes nothing, and
// Obtener on a key that is missing throws.
TEST_P(ValorHashOrden, ReplaceInPlaceAppendAndDeleteKeepOrder) {
    ValorHash h;
    const int relleno = GetParam();
    for (int i = 0; i < relleno; ++i) h.Asignar("r" + std::to_string(i), Valor::Entero(i));
    h.Asignar("b", Valor::Entero(1));
    h.Asignar("a", Valor::Entero(2));
    h.Asignar("c", Valor::Entero(3));
    h.Asignar("b", Valor::Entero(10));  // replaced where it stands
    h.Borrar("a");
    h.Borrar("missing");
    h.Asignar("a", Valor::Entero(4));  // appended again at the end
    std::string esperado;
    for (int i = 0; i < relleno; ++i) esperado += "r" + std::to_string(i) + ",";
    EXPECT_EQ(Claves(h), esperado + "b,c,a");
    EXPECT_EQ(h.Obtener("b").ComoEntero(), 10);
    EXPECT_EQ(h.Obtener("a").ComoEntero(), 4);
    for (int i = 0; i < relleno; ++i) EXPECT_EQ(h.Obtener("r" + std::to_string(i)).ComoEntero(), i);
    EXPECT_THROW(h.Obtener("A"), ErrorOvrin);
}

// Lookup compares raw bytes: a different case, a leading blank or a trailing NUL each make "Key" a
// different key.
TEST_P(ValorHashOrden, KeysAreExactBytes) {
    ValorHash h;
    for (int i = 0; i < GetParam(); ++i) h.Asignar("r" + std::to_string(i), Valor());
    h.Asignar("Key", Valor::Entero(1));
    EXPECT_EQ(h.Buscar("key"), nullptr);
    EXPECT_EQ(h.Buscar(" Key"), nullptr);
    EXPECT_EQ(h.Buscar(std::string_view("Key\0", 4)), nullptr);
    ASSERT_NE(h.Buscar("Key"), nullptr);
}

// BuscarSinCaja folds case and trims blanks. When several keys fold to the same name, the one
// inserted earliest answers; once it is deleted, the next one ("A", 2) takes over.
TEST_P(ValorHashOrden, CaseInsensitiveLookupAnswersAsTheOrderedWalk) {
    ValorHash h;
    for (int i = 0; i < GetParam(); ++i) h.Asignar("r" + std::to_string(i), Valor());
    h.Asignar("a", Valor::Entero(1));
    h.Asignar("A", Valor::Entero(2));
    h.Asignar(Valor::Entero(5), Valor::Entero(3));
    ASSERT_NE(h.BuscarSinCaja(" a "), nullptr);
    EXPECT_EQ(h.BuscarSinCaja(" a ")->ComoEntero(), 1);  // first inserted wins
    h.Borrar("a");
    EXPECT_EQ(h.BuscarSinCaja("a")->ComoEntero(), 2);
    h.Asignar("\tx  ", Valor::Entero(7));  // leading tab and trailing spaces are trimmed
    EXPECT_EQ(h.BuscarSinCaja("X")->ComoEntero(), 7);
    EXPECT_EQ(h.BuscarSinCaja("5"), nullptr);  // only text keys take part
    EXPECT_EQ(h.BuscarSinCaja("x\t"), nullptr);  // a trailing tab is not trimmed
}

// Each parameterised test runs three times, with 0, 3 and 40 padding keys inserted ahead of the
// keys under test.
INSTANTIATE_TEST_SUITE_P(ChicoYGrande, ValorHashOrden, ::testing::Values(0, 3, 40));

// Numeric keys match by value across forms, so Entero(5) is found with Flotante(5.0). A date and a
// timestamp on the same day number are different keys. Nil, logical, array and hash keys are
// refused with ErrorOvrin both when stored and when looked up.
TEST(ValorHash, KeyKinds) {
    ValorHash h;
    h.Asignar(Valor::Entero(5), Valor::Texto("cinco"));
    EXPECT_EQ(h.Obtener(Valor::Flotante(5.0)).ComoTexto(), "cinco");  // numbers match by value
    // By exact value: 2^53 + 1 is not the double 2^53 it would round to.
    h.Asignar(Valor::Flotante(9007199254740992.0, 0), Valor::Entero(1));
    h.Asignar(Valor::Entero(9007199254740993LL), Valor::Entero(2));
    EXPECT_EQ(h.Obtener(Valor::Flotante(9007199254740992.0, 0)).ComoEntero(), 1);
    EXPECT_EQ(h.Obtener(Valor::Entero(9007199254740993LL)).ComoEntero(), 2);
    h.Asignar(Valor::Fecha(2451545), Valor::Entero(1));
    EXPECT_NE(h.Buscar(Valor::Fecha(2451545)), nullptr);
    EXPECT_EQ(h.Buscar(Valor::Marca(2451545, 0)), nullptr);
    for (const Valor& mala : {Valor(), Valor::Logico(true), Valor::NuevoArray(), Valor::NuevoHash()}) {
        EXPECT_THROW(h.Asignar(mala, Valor()), ErrorOvrin);
        EXPECT_THROW(h.Buscar(mala), ErrorOvrin);
    }
}

// The 20 values are each an empty nested hash. Writing into k3 of the original shows through the
// shallow copy but not through the deep one, and adding "nueva" afterwards leaves both copies at
// 20 entries.
TEST(ValorHash, CopiesShareOrDuplicateNestedContainers) {
    ValorHash h;
    for (int i = 0; i < 20; ++i) h.Asignar("k" + std::to_string(i), Valor::NuevoHash());
    auto plana = h.Copiar();
    auto profunda = h.CopiarProfundo();
    h.Obtener("k3").ComoHash().Asignar("x", Valor());
    h.Asignar("nueva", Valor());
    EXPECT_EQ(plana->Tamano(), 20u);
    EXPECT_EQ(plana->Obtener("k3").ComoHash().Tamano(), 1u);
    EXPECT_EQ(profunda->Obtener("k3").ComoHash().Tamano(), 0u);
    EXPECT_NE(profunda->Buscar("k19"), nullptr);
}

// Cutting a hash back must leave both indexes answering as a hash built
// with only the kept entries would: colliding runs, case variants whose first
// spelling goes or stays, and growth after the cut.
TEST(ValorHash, TruncatedHashAnswersAsOneBuiltShort) {
    // A fixed-seed linear congruential generator, so every run draws the same sequence. The shift
    // keeps the upper bits of the state.
    std::uint64_t semilla = 12345;
    const auto azar = [&semilla](std::uint64_t n) {
        semilla = semilla * 6364136223846793005ULL + 1442695040888963407ULL;
        return (semilla >> 33) % n;
    };
    // With case folded and blanks trimmed, all four spellings name the same key, so
    // case-insensitive lookups collide often.
    const char* formas[] = {"k", "K", " k", "k "};
    for (int vuelta = 0; vuelta < 300; ++vuelta) {
        ValorHash h;
        std::vector<std::pair<Valor, Valor>> todas;
        const std::size_t total = azar(60);
        for (std::size_t i = 0; i < total; ++i) {
            // About one key in five is an integer from 0 to 39. The rest are one of the spellings
            // followed by a number below 25.
            Valor clave = azar(5) == 0 ? Valor::Entero(static_cast<std::int64_t>(azar(40)))
                                       : Valor::Texto(formas[azar(4)] + std::to_string(azar(25)));
            // Repeated keys are skipped so that todas mirrors the hash's entries one for one, in
            // order.
            if (h.Contiene(clave)) continue;
            h.Asignar(clave, Valor::Entero(static_cast<std::int64_t>(i)));
            todas.emplace_back(clave, Valor::Entero(static_cast<std::int64_t>(i)));
        }
        // In about half the rounds, a case-insensitive lookup runs before the cut, so Truncar is
        // checked both with that index built and without it.
        if (azar(2)) h.BuscarSinCaja("k1");  // builds the case-insensitive index
        // The cut ranges from 0 to the full size inclusive, so both keeping nothing and keeping
        // everything occur.
        const std::size_t corte = todas.empty() ? 0 : azar(todas.size() + 1);
        h.Truncar(corte);
        todas.resize(corte);
        ValorHash esperado;
        for (const auto& [k, v] : todas) esperado.Asignar(k, v);
        ASSERT_EQ(h.Tamano(), corte);
        // The second round runs after "nueva" has been added to both hashes, so lookups are
        // checked again on a hash that grew after the cut.
        for (int ronda = 0; ronda < 2; ++ronda) {
            for (const char* forma : formas) {
                for (int n = 0; n < 25; ++n) {
                    const std::string nombre = forma + std::to_string(n);
                    const Valor* a = h.Buscar(nombre);
                    const Valor* b = esperado.Buscar(nombre);
                    ASSERT_EQ(a == nullptr, b == nullptr) << nombre;
                    if (a) {
                        EXPECT_EQ(a->ComoEntero(), b->ComoEntero());
                    }
                    a = h.BuscarSinCaja(nombre);
                    b = esperado.BuscarSinCaja(nombre);
                    ASSERT_EQ(a == nullptr, b == nullptr) << nombre;
                    if (a) {
                        EXPECT_EQ(a->ComoEntero(), b->ComoEntero()) << nombre;
                    }
                }
            }
            // Integer keys 0 to 39 cover every integer key the generator can produce.
            for (int n = 0; n < 40; ++n) EXPECT_EQ(h.Contiene(Valor::Entero(n)), esperado.Contiene(Valor::Entero(n)));
            // The hash keeps working after the cut.
            h.Asignar("nueva", Valor::Entero(-1));
            esperado.Asignar("nueva", Valor::Entero(-1));
        }
    }
}

// A stamp stands for unchanged contents: every way to change a hash moves
// it, reading does not, and no two hashes share one.
TEST(ValorHash, StampMovesWithEveryChange) {
    // Each entry writes to the hash in a different way, including writes through a returned
    // reference or a mutable lookup pointer, which the hash cannot see as they happen.
    const std::vector<std::pair<const char*, std::function<void(ValorHash&)>>> cambios = {
        {"assign new", [](ValorHash& h) { h.Asignar("z", Valor()); }},
        {"assign same key", [](ValorHash& h) { h.Asignar("a", Valor::Entero(1)); }},
        {"value in place", [](ValorHash& h) { h.ValorEn(0) = Valor::Entero(2); }},
        {"mutable look-up", [](ValorHash& h) { *h.Buscar("a") = Valor::Entero(3); }},
        {"mutable look-up by value", [](ValorHash& h) { *h.Buscar(Valor::Texto("a")) = Valor::Entero(3); }},
        {"delete", [](ValorHash& h) { h.Borrar("a"); }},
        {"empty", [](ValorHash& h) { h.Vaciar(); }},
        {"truncate", [](ValorHash& h) { h.Truncar(0); }},
        {"copy assignment", [](ValorHash& h) { h = ValorHash(); }},
    };
    for (const auto& [nombre, cambio] : cambios) {
        ValorHash h;
        h.Asignar("a", Valor::Entero(1));
        const ValorHash::Sello antes = h.SelloActual();
        // A const lookup and a case-insensitive lookup, even one that may build an index, must
        // leave the stamp unchanged.
        static_cast<const ValorHash&>(h).Buscar("a");
        h.BuscarSinCaja("A");
        EXPECT_EQ(h.SelloActual(), antes) << nombre;
        cambio(h);
        EXPECT_NE(h.SelloActual(), antes) << nombre;
    }
    ValorHash a, b;
    EXPECT_NE(a.SelloActual(), b.SelloActual());
    EXPECT_NE(a.Copiar()->SelloActual(), a.SelloActual());
}

// A text too large to allocate raises bad_alloc and leaves nothing behind
// for a destructor to free.
TEST(Valor, FailedTextAllocationRaisesCleanly) {
    const char c = 'x';
    const std::string_view enorme(&c, std::size_t{1} << 62);  // never read: the allocation fails first
    EXPECT_THROW(Valor::Texto(enorme), std::bad_alloc);
    Valor v = Valor::Texto("antes");
    // The throw happens while the right-hand side is being built, so v is never assigned and still
    // holds "antes".
    EXPECT_THROW(v = Valor::Texto(enorme), std::bad_alloc);
    EXPECT_EQ(v.ComoTexto(), "antes");
}

// Deep copies walk a work list: any depth fits the stack, a container met on
// two branches is copied twice, and one that holds itself is refused.
TEST(Valor, DeepCopiesOfDeepSharedAndCyclicContainers) {
    Valor raiz = Valor::NuevoHash();
    Valor actual = raiz;
    // 300,000 levels, alternating array and hash, each holding the next. A copy that recursed once
    // per level would need that many stack frames.
    for (int i = 0; i < 300000; ++i) {
        Valor hijo = (i % 2 == 0) ? Valor::NuevoArray() : Valor::NuevoHash();
        if (actual.EsHash()) {
            actual.ComoHash().Asignar("h", hijo);
        } else {
            actual.ComoArray().Agregar(hijo);
        }
        actual = hijo;
    }
    auto copia = raiz.ComoHash().CopiarProfundo();
    EXPECT_FALSE(copia->Obtener("h").MismaInstancia(raiz.ComoHash().Obtener("h")));

    Valor compartido = Valor::NuevoHash();
    compartido.ComoHash().Asignar("x", Valor::Entero(1));
    Valor lista = Valor::NuevoArray();
    lista.ComoArray().Agregar(compartido);
    lista.ComoArray().Agregar(compartido);
    auto dos = lista.ComoArray().CopiarProfundo();
    ASSERT_EQ(dos->Tamano(), 2u);
    // The hash met twice is copied twice: the two copies are distinct instances, and each still
    // holds x = 1.
    EXPECT_FALSE(dos->Elementos()[0].MismaInstancia(dos->Elementos()[1]));
    EXPECT_EQ(dos->Elementos()[1].ComoHash().Obtener("x").ComoEntero(), 1);

    Valor ciclo = Valor::NuevoHash();
    Valor dentro = Valor::NuevoArray();
    ciclo.ComoHash().Asignar("a", dentro);
    dentro.ComoArray().Agregar(ciclo);
    // ciclo holds dentro, which holds ciclo, and a deep copy started from either side throws
    // ErrorOvrin.
    EXPECT_THROW(ciclo.ComoHash().CopiarProfundo(), ErrorOvrin);
    EXPECT_THROW(dentro.ComoArray().CopiarProfundo(), ErrorOvrin);
    dentro.ComoArray().Vaciar();  // breaks the cycle so that both are freed
}

// Releasing a deeply nested value must not recurse once per level.
TEST(Valor, DeeplyNestedContainersReleaseWithoutRecursion) {
    Valor raiz = Valor::NuevoArray();
    Valor actual = raiz;
    for (int i = 0; i < 200000; ++i) {
        Valor siguiente = (i % 2 == 0) ? Valor::NuevoHash() : Valor::NuevoArray();
        if (actual.EsArray()) {
            actual.ComoArray().Agregar(siguiente);
        } else {
            actual.ComoHash().Asignar("k", siguiente);
        }
        actual = siguiente;
    }
    // Dropping actual first leaves raiz as the chain's only holder, so clearing raiz releases
    // every level in one go.
    actual = Valor();
    raiz = Valor();  // frees all 200,001 levels
    SUCCEED();
}
