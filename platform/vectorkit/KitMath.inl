// Vectorised exp, ln, sin/cos and atan2 on the registers of SimdVec.inl, accurate to a few units
// in the last place of single precision over the whole float range, with the C library's
// results for NaN, infinities, zeros and subnormals. Included after SimdVec.inl; internal linkage.

namespace
{
namespace vmath
{
using simd::Reg;

constexpr float ln2Hi = 0.693145751953125f;       // ln 2 with its low bits cleared, so k * ln2Hi is exact
constexpr float ln2Lo = 1.428606765330187e-06f;   // ln 2 - ln2Hi
constexpr float log2e = 1.4426950408889634f;
constexpr float pi = 3.14159265358979f;
constexpr float piLo = -8.742278e-08f;             // pi - (float) pi
constexpr float halfPi = 1.57079632679490f;
constexpr float halfPiLo = -4.371139e-08f;         // pi/2 - (float) (pi/2)
constexpr float quarterPi = 0.785398163397448f;
constexpr float twoOverPi = 0.6366197723675814f;
// pi/2 in four parts of which the first three have 12 significant bits, so k * part is exact for
// |k| < 4096 (Cody and Waite's reduction).
constexpr float halfPi1 = 1.5703125f;
constexpr float halfPi2 = 0.0004837512969970703f;
constexpr float halfPi3 = 7.549533620476723e-08f;
constexpr float halfPi4 = 2.5633440682570896e-12f;
// Beyond this the four-part reduction loses accuracy; such lanes use the C library.
constexpr float sinCosReductionLimit = 6000.0f;
constexpr float tanEighthPi = 0.41421356237309503f;
constexpr float smallestNormal = 1.17549435e-38f;

/** 2^k for integral k in -126 .. 127. */
inline Reg pow2 (Reg k) noexcept
{
    constexpr float exponentBias = 127.0f;
    constexpr float mantissaScale = 8388608.0f;   // 2^23: moves the biased exponent into place
    return simd::intValueAsBits ((k + simd::splat (exponentBias)) * simd::splat (mantissaScale));
}

inline Reg exp (Reg x) noexcept
{
    const Reg nan = simd::isNan (x);
    const Reg original = x;

    // Beyond these the result is infinite or zero anyway; the clamp keeps k within pow2's range.
    x = simd::min (simd::max (x, simd::splat (-104.0f)), simd::splat (89.0f));

    const Reg k = simd::roundNearest (x * simd::splat (log2e));
    Reg r = x - k * simd::splat (ln2Hi);
    r = r - k * simd::splat (ln2Lo);

    // e^r for |r| <= ln2 / 2: the Taylor series to r^7 leaves a relative error below 1e-8.
    Reg p = simd::splat (1.0f / 5040.0f);
    p = p * r + simd::splat (1.0f / 720.0f);
    p = p * r + simd::splat (1.0f / 120.0f);
    p = p * r + simd::splat (1.0f / 24.0f);
    p = p * r + simd::splat (1.0f / 6.0f);
    p = p * r + simd::splat (0.5f);
    p = p * r + simd::splat (1.0f);
    p = p * r + simd::splat (1.0f);

    // Scale in two steps so that both factors stay normal and a subnormal result rounds once.
    const Reg k1 = simd::roundNearest (k * simd::splat (0.5f));
    const Reg k2 = k - k1;
    const Reg result = p * pow2 (k1) * pow2 (k2);
    return simd::select (nan, original + original, result);
}

inline Reg ln (Reg x) noexcept
{
    const Reg original = x;
    const Reg negative = simd::lessThan (x, simd::zero());
    const Reg isZero = simd::equal (x, simd::zero());
    const Reg infiniteOrNan = simd::notLessEqual (simd::absolute (x), simd::splat (3.4028235e38f));

    // Subnormals are scaled into the normal range first.
    const Reg subnormal = simd::lessThan (x, simd::splat (smallestNormal));
    x = simd::select (subnormal, x * simd::splat (8388608.0f), x);
    Reg e = simd::select (subnormal, simd::splat (-23.0f), simd::zero());

    // x = m * 2^e with m in [sqrt(1/2), sqrt(2)).
    constexpr float exponentBias = 127.0f;
    const Reg biased = simd::bitsAsIntValue (simd::bitAnd (x, simd::fromBits (0x7f800000u))) * simd::splat (1.0f / 8388608.0f);
    e = e + biased - simd::splat (exponentBias);
    Reg m = simd::bitOr (simd::bitAnd (x, simd::fromBits (0x007fffffu)), simd::fromBits (0x3f800000u));
    const Reg high = simd::greaterThan (m, simd::splat (1.41421356f));
    m = simd::select (high, m * simd::splat (0.5f), m);
    e = simd::select (high, e + simd::splat (1.0f), e);

    // ln (1 + f) = 2 atanh (s) with s = f / (2 + f), |s| < 0.172: the series to s^9 is accurate
    // to 2e-9. Written as f - s (f - R) because 2s = f - s f, which keeps f exact.
    const Reg f = m - simd::splat (1.0f);
    const Reg s = f / (f + simd::splat (2.0f));
    const Reg z = s * s;
    Reg poly = simd::splat (2.0f / 9.0f);
    poly = poly * z + simd::splat (2.0f / 7.0f);
    poly = poly * z + simd::splat (2.0f / 5.0f);
    poly = poly * z + simd::splat (2.0f / 3.0f);
    const Reg bigR = poly * z;
    const Reg lnM = f - s * (f - bigR);

    Reg result = e * simd::splat (ln2Hi) + (lnM + e * simd::splat (ln2Lo));
    result = simd::select (infiniteOrNan, original + original, result);
    result = simd::select (isZero, simd::splat (-__builtin_inff()), result);
    result = simd::select (negative, simd::splat (__builtin_nanf ("")), result);
    return result;
}

/** Sine and cosine of lanes with |x| <= sinCosReductionLimit. */
inline void sinCosReduced (Reg x, Reg& sine, Reg& cosine) noexcept
{
    const Reg k = simd::roundNearest (x * simd::splat (twoOverPi));
    Reg r = x - k * simd::splat (halfPi1);
    r = r - k * simd::splat (halfPi2);
    r = r - k * simd::splat (halfPi3);
    r = r - k * simd::splat (halfPi4);
    // No reduction in the first quadrant keeps x exact (and the sign of a zero).
    r = simd::select (simd::equal (k, simd::zero()), x, r);
    const Reg z = r * r;

    // Taylor series for |r| <= pi/4: sin to r^9, cos to r^10, both accurate to 2e-9.
    Reg s = simd::splat (1.0f / 362880.0f);
    s = s * z - simd::splat (1.0f / 5040.0f);
    s = s * z + simd::splat (1.0f / 120.0f);
    s = s * z - simd::splat (1.0f / 6.0f);
    s = r + r * z * s;

    Reg c = simd::splat (-1.0f / 3628800.0f);
    c = c * z + simd::splat (1.0f / 40320.0f);
    c = c * z - simd::splat (1.0f / 720.0f);
    c = c * z + simd::splat (1.0f / 24.0f);
    c = simd::splat (1.0f) - simd::splat (0.5f) * z + z * z * c;

    // Quadrant q = k mod 4, from the two low bits of k as an integer (two's complement, so a
    // negative k has its quadrant too; a lane beyond the int range is the C library's anyway):
    // bit 0 (q 1 and 3) swaps sine and cosine, bit 1 (q 2 and 3) negates the sine, and the two
    // bits unequal (q 1 and 2) negate the cosine. Each bit is compared as the small integer it
    // converts to, never as the bit pattern of a subnormal float (which a flush-to-zero mode
    // would read as 0).
    const Reg bits = simd::intValueAsBits (k);
    const Reg odd = simd::equal (simd::bitsAsIntValue (simd::bitAnd (bits, simd::fromBits (1u))), simd::splat (1.0f));
    const Reg sinNegative = simd::equal (simd::bitsAsIntValue (simd::bitAnd (bits, simd::fromBits (2u))), simd::splat (2.0f));
    const Reg cosNegative = simd::bitXor (odd, sinNegative);
    const Reg signBit = simd::fromBits (0x80000000u);

    // The swap as a masked exchange of the two values' bits.
    const Reg exchange = simd::bitAnd (odd, simd::bitXor (s, c));
    sine = simd::bitXor (simd::bitXor (s, exchange), simd::bitAnd (sinNegative, signBit));
    cosine = simd::bitXor (simd::bitXor (c, exchange), simd::bitAnd (cosNegative, signBit));
}

/** True when any lane needs the C library's sine and cosine (large, infinite or NaN). */
inline bool sinCosNeedsLibrary (Reg x) noexcept
{
    return simd::anyLane (simd::notLessEqual (simd::absolute (x), simd::splat (sinCosReductionLimit))) != 0;
}

/** atan2 of lanes whose |x| and |y| are finite and not both zero when `special` is false; of any
    lanes when it is true (both zeros, both infinite, NaN). */
template <bool special>
inline Reg atan2Lanes (Reg y, Reg x, Reg ax, Reg ay) noexcept
{
    const Reg swap = simd::greaterThan (ay, ax);
    const Reg num = simd::select (swap, ax, ay);
    const Reg den = simd::select (swap, ay, ax);

    // t = min / max in [0, 1]; 0/0 (both zero) and inf/inf are settled below.
    Reg t = num / den;
    if constexpr (special)
    {
        const Reg bothInfinite = simd::bitAnd (simd::equal (ax, simd::splat (__builtin_inff())),
                                               simd::equal (ay, simd::splat (__builtin_inff())));
        t = simd::select (simd::equal (den, simd::zero()), simd::zero(), t);
        t = simd::select (bothInfinite, simd::splat (1.0f), t);
    }

    // Above tan (pi/8) use atan t = pi/4 + atan ((t - 1) / (t + 1)).
    const Reg upper = simd::greaterThan (t, simd::splat (tanEighthPi));
    const Reg u = simd::select (upper, (t - simd::splat (1.0f)) / (t + simd::splat (1.0f)), t);
    const Reg z = u * u;

    // atan u for |u| <= tan (pi/8): u + u z p (z), p of degree 3 fitted for the least largest
    // relative error (minimax), 2.1e-8 before rounding: a third of an ulp, where the Taylor
    // series needs ten terms for that.
    Reg p = simd::splat (8.053722655e-2f);
    p = p * z - simd::splat (1.387767872e-1f);
    p = p * z + simd::splat (1.997771002e-1f);
    p = p * z - simd::splat (3.333294914e-1f);
    Reg a = u + u * z * p;
    a = simd::select (upper, simd::splat (quarterPi) + a, a);

    // Undo the swap (pi/2 - a) and mirror for a negative x, including -0 (pi - a); the small
    // parts of pi/2 and pi keep the result accurate.
    a = simd::select (swap, (simd::splat (halfPi) - a) + simd::splat (halfPiLo), a);
    const Reg xNegative = simd::lessThan (simd::bitOr (simd::bitAnd (x, simd::fromBits (0x80000000u)), simd::splat (1.0f)), simd::zero());
    a = simd::select (xNegative, (simd::splat (pi) - a) + simd::splat (piLo), a);

    // The sign follows y; NaN in either input gives NaN.
    a = simd::bitOr (a, simd::bitAnd (y, simd::fromBits (0x80000000u)));
    if constexpr (special)
        a = simd::select (simd::bitOr (simd::isNan (x), simd::isNan (y)), x + y, a);
    return a;
}

inline Reg atan2 (Reg y, Reg x) noexcept
{
    // Registers without zeros over zeros, infinities or NaN (nearly all) skip the selects that
    // settle those; every lane's result is the same either way.
    const Reg ax = simd::absolute (x);
    const Reg ay = simd::absolute (y);
    const Reg largest = simd::splat (3.4028235e38f);
    const Reg special = simd::bitOr (simd::bitOr (simd::notLessEqual (ax, largest), simd::notLessEqual (ay, largest)),
                                     simd::bitAnd (simd::equal (ax, simd::zero()), simd::equal (ay, simd::zero())));
    if (simd::anyLane (special) != 0)
        return atan2Lanes<true> (y, x, ax, ay);
    return atan2Lanes<false> (y, x, ax, ay);
}
} // namespace vmath
} // namespace
