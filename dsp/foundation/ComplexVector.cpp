/*
 * Stores complex numbers as one run of floats, with re at the first real part and im one float
 * later, so element i is at index 2 * i from either pointer. Only a vector that allocated has a
 * non-null storage pointer; copies and Sections carry just the element pointers and the count. The
 * arithmetic runs in place on Sections, so it changes the elements of the vector they were taken
 * from. That vector has to outlive its views and must not be resized while they are in use.
 */
#include "dsp/foundation/ComplexVector.h"

#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/VectorLibrary.h"
#include "platform/vectorkit/VectorKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// The lower bound of 0 matters where the result becomes a byte count: a length of -1 cast to
// size_t would ask memmove for an enormous block.
int lesser (int a, int b) { return std::max (0, std::min (a, b)); }

/** The default quiet NaN: sign clear, only the top mantissa bit set. */
float quietNan() { return std::numeric_limits<float>::quiet_NaN(); }
} // namespace

ComplexVector::ComplexVector (int n)
{
    setSize (n);
}

// The storage pointer keeps its null default, which is what makes the copy a view: its destructor
// has no claim on the elements.
ComplexVector::ComplexVector (const ComplexVector& other) noexcept
    : count (other.count), re (other.re), im (other.im)
{
}

// Assignment rebinds this vector and copies no elements; copyFrom does that. Without the self
// test, freeStorage would wipe the very count and pointers about to be taken over.
ComplexVector& ComplexVector::operator= (const ComplexVector& other) noexcept
{
    if (this != &other)
    {
        freeStorage();
        count = other.count;
        re = other.re;
        im = other.im;
    }
    return *this;
}

ComplexVector::~ComplexVector()
{
    freeStorage();
}

void ComplexVector::freeStorage() noexcept
{
    kvoxfFree (storage);
    storage = nullptr;
    count = 0;
    re = im = nullptr;
}

// The old storage goes first, so after a throw the vector is empty rather than holding its former
// elements. Contents are not carried over to the new size.
void ComplexVector::setSize (int n)
{
    freeStorage();
    if (n <= 0)
        return;
    // Bounding n here keeps the doubled count within an int: the largest accepted n, 268435453,
    // needs 536870906 floats, or 2147483624 bytes.
    if (n >= maxSize)
        throw std::bad_alloc();

    kvoxfInitialise (-1);
    storage = kvoxfKernelTable.kvoxfAllocFloats (2 * n);
    if (storage == nullptr)
        throw std::bad_alloc();
    std::memset (storage, 0, sizeof (float) * 2 * static_cast<size_t> (n));
    count = n;
    re = storage;
    im = storage + 1;
}

// Offsets count complex elements, not floats: section (3, 4) starts at float 6 and covers floats 6
// to 13. Taking a section of a section works the same way, relative to its own start.
ComplexVector::Section ComplexVector::section (int offset, int length) const noexcept
{
    return Section (re + 2 * offset, length);
}

ComplexVector::Section::Section (float* realPart, int length) noexcept
{
    count = length;
    re = realPart;
    im = realPart + 1;
}

void ComplexVector::Section::clear() noexcept
{
    if (count > 0)
        std::memset (re, 0, sizeof (float) * 2 * static_cast<size_t> (count));
}

// Both sections may view the same vector at different offsets, so the ranges can overlap; memmove
// allows that where memcpy would not.
void ComplexVector::Section::copyFrom (const Section& other) noexcept
{
    const int n = lesser (count, other.count);
    std::memmove (re, other.re, sizeof (float) * 2 * static_cast<size_t> (n));
}

void ComplexVector::Section::copyFromComplexArray (const float* interleaved, int n) noexcept
{
    std::memmove (re, interleaved, sizeof (float) * 2 * static_cast<size_t> (lesser (n, count)));
}

void ComplexVector::Section::copyToComplexArray (float* interleaved, int n) const noexcept
{
    std::memmove (interleaved, re, sizeof (float) * 2 * static_cast<size_t> (lesser (n, count)));
}

void ComplexVector::Section::add (const Section& other) noexcept
{
    velorin::vectorkit::complexAdd (other.re, re, re, lesser (count, other.count));
}

// Unlike in add, the argument order matters: the section to take away goes first, then this one,
// which also receives the result.
void ComplexVector::Section::subtract (const Section& other) noexcept
{
    velorin::vectorkit::complexSubtract (other.re, re, re, lesser (count, other.count));
}

void ComplexVector::Section::multiply (const Section& other) noexcept
{
    const int n = lesser (count, other.count);
    for (int i = 0; i < n; ++i)
    {
        // All four parts are read before either is written, because the imaginary result needs the
        // old real part; this also lets a section be multiplied by itself. For (1, 2) times (3, 4)
        // the result is (3 - 8, 4 + 6) = (-5, 10).
        const float a = re[2 * i], b = im[2 * i], c = other.re[2 * i], d = other.im[2 * i];
        re[2 * i] = a * c - b * d;
        im[2 * i] = a * d + b * c;
    }
}

void ComplexVector::Section::divide (const Section& other) noexcept
{
    // Smith's division: scale by the larger part of the denominator (e, f) so that no
    // intermediate overflows needlessly.
    const int n = lesser (count, other.count);
    for (int i = 0; i < n; ++i)
    {
        const float d = re[2 * i], c = im[2 * i], e = other.re[2 * i], f = other.im[2 * i];
        float resultRe, resultIm;
        if (std::isnan (e) || std::isnan (f))
        {
            resultRe = resultIm = quietNan();
        }
        else if (std::abs (e) > std::abs (f))
        {
            // For (1, 2) / (4, 2), r is 0.5 and g is 5, giving (2 * 0.5 + 1) / 5 = 0.4 and (2 - 1
            // * 0.5) / 5 = 0.3.
            const float r = f / e, g = f * r + e;
            if (std::isnan (g) || g == 0.0f)
                resultRe = resultIm = quietNan();
            else
            {
                resultRe = (c * r + d) / g;
                resultIm = (c - d * r) / g;
            }
        }
        else if (f == 0.0f)
        {
            // Then e is 0 too: infinities or NaN, as plain division gives them.
            resultRe = d / e;
            resultIm = c / e;
        }
        else
        {
            const float r = e / f, g = e * r + f;
            // A denominator with two infinite parts ends up here: r is infinity over infinity, so
            // g is NaN and both result parts become the default NaN.
            if (std::isnan (g) || g == 0.0f)
                resultRe = resultIm = quietNan();
            else
            {
                resultRe = (d * r + c) / g;
                resultIm = (c * r - d) / g;
            }
        }
        re[2 * i] = resultRe;
        im[2 * i] = resultIm;
    }
}

void ComplexVector::Section::multiplyByReal (const Floats& s) noexcept
{
    const int n = lesser (count, s.size());
    for (int i = 0; i < n; ++i)
    {
        re[2 * i] *= s[i];
        im[2 * i] *= s[i];
    }
}

void ComplexVector::Section::divideByReal (const Floats& s) noexcept
{
    const int n = lesser (count, s.size());
    for (int i = 0; i < n; ++i)
    {
        // A zero s[i] gives an infinite reciprocal, which turns a nonzero part into infinity and a
        // zero part into NaN.
        const auto reciprocal = static_cast<float> (1.0 / static_cast<double> (s[i]));
        re[2 * i] *= reciprocal;
        im[2 * i] *= reciprocal;
    }
}

void ComplexVector::Section::scale (float x) noexcept
{
    // Real and imaginary parts form one contiguous run, so a section of 3 elements is scaled as 6
    // plain floats.
    kvoxfKernelTable.kvoxfMulConst (re, x, 2 * count);
}

void ComplexVector::Section::divideByScalar (float x) noexcept
{
    // Multiplying by a rounded reciprocal can differ in the last bit from dividing each part by x.
    kvoxfKernelTable.kvoxfMulConst (re, 1.0f / x, 2 * count);
}

std::complex<float> ComplexVector::Section::weightedSum (const Floats& s) const noexcept
{
    const int n = lesser (count, s.size());
    float sumRe = 0.0f, sumIm = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        sumRe += s[i] * re[2 * i];
        sumIm += s[i] * im[2 * i];
    }
    return { sumRe, sumIm };
}

// One sine and cosine pair serves the whole section. An angle of pi / 2 turns (1, 0) into about
// (0, 1).
void ComplexVector::Section::rotatePhase (float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    for (int i = 0; i < count; ++i)
    {
        const float a = re[2 * i], b = im[2 * i];
        re[2 * i] = a * c - b * s;
        im[2 * i] = a * s + b * c;
    }
}

void ComplexVector::Section::setPhase (float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    for (int i = 0; i < count; ++i)
    {
        const float a = re[2 * i], b = im[2 * i];
        // The old direction is discarded and only the length survives, so a zero element stays
        // zero at any angle.
        const float magnitude = std::sqrt (a * a + b * b);
        re[2 * i] = magnitude * c;
        im[2 * i] = magnitude * s;
    }
}

void ComplexVector::Section::setMagnitude (float m) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float a = re[2 * i], b = im[2 * i];
        const float magnitude = std::sqrt (a * a + b * b);
        if (magnitude == 0.0f)
        {
            // A zero has no direction to keep: take phase 0 rather than 0 * infinity = NaN.
            re[2 * i] = m;
            im[2 * i] = 0.0f;
            continue;
        }
        // The element (3, 4) has magnitude 5, so m = 10 gives a factor of 2 and the result (6, 8).
        // A negative m reverses the direction.
        const float factor = m / magnitude;
        re[2 * i] = a * factor;
        im[2 * i] = b * factor;
    }
}

void ComplexVector::Section::setPolar (const Floats& magnitudes, const Floats& phases) noexcept
{
    // Elements beyond the shortest of the three lengths keep their old values.
    const int n = lesser (count, lesser (magnitudes.size(), phases.size()));
    for (int i = 0; i < n; ++i)
    {
        re[2 * i] = magnitudes[i] * std::cos (phases[i]);
        im[2 * i] = magnitudes[i] * std::sin (phases[i]);
    }
}

void ComplexVector::Section::setPhasor (float step, float start) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // The angle is computed afresh from the index instead of by repeated addition, so rounding
        // errors do not pile up along the section. With step 0.5 and start 1, element 2 has angle
        // 2.
        const float angle = static_cast<float> (i) * step + start;
        re[2 * i] = std::cos (angle);
        im[2 * i] = std::sin (angle);
    }
}

void ComplexVector::Section::getMagnitudes (const Floats& out) const noexcept
{
    velorin::vectorkit::complexMagnitude (re, out.data(), lesser (count, out.size()));
}

void ComplexVector::Section::getPhases (const Floats& out) const noexcept
{
    velorin::vectorkit::complexPhase (re, out.data(), lesser (count, out.size()));
}

void ComplexVector::Section::getRealParts (const Floats& out) const noexcept
{
    const int n = lesser (count, out.size());
    for (int i = 0; i < n; ++i)
        out[i] = re[2 * i];
}

void ComplexVector::Section::getImaginaryParts (const Floats& out) const noexcept
{
    const int n = lesser (count, out.size());
    for (int i = 0; i < n; ++i)
        out[i] = im[2 * i];
}

void ComplexVector::Section::setRealParts (const Floats& s) noexcept
{
    const int n = lesser (count, s.size());
    for (int i = 0; i < n; ++i)
        re[2 * i] = s[i];
}

void ComplexVector::Section::setImaginaryParts (const Floats& s) noexcept
{
    const int n = lesser (count, s.size());
    for (int i = 0; i < n; ++i)
        im[2 * i] = s[i];
}

// With 4 reals and 2 imaginaries, elements 2 and 3 get a new real part and keep their old
// imaginary part.
void ComplexVector::Section::setParts (const Floats& reals, const Floats& imaginaries) noexcept
{
    setRealParts (reals);
    setImaginaryParts (imaginaries);
}

void ComplexVector::Section::shiftIn (std::complex<float> value) noexcept
{
    if (count <= 0)
        return;
    // Source and destination overlap by all but one element, so this has to be memmove. With a
    // single element it moves 0 bytes and the new value simply replaces the old one.
    std::memmove (re, re + 2, sizeof (float) * 2 * static_cast<size_t> (count - 1));
    re[2 * (count - 1)] = value.real();
    im[2 * (count - 1)] = value.imag();
}

void ComplexVector::Section::setFromPackedSpectrum (const float* packed) noexcept
{
    if (count <= 0)
        return;
    const int m = count - 1;
    std::memmove (re, packed, sizeof (float) * 2 * static_cast<size_t> (m));
    // The packed layout keeps the real-valued Nyquist bin in the slot of the DC bin's imaginary
    // part. If packed is this section's own memory, that slot is im[0], so it has to be read
    // before im[0] is cleared below.
    const float nyquist = packed[1];
    re[2 * m] = nyquist;
    im[2 * m] = 0.0f;
    im[0] = 0.0f;
}

void ComplexVector::Section::getPackedSpectrum (float* packed) const noexcept
{
    if (count <= 0)
        return;
    const int m = count - 1;
    std::memmove (packed, re, sizeof (float) * 2 * static_cast<size_t> (m));
    // Has to follow the copy, which has just put im[0] into this slot. The imaginary parts of the
    // first and last elements have no place in the packed form and are lost.
    packed[1] = re[2 * m];
}
