#pragma once

#include "dsp/foundation/VectorLibrary.h"

#include <cstddef>

/**
    Base of the DSP objects that live in memory from the vector library's allocation hooks:
    new and delete of a derived class go through kvoxfAllocate (alignment 8) and kvoxfFree.
*/
struct VectorAllocated
{
    static constexpr int objectAlignment = 8;

    static void* operator new (std::size_t bytes) { return kvoxfAllocate (bytes, objectAlignment); }
    static void operator delete (void* memory) noexcept { kvoxfFree (memory); }
};
