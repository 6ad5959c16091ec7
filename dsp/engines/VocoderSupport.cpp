/*
 * Creates the FFT object a CFFT owns and destroys it; a failed creation throws, so no CFFT exists
 * without one.
 */
#include "dsp/engines/VocoderSupport.h"

#include <new>

CFFT::CFFT (int newSize) : size (newSize)
{
    kvoxfInitialise (-1);
    constexpr int noZeroPadding = 1, noWindow = 0;
    if (kvoxfKernelTable.kvoxfCreateFFT (&fft, size, noZeroPadding, noWindow) != 0 || fft == nullptr)
        throw std::bad_alloc();
}

CFFT::~CFFT()
{
    if (fft != nullptr)
        kvoxfKernelTable.kvoxfDestroyFFT (&fft);
}
