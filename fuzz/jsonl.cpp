// Fuzz harness: JSON Lines files read through the data source (values,
// columns from the first object or declared, filters); see FuenteFichero.h
// for the input's form and what is checked.
#include "FuenteFichero.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    ovrin::fuzz::LeerFicheroFuente("jsonl", "JSONL", datos, n);
    return 0;
}
