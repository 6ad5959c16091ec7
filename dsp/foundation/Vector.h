#pragma once

#include "dsp/foundation/VectorLibrary.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

/**
    Float and int arrays of the pitch-correction library: an element count, the data and a flag
    saying whether the vector owns its data. An owned array comes from kvoxfAllocate (aligned to
    32 bytes) and is zeroed; a vector made from a pointer only views memory that someone else keeps alive.

    Section is the non-owning view of an array: an element count and a data pointer, which the
    complex-vector operations read (and never allocate or free). Cheap to copy; the viewed
    memory must outlive it.

    Real time: the sized constructor and setSize allocate (and throw std::bad_alloc); element
    access, clear and sections do not. One thread at a time.
*/
template <typename T>
class Vector
{
    static_assert (std::is_trivially_copyable_v<T>, "elements are raw memory, cleared with zero bytes");

public:
    class Section
    {
    public:
        Section() noexcept = default;
        Section (T* newData, int newLength) noexcept : elements (newData), length (newLength) {}

        /** The number of elements (32-bit signed). */
        int size() const noexcept { return length; }
        T* data() const noexcept { return elements; }
        T& operator[] (int index) const noexcept { return elements[index]; }

    private:
        T* elements = nullptr;
        int length = 0;
    };

    /** Empty: no elements, nothing owned. */
    Vector() noexcept = default;

    /** n zeroed elements of owned storage (empty for n of 0 or less). */
    explicit Vector (int n) { setSize (n); }

    /** A view of someone else's n elements; never freed by this vector. */
    Vector (T* external, int n) noexcept : count (n > 0 ? n : 0), elements (external) {}

    Vector (Vector&& other) noexcept : count (other.count), elements (other.elements), owned (other.owned)
    {
        other.count = 0;
        other.elements = nullptr;
        other.owned = false;
    }

    Vector& operator= (Vector&& other) noexcept
    {
        if (this != &other)
        {
            release();
            count = other.count;
            elements = other.elements;
            owned = other.owned;
            other.count = 0;
            other.elements = nullptr;
            other.owned = false;
        }
        return *this;
    }

    Vector (const Vector&) = delete;
    Vector& operator= (const Vector&) = delete;

    ~Vector() { release(); }

    /** Frees any owned storage, then allocates n zeroed elements (nothing for n of 0 or less).
        On std::bad_alloc the vector is left empty. */
    void setSize (int n)
    {
        release();
        if (n <= 0)
            return;
        const auto bytes = sizeof (T) * static_cast<std::size_t> (n);
        elements = static_cast<T*> (kvoxfAllocate (bytes, alignment));
        std::memset (static_cast<void*> (elements), 0, bytes);
        count = n;
        owned = true;
    }

    /** Frees owned storage (a view just forgets its memory); the vector becomes empty. */
    void release() noexcept
    {
        if (owned)
            kvoxfFree (elements);
        elements = nullptr;
        count = 0;
        owned = false;
    }

    /** Sets every element to zero bytes. */
    void clear() noexcept
    {
        if (count > 0)
            std::memset (static_cast<void*> (elements), 0, sizeof (T) * static_cast<std::size_t> (count));
    }

    /** Sets every element to value. */
    void fill (T value) noexcept
    {
        for (int i = 0; i < count; ++i)
            elements[i] = value;
    }

    int size() const noexcept { return count; }
    T* data() const noexcept { return elements; }
    bool isOwned() const noexcept { return owned; }
    T& operator[] (int index) const noexcept { return elements[index]; }

    /** A view of length elements from offset (not checked against the size). */
    Section section (int offset, int length) const noexcept { return Section (elements + offset, length); }

    /** A view of every element. */
    Section all() const noexcept { return Section (elements, count); }

private:
    // The widest kernel set's alignment: the vector kernels then always start on the same
    // boundary, so equal input gives bit-equal results whichever block it sits in.
    static constexpr int alignment = 32;

    int count = 0;
    T* elements = nullptr;
    bool owned = false;
};
