// The kit's real FFT for one variant. Included inside the variant's namespace after SimdVec.inl.
//
// A real frame of N samples is transformed as N/2 complex values z[j] = x[2j] + i x[2j+1]: a
// complex FFT of size M = N/2 (Stockham's self-sorting radix-4 passes on separate real and
// imaginary arrays, one radix-2 pass at the end when log2 M is odd), then one pass that splits
// the even and odd halves and combines them into the packed spectrum. The inverse undoes that
// pass and runs the same complex FFT with real and imaginary parts exchanged (which turns it into
// the inverse transform). Twiddle factors are computed in double precision once, at init.
//
// Memory traffic, not arithmetic, sets the pace once the data outgrows the first-level cache,
// so the passes touch it as few times as they can: the first pass reads the frame's pairs
// itself, the inverse's last pass writes the frame itself, large transforms run two radix-4
// passes at a time, and the split pass makes each mirrored pair of bins from one read of both.
// Every one of these does the arithmetic of the plain passes in the same order, so the results
// are the same to the bit.

namespace
{
namespace fft
{
// Radix-4 passes of the largest size, plus one.
constexpr int maxStages = maxFftOrder / 2 + 1;
// Every table and buffer starts on a cache line.
constexpr size_t tableAlignment = 64;
// Below this many complex values per register the vector passes have no whole registers to work
// on; such small transforms run the same passes one value at a time.
constexpr int minVectorHalfSize = 4 * simd::lanes;
// From this many complex values on, the four work arrays (64 KB) outgrow a core's first-level
// cache and every pass goes out to the second level; there two passes in one (radix4PassPair)
// save that trip. Below it the pair only costs registers.
constexpr int minPairedHalfSize = 4096;
/** A scale the forward transform folds into its halving exactly: a power of two whose half is a
    normal float. */
bool foldableScale (float scale) noexcept
{
    int exponent = 0;
    return scale > 0.0f && frexpf (scale, &exponent) == 0.5f && exponent >= -124 && exponent <= 128;
}
} // namespace fft
} // namespace

/** One radix-4 pass: sub-transforms of size 4 * quarter at stride `stride`. */
struct RealFftStage
{
    int stride;
    int quarter;
    // Twiddles w^p, w^2p, w^3p (w = e^(-2 pi i / (4 quarter))) as six arrays (re, im of each) of
    // `length` floats: one entry per p, or, when the stride is below the register width, one per
    // element of a quarter of the data (p repeated stride times) so whole registers load them.
    // Null in the last pass, where all are 1.
    const float* twiddles;
    int length;
    bool perElement;
};

struct RealFftSpec
{
    int order;
    int size;        // N
    int half;        // M = N / 2
    int lanes;       // register width the tables are laid out for (1 for small sizes)
    int stageCount;  // radix-4 passes
    bool radix2Last;
    RealFftStage stages[fft::maxStages];
    const float* postCos;   // cos (2 pi k / N), k = 0 .. M - 1
    const float* postSin;   // sin (2 pi k / N)
};

namespace
{
namespace fft
{
size_t alignUp (size_t value) { return (value + tableAlignment - 1) & ~(tableAlignment - 1); }

float* alignedFloats (void* memory)
{
    return reinterpret_cast<float*> (alignUp (reinterpret_cast<size_t> (memory)));
}

int lanesForHalfSize (int half) { return half >= minVectorHalfSize ? simd::lanes : 1; }

/** Lays out the transform setup (its struct, then the tables) from base, or only counts when it is null;
    returns the bytes used. Fills the tables when fill is set. */
size_t layOut (int order, RealFftSpec* spec, char* base, bool fill)
{
    const int size = 1 << order;
    const int half = size / 2;
    const int lanes = lanesForHalfSize (half);
    constexpr double twoPi = 6.283185307179586476925286766559;

    size_t offset = alignUp (sizeof (RealFftSpec));
    const auto takeFloats = [&] (size_t count) -> float*
    {
        float* table = base != nullptr ? reinterpret_cast<float*> (base + offset) : nullptr;
        offset = alignUp (offset + count * sizeof (float));
        return table;
    };

    int stageCount = 0;
    for (int stride = 1; half / stride >= 4; stride *= 4)
    {
        const int quarter = half / stride / 4;
        const bool last = quarter == 1;
        const bool perElement = stride < lanes;
        const int length = last ? 0 : (perElement ? half / 4 : quarter);
        float* table = last ? nullptr : takeFloats (6 * static_cast<size_t> (length));

        if (spec != nullptr)
            spec->stages[stageCount] = { stride, quarter, table, length, perElement };

        if (fill && table != nullptr)
        {
            for (int i = 0; i < length; ++i)
            {
                const int p = perElement ? i / stride : i;
                for (int power = 1; power <= 3; ++power)
                {
                    const double angle = -twoPi * power * p / (4.0 * quarter);
                    table[(2 * power - 2) * length + i] = static_cast<float> (cos (angle));
                    table[(2 * power - 1) * length + i] = static_cast<float> (sin (angle));
                }
            }
        }
        ++stageCount;
    }

    float* postCos = takeFloats (static_cast<size_t> (half));
    float* postSin = takeFloats (static_cast<size_t> (half));
    if (fill)
    {
        for (int k = 0; k < half; ++k)
        {
            postCos[k] = static_cast<float> (cos (twoPi * k / size));
            postSin[k] = static_cast<float> (sin (twoPi * k / size));
        }
    }

    if (spec != nullptr)
    {
        spec->order = order;
        spec->size = size;
        spec->half = half;
        spec->lanes = lanes;
        spec->stageCount = stageCount;
        spec->radix2Last = (order - 1) % 2 != 0;
        spec->postCos = postCos;
        spec->postSin = postSin;
    }
    return offset + tableAlignment;   // room to align the base itself
}

/** The distance between the starts of the work arrays: each array of M floats, rounded up to
    whole cache lines, plus a quarter of a 4 KB page. A pass reads and writes values a multiple
    of 4 KB apart in all four arrays at once; the shift puts them into different cache sets,
    where they would otherwise all compete for the ways of one. */
size_t workArrayStride (int half)
{
    constexpr size_t setShift = 1024;
    return alignUp (static_cast<size_t> (half) * sizeof (float)) + setShift;
}

/** Work memory: two pairs of real and imaginary arrays of M floats. */
size_t workBytes (int order)
{
    return 4 * workArrayStride (1 << (order - 1)) + tableAlignment;
}

/** Register access for the passes: whole registers, or one float at a time for small sizes. */
struct VectorLanes
{
    using R = simd::Reg;
    static constexpr int lanes = simd::lanes;
    static R load (const float* p) noexcept { return simd::load (p); }
    static void store (float* p, R v) noexcept { simd::store (p, v); }
    static R splat (float x) noexcept { return simd::splat (x); }
    static R loadReversed (const float* p) noexcept { return simd::loadReversed (p); }
    static void storeReversed (float* p, R v) noexcept { simd::storeReversed (p, v); }
    static void loadDeinterleaved (const float* p, R& a, R& b) noexcept { simd::loadDeinterleaved (p, a, b); }
    static void loadDeinterleavedReversed (const float* p, R& a, R& b) noexcept { simd::loadDeinterleavedReversed (p, a, b); }
    static void storeInterleaved (float* p, R a, R b) noexcept { simd::storeInterleaved (p, a, b); }
    static void storeInterleavedReversed (float* p, R a, R b) noexcept { simd::storeInterleavedReversed (p, a, b); }
    static void interleave (R a, R b, R& lo, R& hi) noexcept { simd::interleave (a, b, lo, hi); }
    static void deinterleave (R lo, R hi, R& a, R& b) noexcept { simd::deinterleave (lo, hi, a, b); }
};

struct SingleLane
{
    using R = float;
    static constexpr int lanes = 1;
    static R load (const float* p) noexcept { return *p; }
    static void store (float* p, R v) noexcept { *p = v; }
    static R splat (float x) noexcept { return x; }
    static R loadReversed (const float* p) noexcept { return *p; }
    static void storeReversed (float* p, R v) noexcept { *p = v; }
    static void loadDeinterleaved (const float* p, R& a, R& b) noexcept
    {
        a = p[0];
        b = p[1];
    }
    static void loadDeinterleavedReversed (const float* p, R& a, R& b) noexcept { loadDeinterleaved (p, a, b); }
    static void storeInterleaved (float* p, R a, R b) noexcept
    {
        p[0] = a;
        p[1] = b;
    }
    static void storeInterleavedReversed (float* p, R a, R b) noexcept { storeInterleaved (p, a, b); }
    static void interleave (R a, R b, R& lo, R& hi) noexcept
    {
        lo = a;
        hi = b;
    }
    static void deinterleave (R lo, R hi, R& a, R& b) noexcept { interleave (lo, hi, a, b); }
};

/** The radix-4 butterfly on a, b, c, d (real and imaginary parts, replaced by the outputs
    0 .. 3 before twiddling): y0 = a + b + c + d, y1 = (a - c) - i (b - d), y2 = a - b + c - d,
    y3 = (a - c) + i (b - d). */
template <typename R>
inline void butterfly4 (R& ar, R& ai, R& br, R& bi, R& cr, R& ci, R& dr, R& di) noexcept
{
    const R t0r = ar + cr, t0i = ai + ci;
    const R t1r = ar - cr, t1i = ai - ci;
    const R t2r = br + dr, t2i = bi + di;
    const R t3r = br - dr, t3i = bi - di;
    ar = t0r + t2r;
    ai = t0i + t2i;
    cr = t0r - t2r;
    ci = t0i - t2i;
    br = t1r + t3i;
    bi = t1i - t3r;
    dr = t1r - t3i;
    di = t1i + t3r;
}

template <typename R>
inline void twiddle (R& re, R& im, R wr, R wi) noexcept
{
    const R r = re * wr - im * wi;
    im = re * wi + im * wr;
    re = r;
}

/** Where a pass reads its complex values: register i of separate real and imaginary arrays. */
template <typename L>
struct SplitSource
{
    const float* re;
    const float* im;
    void operator() (int i, typename L::R& r, typename L::R& m) const noexcept
    {
        r = L::load (re + i);
        m = L::load (im + i);
    }
};

/** ... or of interleaved (real, imaginary) pairs, as the forward transform's first pass reads
    the real frame. */
template <typename L>
struct InterleavedSource
{
    const float* values;
    void operator() (int i, typename L::R& r, typename L::R& m) const noexcept { L::loadDeinterleaved (values + 2 * i, r, m); }
};

/** ... or of a frame of 2 `half` samples times its window in the zero-phase layout, as the
    forward transform's first pass reads it without the layout written first: value j below half
    is frame[half + j] x window[half + j], value j from size - half on frame[j - size + half] x
    window[j - size + half], the values between are 0 (half a multiple of twice the register
    width, so each register's pairs lie on one side). The first pass reads each value once; when
    layout is not null, each is also written there, so that the caller has the layout without a
    pass of its own. */
template <typename L>
struct ZeroPhaseWindowedSource
{
    const float* frame;
    const float* window;
    int size;
    int half;
    float* layout;
    void operator() (int i, typename L::R& r, typename L::R& m) const noexcept
    {
        const int at = 2 * i;
        const int place = at < half ? at + half : (at >= size - half ? at - (size - half) : -1);
        auto lo = L::splat (0.0f), hi = lo;
        if (place >= 0)
        {
            lo = L::load (frame + place) * L::load (window + place);
            hi = L::load (frame + place + L::lanes) * L::load (window + place + L::lanes);
        }
        if (layout != nullptr)
        {
            L::store (layout + at, lo);
            L::store (layout + at + L::lanes, hi);
        }
        L::deinterleave (lo, hi, r, m);
    }
};

/** ... or of the products a[j] b[(j + shift) mod size], as the forward transform's first pass
    reads a frame weighted by a rotated ramp without writing the products first (shift a
    multiple of twice the register width, so no register's pairs straddle the wrap). */
template <typename L>
struct RotatedProductSource
{
    const float* a;
    const float* b;
    int size;
    int shift;
    void operator() (int i, typename L::R& r, typename L::R& m) const noexcept
    {
        const int at = 2 * i;
        const int other = at + shift < size ? at + shift : at + shift - size;
        const auto lo = L::load (a + at) * L::load (b + other);
        const auto hi = L::load (a + at + L::lanes) * L::load (b + other + L::lanes);
        L::deinterleave (lo, hi, r, m);
    }
};

/** Where a pass writes its complex values: register i of separate arrays. */
template <typename L>
struct SplitTarget
{
    float* re;
    float* im;
    void operator() (int i, typename L::R r, typename L::R m) const noexcept
    {
        L::store (re + i, r);
        L::store (im + i, m);
    }
};

/** ... or interleaved with the parts exchanged, as the inverse transform's last pass writes the
    real frame (the inverse runs the forward passes on exchanged parts). */
template <typename L>
struct ExchangedInterleavedTarget
{
    float* values;
    void operator() (int i, typename L::R r, typename L::R m) const noexcept { L::storeInterleaved (values + 2 * i, m, r); }
};

/** ... or, for the inverse transform's last pass, overlap-added straight into an accumulator in
    the zero-phase layout of a frame of 2 `half` samples (half a multiple of the register width):
    output j below half adds, times window[half + j], at half + j; output j from size - half on
    adds, times window[j - size + half], at j - size + half; the outputs between are dropped. Each
    sample takes the product and the sum an overlap-add of the written frame would, so the
    result is the same to the bit, without the frame written and read again. */
template <typename L>
struct ExchangedOverlapAddTarget
{
    float* accumulator;
    const float* window;
    int size;
    int half;
    void operator() (int i, typename L::R r, typename L::R m) const noexcept
    {
        typename L::R values[2];
        L::interleave (m, r, values[0], values[1]);
        for (int j = 0; j < 2; ++j)
        {
            const int at = 2 * i + j * L::lanes;
            const int place = at < half ? at + half : (at >= size - half ? at - (size - half) : -1);
            if (place >= 0)
                L::store (accumulator + place, L::load (accumulator + place) + values[j] * L::load (window + place));
        }
    }
};

/** The twiddles of outputs 1 .. 3 of a butterfly: w^p, w^2p, w^3p (real, imaginary). */
template <typename L>
struct Twiddles
{
    typename L::R r[3], i[3];

    /** Entry t of a stage's tables, for every lane (or lane by lane from per-element tables). */
    template <bool perElement>
    static Twiddles at (const RealFftStage& stage, int t) noexcept
    {
        Twiddles w;
        const int length = stage.length;
        for (int power = 0; power < 3; ++power)
        {
            const float* wr = stage.twiddles + 2 * power * length + t;
            const float* wi = wr + length;
            w.r[power] = perElement ? L::load (wr) : L::splat (*wr);
            w.i[power] = perElement ? L::load (wi) : L::splat (*wi);
        }
        return w;
    }
};

/** Loads the four inputs of the butterflies at register position `in` of a pass (a quarter of
    the data apart), transforms them and, unless w is null, multiplies outputs 1 .. 3 by *w. */
template <typename L, typename Source>
inline void butterflyColumn (int quarter, const Source& source, int in, const Twiddles<L>* w,
                             typename L::R (&re)[4], typename L::R (&im)[4]) noexcept
{
    for (int k = 0; k < 4; ++k)
        source (in + k * quarter, re[k], im[k]);
    butterfly4 (re[0], im[0], re[1], im[1], re[2], im[2], re[3], im[3]);
    if (w != nullptr)
        for (int power = 1; power <= 3; ++power)
            twiddle (re[power], im[power], w->r[power - 1], w->i[power - 1]);
}

/** One radix-4 pass: sub-transforms of size 4 * stage.quarter at stride stage.stride. The
    passes take their arguments by value: the compiler then knows that no store of the pass
    changes the stage or the arrays' addresses and keeps them in registers. */
template <typename L, typename Source, typename Target>
void radix4Pass (const RealFftStage stage, int half, const Source source, const Target target) noexcept
{
    using R = typename L::R;
    const int s = stage.stride;
    const int quarter = half / 4;

    if (! stage.perElement)
    {
        for (int p = 0; p < stage.quarter; ++p)
        {
            const auto columns = [&] (const Twiddles<L>* w)
            {
                for (int q = 0; q < s; q += L::lanes)
                {
                    R re[4], im[4];
                    butterflyColumn<L> (quarter, source, q + s * p, w, re, im);
                    const int out = q + 4 * s * p;
                    for (int k = 0; k < 4; ++k)
                        target (out + k * s, re[k], im[k]);
                }
            };
            if (stage.twiddles != nullptr)
            {
                const auto w = Twiddles<L>::template at<false> (stage, p);
                columns (&w);
            }
            else
            {
                columns (nullptr);
            }
        }
        return;
    }

    if constexpr (L::lanes > 1)
    {
        // Stride below the register width: a register holds several p, each with its own
        // twiddles; the four outputs of a register interleave in groups of the stride.
        for (int in = 0; in < quarter; in += L::lanes)
        {
            R re[4], im[4];
            const auto w = Twiddles<L>::template at<true> (stage, in);
            butterflyColumn<L> (quarter, source, in, &w, re, im);
            simd::interleaveGroups4 (re[0], re[1], re[2], re[3], s);
            simd::interleaveGroups4 (im[0], im[1], im[2], im[3], s);
            for (int k = 0; k < 4; ++k)
                target (4 * in + k * L::lanes, re[k], im[k]);
        }
    }
}

/** Two radix-4 passes in one, `first` and the next, `second`, of four times its stride, both
    with strides at least the register width or both below it: each group of sixteen values
    that the two passes combine goes through both passes in registers, so the data is read and
    written once instead of twice. Both passes do exactly what they do on their own. */
template <typename L, typename Source, typename Target>
void radix4PassPair (const RealFftStage first, const RealFftStage second, int half, const Source source,
                     const Target target) noexcept
{
    using R = typename L::R;
    const int s = first.stride;
    const int quarter = half / 4;
    const int groups = second.quarter;   // p of the second pass; the first's p is this plus k groups

    if (first.perElement)
    {
        if constexpr (L::lanes > 1)
        {
            // The first pass's column at in0 / 4 + k M/16 writes the registers at in0 + k M/4 +
            // r lanes (r = 0 .. 3), which are input k of the second pass's column at in0 + r lanes.
            for (int in0 = 0; in0 < quarter; in0 += 4 * L::lanes)
            {
                R re[4][4], im[4][4];
                for (int k = 0; k < 4; ++k)
                {
                    const int in = in0 / 4 + k * (half / 16);
                    const auto w = Twiddles<L>::template at<true> (first, in);
                    butterflyColumn<L> (quarter, source, in, &w, re[k], im[k]);
                    simd::interleaveGroups4 (re[k][0], re[k][1], re[k][2], re[k][3], s);
                    simd::interleaveGroups4 (im[k][0], im[k][1], im[k][2], im[k][3], s);
                }

                for (int r = 0; r < 4; ++r)
                {
                    const int in = in0 + r * L::lanes;
                    R a[4] = { re[0][r], re[1][r], re[2][r], re[3][r] };
                    R b[4] = { im[0][r], im[1][r], im[2][r], im[3][r] };
                    butterfly4 (a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3]);
                    const auto w = Twiddles<L>::template at<true> (second, in);
                    for (int power = 1; power <= 3; ++power)
                        twiddle (a[power], b[power], w.r[power - 1], w.i[power - 1]);
                    simd::interleaveGroups4 (a[0], a[1], a[2], a[3], second.stride);
                    simd::interleaveGroups4 (b[0], b[1], b[2], b[3], second.stride);
                    for (int k = 0; k < 4; ++k)
                        target (4 * in + k * L::lanes, a[k], b[k]);
                }
            }
        }
        return;
    }

    for (int p = 0; p < groups; ++p)
    {
        for (int q = 0; q < s; q += L::lanes)
        {
            // First pass: column k holds the outputs of its butterflies at p + k groups, which
            // are the inputs k of the second pass's butterflies.
            R re[4][4], im[4][4];
            for (int k = 0; k < 4; ++k)
            {
                const int pFirst = p + k * groups;
                const auto w = Twiddles<L>::template at<false> (first, pFirst);
                butterflyColumn<L> (quarter, source, q + s * pFirst, &w, re[k], im[k]);
            }

            // Second pass, on output j of every column of the first.
            for (int j = 0; j < 4; ++j)
            {
                R r[4] = { re[0][j], re[1][j], re[2][j], re[3][j] };
                R m[4] = { im[0][j], im[1][j], im[2][j], im[3][j] };
                butterfly4 (r[0], m[0], r[1], m[1], r[2], m[2], r[3], m[3]);
                if (second.twiddles != nullptr)
                {
                    const auto w = Twiddles<L>::template at<false> (second, p);
                    for (int power = 1; power <= 3; ++power)
                        twiddle (r[power], m[power], w.r[power - 1], w.i[power - 1]);
                }
                const int out = q + j * s + 16 * s * p;
                for (int k = 0; k < 4; ++k)
                    target (out + 4 * s * k, r[k], m[k]);
            }
        }
    }
}

/** The closing radix-2 pass (stride M/2, no twiddles). */
template <typename L, typename Source, typename Target>
void radix2Pass (int half, const Source source, const Target target) noexcept
{
    using R = typename L::R;
    const int s = half / 2;
    for (int q = 0; q < s; q += L::lanes)
    {
        R ar, ai, br, bi;
        source (q, ar, ai);
        source (q + s, br, bi);
        target (q, ar + br, ai + bi);
        target (q + s, ar - br, ai - bi);
    }
}

/** The complex FFT of M values read through `source` (which is work pair sourcePair, or -1
    for memory of the caller's), passing between the work pairs 0 and 1, with its last pass
    written through `target` (null: into the next work pair). Returns which pair holds the
    result when it stays in the work arrays. Large transforms run their radix-4 passes in
    pairs (radix4PassPair). */
template <typename L, typename Source, typename Target>
int complexTransform (const RealFftSpec& spec, const Source& source, int sourcePair, const Target* target,
                      float* const (&pairs)[2][2]) noexcept
{
    const auto pairedWithNext = [&spec] (int i)
    {
        return spec.half >= fft::minPairedHalfSize && i + 1 < spec.stageCount
               && spec.stages[i].perElement == spec.stages[i + 1].perElement;
    };
    int passes = spec.radix2Last ? 1 : 0;
    for (int i = 0; i < spec.stageCount; ++passes)
        i += pairedWithNext (i) ? 2 : 1;

    int current = sourcePair;
    int pass = 0;
    const auto run = [&] (auto&& passFunction)
    {
        const int next = current == 0 ? 1 : 0;
        const SplitTarget<L> work { pairs[next][0], pairs[next][1] };
        const bool last = ++pass == passes;
        if (pass == 1)
        {
            if (last && target != nullptr)
                passFunction (source, *target);
            else
                passFunction (source, work);
        }
        else
        {
            const SplitSource<L> from { pairs[current][0], pairs[current][1] };
            if (last && target != nullptr)
                passFunction (from, *target);
            else
                passFunction (from, work);
        }
        current = next;
    };

    for (int i = 0; i < spec.stageCount;)
    {
        const RealFftStage& stage = spec.stages[i];
        if (pairedWithNext (i))
        {
            const RealFftStage& second = spec.stages[i + 1];
            run ([&] (const auto& from, const auto& to) { radix4PassPair<L> (stage, second, spec.half, from, to); });
            i += 2;
        }
        else
        {
            run ([&] (const auto& from, const auto& to) { radix4Pass<L> (stage, spec.half, from, to); });
            ++i;
        }
    }
    if (spec.radix2Last)
        run ([&] (const auto& from, const auto& to) { radix2Pass<L> (spec.half, from, to); });
    return current;
}

struct WorkArrays
{
    float* re0;
    float* im0;
    float* re1;
    float* im1;
};

WorkArrays workArrays (const RealFftSpec& spec, void* work) noexcept
{
    const size_t stride = workArrayStride (spec.half) / sizeof (float);
    float* base = alignedFloats (work);
    return { base, base + stride, base + 2 * stride, base + 3 * stride };
}

/** Bins k .. k + lanes - 1 of the packed spectrum from the complex spectrum Z (zr, zi):
    X[k] = (A + B + T) / 2 with A = Z[k], B = conj Z[M - k], T = -i w^k (A - B); and, from the
    same A, B and T, the mirrored bins M - k - lanes + 1 .. M - k: X[M - k] = conj (A + B - T) / 2
    (w^(M - k) = -conj w^k). Without `mirrored` only bins k ..; that serves bin M/2, its own
    mirror, whose table cosine is not exactly the negation of itself. */
template <typename L, bool withMirrored = true>
inline void combineBins (const RealFftSpec& spec, const float* zr, const float* zi, float* dst, int k, float halfScale) noexcept
{
    using R = typename L::R;
    const int mirrored = spec.half - k - (L::lanes - 1);
    const R ar = L::load (zr + k), ai = L::load (zi + k);
    const R br = L::loadReversed (zr + mirrored);
    const R bi = L::splat (0.0f) - L::loadReversed (zi + mirrored);
    const R c = L::load (spec.postCos + k), s = L::load (spec.postSin + k);
    const R dr = ar - br, di = ai - bi;
    const R tr = c * di - s * dr;
    const R ti = L::splat (0.0f) - (s * di + c * dr);
    const R half = L::splat (halfScale);
    const R sr = ar + br, si = ai + bi;
    L::storeInterleaved (dst + 2 * k, half * (sr + tr), half * (si + ti));
    if constexpr (withMirrored)
        L::storeInterleavedReversed (dst + 2 * mirrored, half * (sr - tr), half * (ti - si));
}

/** As combineBins, but instead of storing bins k .. and their mirrored ones, their real cross
    products with the packed spectrum x: dst[k] = Re (X[k] conj x[k]), the products of the real
    and of the imaginary parts summed in that order. */
template <typename L, bool withMirrored = true>
inline void crossBins (const RealFftSpec& spec, const float* zr, const float* zi, const float* x, float* dst, int k,
                       float halfScale) noexcept
{
    using R = typename L::R;
    const int mirrored = spec.half - k - (L::lanes - 1);
    const R ar = L::load (zr + k), ai = L::load (zi + k);
    const R br = L::loadReversed (zr + mirrored);
    const R bi = L::splat (0.0f) - L::loadReversed (zi + mirrored);
    const R c = L::load (spec.postCos + k), s = L::load (spec.postSin + k);
    const R dr = ar - br, di = ai - bi;
    const R tr = c * di - s * dr;
    const R ti = L::splat (0.0f) - (s * di + c * dr);
    const R half = L::splat (halfScale);
    const R sr = ar + br, si = ai + bi;
    R xr, xi;
    L::loadDeinterleaved (x + 2 * k, xr, xi);
    L::store (dst + k, half * (sr + tr) * xr + half * (si + ti) * xi);
    if constexpr (withMirrored)
    {
        L::loadDeinterleavedReversed (x + 2 * mirrored, xr, xi);
        L::storeReversed (dst + mirrored, half * (sr - tr) * xr + half * (ti - si) * xi);
    }
}

/** The inverse of combineBins: 2 Z[k] = P + Q + U with P = X[k], Q = conj X[M - k],
    U = i conj (w^k) (P - Q), from the packed spectrum src; and from the same P, Q and U the
    mirrored values 2 Z[M - k] = conj (P + Q) - conj U (bins as for combineBins). */
template <typename L, bool withMirrored = true>
inline void separateBins (const RealFftSpec& spec, const float* src, float* zr, float* zi, int k) noexcept
{
    using R = typename L::R;
    const int mirrored = spec.half - k - (L::lanes - 1);
    R pr, pi, qr, qi;
    L::loadDeinterleaved (src + 2 * k, pr, pi);
    L::loadDeinterleavedReversed (src + 2 * mirrored, qr, qi);
    qi = L::splat (0.0f) - qi;
    const R c = L::load (spec.postCos + k), s = L::load (spec.postSin + k);
    const R dr = pr - qr, di = pi - qi;
    const R ur = L::splat (0.0f) - (s * dr + c * di);
    const R ui = c * dr - s * di;
    const R sr = pr + qr, si = pi + qi;
    L::store (zr + k, sr + ur);
    L::store (zi + k, si + ui);
    if constexpr (withMirrored)
    {
        L::storeReversed (zr + mirrored, sr - ur);
        L::storeReversed (zi + mirrored, ui - si);
    }
}

/** Runs a bin function (combineBins or separateBins) over bins 1 .. M - 1: pairs of mirrored
    bins, one at a time below the register width, then bin M/2 on its own. */
template <typename L, typename PairOfBins, typename SingleBin>
inline void forEveryBin (int half, PairOfBins pairOfBins, SingleBin middleBin) noexcept
{
    int k = 1;
    if constexpr (L::lanes > 1)
    {
        for (; k < L::lanes; ++k)
            pairOfBins (SingleLane {}, k);
        for (; k + L::lanes <= half / 2; k += L::lanes)
            pairOfBins (L {}, k);
    }
    else
    {
        for (; k < half / 2; ++k)
            pairOfBins (L {}, k);
    }
    if (half >= 2)
        middleBin (half / 2);
}

/** The forward transform, every output times scale: 1, or a power of two, which multiplies the
    halving of the combined bins exactly, so that the values are to the bit those of the plain
    transform multiplied by scale afterwards (but for results below the normal range). */
template <typename L, typename Source>
void forward (const RealFftSpec& spec, const Source& source, float* dst, void* work, float scale) noexcept
{
    const auto w = workArrays (spec, work);
    const int half = spec.half;

    // z[j] = x[2j] + i x[2j+1], read straight from the frame by the first pass.
    float* const pairs[2][2] = { { w.re0, w.im0 }, { w.re1, w.im1 } };
    const int result = complexTransform<L> (spec, source, -1, static_cast<const SplitTarget<L>*> (nullptr), pairs);
    const float* zr = pairs[result][0];
    const float* zi = pairs[result][1];

    dst[0] = (zr[0] + zi[0]) * scale;
    dst[1] = (zr[0] - zi[0]) * scale;
    const float halfScale = 0.5f * scale;
    forEveryBin<L> (
        half, [&] (auto lanes, int k) { combineBins<decltype (lanes)> (spec, zr, zi, dst, k, halfScale); },
        [&] (int k) { combineBins<SingleLane, false> (spec, zr, zi, dst, k, halfScale); });
}

/** The cross products (crossBins) of the scaled forward transform of what `source` reads with the
    packed spectrum x: dst[0] = X[0] x[0], dst[k] = Re (X[k] conj x[k]) for k = 1 .. M - 1. */
template <typename L, typename Source>
void crossOfForward (const RealFftSpec& spec, const Source& source, const float* x, float* dst, void* work, float scale) noexcept
{
    const auto w = workArrays (spec, work);
    float* const pairs[2][2] = { { w.re0, w.im0 }, { w.re1, w.im1 } };
    const int result = complexTransform<L> (spec, source, -1, static_cast<const SplitTarget<L>*> (nullptr), pairs);
    const float* zr = pairs[result][0];
    const float* zi = pairs[result][1];

    dst[0] = (zr[0] + zi[0]) * scale * x[0];
    const float halfScale = 0.5f * scale;
    forEveryBin<L> (
        spec.half, [&] (auto lanes, int k) { crossBins<decltype (lanes)> (spec, zr, zi, x, dst, k, halfScale); },
        [&] (int k) { crossBins<SingleLane, false> (spec, zr, zi, x, dst, k, halfScale); });
}

/** The inverse transform of the packed spectrum src, its last pass written through a target
    built by makeTarget (an ExchangedInterleavedTarget for the frame, or an overlap-add). */
template <typename L, typename MakeTarget>
void inverse (const RealFftSpec& spec, const float* src, void* work, MakeTarget makeTarget) noexcept
{
    const auto w = workArrays (spec, work);
    const int half = spec.half;

    w.re0[0] = src[0] + src[1];
    w.im0[0] = src[0] - src[1];
    forEveryBin<L> (
        half, [&] (auto lanes, int k) { separateBins<decltype (lanes)> (spec, src, w.re0, w.im0, k); },
        [&] (int k) { separateBins<SingleLane, false> (spec, src, w.re0, w.im0, k); });

    // Exchanging real and imaginary parts before and after a forward transform inverts it; the
    // last pass writes the frame with the parts exchanged back.
    float* const pairs[2][2] = { { w.im0, w.re0 }, { w.im1, w.re1 } };
    const auto target = makeTarget (L {});
    complexTransform<L> (spec, SplitSource<L> { w.im0, w.re0 }, 0, &target, pairs);
}

int checkArguments (int order, int flags, int hint) noexcept
{
    (void) hint;   // one algorithm serves every hint
    if (order < minFftOrder || order > maxFftOrder)
        return fftBadOrder;
    if (flags != fftNoScaling)
        return fftBadFlag;
    return fftOk;
}
} // namespace fft
} // namespace

int realFftGetSize (int order, int flags, int hint, int* specBytes, int* initBytes, int* workBytes) noexcept
{
    if (specBytes == nullptr || initBytes == nullptr || workBytes == nullptr)
        return fftNullPointer;
    if (const int status = fft::checkArguments (order, flags, hint); status != fftOk)
        return status;
    *specBytes = static_cast<int> (fft::layOut (order, nullptr, nullptr, false));
    *initBytes = 0;   // the tables are built in place
    *workBytes = static_cast<int> (fft::workBytes (order));
    return fftOk;
}

int realFftInit (RealFftSpec** spec, int order, int flags, int hint, void* specMemory, void*) noexcept
{
    if (spec == nullptr || specMemory == nullptr)
        return fftNullPointer;
    if (const int status = fft::checkArguments (order, flags, hint); status != fftOk)
        return status;
    auto* base = reinterpret_cast<char*> (fft::alignedFloats (specMemory));
    auto* built = reinterpret_cast<RealFftSpec*> (base);
    fft::layOut (order, built, base, true);
    *spec = built;
    return fftOk;
}

int realFftForward (const float* src, float* dst, const RealFftSpec* spec, void* work) noexcept
{
    if (src == nullptr || dst == nullptr || spec == nullptr || work == nullptr)
        return fftNullPointer;
    if (spec->lanes > 1)
        fft::forward<fft::VectorLanes> (*spec, fft::InterleavedSource<fft::VectorLanes> { src }, dst, work, 1.0f);
    else
        fft::forward<fft::SingleLane> (*spec, fft::InterleavedSource<fft::SingleLane> { src }, dst, work, 1.0f);
    return fftOk;
}

int realFftForwardScaled (const float* src, float* dst, float scale, const RealFftSpec* spec, void* work) noexcept
{
    if (src == nullptr || dst == nullptr || spec == nullptr || work == nullptr)
        return fftNullPointer;
    if (! fft::foldableScale (scale))
        return fftBadScale;
    if (spec->lanes > 1)
        fft::forward<fft::VectorLanes> (*spec, fft::InterleavedSource<fft::VectorLanes> { src }, dst, work, scale);
    else
        fft::forward<fft::SingleLane> (*spec, fft::InterleavedSource<fft::SingleLane> { src }, dst, work, scale);
    return fftOk;
}

int realFftForwardZeroPhase (const float* frame, const float* window, int frameLength, float* dst, float scale, float* layout,
                             const RealFftSpec* spec, void* work) noexcept
{
    if (frame == nullptr || window == nullptr || dst == nullptr || spec == nullptr || work == nullptr)
        return fftNullPointer;
    if (! fft::foldableScale (scale))
        return fftBadScale;
    const int half = frameLength / 2;
    if (frameLength < 2 || frameLength % 2 != 0 || frameLength > spec->size || half % (2 * spec->lanes) != 0)
        return fftBadFrame;
    if (spec->lanes > 1)
        fft::forward<fft::VectorLanes> (*spec, fft::ZeroPhaseWindowedSource<fft::VectorLanes> { frame, window, spec->size, half, layout },
                                        dst, work, scale);
    else
        fft::forward<fft::SingleLane> (*spec, fft::ZeroPhaseWindowedSource<fft::SingleLane> { frame, window, spec->size, half, layout },
                                       dst, work, scale);
    return fftOk;
}

int realFftProductCrossSpectrum (const float* a, const float* b, int shift, float scale, const float* x, float* dst,
                                 const RealFftSpec* spec, void* work) noexcept
{
    if (a == nullptr || b == nullptr || x == nullptr || dst == nullptr || spec == nullptr || work == nullptr)
        return fftNullPointer;
    if (! fft::foldableScale (scale))
        return fftBadScale;
    if (shift < 0 || shift >= spec->size || shift % (2 * spec->lanes) != 0)
        return fftBadFrame;
    if (spec->lanes > 1)
        fft::crossOfForward<fft::VectorLanes> (*spec, fft::RotatedProductSource<fft::VectorLanes> { a, b, spec->size, shift }, x, dst,
                                               work, scale);
    else
        fft::crossOfForward<fft::SingleLane> (*spec, fft::RotatedProductSource<fft::SingleLane> { a, b, spec->size, shift }, x, dst,
                                              work, scale);
    return fftOk;
}

int realFftInverse (const float* src, float* dst, const RealFftSpec* spec, void* work) noexcept
{
    if (src == nullptr || dst == nullptr || spec == nullptr || work == nullptr)
        return fftNullPointer;
    const auto frame = [dst] (auto lanes) { return fft::ExchangedInterleavedTarget<decltype (lanes)> { dst }; };
    if (spec->lanes > 1)
        fft::inverse<fft::VectorLanes> (*spec, src, work, frame);
    else
        fft::inverse<fft::SingleLane> (*spec, src, work, frame);
    return fftOk;
}

int realFftInverseOverlapAdd (const float* src, float* accumulator, const float* window, int frameLength,
                              const RealFftSpec* spec, void* work) noexcept
{
    if (src == nullptr || accumulator == nullptr || window == nullptr || spec == nullptr || work == nullptr)
        return fftNullPointer;
    const int half = frameLength / 2;
    if (frameLength < 2 || frameLength % 2 != 0 || frameLength > spec->size || half % spec->lanes != 0)
        return fftBadFrame;
    const auto overlapAdd = [=] (auto lanes)
    {
        return fft::ExchangedOverlapAddTarget<decltype (lanes)> { accumulator, window, spec->size, half };
    };
    if (spec->lanes > 1)
        fft::inverse<fft::VectorLanes> (*spec, src, work, overlapAdd);
    else
        fft::inverse<fft::SingleLane> (*spec, src, work, overlapAdd);
    return fftOk;
}
