// The kit's real FFT for one variant. Included inside the variant's namespace after SimdVec.inl.
//
// A real frame of N samples is transformed as N/2 complex values z[j] = x[2j] + i x[2j+1]: a
// complex FFT of size M = N/2 (Stockham's self-sorting radix-4 passes on separate real and
// imaginary arrays, one radix-2 pass at the end when log2 M is odd), then one pass that splits
// the even and odd halves and combines them into the packed spectrum. The inverse undoes that
// pass and runs the same complex FFT with real and imaginary parts exchanged (which turns it into
// the inverse transform). Twiddle factors are computed in double precision once, at init.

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

/** Work memory: two pairs of real and imaginary arrays of M floats. */
size_t workBytes (int order)
{
    const size_t half = size_t { 1 } << (order - 1);
    return 4 * alignUp (half * sizeof (float)) + tableAlignment;
}

/** Register access for the passes: whole registers, or one float at a time for small sizes. */
struct VectorLanes
{
    using R = simd::Reg;
    static constexpr int lanes = simd::lanes;
    static R load (const float* p) noexcept { return simd::load (p); }
    static void store (float* p, R v) noexcept { simd::store (p, v); }
    static R splat (float x) noexcept { return simd::splat (x); }
    static R reverse (R v) noexcept { return simd::reverse (v); }
};

struct SingleLane
{
    using R = float;
    static constexpr int lanes = 1;
    static R load (const float* p) noexcept { return *p; }
    static void store (float* p, R v) noexcept { *p = v; }
    static R splat (float x) noexcept { return x; }
    static R reverse (R v) noexcept { return v; }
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

template <typename L>
void radix4Pass (const RealFftStage& stage, int half, const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    using R = typename L::R;
    const int s = stage.stride;
    const int quarter = half / 4;
    const float* w = stage.twiddles;
    const int length = stage.length;

    if (! stage.perElement)
    {
        for (int p = 0; p < stage.quarter; ++p)
        {
            R w1r {}, w1i {}, w2r {}, w2i {}, w3r {}, w3i {};
            if (w != nullptr)
            {
                w1r = L::splat (w[p]);
                w1i = L::splat (w[length + p]);
                w2r = L::splat (w[2 * length + p]);
                w2i = L::splat (w[3 * length + p]);
                w3r = L::splat (w[4 * length + p]);
                w3i = L::splat (w[5 * length + p]);
            }

            for (int q = 0; q < s; q += L::lanes)
            {
                const int in = q + s * p;
                R ar = L::load (xr + in), ai = L::load (xi + in);
                R br = L::load (xr + in + quarter), bi = L::load (xi + in + quarter);
                R cr = L::load (xr + in + 2 * quarter), ci = L::load (xi + in + 2 * quarter);
                R dr = L::load (xr + in + 3 * quarter), di = L::load (xi + in + 3 * quarter);
                butterfly4 (ar, ai, br, bi, cr, ci, dr, di);
                if (w != nullptr)
                {
                    twiddle (br, bi, w1r, w1i);
                    twiddle (cr, ci, w2r, w2i);
                    twiddle (dr, di, w3r, w3i);
                }
                const int out = q + 4 * s * p;
                L::store (yr + out, ar);
                L::store (yi + out, ai);
                L::store (yr + out + s, br);
                L::store (yi + out + s, bi);
                L::store (yr + out + 2 * s, cr);
                L::store (yi + out + 2 * s, ci);
                L::store (yr + out + 3 * s, dr);
                L::store (yi + out + 3 * s, di);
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
            R ar = L::load (xr + in), ai = L::load (xi + in);
            R br = L::load (xr + in + quarter), bi = L::load (xi + in + quarter);
            R cr = L::load (xr + in + 2 * quarter), ci = L::load (xi + in + 2 * quarter);
            R dr = L::load (xr + in + 3 * quarter), di = L::load (xi + in + 3 * quarter);
            butterfly4 (ar, ai, br, bi, cr, ci, dr, di);
            twiddle (br, bi, L::load (w + in), L::load (w + length + in));
            twiddle (cr, ci, L::load (w + 2 * length + in), L::load (w + 3 * length + in));
            twiddle (dr, di, L::load (w + 4 * length + in), L::load (w + 5 * length + in));
            simd::interleaveGroups4 (ar, br, cr, dr, s);
            simd::interleaveGroups4 (ai, bi, ci, di, s);
            const int out = 4 * in;
            L::store (yr + out, ar);
            L::store (yr + out + L::lanes, br);
            L::store (yr + out + 2 * L::lanes, cr);
            L::store (yr + out + 3 * L::lanes, dr);
            L::store (yi + out, ai);
            L::store (yi + out + L::lanes, bi);
            L::store (yi + out + 2 * L::lanes, ci);
            L::store (yi + out + 3 * L::lanes, di);
        }
    }
}

/** The closing radix-2 pass (stride M/2, no twiddles). */
template <typename L>
void radix2Pass (int half, const float* xr, const float* xi, float* yr, float* yi) noexcept
{
    using R = typename L::R;
    const int s = half / 2;
    for (int q = 0; q < s; q += L::lanes)
    {
        const R ar = L::load (xr + q), ai = L::load (xi + q);
        const R br = L::load (xr + q + s), bi = L::load (xi + q + s);
        L::store (yr + q, ar + br);
        L::store (yi + q, ai + bi);
        L::store (yr + q + s, ar - br);
        L::store (yi + q + s, ai - bi);
    }
}

/** The complex FFT of M values in (re, im), using (otherRe, otherIm) for the passes; returns
    which pair holds the result (0 = re/im, 1 = other). */
template <typename L>
int complexTransform (const RealFftSpec& spec, float* re, float* im, float* otherRe, float* otherIm) noexcept
{
    float* buffers[2][2] = { { re, im }, { otherRe, otherIm } };
    int current = 0;
    for (int i = 0; i < spec.stageCount; ++i)
    {
        radix4Pass<L> (spec.stages[i], spec.half, buffers[current][0], buffers[current][1],
                       buffers[1 - current][0], buffers[1 - current][1]);
        current = 1 - current;
    }
    if (spec.radix2Last)
    {
        radix2Pass<L> (spec.half, buffers[current][0], buffers[current][1], buffers[1 - current][0], buffers[1 - current][1]);
        current = 1 - current;
    }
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
    const size_t stride = alignUp (static_cast<size_t> (spec.half) * sizeof (float)) / sizeof (float);
    float* base = alignedFloats (work);
    return { base, base + stride, base + 2 * stride, base + 3 * stride };
}

/** Bins k .. k + lanes - 1 of the packed spectrum from the complex spectrum Z (zr, zi):
    X[k] = (A + B + T) / 2 with A = Z[k], B = conj Z[M - k], T = -i w^k (A - B). */
template <typename L>
inline void combineBins (const RealFftSpec& spec, const float* zr, const float* zi, float* dst, int k) noexcept
{
    using R = typename L::R;
    const int mirrored = spec.half - k - (L::lanes - 1);
    const R ar = L::load (zr + k), ai = L::load (zi + k);
    const R br = L::reverse (L::load (zr + mirrored));
    const R bi = L::splat (0.0f) - L::reverse (L::load (zi + mirrored));
    const R c = L::load (spec.postCos + k), s = L::load (spec.postSin + k);
    const R dr = ar - br, di = ai - bi;
    const R tr = c * di - s * dr;
    const R ti = L::splat (0.0f) - (s * di + c * dr);
    const R half = L::splat (0.5f);
    const R xr = half * (ar + br + tr);
    const R xi = half * (ai + bi + ti);

    if constexpr (L::lanes > 1)
    {
        R lo, hi;
        simd::interleave (xr, xi, lo, hi);
        L::store (dst + 2 * k, lo);
        L::store (dst + 2 * k + L::lanes, hi);
    }
    else
    {
        dst[2 * k] = xr;
        dst[2 * k + 1] = xi;
    }
}

/** The inverse of combineBins: 2 Z[k] = P + Q + U with P = X[k], Q = conj X[M - k],
    U = i conj (w^k) (P - Q), from the packed spectrum src. */
template <typename L>
inline void separateBins (const RealFftSpec& spec, const float* src, float* zr, float* zi, int k) noexcept
{
    using R = typename L::R;
    const int mirrored = spec.half - k - (L::lanes - 1);
    R pr, pi, qr, qi;
    if constexpr (L::lanes > 1)
    {
        simd::deinterleave (L::load (src + 2 * k), L::load (src + 2 * k + L::lanes), pr, pi);
        R mr, mi;
        simd::deinterleave (L::load (src + 2 * mirrored), L::load (src + 2 * mirrored + L::lanes), mr, mi);
        qr = L::reverse (mr);
        qi = L::splat (0.0f) - L::reverse (mi);
    }
    else
    {
        pr = src[2 * k];
        pi = src[2 * k + 1];
        qr = src[2 * mirrored];
        qi = -src[2 * mirrored + 1];
    }
    const R c = L::load (spec.postCos + k), s = L::load (spec.postSin + k);
    const R dr = pr - qr, di = pi - qi;
    const R ur = L::splat (0.0f) - (s * dr + c * di);
    const R ui = c * dr - s * di;
    L::store (zr + k, pr + qr + ur);
    L::store (zi + k, pi + qi + ui);
}

template <typename L>
void forward (const RealFftSpec& spec, const float* src, float* dst, void* work) noexcept
{
    const auto w = workArrays (spec, work);
    const int half = spec.half;

    // z[j] = x[2j] + i x[2j+1], split into real and imaginary arrays.
    for (int j = 0; j < half; j += L::lanes)
    {
        if constexpr (L::lanes > 1)
        {
            typename L::R re, im;
            simd::deinterleave (L::load (src + 2 * j), L::load (src + 2 * j + L::lanes), re, im);
            L::store (w.re0 + j, re);
            L::store (w.im0 + j, im);
        }
        else
        {
            w.re0[j] = src[2 * j];
            w.im0[j] = src[2 * j + 1];
        }
    }

    const int result = complexTransform<L> (spec, w.re0, w.im0, w.re1, w.im1);
    const float* zr = result == 0 ? w.re0 : w.re1;
    const float* zi = result == 0 ? w.im0 : w.im1;

    dst[0] = zr[0] + zi[0];
    dst[1] = zr[0] - zi[0];
    int k = 1;
    if constexpr (L::lanes > 1)
    {
        for (; k < L::lanes; ++k)
            combineBins<SingleLane> (spec, zr, zi, dst, k);
    }
    for (; k < half; k += L::lanes)
        combineBins<L> (spec, zr, zi, dst, k);
}

template <typename L>
void inverse (const RealFftSpec& spec, const float* src, float* dst, void* work) noexcept
{
    const auto w = workArrays (spec, work);
    const int half = spec.half;

    w.re0[0] = src[0] + src[1];
    w.im0[0] = src[0] - src[1];
    int k = 1;
    if constexpr (L::lanes > 1)
    {
        for (; k < L::lanes; ++k)
            separateBins<SingleLane> (spec, src, w.re0, w.im0, k);
    }
    for (; k < half; k += L::lanes)
        separateBins<L> (spec, src, w.re0, w.im0, k);

    // Exchanging real and imaginary parts before and after a forward transform inverts it.
    const int result = complexTransform<L> (spec, w.im0, w.re0, w.im1, w.re1);
    const float* zr = result == 0 ? w.re0 : w.re1;
    const float* zi = result == 0 ? w.im0 : w.im1;

    for (int j = 0; j < half; j += L::lanes)
    {
        if constexpr (L::lanes > 1)
        {
            typename L::R lo, hi;
            simd::interleave (L::load (zr + j), L::load (zi + j), lo, hi);
            L::store (dst + 2 * j, lo);
            L::store (dst + 2 * j + L::lanes, hi);
        }
        else
        {
            dst[2 * j] = zr[j];
            dst[2 * j + 1] = zi[j];
        }
    }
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
        fft::forward<fft::VectorLanes> (*spec, src, dst, work);
    else
        fft::forward<fft::SingleLane> (*spec, src, dst, work);
    return fftOk;
}

int realFftInverse (const float* src, float* dst, const RealFftSpec* spec, void* work) noexcept
{
    if (src == nullptr || dst == nullptr || spec == nullptr || work == nullptr)
        return fftNullPointer;
    if (spec->lanes > 1)
        fft::inverse<fft::VectorLanes> (*spec, src, dst, work);
    else
        fft::inverse<fft::SingleLane> (*spec, src, dst, work);
    return fftOk;
}
