/*
 * Converts parameter data between the stored and the shown side. The base class copies in both
 * directions, and each derived class replaces the conversions of the kinds it changes, so the
 * remaining kinds fall through to the copies. The logarithmic arithmetic sits in three const
 * helpers, which the decibel class reuses and surrounds with its floor. Nothing here changes a
 * member after construction, and each conversion writes its result to the out argument and returns
 * 0.
 */
#include "params/ValueModifiers.h"

#include "params/DefaultValueConverter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvoxControllableLib
{
int ValueModifierImpl::toExternalBool (ParameterValue*, const bool& in, bool& out)
{
    out = in;
    return 0;
}

int ValueModifierImpl::toExternalInt (ParameterValue*, const int& in, int& out)
{
    out = in;
    return 0;
}

int ValueModifierImpl::toExternalString (ParameterValue*, const juce::String& in, juce::String& out)
{
    out = in;
    return 0;
}

int ValueModifierImpl::toExternalDouble (ParameterValue*, const double& in, double& out)
{
    out = in;
    return 0;
}

int ValueModifierImpl::toInternalBool (ParameterValue*, const bool& in, bool& out)
{
    out = in;
    return 0;
}

int ValueModifierImpl::toInternalInt (ParameterValue*, const int& in, int& out)
{
    out = in;
    return 0;
}

int ValueModifierImpl::toInternalString (ParameterValue*, const juce::String& in, juce::String& out)
{
    out = in;
    return 0;
}

int ValueModifierImpl::toInternalDouble (ParameterValue*, const double& in, double& out)
{
    out = in;
    return 0;
}

// A null value counts as one the modifier applies to. Minimum and maximum are passed to the
// virtual appliesToBounds, so a derived class can exclude bounds by overriding that method alone.
bool ValueModifierImpl::appliesTo (ParameterValue* value)
{
    if (value == nullptr)
        return true;

    const auto role = value->getRole();

    if (role == kvoxControllableAPI::minimumRole || role == kvoxControllableAPI::maximumRole)
        return appliesToBounds();

    return true;
}

//==============================================================================
LogarithmicValueModifier::LogarithmicValueModifier (double newBase, double newScale, double newReference)
    : base (newBase), scale (newScale), reference (newReference)
{
}

double LogarithmicValueModifier::showDouble (double stored) const noexcept
{
    // The floor acts on the stored value before the division by the reference. The argument order
    // of std::max matters: a NaN compares false and yields smallestStored. With base 10, scale 20
    // and reference 1, a stored 0.5 shows as about -6.02.
    return std::log (std::max (smallestStored, stored) / reference) * scale / std::log (base);
}

int LogarithmicValueModifier::showInt (int stored) const noexcept
{
    // The negated comparison below also catches a NaN ratio, which a test for "<= 0" would let
    // through to the logarithm.
    const auto ratio = (double) stored / reference;

    // No floor on this path: a ratio that has no logarithm is minus infinity, the lowest int.
    if (! (ratio > 0.0))
        return std::numeric_limits<int>::min();

    return DefaultValueConverter::roundToEvenIntSaturating (std::log (ratio) * scale / std::log (base));
}

double LogarithmicValueModifier::storeFrom (double shown) const noexcept
{
    // Inverse of showDouble above its floor: with base 10, scale 20 and reference 1, a shown 20
    // gives 10 ^ 1 = 10.
    return std::pow (base, shown / scale) * reference;
}

int LogarithmicValueModifier::toExternalInt (ParameterValue*, const int& in, int& out)
{
    out = showInt (in);
    return 0;
}

int LogarithmicValueModifier::toExternalDouble (ParameterValue*, const double& in, double& out)
{
    out = showDouble (in);
    return 0;
}

int LogarithmicValueModifier::toInternalInt (ParameterValue*, const int& in, int& out)
{
    // Rounding both ways makes the int path lossy: with base 10, scale 20 and reference 1, a
    // stored 12 shows as 22 (21.58 rounded), and 22 stores as 13 (12.59 rounded).
    out = DefaultValueConverter::roundToEvenIntSaturating (storeFrom ((double) in));
    return 0;
}

int LogarithmicValueModifier::toInternalDouble (ParameterValue*, const double& in, double& out)
{
    out = storeFrom (in);
    return 0;
}

//==============================================================================
DecibelValueModifier::DecibelValueModifier (double newFloor, double newScale, double newReference)
    : LogarithmicValueModifier (10.0, newScale, newReference), floor (newFloor)
{
}

int DecibelValueModifier::toExternalInt (ParameterValue*, const int& in, int& out)
{
    const auto shown = showInt (in);
    // The lowest int that showInt gives for a stored 0 is replaced here, so with floor -300 it
    // shows as -300.
    out = floor > (double) shown ? DefaultValueConverter::roundToEvenIntSaturating (floor) : shown;
    return 0;
}

int DecibelValueModifier::toExternalDouble (ParameterValue*, const double& in, double& out)
{
    const auto shown = showDouble (in);
    out = shown < floor ? floor : shown;
    return 0;
}

int DecibelValueModifier::toInternalInt (ParameterValue*, const int& in, int& out)
{
    out = (double) in <= floor ? 0 : DefaultValueConverter::roundToEvenIntSaturating (storeFrom ((double) in));
    return 0;
}

int DecibelValueModifier::toInternalDouble (ParameterValue*, const double& in, double& out)
{
    // The comparison includes the floor itself, so a stored 0 shown as -300 returns as exactly 0.
    // The formula alone would give 1e-15 at scale 20 and reference 1.
    out = in <= floor ? 0.0 : storeFrom (in);
    return 0;
}

//==============================================================================
int InversionValueModifier::toExternalBool (ParameterValue*, const bool& in, bool& out)
{
    out = ! in;
    return 0;
}

int InversionValueModifier::toExternalDouble (ParameterValue*, const double& in, double& out)
{
    // A stored 4 shows as 0.25. The infinity shown for 0 converts back to 0.
    out = 1.0 / in;
    return 0;
}

int InversionValueModifier::toInternalBool (ParameterValue*, const bool& in, bool& out)
{
    out = ! in;
    return 0;
}

int InversionValueModifier::toInternalDouble (ParameterValue*, const double& in, double& out)
{
    out = 1.0 / in;
    return 0;
}

//==============================================================================
SamplesToSecondsModifier::SamplesToSecondsModifier (SampleRateProvider* rateProvider) : provider (rateProvider)
{
    // The assertion only acts in debug builds, so both conversions test the pointer again.
    jassert (provider != nullptr);
}

int SamplesToSecondsModifier::toExternalDouble (ParameterValue*, const double& in, double& out)
{
    // The stored sample count stays fixed while the shown time follows the rate: 44100 samples
    // show as 1 s at 44100 Hz and as 0.91875 s at 48000 Hz.
    out = provider != nullptr ? in / provider->getSampleRate() : in;
    return 0;
}

int SamplesToSecondsModifier::toInternalDouble (ParameterValue*, const double& in, double& out)
{
    // The product is not rounded, so the stored value may hold a fraction of a sample.
    out = provider != nullptr ? provider->getSampleRate() * in : in;
    return 0;
}
} // namespace kvoxControllableLib
