// Decimal digits of floating values, shared by the number printing of the
// values unit and the evaluator's numeric re-reading, which must agree digit
// for digit.
#pragma once

#include <cstdint>

namespace ovrin {

// The 15 significant digits of x > 0, correctly rounded (exact ties to
// even), as an integer m in [1e14, 1e15), with e the power of ten of the
// first digit (x ~ m * 10^(e - 14)). False, with m and e unspecified, when
// x lies outside [1e-7, 1e15) or the scaling would not be exact; callers
// then take the digits another way.
bool Mantisa15(double x, std::uint64_t& m, int& e) noexcept;

}  // namespace ovrin
