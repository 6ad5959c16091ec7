// The real and complex vector operations of one kit variant (declared in VectorKitOps.inc).
// Included inside the variant's namespace after SimdVec.inl and KitMath.inl.

namespace
{
constexpr float infinity = __builtin_inff();

/** The number of leading elements of dst to handle one by one so that the rest starts on a
    register-size boundary (unaligned register stores that cross cache lines cost twice). */
inline int elementsBeforeAlignment (const float* dst, int n) noexcept
{
    constexpr uintptr_t registerBytes = sizeof (simd::Reg);
    const auto address = reinterpret_cast<uintptr_t> (dst);
    if (address % sizeof (float) != 0)
        return 0;
    const int head = static_cast<int> (((registerBytes - address % registerBytes) % registerBytes) / sizeof (float));
    return head < n ? head : n;
}

/** Calls scalarOp (i) up to the first register boundary of the written array dst, vectorOp (i)
    for every whole register after it (two per loop step), and scalarOp (i) for the rest. Every
    element must be computed by the same operations either way: which elements take which path
    depends on where dst lies in memory, so a scalarOp that differed from its vectorOp in the last
    place would make the same input give different results from run to run. */
template <typename VectorOp, typename ScalarOp>
inline void forEachBlock (int n, const float* dst, VectorOp&& vectorOp, ScalarOp&& scalarOp) noexcept
{
    int i = 0;
    for (const int head = elementsBeforeAlignment (dst, n); i < head; ++i)
        scalarOp (i);
    for (; i + 2 * simd::lanes <= n; i += 2 * simd::lanes)
    {
        vectorOp (i);
        vectorOp (i + simd::lanes);
    }
    for (; i + simd::lanes <= n; i += simd::lanes)
        vectorOp (i);
    for (; i < n; ++i)
        scalarOp (i);
}

/** For the functions whose vector form is an approximation of their own: op (in, out) computes
    one register of results (one float each) from inFloats registers of input, for every whole
    register from the first element on and once more for the last partial register on copies
    padded with zeros. Every element so gets the vector form's value, wherever the arrays lie.
    A register's input is read before its output is written, so the output may lie over the
    input where the function's declaration allows it. */
template <int inFloats, typename RegisterOp>
inline void throughRegisters (const float* src, float* dst, int n, RegisterOp&& op) noexcept
{
    int i = 0;
    for (; i + simd::lanes <= n; i += simd::lanes)
        op (src + inFloats * i, dst + i);
    if (i >= n)
        return;

    float in[inFloats * simd::lanes] = {};
    float out[simd::lanes];
    const int rest = n - i;
    for (int j = 0; j < inFloats * rest; ++j)
        in[j] = src[inFloats * i + j];
    op (in, out);
    for (int j = 0; j < rest; ++j)
        dst[i + j] = out[j];
}

/** The sum of term (i) over all elements: four register accumulators, then their lanes, then
    the remaining elements in index order. */
template <typename VectorTerm, typename ScalarTerm>
inline float sumOf (int n, VectorTerm&& vectorTerm, ScalarTerm&& scalarTerm) noexcept
{
    constexpr int step = 4 * simd::lanes;
    simd::Reg acc0 = simd::zero(), acc1 = simd::zero(), acc2 = simd::zero(), acc3 = simd::zero();
    int i = 0;
    for (; i + step <= n; i += step)
    {
        acc0 = acc0 + vectorTerm (i);
        acc1 = acc1 + vectorTerm (i + simd::lanes);
        acc2 = acc2 + vectorTerm (i + 2 * simd::lanes);
        acc3 = acc3 + vectorTerm (i + 3 * simd::lanes);
    }
    for (; i + simd::lanes <= n; i += simd::lanes)
        acc0 = acc0 + vectorTerm (i);

    float sum = simd::sumLanes ((acc0 + acc1) + (acc2 + acc3));
    for (; i < n; ++i)
        sum += scalarTerm (i);
    return sum;
}

/** The index of the first element equal to value, or -1. */
inline int firstIndexOf (const float* src, int n, float value) noexcept
{
    const simd::Reg target = simd::splat (value);
    int i = 0;
    for (; i + simd::lanes <= n; i += simd::lanes)
    {
        const int hits = simd::anyLane (simd::equal (simd::load (src + i), target));
        if (hits != 0)
            return i + __builtin_ctz (static_cast<unsigned> (hits));
    }
    for (; i < n; ++i)
        if (src[i] == value)
            return i;
    return -1;
}

/** Writes the element at the first occurrence of value, or NaN and 0 when there is none. */
inline void reportFirst (const float* src, int n, float value, float* result, int* index) noexcept
{
    const int found = firstIndexOf (src, n, value);
    *index = found < 0 ? 0 : found;
    // The element itself, so that -0 and +0 come back as stored.
    *result = found < 0 ? __builtin_nanf ("") : src[found];
}

/** Applies op to whole registers of srcDst and the other operand, or element by element in index
    order when the two partly overlap. */
template <typename VectorOp, typename ScalarOp>
inline void binaryInPlace (float* srcDst, const float* src, int n, VectorOp&& vectorOp, ScalarOp&& scalarOp) noexcept
{
    if (simd::partlyOverlap (srcDst, src, n))
    {
        for (int i = 0; i < n; ++i)
            scalarOp (i);
        return;
    }
    forEachBlock (n, srcDst, vectorOp, scalarOp);
}

inline void multiplyComplexPair (float* dst, const float* src, int i) noexcept
{
    const float dr = dst[i], di = dst[i + 1], sr = src[i], si = src[i + 1];
    dst[i] = dr * sr - di * si;
    dst[i + 1] = dr * si + di * sr;
}
} // namespace

void zero (float* dst, int n) noexcept
{
    forEachBlock (n, dst, [=] (int i) { simd::store (dst + i, simd::zero()); },
                  [=] (int i) { dst[i] = 0.0f; });
}

void maxIndex (const float* src, int n, float* max, int* index) noexcept
{
    // Largest value first (a NaN element never replaces the accumulator), then its first index.
    simd::Reg acc = simd::splat (-infinity);
    int i = 0;
    for (; i + simd::lanes <= n; i += simd::lanes)
        acc = simd::max (simd::load (src + i), acc);
    float best = simd::maxLanes (acc);
    for (; i < n; ++i)
        if (src[i] > best)
            best = src[i];
    reportFirst (src, n, best, max, index);
}

void minIndex (const float* src, int n, float* min, int* index) noexcept
{
    simd::Reg acc = simd::splat (infinity);
    int i = 0;
    for (; i + simd::lanes <= n; i += simd::lanes)
        acc = simd::min (simd::load (src + i), acc);
    float best = simd::minLanes (acc);
    for (; i < n; ++i)
        if (src[i] < best)
            best = src[i];
    reportFirst (src, n, best, min, index);
}

void mean (const float* src, int n, float* result) noexcept
{
    const float sum = sumOf (n, [=] (int i) { return simd::load (src + i); },
                             [=] (int i) { return src[i]; });
    *result = sum / static_cast<float> (n);
}

void standardDeviation (const float* src, int n, float* result) noexcept
{
    float average = 0.0f;
    mean (src, n, &average);
    const simd::Reg m = simd::splat (average);
    const float squares = sumOf (n, [=] (int i) { const auto d = simd::load (src + i) - m; return d * d; },
                                 [=] (int i) { const float d = src[i] - average; return d * d; });
    *result = sqrtf (squares / static_cast<float> (n - 1));
}

void normL2 (const float* src, int n, float* result) noexcept
{
    const float squares = sumOf (n, [=] (int i) { const auto x = simd::load (src + i); return x * x; },
                                 [=] (int i) { return src[i] * src[i]; });
    *result = sqrtf (squares);
}

void maxEvery (float* srcDst, const float* src, int n) noexcept
{
    // max (a, b) answers a > b ? a : b, the generic comparison including NaN.
    binaryInPlace (srcDst, src, n,
                   [=] (int i) { simd::store (srcDst + i, simd::max (simd::load (srcDst + i), simd::load (src + i))); },
                   [=] (int i) { srcDst[i] = srcDst[i] > src[i] ? srcDst[i] : src[i]; });
}

void add (float* srcDst, const float* src, int n) noexcept
{
    binaryInPlace (srcDst, src, n,
                   [=] (int i) { simd::store (srcDst + i, simd::load (srcDst + i) + simd::load (src + i)); },
                   [=] (int i) { srcDst[i] += src[i]; });
}

void addConstant (float* srcDst, float value, int n) noexcept
{
    const simd::Reg v = simd::splat (value);
    forEachBlock (n, srcDst, [=] (int i) { simd::store (srcDst + i, simd::load (srcDst + i) + v); },
                  [=] (int i) { srcDst[i] += value; });
}

void subtract (float* srcDst, const float* src, int n) noexcept
{
    binaryInPlace (srcDst, src, n,
                   [=] (int i) { simd::store (srcDst + i, simd::load (srcDst + i) - simd::load (src + i)); },
                   [=] (int i) { srcDst[i] -= src[i]; });
}

void multiply (float* srcDst, const float* src, int n) noexcept
{
    binaryInPlace (srcDst, src, n,
                   [=] (int i) { simd::store (srcDst + i, simd::load (srcDst + i) * simd::load (src + i)); },
                   [=] (int i) { srcDst[i] *= src[i]; });
}

void multiplyConstant (float* srcDst, float value, int n) noexcept
{
    const simd::Reg v = simd::splat (value);
    forEachBlock (n, srcDst, [=] (int i) { simd::store (srcDst + i, simd::load (srcDst + i) * v); },
                  [=] (int i) { srcDst[i] *= value; });
}

void divide (float* srcDst, const float* src, int n) noexcept
{
    binaryInPlace (srcDst, src, n,
                   [=] (int i) { simd::store (srcDst + i, simd::load (srcDst + i) / simd::load (src + i)); },
                   [=] (int i) { srcDst[i] /= src[i]; });
}

void addProduct (const float* a, const float* b, float* srcDst, int n) noexcept
{
    const auto scalar = [=] (int i) { srcDst[i] += a[i] * b[i]; };
    if (simd::partlyOverlap (srcDst, a, n) || simd::partlyOverlap (srcDst, b, n))
    {
        for (int i = 0; i < n; ++i)
            scalar (i);
        return;
    }
    forEachBlock (n, srcDst, [=] (int i) { simd::store (srcDst + i, simd::load (srcDst + i) + simd::load (a + i) * simd::load (b + i)); },
                  scalar);
}

void absolute (float* srcDst, int n) noexcept
{
    forEachBlock (n, srcDst, [=] (int i) { simd::store (srcDst + i, simd::absolute (simd::load (srcDst + i))); },
                  [=] (int i) { srcDst[i] = __builtin_fabsf (srcDst[i]); });
}

void exponential (float* srcDst, int n) noexcept
{
    throughRegisters<1> (srcDst, srcDst, n, [] (const float* in, float* out) { simd::store (out, vmath::exp (simd::load (in))); });
}

void squareRoot (float* srcDst, int n) noexcept
{
    forEachBlock (n, srcDst, [=] (int i) { simd::store (srcDst + i, simd::sqrt (simd::load (srcDst + i))); },
                  [=] (int i) { srcDst[i] = sqrtf (srcDst[i]); });
}

void naturalLog (float* srcDst, int n) noexcept
{
    throughRegisters<1> (srcDst, srcDst, n, [] (const float* in, float* out) { simd::store (out, vmath::ln (simd::load (in))); });
}

void thresholdBelow (float* srcDst, int n, float level, float value) noexcept
{
    const simd::Reg l = simd::splat (level), v = simd::splat (value);
    forEachBlock (n, srcDst, [=] (int i) { const auto x = simd::load (srcDst + i); simd::store (srcDst + i, simd::select (simd::lessThan (x, l), v, x)); },
                  [=] (int i) { if (srcDst[i] < level) srcDst[i] = value; });
}

void thresholdAbove (float* srcDst, int n, float level, float value) noexcept
{
    const simd::Reg l = simd::splat (level), v = simd::splat (value);
    forEachBlock (n, srcDst, [=] (int i) { const auto x = simd::load (srcDst + i); simd::store (srcDst + i, simd::select (simd::greaterThan (x, l), v, x)); },
                  [=] (int i) { if (srcDst[i] > level) srcDst[i] = value; });
}

void dotProduct (const float* a, const float* b, int n, float* result) noexcept
{
    *result = sumOf (n, [=] (int i) { return simd::load (a + i) * simd::load (b + i); },
                     [=] (int i) { return a[i] * b[i]; });
}

void sinCos (const float* src, float* sines, float* cosines, int n) noexcept
{
    // The polynomials for every lane, then the C library for each lane beyond the reduction's
    // range: an element's result never depends on its neighbours in a register. The arguments
    // are kept aside first, since the sines may be written over them.
    const auto registerOp = [] (const float* x, float* s, float* c)
    {
        const simd::Reg arguments = simd::load (x);
        float kept[simd::lanes];
        const bool library = vmath::sinCosNeedsLibrary (arguments);
        if (library)
            simd::store (kept, arguments);
        simd::Reg sine, cosine;
        vmath::sinCosReduced (arguments, sine, cosine);
        simd::store (s, sine);
        simd::store (c, cosine);
        if (library)
            for (int j = 0; j < simd::lanes; ++j)
                if (! (__builtin_fabsf (kept[j]) <= vmath::sinCosReductionLimit))
                {
                    s[j] = sinf (kept[j]);
                    c[j] = cosf (kept[j]);
                }
    };

    int i = 0;
    for (; i + simd::lanes <= n; i += simd::lanes)
        registerOp (src + i, sines + i, cosines + i);
    if (i >= n)
        return;

    float x[simd::lanes] = {}, s[simd::lanes], c[simd::lanes];
    const int rest = n - i;
    for (int j = 0; j < rest; ++j)
        x[j] = src[i + j];
    registerOp (x, s, c);
    for (int j = 0; j < rest; ++j)
    {
        sines[i + j] = s[j];
        cosines[i + j] = c[j];
    }
}

void complexMagnitude (const float* src, float* magnitudes, int n) noexcept
{
    // Each register's input is read before its output is written, and the output of element i
    // lies at or below input element i, so the output may start at src or src + 1.
    forEachBlock (n, magnitudes, [=] (int i)
                  {
                      simd::Reg re, im;
                      simd::deinterleave (simd::load (src + 2 * i), simd::load (src + 2 * i + simd::lanes), re, im);
                      simd::store (magnitudes + i, simd::sqrt (re * re + im * im));
                  },
                  [=] (int i)
                  {
                      const float re = src[2 * i], im = src[2 * i + 1];
                      magnitudes[i] = sqrtf (re * re + im * im);
                  });
}

void complexPhase (const float* src, float* phases, int n) noexcept
{
    throughRegisters<2> (src, phases, n, [] (const float* in, float* out)
                         {
                             simd::Reg re, im;
                             simd::deinterleave (simd::load (in), simd::load (in + simd::lanes), re, im);
                             simd::store (out, vmath::atan2 (im, re));
                         });
}

void complexAdd (const float* src1, const float* src2, float* dst, int n) noexcept
{
    const int floats = 2 * n;
    const auto scalar = [=] (int i) { dst[i] = src1[i] + src2[i]; };
    if (simd::partlyOverlap (dst, src1, floats) || simd::partlyOverlap (dst, src2, floats))
    {
        for (int i = 0; i < floats; ++i)
            scalar (i);
        return;
    }
    forEachBlock (floats, dst, [=] (int i) { simd::store (dst + i, simd::load (src1 + i) + simd::load (src2 + i)); }, scalar);
}

void complexSubtract (const float* src1, const float* src2, float* dst, int n) noexcept
{
    const int floats = 2 * n;
    const auto scalar = [=] (int i) { dst[i] = src2[i] - src1[i]; };
    if (simd::partlyOverlap (dst, src1, floats) || simd::partlyOverlap (dst, src2, floats))
    {
        for (int i = 0; i < floats; ++i)
            scalar (i);
        return;
    }
    forEachBlock (floats, dst, [=] (int i) { simd::store (dst + i, simd::load (src2 + i) - simd::load (src1 + i)); }, scalar);
}

void multiplyPackedSpectra (const float* src, float* srcDst, int length) noexcept
{
    if (length < 1)
        return;

    srcDst[0] *= src[0];
    if (length < 2)
        return;
    srcDst[1] *= src[1];

    // Complex pairs from index 2; (dr + i di)(sr + i si) = (dr sr - di si) + i (dr si + di sr).
    const int pairFloats = (length - 2) & ~1;
    float* dst = srcDst + 2;
    const float* other = src + 2;
    if (simd::partlyOverlap (dst, other, pairFloats))
    {
        for (int i = 0; i < pairFloats; i += 2)
            multiplyComplexPair (dst, other, i);
    }
    else
    {
        int i = 0;
        for (; i + simd::lanes <= pairFloats; i += simd::lanes)
        {
            const auto d = simd::load (dst + i);
            const auto s = simd::load (other + i);
            const auto straight = d * simd::duplicateEven (s);
            const auto crossed = simd::swapPairs (d) * simd::duplicateOdd (s);
            simd::store (dst + i, simd::subtractAddAlternate (straight, crossed));
        }
        for (; i < pairFloats; i += 2)
            multiplyComplexPair (dst, other, i);
    }

    if (((length - 2) & 1) != 0)
        srcDst[length - 1] *= src[length - 1];
}
