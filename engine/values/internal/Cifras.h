// Decimal digits of floating values, shared by the number printing of the
// values unit and the evaluator's numeric re-reading, which must agree digit
// for digit.
#pragma once

#include <cmath>
#include <cstdint>

namespace ovrin {

// Whether d is whole, as d == std::trunc(d) says (infinities are, NaN is
// not), in a compare and a conversion: without a rounding instruction in
// the target, trunc is a long sequence, and every operator asks this.
inline bool EsEnteraDoble(double d) noexcept {
    // From 2^52 on every double is whole.
    if (std::fabs(d) < 4503599627370496.0) return static_cast<double>(static_cast<std::int64_t>(d)) == d;
    return d == d;
}

// The 15 significant digits of x > 0, correctly rounded (exact ties to
// even), as an integer m in [1e14, 1e15), with e the power of ten of the
// first digit (x ~ m * 10^(e - 14)). False, with m and e unspecified, when
// x lies outside [1e-7, 1e15) or the scaling would not be exact; callers
// then take the digits another way.
bool Mantisa15(double x, std::uint64_t& m, int& e) noexcept;

}  // namespace ovrin
