#pragma once

/**
    Float and int arrays of the pitch-correction library. Section is its non-owning view of an
    array: an element count and a data pointer, which the complex-vector operations read (and
    never allocate or free). Cheap to copy; the viewed memory must outlive it.
*/
template <typename T>
class Vector
{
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
};
