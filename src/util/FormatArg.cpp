/*
 * Turns the stored value into the two numeric forms the formatting engine reads: AsBits for
 * integer, character and pointer conversions, and AsDouble for floating ones; string kinds give 0
 * from both.
 */
#include "util/FormatArg.h"

#include <cmath>
#include <limits>

uint64_t FormatArg::AsBits() const
{
    switch (kind_) {
    case Kind::kSigned:
        // Two's complement bits: -1 gives 0xFFFFFFFFFFFFFFFF, which the engine then masks to the
        // directive's width.
        return static_cast<uint64_t>(signed_);
    case Kind::kUnsigned:
    case Kind::kPointer:
        return unsigned_;
    case Kind::kDouble: {
        if (std::isnan(double_)) {
            return 0;
        }
        // As a double this constant is 2^63, so values from 2^63 up clamp to INT64_MAX; in-range
        // values truncate toward zero, 3.9 giving 3 and -3.9 giving -3.
        constexpr double kLimit = 9223372036854775807.0;
        if (double_ >= kLimit) {
            return static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        }
        if (double_ <= -kLimit) {
            return static_cast<uint64_t>(std::numeric_limits<int64_t>::min());
        }
        return static_cast<uint64_t>(static_cast<int64_t>(double_));
    }
    case Kind::kWide:
    case Kind::kNarrow:
        break;
    }
    return 0;
}

double FormatArg::AsDouble() const
{
    switch (kind_) {
    case Kind::kSigned:
        return static_cast<double>(signed_);
    case Kind::kUnsigned:
    case Kind::kPointer:
        return static_cast<double>(unsigned_);
    case Kind::kDouble:
        return double_;
    case Kind::kWide:
    case Kind::kNarrow:
        break;
    }
    return 0;
}
