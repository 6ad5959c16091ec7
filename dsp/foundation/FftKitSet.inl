// The FFT class of one processor kernel set, over the kit's real FFT of its generation. Included
// at file scope by a file built with the set's instruction-set flags, which first defines
// VELORIN_FFT_CLASS (the class), VELORIN_FFT_SET (the set's namespace) and, in that namespace,
// `fftKit` (the kit variant) and `fftAlignment` (of the window, scratch and kit buffers).

VELORIN_FFT_CLASS::VELORIN_FFT_CLASS (int newFrameLength, int newFftSize, int newWindowType)
    : CkvoxfFFTKit (newFrameLength, newFftSize, newWindowType)
{
}

VELORIN_FFT_CLASS::~VELORIN_FFT_CLASS()
{
    release();
    kvoxfFree (window);
    kvoxfFree (scratch);
}

void VELORIN_FFT_CLASS::allocate()
{
    using namespace VELORIN_FFT_SET;
    window = static_cast<float*> (kvoxfAllocate (sizeof (float) * static_cast<size_t> (frameLength), fftAlignment));
    scratch = static_cast<float*> (kvoxfAllocate (sizeof (float) * static_cast<size_t> (fftSize), fftAlignment));
    memset (scratch, 0, sizeof (float) * static_cast<size_t> (fftSize));
    buildWindow (windowType);
    status |= prepare();
}

int VELORIN_FFT_CLASS::prepare()
{
    using namespace VELORIN_FFT_SET;
    const int order = getOrder (fftSize);
    int specBytes = 0, initBytes = 0, workBytes = 0;
    if (const int result = fftKit::realFftGetSize (order, velorin::vectorkit::fftNoScaling, velorin::vectorkit::fftAlgorithmFast,
                                                   &specBytes, &initBytes, &workBytes);
        result != 0)
        return result;

    kitMemory = kvoxfAllocate (static_cast<size_t> (specBytes), fftAlignment);
    kitInit = kvoxfAllocate (static_cast<size_t> (initBytes), fftAlignment);
    kitWork = kvoxfAllocate (static_cast<size_t> (workBytes), fftAlignment);

    fftKit::RealFftSpec* spec = nullptr;
    const int result = fftKit::realFftInit (&spec, order, velorin::vectorkit::fftNoScaling, velorin::vectorkit::fftAlgorithmFast,
                                            kitMemory, kitInit);
    kitHandle = spec;
    return result;
}

void VELORIN_FFT_CLASS::release()
{
    kvoxfFree (kitMemory);
    kvoxfFree (kitInit);
    kvoxfFree (kitWork);
    kitMemory = kitInit = kitWork = kitHandle = nullptr;
}

void VELORIN_FFT_CLASS::forward (float* spectrum, const float* frame)
{
    forwardScaled (spectrum, frame, 1.0f);
}

void VELORIN_FFT_CLASS::forwardScaled (float* spectrum, const float* frame, float scale)
{
    using namespace VELORIN_FFT_SET;
    const auto* spec = static_cast<const fftKit::RealFftSpec*> (kitHandle);

    // A whole unwindowed frame needs no staging: the kit transforms it straight (even in place).
    const float* source = frame;
    if (windowType != 0 || frameLength != fftSize)
    {
        memcpy (scratch, frame, sizeof (float) * static_cast<size_t> (frameLength));
        memset (scratch + frameLength, 0, sizeof (float) * static_cast<size_t> (fftSize - frameLength));
        if (windowType != 0)
            fftKit::multiply (scratch, window, frameLength);
        source = scratch;
    }
    if (fftKit::realFftForwardScaled (source, spectrum, scale, spec, kitWork) == velorin::vectorkit::fftOk)
        return;
    fftKit::realFftForward (source, spectrum, spec, kitWork);
    fftKit::multiplyConstant (spectrum, scale, fftSize);
}

void VELORIN_FFT_CLASS::inverse (float* frame, const float* spectrum)
{
    using namespace VELORIN_FFT_SET;
    const auto* spec = static_cast<const fftKit::RealFftSpec*> (kitHandle);

    if (frameLength == fftSize)
    {
        fftKit::realFftInverse (spectrum, frame, spec, kitWork);
        return;
    }

    fftKit::realFftInverse (spectrum, scratch, spec, kitWork);
    memcpy (frame, scratch, sizeof (float) * static_cast<size_t> (frameLength));
}

void VELORIN_FFT_CLASS::forwardZeroPhase (float* spectrum, const float* frame, const float* frameWindow, int n, float scale,
                                          float* layout)
{
    using namespace VELORIN_FFT_SET;
    const auto* spec = static_cast<const fftKit::RealFftSpec*> (kitHandle);
    // The layout is the whole transform's only when no window of the class's own applies.
    if (windowType != 0 || frameLength != fftSize
        || fftKit::realFftForwardZeroPhase (frame, frameWindow, n, spectrum, scale, layout, spec, kitWork) != velorin::vectorkit::fftOk)
        CkvoxfFFT_If::forwardZeroPhase (spectrum, frame, frameWindow, n, scale, layout);
}

void VELORIN_FFT_CLASS::forwardProductCrossSpectrum (float* dst, const float* a, const float* b, int shift, float scale,
                                                     const float* x, float* scratchFrame)
{
    using namespace VELORIN_FFT_SET;
    const auto* spec = static_cast<const fftKit::RealFftSpec*> (kitHandle);
    if (windowType != 0 || frameLength != fftSize
        || fftKit::realFftProductCrossSpectrum (a, b, shift, scale, x, dst, spec, kitWork) != velorin::vectorkit::fftOk)
        CkvoxfFFT_If::forwardProductCrossSpectrum (dst, a, b, shift, scale, x, scratchFrame);
}

void VELORIN_FFT_CLASS::inverseOverlapAdd (float* accumulator, const float* frameWindow, int n, float* frame,
                                           const float* spectrum)
{
    using namespace VELORIN_FFT_SET;
    const auto* spec = static_cast<const fftKit::RealFftSpec*> (kitHandle);
    if (fftKit::realFftInverseOverlapAdd (spectrum, accumulator, frameWindow, n, spec, kitWork) != velorin::vectorkit::fftOk)
        CkvoxfFFT_If::inverseOverlapAdd (accumulator, frameWindow, n, frame, spectrum);
}

namespace VELORIN_FFT_SET
{
int createFFT (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType)
{
    return createFft (out, frameLength, zeroPadFactor, windowType,
                      [] (int l, int n, int type) -> CkvoxfFFT_If* { return new VELORIN_FFT_CLASS (l, n, type); });
}

int destroyFFT (CkvoxfFFT_If** fft)
{
    return destroyFft (fft, [] (const CkvoxfFFT_If* object) { return dynamic_cast<const VELORIN_FFT_CLASS*> (object) != nullptr; });
}
} // namespace VELORIN_FFT_SET
