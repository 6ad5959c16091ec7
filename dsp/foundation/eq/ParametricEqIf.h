#pragma once

/**
    One second-order filter section applied to every channel of a block: thirteen filter
    types, three parameters (frequency in Hz, Q, gain in dB) checked against their ranges,
    a magnitude-response query for drawing the curve, an optional anti-denormal noise and a
    bypass.

    Made only by createInstance() and released only by destroyInstance(). Results are
    resultOk, resultOutOfMemory or resultInvalidArgument.

    Real time: process() allocates nothing, takes no lock and is noexcept; coefficients are
    recomputed once after a change, by the next process() or getMagnitudeDb(). Not
    thread-safe: the owner serialises every call (parameter changes included).
*/
class CParametricEqIf
{
public:
    /** Result codes of this library. */
    enum Result
    {
        resultOk = 0,
        resultOutOfMemory = 1,
        resultInvalidArgument = 2
    };

    /** The filter types, in the order of their numbers. */
    enum FilterType
    {
        firstOrderLowpass = 0,
        lowpass = 1,
        firstOrderHighpass = 2,
        highpass = 3,
        bandpass = 4,
        firstOrderLowShelf = 5,
        lowShelf = 6,
        firstOrderHighShelf = 7,
        highShelf = 8,
        peaking = 9,
        notch = 10,
        firstOrderAllpass = 11,
        allpass = 12,
        numFilterTypes = 13
    };

    /** Indices for setParameter() and getParameter(); getParameter() also reads the
        coefficients b0, b1, b2 and the negated feedback coefficients a1, a2 at 3 to 7. */
    enum ParameterIndex
    {
        frequencyParameter = 0,
        qParameter = 1,
        gainParameter = 2,
        numParameters = 3,
        b0Coefficient = 3,
        b1Coefficient = 4,
        b2Coefficient = 5,
        negatedA1Coefficient = 6,
        negatedA2Coefficient = 7,
        numReadableValues = 8
    };

    /** Makes an equaliser for a sample rate (Hz, finite and above 0) and a channel count
        (1 or more) and stores it in *out (set to null first). Returns resultInvalidArgument
        for a bad rate, count or null out. Memory exhaustion throws std::bad_alloc. */
    static int createInstance (CParametricEqIf** out, float sampleRate, int numChannels);

    /** Deletes *instance and nulls it; resultInvalidArgument when either pointer is null. */
    static int destroyInstance (CParametricEqIf** instance);

    /** Filters count samples of every channel from in to out (they may be the same arrays),
        or copies them when bypassed. Returns resultInvalidArgument for null arrays or a count
        of 0 or less; dirty coefficients are recomputed even then. Audio thread. */
    virtual int process (float** in, float** out, int count) noexcept = 0;

    /** Selects the filter type (0 to 12); any other number is refused with
        resultInvalidArgument and the type stays. */
    virtual int setFilterType (int type) = 0;
    virtual int getFilterType() const = 0;

    /** Sets frequency (Hz, 10 to 20000), Q (0.1 to 24) or gain (dB, -96 to 24). A value out
        of its range, NaN or an unknown index is refused with resultInvalidArgument. */
    virtual int setParameter (int index, float value) = 0;

    /** One of the eight stored values (see ParameterIndex); 0 for an index outside 0 to 7. */
    virtual float getParameter (int index) const = 0;

    /** The filter's gain in dB at a frequency in Hz, from the current settings. */
    virtual float getMagnitudeDb (float frequency) = 0;

    /** Switches the anti-denormal noise (on when created). */
    virtual int setNoiseEnabled (bool shouldAddNoise) = 0;
    virtual bool isNoiseEnabled() const = 0;

    /** While bypassed, process() copies its input unchanged and keeps the filter state. */
    virtual int setBypass (bool shouldBypass) = 0;
    virtual bool isBypassed() const = 0;

    /** Clears every channel's filter state (call at discontinuities). */
    virtual int reset() = 0;

protected:
    virtual ~CParametricEqIf() = default;
};

/** The library's version text. */
const char* paramEqGetVersion();

/** The date the library was built, like "Oct  4 2025". */
const char* paramEqGetBuildDate();
