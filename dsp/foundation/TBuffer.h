#pragma once

#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/VectorLibrary.h"
#include "dsp/foundation/VectorAllocated.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

/**
    The engines' small owning two-dimensional buffer: numRows rows of rowLength elements each,
    allocated through the vector library's float-buffer allocation (kernel 0), and a scratch
    table of row pointers for views at an offset. A buffer with no rows is valid and empty.

    Real time: init allocates (and throws std::bad_alloc); clear and offsetRows do not. One
    thread at a time.
*/
template <typename T>
class CTBuffer : public VectorAllocated
{
    static_assert (std::is_trivially_copyable_v<T>, "rows are raw memory, cleared with zero bytes");

public:
    CTBuffer() = default;
    virtual ~CTBuffer() { release(); }

    CTBuffer (const CTBuffer&) = delete;
    CTBuffer& operator= (const CTBuffer&) = delete;

    /** Releases any previous rows, then allocates the row table, the scratch table and every
        row, zeroing the rows when clear is set (their contents are undefined otherwise).
        Negative counts count as 0. On std::bad_alloc the buffer is left empty. */
    void init (int newNumRows, int newRowLength, bool clear)
    {
        release();
        kvoxfInitialise (-1);
        newNumRows = std::max (newNumRows, 0);
        newRowLength = std::max (newRowLength, 0);
        try
        {
            const auto tableBytes = sizeof (T*) * static_cast<size_t> (newNumRows);
            rows = static_cast<T**> (kvoxfAllocate (tableBytes, objectAlignment));
            std::memset (rows, 0, tableBytes);
            numRows = newNumRows;
            rowScratch = static_cast<T**> (kvoxfAllocate (tableBytes, objectAlignment));
            for (int r = 0; r < numRows; ++r)
                rows[r] = reinterpret_cast<T*> (kvoxfKernelTable.kvoxfAllocFloats (floatsPerRow (newRowLength)));
        }
        catch (...)
        {
            release();
            throw;
        }
        rowLength = newRowLength;
        if (clear)
            this->clear();
    }

    /** Frees every row, then both tables; both counts become 0. Harmless when empty. */
    void release() noexcept
    {
        for (int r = 0; r < numRows && rows != nullptr; ++r)
        {
            float* row = reinterpret_cast<float*> (rows[r]);
            kvoxfKernelTable.kvoxfFreeFloats (&row);
        }
        kvoxfFree (rows);
        kvoxfFree (rowScratch);
        rows = nullptr;
        rowScratch = nullptr;
        numRows = 0;
        rowLength = 0;
    }

    /** Sets every element of every row to zero. */
    void clear() noexcept
    {
        for (int r = 0; r < numRows; ++r)
            std::memset (static_cast<void*> (rows[r]), 0, sizeof (T) * static_cast<size_t> (rowLength));
    }

    /** The scratch table, filled with every row pointer advanced by offset elements. */
    T** offsetRows (int offset) noexcept
    {
        for (int r = 0; r < numRows; ++r)
            rowScratch[r] = rows[r] + offset;
        return rowScratch;
    }

    T** getRows() const noexcept { return rows; }
    T* operator[] (int row) const noexcept { return rows[row]; }
    int getNumRows() const noexcept { return numRows; }
    int getRowLength() const noexcept { return rowLength; }

private:
    /** Rows come from the float-buffer allocation, counted in floats: enough for rowLength
        elements of any size. */
    static int floatsPerRow (int length)
    {
        const size_t floats = (sizeof (T) * static_cast<size_t> (length) + sizeof (float) - 1) / sizeof (float);
        if (floats > static_cast<size_t> (std::numeric_limits<int>::max()))
            throw std::bad_alloc();
        return static_cast<int> (floats);
    }

    T** rows = nullptr;
    T** rowScratch = nullptr;
    int numRows = 0;
    int rowLength = 0;
};
