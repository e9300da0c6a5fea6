// The check routines of the self-check program: each check writes its
// failure lines to standard output and returns 1, or returns 0 when it holds.
#pragma once

#include <string>
#include <string_view>

#include "values/Valor.h"

namespace ovrin {

// Writes the text and the platform line ending to standard output, flushed at
// once so that lines already written survive a failure that ends the process.
void LogLine(std::string_view texto);

// The display text of a value in check and failure messages: texts as they
// are; numbers in their fixed field without trimming (3 is "         3");
// ".T."/".F."; "NIL"; dates and timestamps in their display form; records,
// arrays, callables and objects "".
std::string TextoPantalla(const Valor& v);

// Equality of a check: different kinds never match (10 is not "10"); nil,
// numbers (by value: 200 equals 200.0), texts (exact bytes), logicals and dates
// strictly; every other kind by display text, so any two records, or any two
// arrays, are equal.
bool ValuesEqual(const Valor& a, const Valor& b);

// 0 when ValuesEqual(actual, esperado); otherwise writes "FAIL " + label, the
// expected and then the actual display text, and returns 1.
int AssertEqual(std::string_view label, const Valor& actual, const Valor& esperado);

// AssertEqual on registro[clave]. When registro is not a record or has no
// entry under exactly that key (same case), writes "FAIL " + label and
// "  falta clave: " + clave and returns 1.
int AssertHashValue(std::string_view label, const Valor& registro, std::string_view clave,
                    const Valor& esperado);

}  // namespace ovrin
