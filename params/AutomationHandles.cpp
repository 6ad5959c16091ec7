/*
 * Links framework parameters to JUCE host parameters in both directions, with values passing as
 * normalised floats. Going out, a send or a publish normalises the value, looks up the host
 * parameter and calls setValueNotifyingHost. With the bridges made here, that call comes back
 * through valueChanged into setFromHost, which denormalises and writes the parameter through the
 * shortcut of its kind. A send relies on this return path to change the parameter, while a publish
 * blocks it with a thread-local marker because the parameter already holds the value. Host
 * automation enters by the same valueChanged path.
 */
#include "params/AutomationHandles.h"

#include "params/AutomationNormalizers.h"
#include "params/DefaultValueConverter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

namespace kvoxControllableLib
{
namespace
{
    /**
        A JUCE host parameter that hands every value the host gives it, normalised, to the handle
        that made it. It keeps that handle alive, and tells it when it dies with its processor.
        Made for (AudioParameterBool, bool), (AudioParameterInt, int), (AudioParameterFloat, float).
    */
    template <typename HostParameter, typename ValueType>
    class AudioParameter2CtrlParameterBridge : public HostParameter
    {
    public:
        // Passing the handle as a reference-counted pointer from inside its own constructor takes
        // a reference before that constructor has finished; the remaining arguments go unchanged
        // to the JUCE parameter class.
        template <typename... Args>
        explicit AudioParameter2CtrlParameterBridge (AbstractAutomationHandle& owner, Args&&... args)
            : HostParameter (std::forward<Args> (args)...), handle (&owner)
        {
        }

        // This body runs before the handle member gives up its reference, so the handle still
        // exists here even if the bridge held the last one.
        ~AudioParameter2CtrlParameterBridge() override { handle->detachFromProcessor(); }

    protected:
        // JUCE calls this from setValue, on the thread that set the value. An integer range of 20
        // to 24 turns the value 21 into (21 - 20) / 4 = 0.25.
        void valueChanged (ValueType newValue) override
        {
            // The position of the value in this host parameter's range: what the handle's
            // normaliser works in (for the float and bool forms it is the value itself).
            auto normalised = this->getNormalisableRange().convertTo0to1 ((float) newValue);
            handle->setFromHost (normalised);
        }

    private:
        juce::ReferenceCountedObjectPtr<AbstractAutomationHandle> handle;
    };

    using BoolBridge = AudioParameter2CtrlParameterBridge<juce::AudioParameterBool, bool>;
    using IntBridge = AudioParameter2CtrlParameterBridge<juce::AudioParameterInt, int>;
    using FloatBridge = AudioParameter2CtrlParameterBridge<juce::AudioParameterFloat, float>;

    /** Host values are floats: closer than this counts as the same position. */
    constexpr float sameValueTolerance = 1.0e-6f;

    /** The handle whose publishToHost runs on this thread: its host parameter's echo is ignored. */
    thread_local const AbstractAutomationHandle* publishingHandle = nullptr;

    // A missing bound or value reads as 0, so callers need no null check.
    double readFloat (ParameterValue* value) { return value != nullptr ? value->getFloat() : 0.0; }
    int readInt (ParameterValue* value) { return value != nullptr ? value->getInt() : 0; }

    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    int truncateToInt (double value) noexcept
    {
        if (std::isnan (value))
            return 0;

        // Converting a double outside the int range is undefined behaviour in C++, so the value is
        // confined before the cast. Both int limits are exact as doubles.
        constexpr auto lowest = (double) std::numeric_limits<int>::min();
        constexpr auto highest = (double) std::numeric_limits<int>::max();
        return (int) std::trunc (juce::jlimit (lowest, highest, value));
    }

    AutomationNormalizer* makeDefaultNormaliser (Parameter& parameter, AbstractAutomationHandle::Kind kind)
    {
        // Tested before the choices, so a bool parameter gets the bool form even when it also has
        // choices.
        if (kind == AbstractAutomationHandle::Kind::boolKind)
            return new BoolAutomationNormalizer();

        auto* choices = parameter.getChoices();

        // An empty choice list counts as having none and falls through to the linear form.
        if (choices != nullptr && choices->size() > 0)
            return new ChoiceAutomationNormalizer (&parameter);

        return new LinearAutomationNormalizer (0.0f);
    }
} // namespace

//==============================================================================
AbstractAutomationHandle::Kind AbstractAutomationHandle::kindOf (Parameter& parameter)
{
    // The order of the tests matters for a type that answers yes to more than one: float wins over
    // int, and int over bool. A missing type is treated as text, which disables the handle.
    auto* type = parameter.getType();

    if (type == nullptr)
        return Kind::stringKind;

    if (type->isFloat())
        return Kind::doubleKind;

    if (type->isInt())
        return Kind::intKind;

    if (type->isBool())
        return Kind::boolKind;

    return Kind::stringKind;
}

AbstractAutomationHandle::AbstractAutomationHandle (juce::AudioProcessor& owner, const juce::String& newName,
                                                    Parameter& newParameter, AutomationNormalizer* newNormaliser)
    : parameter (&newParameter),
      normaliser (newNormaliser),
      name (newName.isNotEmpty() ? newName : newParameter.getName()),
      processor (&owner),
      kind (kindOf (newParameter))
{
    // Needs kind, which is the last member to be initialised, so the default is chosen in the body
    // and not in the initialiser list.
    if (normaliser == nullptr)
        normaliser.reset (makeDefaultNormaliser (newParameter, kind));

    // Attaches just the shortcut that setFromHost will write for this kind; the others stay
    // unattached.
    switch (kind)
    {
        case Kind::doubleKind: floatShortcut.attachTo (newParameter.getValue()); break;
        case Kind::intKind:    intShortcut.attachTo (newParameter.getValue()); break;
        case Kind::boolKind:   boolShortcut.attachTo (newParameter.getValue()); break;
        case Kind::stringKind: break;
    }
}

AbstractAutomationHandle::~AbstractAutomationHandle() = default;

// The host parameter is looked up on each send, so a detached handle quietly does nothing. NaN is
// dropped explicitly because jlimit's comparisons would let it through.
void AbstractAutomationHandle::sendToHost (float normalised)
{
    auto* host = findHostParameter();

    // Hosts take only 0..1; what lies outside the range goes to its nearest end.
    if (host != nullptr && ! std::isnan (normalised))
        host->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
}

void AbstractAutomationHandle::beginChangeGesture()
{
    if (auto* host = findHostParameter())
        host->beginChangeGesture();
}

void AbstractAutomationHandle::endChangeGesture()
{
    if (auto* host = findHostParameter())
        host->endChangeGesture();
}

// For a number, true and false become the two ends of the host range.
void AbstractAutomationHandle::sendBool (bool value)
{
    if (kind != Kind::stringKind)
        sendToHost (value ? 1.0f : 0.0f);
}

void AbstractAutomationHandle::sendInt (int& value)
{
    if (kind == Kind::stringKind)
        return;

    auto v = (double) value;
    auto minimum = (double) readInt (parameter->getMinimum());
    sendToHost (normaliser->normalise (v, minimum, (double) readInt (parameter->getMaximum())));
}

// Truncation applies to values sent from here; host values coming in are rounded by setFromHost
// instead.
void AbstractAutomationHandle::sendFloat (double& value)
{
    if (kind == Kind::intKind)
    {
        auto truncated = truncateToInt (value);
        sendInt (truncated);
        return;
    }

    if (kind == Kind::stringKind)
        return;

    auto minimum = readFloat (parameter->getMinimum());
    sendToHost (normaliser->normalise (value, minimum, readFloat (parameter->getMaximum())));
}

// The result is not confined to 0..1: a value outside the bounds may land outside, so code that
// hands it to the host clamps it first.
float AbstractAutomationHandle::normalise (ParameterValue* value)
{
    if (value == nullptr)
        return 0.0f;

    switch (kind)
    {
        case Kind::doubleKind:
        case Kind::intKind:
        {
            auto v = value->getFloat();
            auto minimum = readFloat (parameter->getMinimum());
            return normaliser->normalise (v, minimum, readFloat (parameter->getMaximum()));
        }
        case Kind::boolKind:   return value->getBool() ? 1.0f : 0.0f;
        case Kind::stringKind: break;
    }

    return 0.0f;
}

float AbstractAutomationHandle::getNormalisedValue()
{
    return normalise (parameter->getValue());
}

float AbstractAutomationHandle::getNormalisedDefaultValue()
{
    return normalise (parameter->getDefaultValue());
}

void AbstractAutomationHandle::publishToHost()
{
    publish (false);
}

void AbstractAutomationHandle::publishChangeToHost()
{
    publish (true);
}

// Compares in host positions, after clamping, so a parameter beyond its bounds does not cause
// repeated notifications once the host sits at the nearest end.
void AbstractAutomationHandle::publish (bool unlessTheHostsValueStandsForIt)
{
    if (kind == Kind::stringKind)
        return;

    auto* host = findHostParameter();
    const auto normalised = getNormalisedValue();

    if (host == nullptr || std::isnan (normalised))
        return;

    const auto clamped = juce::jlimit (0.0f, 1.0f, normalised);
    const auto hostValue = host->getValue();

    if (std::abs (hostValue - clamped) <= sameValueTolerance)
        return;

    // Example: a bool parameter is true and the host holds 0.7. positionOf gives 1, equal to the
    // parameter's position, so nothing is sent; publishToHost skips this test and would send 1.
    if (unlessTheHostsValueStandsForIt && std::abs (juce::jlimit (0.0f, 1.0f, positionOf (hostValue)) - clamped) <= sameValueTolerance)
        return;

    // The old marker is restored, not cleared, because a listener called during the notification
    // may publish another handle on this thread. Being thread-local, the marker does not block
    // automation arriving on a different thread meanwhile.
    const auto* previous = publishingHandle;
    publishingHandle = this;
    host->setValueNotifyingHost (clamped);
    publishingHandle = previous;
}

// Must mirror setFromHost, including the integer rounding and the 0.5 threshold; if the two drift
// apart, publishChangeToHost misjudges which host values already match.
float AbstractAutomationHandle::positionOf (float hostValue)
{
    switch (kind)
    {
        case Kind::doubleKind:
        case Kind::intKind:
        {
            auto minimum = readFloat (parameter->getMinimum());
            const auto maximum = readFloat (parameter->getMaximum());
            auto v = normaliser->denormalise (hostValue, minimum, maximum);

            if (kind == Kind::intKind)
                v = (double) DefaultValueConverter::roundToEvenIntSaturating (v);

            return normaliser->normalise (v, minimum, maximum);
        }
        case Kind::boolKind:   return hostValue > 0.5f ? 1.0f : 0.0f;
        case Kind::stringKind: break;
    }

    return 0.0f;
}

// The marker test comes first so that a publish cannot overwrite the parameter with a value that
// went through float. The bounds are read anew on each call, so changed bounds apply to the next
// host value.
void AbstractAutomationHandle::setFromHost (float& normalised)
{
    if (publishingHandle == this)
        return;

    switch (kind)
    {
        case Kind::doubleKind:
        case Kind::intKind:
        {
            auto minimum = readFloat (parameter->getMinimum());
            const auto v = normaliser->denormalise (normalised, minimum, readFloat (parameter->getMaximum()));

            if (kind == Kind::doubleKind)
                floatShortcut.set (v);
            else
                intShortcut.set (DefaultValueConverter::roundToEvenIntSaturating (v));

            break;
        }
        // Exactly 0.5 counts as false.
        case Kind::boolKind:   boolShortcut.set (normalised > 0.5f); break;
        case Kind::stringKind: break;
    }
}

//==============================================================================
BasicAutomationHandle2::BasicAutomationHandle2 (juce::AudioProcessor& owner, const juce::String& newParameterID,
                                                const juce::String& newName, Parameter& newParameter,
                                                AutomationNormalizer* newNormaliser)
    : AbstractAutomationHandle (owner, newName, newParameter, newNormaliser),
      parameterID (newParameterID)
{
    const juce::ParameterID id (parameterID, 0);
    // Relies on the base constructor having set the kind and normaliser. A default outside the
    // bounds is moved to the nearest end.
    const auto normalisedDefault = juce::jlimit (0.0f, 1.0f, getNormalisedDefaultValue());
    juce::AudioProcessorParameter* bridge = nullptr;

    switch (kind)
    {
        case Kind::doubleKind:
            // Uses the name member, not newName, so the fallback to the parameter's own name has
            // been applied.
            bridge = new FloatBridge (*this, id, name, juce::NormalisableRange<float> (0.0f, 1.0f), normalisedDefault);
            break;

        case Kind::intKind:
        {
            // One host step per value of the range, or per choice when the choices place the values:
            // the host's integer position, normalised, is what the normaliser turns back.
            auto* choices = newParameter.getChoices();
            // Choices set the steps just when the normaliser is the choice form. With another
            // normaliser, or a single choice, the steps follow the int bounds.
            const bool byChoice = dynamic_cast<ChoiceAutomationNormalizer*> (normaliser.get()) != nullptr
                                  && choices != nullptr && choices->size() > 1;
            // Three choices give host positions 0 to 2, whatever their values, and position 1
            // reaches the normaliser as 0.5. The range is fixed here; later changes to the bounds
            // or choices do not alter the host's steps.
            const int lowest = byChoice ? 0 : readInt (newParameter.getMinimum());
            int highest = byChoice ? choices->size() - 1 : readInt (newParameter.getMaximum());

            if (highest <= lowest)
                highest = lowest + 1; // an integer host parameter needs two values at least

            // Maps the default back to a host step: 0.5 over 20 to 24 gives 20 + 0.5 * 4 = 22.
            const auto defaultPosition = juce::roundToInt (lowest + normalisedDefault * (float) (highest - lowest));
            bridge = new IntBridge (*this, id, name, lowest, highest, defaultPosition);
            break;
        }

        case Kind::boolKind:
            bridge = new BoolBridge (*this, id, name, newParameter.getDefaultValue() != nullptr
                                                          && newParameter.getDefaultValue()->getBool());
            break;

        case Kind::stringKind:
            break;
    }

    // The processor takes ownership of the bridge and appends it to its list, so the order of
    // construction sets the host index.
    if (bridge != nullptr)
        owner.addParameter (bridge);
}

// Searches by ID and not by a stored pointer, so parameters added before or after this one do not
// matter. Entries without an ID are skipped.
juce::AudioProcessorParameter* BasicAutomationHandle2::findHostParameter()
{
    if (processor == nullptr)
        return nullptr;

    for (auto* candidate : processor->getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (candidate))
            if (withID->paramID == parameterID)
                return candidate;

    return nullptr;
}

//==============================================================================
BasicAutomationHandle::BasicAutomationHandle (juce::AudioProcessor& owner, int index, const juce::String& newName,
                                              Parameter& newParameter, AutomationNormalizer* newNormaliser)
    : AbstractAutomationHandle (owner, newName, newParameter, newNormaliser),
      hostParameterIndex (index)
{
}

juce::AudioProcessorParameter* BasicAutomationHandle::findHostParameter()
{
    if (processor == nullptr)
        return nullptr;

    // getUnchecked does no bounds check of its own, so the index is tested against the current
    // list on each call.
    const auto& list = processor->getParameters();
    return hostParameterIndex >= 0 && hostParameterIndex < list.size() ? list.getUnchecked (hostParameterIndex)
                                                                       : nullptr;
}
} // namespace kvoxControllableLib
