/*
 * Checks the arithmetic that value modifiers place between a stored value and the one shown. Small
 * helpers run a single conversion without a parameter, so the formulas, floors, rounding and int
 * limits can be tested alone. Other tests use real parameters: one asks which of a parameter's
 * values a modifier applies to, and the last joins a modifier to a converter and follows text to
 * the stored factor and back. Doubles and ints are tested apart because several modifiers treat
 * them differently.
 */
#include "params/ValueConverters.h"
#include "params/ValueModifiers.h"
#include "tests/params/ParamsTestSupport.h"

#include <cmath>
#include <limits>

using namespace kvoxControllableLib;
using velorin::test::makeFloatParameter;

namespace
{
// Runs one conversion of the modifier (the value argument is ignored by every modifier here).
template <typename T>
T convert (kvoxControllableAPI::ValueModifier& modifier,
           int (kvoxControllableAPI::ValueModifier::*conversion) (ParameterValue*, const T&, T&), T in)
{
    // A start value that no case here expects, so a conversion that returns 0 without writing its
    // output fails the comparison.
    T out (-12345);
    // The pointer names the base class's function, but the call is still virtual, so the override
    // of the modifier passed in is what runs.
    EXPECT_EQ ((modifier.*conversion) (nullptr, in, out), 0);
    return out;
}

double external (kvoxControllableAPI::ValueModifier& m, double stored) { return convert (m, &kvoxControllableAPI::ValueModifier::toExternalDouble, stored); }
double internal (kvoxControllableAPI::ValueModifier& m, double shown) { return convert (m, &kvoxControllableAPI::ValueModifier::toInternalDouble, shown); }
int externalInt (kvoxControllableAPI::ValueModifier& m, int stored) { return convert (m, &kvoxControllableAPI::ValueModifier::toExternalInt, stored); }
int internalInt (kvoxControllableAPI::ValueModifier& m, int shown) { return convert (m, &kvoxControllableAPI::ValueModifier::toInternalInt, shown); }

struct FixedRate : SampleRateProvider
{
    double getSampleRate() override { return rate; }
    // Left open to change so that a test can alter the rate after the modifier has been built.
    double rate = 44100.0;
};

// Overrides only the answer about bounds. The inherited appliesTo() takes that answer into
// account, which is what the role table below relies on.
struct BoundsBlindModifier : ValueModifierImpl
{
    bool appliesToBounds() override { return false; }
};
} // namespace

TEST (ValueModifiers, IdentityPassesEveryKindAndAppliesByRole)
{
    juce::ReferenceCountedObjectPtr<ValueModifierImpl> identity (new ValueModifierImpl());
    bool b = false;
    int i = 0;
    juce::String s;

    EXPECT_EQ (external (*identity, 0.25), 0.25);
    EXPECT_EQ (internal (*identity, -3.5), -3.5);
    EXPECT_EQ (identity->toExternalBool (nullptr, true, b), 0);
    EXPECT_TRUE (b);
    EXPECT_EQ (identity->toInternalInt (nullptr, 7, i), 0);
    EXPECT_EQ (i, 7);
    EXPECT_EQ (identity->toExternalString (nullptr, "abc", s), 0);
    EXPECT_EQ (s, "abc");

    auto parameter = makeFloatParameter();
    parameter->getMinimum()->setFloat (0.0);
    // The choices and the value list each need one entry, because the table below takes the value
    // at index 0 of both.
    parameter->getChoices()->addFloat (0.5);
    parameter->getValueList()->addFloat (0.25);

    juce::ReferenceCountedObjectPtr<BoundsBlindModifier> boundsBlind (new BoundsBlindModifier());

    // Only the minimum and maximum count as bounds; the default, the choices and the list entries
    // are still modified when bounds are left out.
    const std::pair<ParameterValue*, bool> cases[] = {
        { parameter->getValue(), true },
        { parameter->getValueList()->getValue (0).get(), true },
        { parameter->getDefaultValue(), true },
        { parameter->getMinimum(), false },
        { parameter->getMaximum(), false },
        { parameter->getChoices()->getValue (0).get(), true },
    };

    for (const auto& [value, appliesWithoutBounds] : cases)
    {
        EXPECT_TRUE (identity->appliesTo (value)) << value->getRole();
        EXPECT_EQ (boundsBlind->appliesTo (value), appliesWithoutBounds) << value->getRole();
    }
}

TEST (ValueModifiers, LogarithmicShowsDecibelsAndSemitonesWithAFloorInsteadOfMinusInfinity)
{
    // Shows 20 * log10(stored), so 1.0 is 0 dB and 0.5 is about -6.02 dB.
    LogarithmicValueModifier decibels (10.0, 20.0, 1.0);
    EXPECT_DOUBLE_EQ (external (decibels, 1.0), 0.0);
    EXPECT_NEAR (external (decibels, 0.5), -6.0206, 5e-5);
    EXPECT_NEAR (external (decibels, 0.0), -319.99999985, 1e-8);
    // Zero and negative inputs have no logarithm and share one very low result, so no infinity or
    // NaN reaches the double path.
    EXPECT_EQ (external (decibels, -4.0), external (decibels, 0.0));
    EXPECT_NEAR (internal (decibels, -6.0), 0.50119, 5e-6);
    EXPECT_NEAR (internal (decibels, external (decibels, 0.3)), 0.3, 1e-12);

    // With base 2 and a factor of 12 a ratio is shown in semitones: 2.0 is one octave, or 12, and
    // -12 reads back as 2^-1 = 0.5.
    LogarithmicValueModifier semitones (2.0, 12.0, 1.0);
    EXPECT_NEAR (external (semitones, 2.0), 12.0, 1e-12);
    EXPECT_NEAR (internal (semitones, -12.0), 0.5, 1e-15);

    // Int paths round halves to even and have no floor inside the logarithm.
    LogarithmicValueModifier intDecibels (10.0, 20.0, 1.0);
    EXPECT_EQ (externalInt (intDecibels, 10), 20);
    // 20 * log10(2) is about 6.02 and becomes 6. The way back gives 10^0.3, about 1.995, which
    // becomes 2.
    EXPECT_EQ (externalInt (intDecibels, 2), 6);
    EXPECT_EQ (internalInt (intDecibels, 20), 10);
    EXPECT_EQ (internalInt (intDecibels, 6), 2);
    // The logarithm of 0 is minus infinity, which is held at the smallest int.
    EXPECT_EQ (externalInt (intDecibels, 0), std::numeric_limits<int>::min());
    // 10^(400 / 20) = 10^20 is far beyond an int, so the result stops at the largest one.
    EXPECT_EQ (internalInt (intDecibels, 400), std::numeric_limits<int>::max());
}

TEST (ValueModifiers, DecibelModifierClampsAtItsFloorAndStoresZeroThere)
{
    DecibelValueModifier gain (-300.0, 20.0, 1.0);
    EXPECT_EQ (external (gain, 0.0), -300.0);
    EXPECT_NEAR (external (gain, 0.5), -6.0206, 5e-5);
    // The floor stores an exact 0 and not the tiny 10^-15 that the formula would give, so silence
    // is really silent.
    EXPECT_EQ (internal (gain, -300.0), 0.0);
    EXPECT_EQ (internal (gain, -400.0), 0.0);
    // Just above the floor the formula applies again: -299 / 20 = -14.95.
    EXPECT_DOUBLE_EQ (internal (gain, -299.0), std::pow (10.0, -14.95));
    EXPECT_DOUBLE_EQ (internal (gain, 0.0), 1.0);

    EXPECT_EQ (externalInt (gain, 0), -300);
    // 20 * log10(100) = 40. Ints use the same floor as doubles, so a stored 0 gives -300 and not
    // the smallest int.
    EXPECT_EQ (externalInt (gain, 100), 40);
    EXPECT_EQ (internalInt (gain, -300), 0);
    EXPECT_EQ (internalInt (gain, 40), 100);
}

TEST (ValueModifiers, InversionNegatesBoolsAndInvertsDoublesOnly)
{
    InversionValueModifier inversion;
    // Starts as the opposite of the first expected result, and that result is the opposite of the
    // second, so a call that wrote nothing would show up.
    bool shown = true;
    EXPECT_EQ (inversion.toExternalBool (nullptr, true, shown), 0);
    EXPECT_FALSE (shown);
    EXPECT_EQ (inversion.toInternalBool (nullptr, false, shown), 0);
    EXPECT_TRUE (shown);

    EXPECT_EQ (external (inversion, 4.0), 0.25);
    EXPECT_EQ (internal (inversion, 0.25), 4.0);
    // Dividing by zero is not guarded: a stored 0 is shown as infinity under the usual
    // floating-point rules.
    EXPECT_EQ (external (inversion, 0.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ (externalInt (inversion, 7), 7);
    EXPECT_EQ (internalInt (inversion, 7), 7);
}

TEST (ValueModifiers, SamplesToSecondsFollowsTheProvidersRate)
{
    FixedRate provider;
    // The modifier is given the provider's address, so the provider is declared first and outlives
    // it.
    SamplesToSecondsModifier seconds (&provider);

    EXPECT_EQ (external (seconds, 88200.0), 2.0);
    EXPECT_EQ (internal (seconds, 0.5), 22050.0);
    // Ints pass through unconverted, so an int parameter would go on showing samples.
    EXPECT_EQ (externalInt (seconds, 88200), 88200);

    provider.rate = 48000.0;
    // The rate is asked for at each conversion and not remembered: 88200 / 48000 = 1.8375.
    EXPECT_DOUBLE_EQ (external (seconds, 88200.0), 1.8375);
}

TEST (ValueModifiers, GainParameterShowsDecibelTextAndReadsItBack)
{
    // The preferences' gain setting: stored as a factor, shown and typed in decibels.
    auto gain = makeFloatParameter();
    // The modifier and the converter must share the floor of -300. The modifier turns a stored 0
    // into exactly -300, and the converter shows "-inf dB" only at or below its own threshold.
    gain->setValueModifier (new DecibelValueModifier (-300.0, 20.0, 1.0));
    gain->setValueConverter (new DecibelValueConverter (-300.0));

    auto* value = gain->getValue();
    // The same value seen two ways: getString() goes through modifier and converter, while
    // getStored() gives the bare factor.
    auto* stored = static_cast<FloatParameterValue*> (value);

    EXPECT_EQ (value->getString(), "-inf dB");

    EXPECT_EQ (value->setString ("-6 dB"), 0);
    // The text becomes -6 in the converter and then 10^(-6 / 20) = 0.501187 in the modifier.
    EXPECT_NEAR (stored->getStored(), 0.501187, 1e-6);
    EXPECT_EQ (value->getString(), "-6.00 dB");

    EXPECT_EQ (value->setString ("+3.00 dB"), 0);
    EXPECT_EQ (value->getString(), "+3.00 dB");

    EXPECT_EQ (value->setString ("-inf dB"), 0);
    // Typing minus infinity gives -300 in the converter, and the modifier stores that as an exact
    // 0.
    EXPECT_EQ (stored->getStored(), 0.0);
}
