#pragma once

#include "dsp/foundation/Vector.h"

#include <complex>

/**
    A vector of single-precision complex numbers stored as interleaved (real, imaginary) pairs.
    A vector made with a size owns its storage (from kernel 0 of the installed kernel set); a copy
    of a vector or of a Section is a view of the same elements and never frees them.

    The element-wise operations live on Section, a view of some elements; a whole vector uses
    them through section (0, size()). Where an operation takes a second operand it works on
    min (this size, the operand's length) elements.

    Real time: only the sized constructor and setSize allocate (and throw std::bad_alloc); every
    Section operation is allocation- and lock-free. One thread at a time per vector.
*/
class ComplexVector
{
public:
    /** Pointers to the real and the imaginary part of one element. */
    struct Element
    {
        float* re;
        float* im;
    };

    class Section;

    /** The smallest size that cannot be allocated. */
    static constexpr int maxSize = 268435454;

    /** Empty: size 0, no storage. */
    ComplexVector() noexcept = default;

    /** n zeroed elements of owned storage (empty for n of 0 or less); std::bad_alloc for n of
        maxSize or more, or when the allocation yields nothing. */
    explicit ComplexVector (int n);

    /** A view of the other's elements. */
    ComplexVector (const ComplexVector& other) noexcept;

    /** Frees any storage of this vector, then views the other's elements. */
    ComplexVector& operator= (const ComplexVector& other) noexcept;

    virtual ~ComplexVector();

    /** Frees any storage and allocates n zeroed elements as the sized constructor does. */
    void setSize (int n);

    /** A view of length elements from offset (not checked against the size). */
    Section section (int offset, int length) const noexcept;

    int size() const noexcept { return count; }
    float* real() const noexcept { return re; }
    float* imag() const noexcept { return im; }
    Element elementAt (int i) const noexcept { return { re + 2 * i, im + 2 * i }; }

protected:
    void freeStorage() noexcept;

    int count = 0;
    float* re = nullptr;
    float* im = nullptr;
    float* storage = nullptr;
};

/** A view of some elements of a ComplexVector, with the element-wise operations. */
class ComplexVector::Section : public ComplexVector
{
public:
    using Floats = Vector<float>::Section;

    Section() noexcept = default;
    Section (float* realPart, int length) noexcept;

    Element begin() const noexcept { return elementAt (0); }
    Element back() const noexcept { return elementAt (count - 1); }

    /** Every element 0. */
    void clear() noexcept;

    /** Copies min (this size, the other's size) elements from the other section. */
    void copyFrom (const Section& other) noexcept;

    /** Copies min (n, size) elements in from / out to an interleaved complex array. */
    void copyFromComplexArray (const float* interleaved, int n) noexcept;
    void copyToComplexArray (float* interleaved, int n) const noexcept;

    /** z += other, z -= other, z *= other, z /= other (division: see ComplexVector.cpp). */
    void add (const Section& other) noexcept;
    void subtract (const Section& other) noexcept;
    void multiply (const Section& other) noexcept;
    void divide (const Section& other) noexcept;

    /** z *= s[i]; z *= 1 / s[i] with the reciprocal formed in double precision. */
    void multiplyByReal (const Floats& s) noexcept;
    void divideByReal (const Floats& s) noexcept;

    /** Every element times x; times 1 / x. */
    void scale (float x) noexcept;
    void divideByScalar (float x) noexcept;

    /** (sum of s[i] re[i], sum of s[i] im[i]). */
    std::complex<float> weightedSum (const Floats& s) const noexcept;

    /** z *= e^(i angle). */
    void rotatePhase (float angle) noexcept;

    /** z = |z| (cos angle, sin angle). */
    void setPhase (float angle) noexcept;

    /** z = (m / |z|) z; an element 0 becomes (m, 0). */
    void setMagnitude (float m) noexcept;

    /** z = magnitudes[i] (cos phases[i], sin phases[i]) over min of the three lengths. */
    void setPolar (const Floats& magnitudes, const Floats& phases) noexcept;

    /** z = (cos (i step + start), sin (i step + start)). */
    void setPhasor (float step, float start) noexcept;

    /** out[i] = |z|, arg z, re, im over min (size, out's size). */
    void getMagnitudes (const Floats& out) const noexcept;
    void getPhases (const Floats& out) const noexcept;
    void getRealParts (const Floats& out) const noexcept;
    void getImaginaryParts (const Floats& out) const noexcept;

    /** re = s[i], im = s[i]; setParts does both, each over its own length. */
    void setRealParts (const Floats& s) noexcept;
    void setImaginaryParts (const Floats& s) noexcept;
    void setParts (const Floats& reals, const Floats& imaginaries) noexcept;

    /** Elements 1 .. size - 1 move down by one and value becomes the last. */
    void shiftIn (std::complex<float> value) noexcept;

    /** For a section of m + 1 elements and a packed spectrum of FFT size 2m: element 0 = (DC, 0),
        elements 1 .. m - 1 the bins, element m = (Nyquist, 0). */
    void setFromPackedSpectrum (const float* packed) noexcept;

    /** The inverse: the packed spectrum of 2m floats. */
    void getPackedSpectrum (float* packed) const noexcept;
};
