#pragma once

#include "dsp/foundation/VectorLibrary.h"

#include <cstddef>
#include <new>

/**
    A fixed array of default-constructed objects in memory from the vector library's allocation
    hook, for the pitch-correction library's per-channel and per-record objects (which are not
    plain data and so cannot live in a Vector).

    Real time: create allocates (std::bad_alloc, leaving the array empty) and release frees;
    element access does neither. One thread at a time.
*/
template <typename T>
class ObjectArray
{
public:
    ObjectArray() noexcept = default;
    ~ObjectArray() { release(); }

    ObjectArray (const ObjectArray&) = delete;
    ObjectArray& operator= (const ObjectArray&) = delete;

    /** Destroys any previous objects, then constructs n of them (none for n of 0 or less). */
    void create (int n)
    {
        release();
        if (n <= 0)
            return;
        items = static_cast<T*> (kvoxfAllocate (sizeof (T) * static_cast<std::size_t> (n), alignof (T) < 8 ? 8 : static_cast<int> (alignof (T))));
        for (count = 0; count < n; ++count)
        {
            try
            {
                new (items + count) T();
            }
            catch (...)
            {
                release();
                throw;
            }
        }
    }

    void release() noexcept
    {
        for (int i = count; --i >= 0;)
            items[i].~T();
        kvoxfFree (items);
        items = nullptr;
        count = 0;
    }

    int size() const noexcept { return count; }
    T& operator[] (int index) const noexcept { return items[index]; }
    T* begin() const noexcept { return items; }
    T* end() const noexcept { return items + count; }

private:
    T* items = nullptr;
    int count = 0;
};
