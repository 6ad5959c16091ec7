#pragma once

#include "params/ControllableAPI.h"

namespace kvoxControllableLib
{
using kvoxControllableAPI::ParameterValue;
using kvoxControllableAPI::ValueModifier;

/** The modifier's conversion of the datum's kind, chosen by overload: stored to shown. */
inline int toExternal (ValueModifier& m, ParameterValue* v, const bool& in, bool& out) { return m.toExternalBool (v, in, out); }
inline int toExternal (ValueModifier& m, ParameterValue* v, const int& in, int& out) { return m.toExternalInt (v, in, out); }
inline int toExternal (ValueModifier& m, ParameterValue* v, const double& in, double& out) { return m.toExternalDouble (v, in, out); }
inline int toExternal (ValueModifier& m, ParameterValue* v, const juce::String& in, juce::String& out) { return m.toExternalString (v, in, out); }

/** The modifier's conversion of the datum's kind, chosen by overload: shown to stored. */
inline int toInternal (ValueModifier& m, ParameterValue* v, const bool& in, bool& out) { return m.toInternalBool (v, in, out); }
inline int toInternal (ValueModifier& m, ParameterValue* v, const int& in, int& out) { return m.toInternalInt (v, in, out); }
inline int toInternal (ValueModifier& m, ParameterValue* v, const double& in, double& out) { return m.toInternalDouble (v, in, out); }
inline int toInternal (ValueModifier& m, ParameterValue* v, const juce::String& in, juce::String& out) { return m.toInternalString (v, in, out); }


/**
    The identity modifier and base of every modifier: each conversion copies its input. It applies
    to every value, and to minimum and maximum exactly when appliesToBounds says so.

    Modifiers hold only what they were constructed with and never change, so any thread may use
    one object at once. Every conversion here and in the derived classes returns 0 and is free of
    locks and allocation (apart from the text copies): shortcut values call them on the audio
    thread.
*/
class ValueModifierImpl : public kvoxControllableAPI::ValueModifier
{
public:
    ValueModifierImpl() = default;

    int toExternalBool (ParameterValue* value, const bool& in, bool& out) override;
    int toExternalInt (ParameterValue* value, const int& in, int& out) override;
    int toExternalString (ParameterValue* value, const juce::String& in, juce::String& out) override;
    int toExternalDouble (ParameterValue* value, const double& in, double& out) override;
    int toInternalBool (ParameterValue* value, const bool& in, bool& out) override;
    int toInternalInt (ParameterValue* value, const int& in, int& out) override;
    int toInternalString (ParameterValue* value, const juce::String& in, juce::String& out) override;
    int toInternalDouble (ParameterValue* value, const double& in, double& out) override;

    /** For a minimum or maximum the answer of appliesToBounds, for every other value true. */
    bool appliesTo (ParameterValue* value) override;
    bool appliesToBounds() override { return true; }
};

//==============================================================================
/**
    Shows a stored value as scale * log_base (stored / reference): with base 10, scale 20 and
    reference 1 a gain factor is shown in decibels, with base 2, scale 12 and reference 1 a pitch
    ratio in semitones. Shown values are stored as base ^ (shown / scale) * reference.

    The double path never shows minus infinity: stored values at or below 1e-16 (zero and negative
    values included) show as the value of 1e-16 (about -320 dB). On the int path a stored value
    whose ratio to the reference is not positive shows as the lowest int; results beyond the int
    range saturate.
*/
class LogarithmicValueModifier : public ValueModifierImpl
{
public:
    LogarithmicValueModifier (double base, double scale, double reference);

    int toExternalInt (ParameterValue* value, const int& in, int& out) override;
    int toExternalDouble (ParameterValue* value, const double& in, double& out) override;
    int toInternalInt (ParameterValue* value, const int& in, int& out) override;
    int toInternalDouble (ParameterValue* value, const double& in, double& out) override;

    /** The smallest stored value the double path takes the logarithm of: 1e-16 held as a float and
        widened (1.0000000168623835e-16), so it is the float's value, not the double's. */
    static constexpr double smallestStored = (double) 1.0e-16f;

protected:
    /** scale * log_base (stored / reference), with the stored value floored at smallestStored. */
    double showDouble (double stored) const noexcept;

    /** scale * log_base (stored / reference) rounded (halves to even), no floor. */
    int showInt (int stored) const noexcept;

    /** base ^ (shown / scale) * reference. */
    double storeFrom (double shown) const noexcept;

    const double base;
    const double scale;
    const double reference;
};

//==============================================================================
/**
    A base-10 logarithmic modifier with a floor: nothing is shown below the floor, and shown values
    at or below it store 0. The usual gain setting is floor -300, scale 20, reference 1.
*/
class DecibelValueModifier : public LogarithmicValueModifier
{
public:
    DecibelValueModifier (double floor, double scale, double reference);

    int toExternalInt (ParameterValue* value, const int& in, int& out) override;
    int toExternalDouble (ParameterValue* value, const double& in, double& out) override;
    int toInternalInt (ParameterValue* value, const int& in, int& out) override;
    int toInternalDouble (ParameterValue* value, const double& in, double& out) override;

protected:
    const double floor;
};

//==============================================================================
/** Negates bools and shows doubles as their reciprocal, both ways (1 / 0 gives an infinity). Ints
    and texts pass unchanged. */
class InversionValueModifier : public ValueModifierImpl
{
public:
    InversionValueModifier() = default;

    int toExternalBool (ParameterValue* value, const bool& in, bool& out) override;
    int toExternalDouble (ParameterValue* value, const double& in, double& out) override;
    int toInternalBool (ParameterValue* value, const bool& in, bool& out) override;
    int toInternalDouble (ParameterValue* value, const double& in, double& out) override;
};

//==============================================================================
/** The source of the sample rate a samples-to-seconds modifier converts with. Not
    reference-counted: whoever owns the parameters keeps it alive (usually it is that owner). */
class SampleRateProvider
{
public:
    virtual ~SampleRateProvider() = default;

    /** The current sample rate in Hz. Called on whatever thread converts a value. */
    virtual double getSampleRate() = 0;
};

/**
    Stores a double in samples and shows it in seconds. The rate is asked from the provider at
    every conversion, so the shown value follows rate changes without any notification. Int paths
    stay the identity.

    The provider is neither owned nor counted: it must outlive every parameter holding the
    modifier. A null provider makes the modifier the identity.
*/
class SamplesToSecondsModifier : public ValueModifierImpl
{
public:
    explicit SamplesToSecondsModifier (SampleRateProvider* provider);

    int toExternalDouble (ParameterValue* value, const double& in, double& out) override;
    int toInternalDouble (ParameterValue* value, const double& in, double& out) override;

private:
    SampleRateProvider* const provider;
};
} // namespace kvoxControllableLib
