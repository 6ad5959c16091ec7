#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace velorin::test
{
/** Distance of two floats in units in the last place, counting across zero (so -0 and +0 are
    0 apart and the smallest subnormals 1 apart); NaN matches only NaN. */
inline int64_t ulpDistance (float a, float b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b) ? 0 : std::numeric_limits<int64_t>::max();
    const auto ordered = [] (float x)
    {
        int32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits < 0 ? -static_cast<int64_t> (bits & 0x7fffffff) : static_cast<int64_t> (bits);
    };
    return std::llabs (ordered (a) - ordered (b));
}
} // namespace velorin::test
