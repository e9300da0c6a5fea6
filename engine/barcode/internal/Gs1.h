// GS1 element strings: "(01)09501101530003(17)261231(10)ABC" to the data a
// GS1 symbol carries.
#pragma once

#include <string>
#include <string_view>

namespace ovrin::barras {

// The byte that stands for a field separator (FNC1 in the symbol) in the
// data handed to the encoders.
inline constexpr char kSeparadorGs1 = 29;

// Parses and checks an element string: every AI must exist, its value must
// have the AI's length and characters, and GTIN, SSCC, GLN and the other
// keys with a check digit must have the right one. On success returns "" and
// leaves in `datos` the AIs and values run together, with kSeparadorGs1
// after each field whose length is not predefined, except the last. On a
// fault returns a message naming the AI.
std::string Gs1Analizar(std::string_view texto, std::string& datos);

// GS1 modulo 10 check digit of `digitos` (weights 3, 1, 3, ... from the
// right).
int Gs1DigitoControl(std::string_view digitos) noexcept;

}  // namespace ovrin::barras
