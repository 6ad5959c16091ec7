// Register helpers for one instruction set, chosen by the compiler flags of the including file:
// 8 lanes with -mavx, else 4 lanes (using SSE4.1 and SSE3 instructions where the flags allow).
//
// Include this inside the namespace of a translation unit built with its own -m flags, after
// <immintrin.h>. Everything here has internal linkage, so the linker can never hand a copy built
// for one instruction set to code of another. For the same reason files that include it call
// only intrinsics, C library functions and their own code: no inline function of a shared header
// (std::min, std::sin, ...) whose out-of-line copy could come from this file.

namespace
{
namespace simd
{
#if defined(__AVX__)

using Reg = __m256;
constexpr int lanes = 8;

inline Reg load (const float* p) noexcept { return _mm256_loadu_ps (p); }
inline void store (float* p, Reg v) noexcept { _mm256_storeu_ps (p, v); }
inline Reg splat (float x) noexcept { return _mm256_set1_ps (x); }
inline Reg zero() noexcept { return _mm256_setzero_ps(); }
inline Reg min (Reg a, Reg b) noexcept { return _mm256_min_ps (a, b); }
inline Reg max (Reg a, Reg b) noexcept { return _mm256_max_ps (a, b); }
inline Reg sqrt (Reg a) noexcept { return _mm256_sqrt_ps (a); }
inline Reg bitAnd (Reg a, Reg b) noexcept { return _mm256_and_ps (a, b); }
inline Reg bitOr (Reg a, Reg b) noexcept { return _mm256_or_ps (a, b); }
inline Reg bitXor (Reg a, Reg b) noexcept { return _mm256_xor_ps (a, b); }
inline Reg lessThan (Reg a, Reg b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
inline Reg greaterThan (Reg a, Reg b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
inline Reg equal (Reg a, Reg b) noexcept { return _mm256_cmp_ps (a, b, _CMP_EQ_OQ); }
inline Reg isNan (Reg a) noexcept { return _mm256_cmp_ps (a, a, _CMP_UNORD_Q); }
inline Reg notLessEqual (Reg a, Reg b) noexcept { return _mm256_cmp_ps (a, b, _CMP_NLE_UQ); }
inline int anyLane (Reg mask) noexcept { return _mm256_movemask_ps (mask); }
/** mask ? a : b, lane by lane, for masks from comparisons (all bits set or clear). Bitwise,
    because GCC rewrites a blend into an integer comparison that AVX lacks and splits into lanes. */
inline Reg select (Reg mask, Reg a, Reg b) noexcept { return _mm256_or_ps (_mm256_and_ps (mask, a), _mm256_andnot_ps (mask, b)); }
inline Reg floor (Reg a) noexcept { return _mm256_floor_ps (a); }
/** Rounds to the nearest integer (ties to even). */
inline Reg roundNearest (Reg a) noexcept { return _mm256_round_ps (a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
/** The float whose bit pattern is the integer value of a (a integral and within int range). */
inline Reg intValueAsBits (Reg a) noexcept { return _mm256_castsi256_ps (_mm256_cvttps_epi32 (a)); }
/** The integer value of a's bit pattern, as a float. */
inline Reg bitsAsIntValue (Reg a) noexcept { return _mm256_cvtepi32_ps (_mm256_castps_si256 (a)); }
inline Reg fromBits (uint32_t bits) noexcept { return _mm256_castsi256_ps (_mm256_set1_epi32 (static_cast<int> (bits))); }
/** Lanes in reverse order. */
inline Reg reverse (Reg a) noexcept { return _mm256_permute_ps (_mm256_permute2f128_ps (a, a, 1), 0x1B); }
/** [a0, a0, a2, a2, ...] */
inline Reg duplicateEven (Reg a) noexcept { return _mm256_moveldup_ps (a); }
/** [a1, a1, a3, a3, ...] */
inline Reg duplicateOdd (Reg a) noexcept { return _mm256_movehdup_ps (a); }
/** [a1, a0, a3, a2, ...] */
inline Reg swapPairs (Reg a) noexcept { return _mm256_permute_ps (a, 0xB1); }
/** [a0 - b0, a1 + b1, a2 - b2, ...] */
inline Reg subtractAddAlternate (Reg a, Reg b) noexcept { return _mm256_addsub_ps (a, b); }

/** lo, hi = a0 b0 a1 b1 ... (the first and the second half of the interleaved sequence). */
inline void interleave (Reg a, Reg b, Reg& lo, Reg& hi) noexcept
{
    const Reg t0 = _mm256_unpacklo_ps (a, b);
    const Reg t1 = _mm256_unpackhi_ps (a, b);
    lo = _mm256_permute2f128_ps (t0, t1, 0x20);
    hi = _mm256_permute2f128_ps (t0, t1, 0x31);
}

/** The inverse of interleave: a = even elements of (lo, hi), b = odd ones. */
inline void deinterleave (Reg lo, Reg hi, Reg& a, Reg& b) noexcept
{
    const Reg t0 = _mm256_permute2f128_ps (lo, hi, 0x20);
    const Reg t1 = _mm256_permute2f128_ps (lo, hi, 0x31);
    a = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (2, 0, 2, 0));
    b = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 1, 3, 1));
}

/** Interleaves four registers in groups of `group` lanes (1 or 4): o0 o1 o2 o3, read in order,
    hold y0's first group, y1's, y2's and y3's, then the second groups, and so on. */
inline void interleaveGroups4 (Reg& y0, Reg& y1, Reg& y2, Reg& y3, int group) noexcept
{
    if (group == 1)
    {
        const Reg t0 = _mm256_unpacklo_ps (y0, y1), t1 = _mm256_unpackhi_ps (y0, y1);
        const Reg t2 = _mm256_unpacklo_ps (y2, y3), t3 = _mm256_unpackhi_ps (y2, y3);
        const Reg u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
        const Reg u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        const Reg u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
        const Reg u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        y0 = _mm256_permute2f128_ps (u0, u1, 0x20);
        y1 = _mm256_permute2f128_ps (u2, u3, 0x20);
        y2 = _mm256_permute2f128_ps (u0, u1, 0x31);
        y3 = _mm256_permute2f128_ps (u2, u3, 0x31);
        return;
    }
    const Reg o0 = _mm256_permute2f128_ps (y0, y1, 0x20), o1 = _mm256_permute2f128_ps (y2, y3, 0x20);
    const Reg o2 = _mm256_permute2f128_ps (y0, y1, 0x31), o3 = _mm256_permute2f128_ps (y2, y3, 0x31);
    y0 = o0;
    y1 = o1;
    y2 = o2;
    y3 = o3;
}

// Memory access in reversed or interleaved lane order for the real FFT's bin passes. Loads swap
// the halves of a register as they read them, which saves the cross-lane shuffles.

/** The lanes of p[0 .. 7] in reverse order. */
inline Reg loadReversed (const float* p) noexcept
{
    const Reg swapped = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p + 4)), _mm_loadu_ps (p), 1);
    return _mm256_permute_ps (swapped, _MM_SHUFFLE (0, 1, 2, 3));
}

/** p[0 .. 7] = the lanes of a in reverse order. */
inline void storeReversed (float* p, Reg a) noexcept { _mm256_storeu_ps (p, reverse (a)); }

/** a = p[0], p[2], ... p[14]; b = p[1], p[3], ... p[15]. */
inline void loadDeinterleaved (const float* p, Reg& a, Reg& b) noexcept
{
    const Reg t0 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p)), _mm_loadu_ps (p + 8), 1);
    const Reg t1 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p + 4)), _mm_loadu_ps (p + 12), 1);
    a = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (2, 0, 2, 0));
    b = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 1, 3, 1));
}

/** As loadDeinterleaved with the lanes of a and b in reverse order: a = p[14], p[12], ... p[0]. */
inline void loadDeinterleavedReversed (const float* p, Reg& a, Reg& b) noexcept
{
    const Reg t0 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p + 12)), _mm_loadu_ps (p + 4), 1);
    const Reg t1 = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p + 8)), _mm_loadu_ps (p), 1);
    a = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (0, 2, 0, 2));
    b = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 3, 1, 3));
}

/** p[0 .. 15] = a0 b0 a1 b1 ... a7 b7 (whole-register stores: stores are the scarcer port). */
inline void storeInterleaved (float* p, Reg a, Reg b) noexcept
{
    const Reg lo = _mm256_unpacklo_ps (a, b), hi = _mm256_unpackhi_ps (a, b);
    _mm256_storeu_ps (p, _mm256_permute2f128_ps (lo, hi, 0x20));
    _mm256_storeu_ps (p + 8, _mm256_permute2f128_ps (lo, hi, 0x31));
}

/** p[0 .. 15] = a7 b7 a6 b6 ... a0 b0. */
inline void storeInterleavedReversed (float* p, Reg a, Reg b) noexcept
{
    const Reg ra = _mm256_permute_ps (a, _MM_SHUFFLE (0, 1, 2, 3)), rb = _mm256_permute_ps (b, _MM_SHUFFLE (0, 1, 2, 3));
    const Reg lo = _mm256_unpacklo_ps (ra, rb), hi = _mm256_unpackhi_ps (ra, rb);
    _mm256_storeu_ps (p, _mm256_permute2f128_ps (lo, hi, 0x31));
    _mm256_storeu_ps (p + 8, _mm256_permute2f128_ps (lo, hi, 0x20));
}

/** The sum of the lanes, always added in the same order. */
inline float sumLanes (Reg a) noexcept
{
    __m128 s = _mm_add_ps (_mm256_castps256_ps128 (a), _mm256_extractf128_ps (a, 1));
    s = _mm_add_ps (s, _mm_movehl_ps (s, s));
    s = _mm_add_ss (s, _mm_shuffle_ps (s, s, 1));
    return _mm_cvtss_f32 (s);
}

inline float maxLanes (Reg a) noexcept
{
    __m128 s = _mm_max_ps (_mm256_castps256_ps128 (a), _mm256_extractf128_ps (a, 1));
    s = _mm_max_ps (s, _mm_movehl_ps (s, s));
    s = _mm_max_ss (s, _mm_shuffle_ps (s, s, 1));
    return _mm_cvtss_f32 (s);
}

inline float minLanes (Reg a) noexcept
{
    __m128 s = _mm_min_ps (_mm256_castps256_ps128 (a), _mm256_extractf128_ps (a, 1));
    s = _mm_min_ps (s, _mm_movehl_ps (s, s));
    s = _mm_min_ss (s, _mm_shuffle_ps (s, s, 1));
    return _mm_cvtss_f32 (s);
}

#else

using Reg = __m128;
constexpr int lanes = 4;

inline Reg load (const float* p) noexcept { return _mm_loadu_ps (p); }
inline void store (float* p, Reg v) noexcept { _mm_storeu_ps (p, v); }
inline Reg splat (float x) noexcept { return _mm_set1_ps (x); }
inline Reg zero() noexcept { return _mm_setzero_ps(); }
inline Reg min (Reg a, Reg b) noexcept { return _mm_min_ps (a, b); }
inline Reg max (Reg a, Reg b) noexcept { return _mm_max_ps (a, b); }
inline Reg sqrt (Reg a) noexcept { return _mm_sqrt_ps (a); }
inline Reg bitAnd (Reg a, Reg b) noexcept { return _mm_and_ps (a, b); }
inline Reg bitOr (Reg a, Reg b) noexcept { return _mm_or_ps (a, b); }
inline Reg bitXor (Reg a, Reg b) noexcept { return _mm_xor_ps (a, b); }
inline Reg lessThan (Reg a, Reg b) noexcept { return _mm_cmplt_ps (a, b); }
inline Reg greaterThan (Reg a, Reg b) noexcept { return _mm_cmpgt_ps (a, b); }
inline Reg equal (Reg a, Reg b) noexcept { return _mm_cmpeq_ps (a, b); }
inline Reg isNan (Reg a) noexcept { return _mm_cmpunord_ps (a, a); }
inline Reg notLessEqual (Reg a, Reg b) noexcept { return _mm_cmpnle_ps (a, b); }
inline int anyLane (Reg mask) noexcept { return _mm_movemask_ps (mask); }
inline Reg fromBits (uint32_t bits) noexcept { return _mm_castsi128_ps (_mm_set1_epi32 (static_cast<int> (bits))); }

/** mask ? a : b, lane by lane, for masks from comparisons (all bits set or clear). */
inline Reg select (Reg mask, Reg a, Reg b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

inline Reg floor (Reg a) noexcept
{
   #if defined(__SSE4_1__)
    return _mm_floor_ps (a);
   #else
    // Truncate, step down where that rounded up, and keep values that are already integral
    // (2^23 and beyond), infinite or NaN. The sign of a zero result follows a, as floorf does.
    Reg t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (a));
    t = _mm_sub_ps (t, _mm_and_ps (_mm_cmpgt_ps (t, a), _mm_set1_ps (1.0f)));
    t = _mm_or_ps (t, _mm_and_ps (a, fromBits (0x80000000u)));
    const Reg magnitude = _mm_and_ps (a, fromBits (0x7fffffffu));
    return select (_mm_cmplt_ps (magnitude, _mm_set1_ps (8388608.0f)), t, a);
   #endif
}

inline Reg roundNearest (Reg a) noexcept
{
   #if defined(__SSE4_1__)
    return _mm_round_ps (a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
   #else
    // The conversion rounds to nearest (the default rounding mode); callers keep a within int range.
    return _mm_cvtepi32_ps (_mm_cvtps_epi32 (a));
   #endif
}

inline Reg intValueAsBits (Reg a) noexcept { return _mm_castsi128_ps (_mm_cvttps_epi32 (a)); }
inline Reg bitsAsIntValue (Reg a) noexcept { return _mm_cvtepi32_ps (_mm_castps_si128 (a)); }
inline Reg reverse (Reg a) noexcept { return _mm_shuffle_ps (a, a, _MM_SHUFFLE (0, 1, 2, 3)); }
inline Reg swapPairs (Reg a) noexcept { return _mm_shuffle_ps (a, a, _MM_SHUFFLE (2, 3, 0, 1)); }

inline Reg duplicateEven (Reg a) noexcept
{
   #if defined(__SSE3__)
    return _mm_moveldup_ps (a);
   #else
    return _mm_shuffle_ps (a, a, _MM_SHUFFLE (2, 2, 0, 0));
   #endif
}

inline Reg duplicateOdd (Reg a) noexcept
{
   #if defined(__SSE3__)
    return _mm_movehdup_ps (a);
   #else
    return _mm_shuffle_ps (a, a, _MM_SHUFFLE (3, 3, 1, 1));
   #endif
}

inline Reg subtractAddAlternate (Reg a, Reg b) noexcept
{
   #if defined(__SSE3__)
    return _mm_addsub_ps (a, b);
   #else
    // a + (-b) is exactly a - b, so both forms give the same bits.
    return _mm_add_ps (a, _mm_xor_ps (b, _mm_castsi128_ps (_mm_set_epi32 (0, static_cast<int> (0x80000000u), 0, static_cast<int> (0x80000000u)))));
   #endif
}

inline void interleave (Reg a, Reg b, Reg& lo, Reg& hi) noexcept
{
    lo = _mm_unpacklo_ps (a, b);
    hi = _mm_unpackhi_ps (a, b);
}

inline void deinterleave (Reg lo, Reg hi, Reg& a, Reg& b) noexcept
{
    a = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
    b = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
}

/** Interleaves four registers lane by lane (group 1, the only group below 4 lanes): o0 o1 o2 o3,
    read in order, hold y0[0] y1[0] y2[0] y3[0] y0[1] ... */
inline void interleaveGroups4 (Reg& y0, Reg& y1, Reg& y2, Reg& y3, int) noexcept
{
    const Reg t0 = _mm_unpacklo_ps (y0, y1), t1 = _mm_unpackhi_ps (y0, y1);
    const Reg t2 = _mm_unpacklo_ps (y2, y3), t3 = _mm_unpackhi_ps (y2, y3);
    y0 = _mm_movelh_ps (t0, t2);
    y1 = _mm_movehl_ps (t2, t0);
    y2 = _mm_movelh_ps (t1, t3);
    y3 = _mm_movehl_ps (t3, t1);
}

// Memory access in reversed or interleaved lane order, as in the 8-lane branch above.

inline Reg loadReversed (const float* p) noexcept { return reverse (_mm_loadu_ps (p)); }
inline void storeReversed (float* p, Reg a) noexcept { _mm_storeu_ps (p, reverse (a)); }

inline void loadDeinterleaved (const float* p, Reg& a, Reg& b) noexcept
{
    deinterleave (_mm_loadu_ps (p), _mm_loadu_ps (p + 4), a, b);
}

inline void loadDeinterleavedReversed (const float* p, Reg& a, Reg& b) noexcept
{
    const Reg lo = _mm_loadu_ps (p), hi = _mm_loadu_ps (p + 4);
    a = _mm_shuffle_ps (hi, lo, _MM_SHUFFLE (0, 2, 0, 2));
    b = _mm_shuffle_ps (hi, lo, _MM_SHUFFLE (1, 3, 1, 3));
}

inline void storeInterleaved (float* p, Reg a, Reg b) noexcept
{
    _mm_storeu_ps (p, _mm_unpacklo_ps (a, b));
    _mm_storeu_ps (p + 4, _mm_unpackhi_ps (a, b));
}

inline void storeInterleavedReversed (float* p, Reg a, Reg b) noexcept
{
    const Reg lo = _mm_unpacklo_ps (a, b), hi = _mm_unpackhi_ps (a, b);
    _mm_storeu_ps (p, _mm_shuffle_ps (hi, hi, _MM_SHUFFLE (1, 0, 3, 2)));
    _mm_storeu_ps (p + 4, _mm_shuffle_ps (lo, lo, _MM_SHUFFLE (1, 0, 3, 2)));
}

inline float sumLanes (Reg s) noexcept
{
    s = _mm_add_ps (s, _mm_movehl_ps (s, s));
    s = _mm_add_ss (s, _mm_shuffle_ps (s, s, 1));
    return _mm_cvtss_f32 (s);
}

inline float maxLanes (Reg s) noexcept
{
    s = _mm_max_ps (s, _mm_movehl_ps (s, s));
    s = _mm_max_ss (s, _mm_shuffle_ps (s, s, 1));
    return _mm_cvtss_f32 (s);
}

inline float minLanes (Reg s) noexcept
{
    s = _mm_min_ps (s, _mm_movehl_ps (s, s));
    s = _mm_min_ss (s, _mm_shuffle_ps (s, s, 1));
    return _mm_cvtss_f32 (s);
}

#endif

inline Reg absolute (Reg a) noexcept { return bitAnd (a, fromBits (0x7fffffffu)); }
inline Reg negate (Reg a) noexcept { return bitXor (a, fromBits (0x80000000u)); }

/** True when [a, a + n) and [b, b + n) share elements without being the same array; such
    arguments are processed element by element in index order. */
inline bool partlyOverlap (const float* a, const float* b, int n) noexcept
{
    return a != b && a < b + n && b < a + n;
}
} // namespace simd
} // namespace
