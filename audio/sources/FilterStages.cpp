/*
 * Filters and balances audio in place while parameter changes glide instead of jumping. The
 * interpolator pulls the input into the buffer and then calls its processor on that same buffer,
 * in short sub-blocks while a glide runs and in one call otherwise. The equaliser and balance
 * stages each hand themselves to an interpolator as that processor, so their own rendering pulls
 * no input and reads the gliding values through the readers addParameter returned. Filter type and
 * slope do not glide: the listener leaves them in atomics, and the next rendered block passes them
 * to the equalisers.
 */
#include "audio/sources/FilterStages.h"

#include "dsp/foundation/eq/ParametricEqIf.h"
#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"

#include <cmath>

namespace kvoxControllableAudio
{
// A sub-block has at least one frame, so the gliding loop always advances.
ParameterInterpolator::ParameterInterpolator (juce::AudioSource* processorSource, CrossfadeableSource* owner,
                                              int subBlockSamples)
    : processor (processorSource), crossfadeOwner (owner), subBlockSize (juce::jmax (1, subBlockSamples))
{
}

ParameterInterpolator::~ParameterInterpolator()
{
    for (auto& glide : glides)
        glide->source->removeListener (this, true);
}

// Returns the reader of the gliding copy, which the interpolator owns. Each glide sits in its own
// allocation, so the reader stays valid when the list grows. A parameter that is null, not a float
// or accessed indirectly gets the shared unwatched reader, so callers need no null check, but its
// changes are not followed.
kvoxControllableLib::FloatShortcutValue* ParameterInterpolator::addParameter (kvoxControllableAPI::Parameter* parameter,
                                                                              int steps)
{
    auto* type = parameter != nullptr ? parameter->getType() : nullptr;

    if (type == nullptr || ! type->isFloat() || type->usesIndirectAccess())
        return &unwatched;

    auto glide = std::make_unique<Glide>();
    glide->source = kvoxControllableAPI::ParameterPtr (parameter);
    glide->sourceValue = std::make_unique<kvoxControllableLib::FloatShortcutValue> (parameter->getValue());
    glide->target = kvoxControllableAPI::ParameterPtr (kvoxControllableLib::sharedFloatType->createParameter (parameter->getName()));
    glide->target->getValue()->setFloat (0.0);
    glide->targetValue = std::make_unique<kvoxControllableLib::FloatShortcutValue> (glide->target->getValue());
    glide->steps = steps;
    // The copy starts at the source's value, so nothing glides until the first change.
    glide->targetValue->set (glide->sourceValue->get());

    parameter->addListener (this, true);
    auto* reader = glide->targetValue.get();
    glides.push_back (std::move (glide));
    return reader;
}

// Ends every glide at once by jumping to the source values; the equaliser stage uses it after a
// crossfade.
void ParameterInterpolator::updateTargetValues()
{
    for (auto& glide : glides)
    {
        glide->targetValue->set (glide->sourceValue->get());
        glide->increment.store (0.0, std::memory_order_release);
    }

    gliding.store (false, std::memory_order_release);
}

void ParameterInterpolator::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    for (auto& glide : glides)
    {
        if (glide->source.get() != parameter.get())
            continue;

        // The distance is measured from where the glide stands now, so a change in mid-glide bends
        // the path without a jump and takes the full number of steps again. From 5000 to 6024 in
        // 1024 steps the increment is 1 per frame. With 0 steps it is 0, which makes the renderer
        // jump to the source.
        const double distance = glide->sourceValue->get() - glide->targetValue->get();
        glide->increment.store (glide->steps > 0 ? distance / glide->steps : 0.0, std::memory_order_release);
        // Set after the increment, so a renderer that acquires the flag also finds the new
        // increment.
        gliding.store (true, std::memory_order_release);
    }
}

void ParameterInterpolator::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    if (processor != nullptr)
        processor->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void ParameterInterpolator::releaseResources()
{
    if (processor != nullptr)
        processor->releaseResources();
}

void ParameterInterpolator::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (processor == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    // Without an input, the processor works on whatever the buffer already holds.
    if (auto* in = input.load (std::memory_order_acquire))
        in->getNextAudioBlock (info);

    // During a crossfade the values hold still and the block goes through in one call.
    if (! isGliding() || (crossfadeOwner != nullptr && crossfadeOwner->crossfading))
    {
        processor->getNextAudioBlock (info);
        return;
    }

    int position = info.startSample;
    int remaining = info.numSamples;

    while (remaining > 0)
    {
        // Increments count per frame, so the pace does not depend on the block size: a block of
        // 100 with sub-blocks of 64 advances by 64 and then 36 increments.
        const int g = juce::jmin (remaining, subBlockSize);
        bool allReached = true;

        for (auto& glide : glides)
        {
            const double source = glide->sourceValue->get();
            const double target = glide->targetValue->get();

            if (source == target)
                continue;

            const double increment = glide->increment.load (std::memory_order_acquire);
            // Rounding absorbs the error of repeated additions, which could otherwise leave a tiny
            // extra step at the end.
            const double stepsLeft = increment != 0.0 ? std::round ((source - target) / increment) : 0.0;

            if ((double) g < stepsLeft)
            {
                glide->targetValue->set (target + g * increment);
                allReached = false;
            }
            else
            {
                // The last step takes the source value itself, so the equality test above ends the
                // glide exactly. At 5960 on the way to 6024, 64 steps are left and g = 64 lands
                // here.
                glide->targetValue->set (source);
                glide->increment.store (0.0, std::memory_order_release);
            }
        }

        // The values move first, so each sub-block is rendered with the values of its end.
        processor->getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, position, g));
        position += g;
        remaining -= g;

        if (allReached)
        {
            gliding.store (false, std::memory_order_release);
            break;
        }
    }

    // Once all values have arrived, the rest of the block needs no splitting.
    if (remaining > 0)
        processor->getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, position, remaining));
}

//==============================================================================
namespace
{
    // The order matters: a type's index picks its entry in the mode table of parameterChanged, and
    // a slope's index plus 1 is the number of equalisers run in series.
    const juce::StringArray filterTypes { "Off", "Low", "High", "Band", "Notch" };
    const juce::StringArray filterSlopes { "12dB", "24dB", "36dB", "48dB", "60dB", "72dB" };

    constexpr float equaliserRate = 44100.0f;
    constexpr int glideSamples = 1024;
    constexpr int eqSubBlockSamples = 64;
} // namespace

ParamEqSource::ParamEqSource()
    : filterType (kvoxControllableLib::sharedStringType->createParameter ("filterType")),
      filterSlope (kvoxControllableLib::sharedStringType->createParameter ("filterSlope")),
      interpolator (this, this, eqSubBlockSamples)
{
    for (auto& choice : filterTypes)
        filterType.choices.add (choice);

    filterType.defaultValue.set ("Off");

    for (auto& choice : filterSlopes)
        filterSlope.choices.add (choice);

    filterSlope.minimum.set ("12dB");
    filterSlope.maximum.set ("72dB");
    filterSlope.defaultValue.set ("24dB");

    filterFrequency.minimum.set (20.0);
    filterFrequency.maximum.set (20000.0);
    filterFrequency.defaultValue.set (5000.0);

    filterQ.minimum.set (0.1);
    filterQ.maximum.set (3.0);
    filterQ.defaultValue.set (0.5);

    filterGain.minimum.set (0.0);
    filterGain.maximum.set (1.0);
    filterGain.defaultValue.set (0.0);

    for (auto* p : { filterType.def, filterSlope.def, filterFrequency.def, filterQ.def, filterGain.def })
        BasicControllable::addParameter (p, false);

    for (auto& eq : equalisers)
    {
        CParametricEqIf::createInstance (&eq, equaliserRate, 2);
        eq->setBypass (true);
    }

    frequencyValue = interpolator.addParameter (filterFrequency.def, glideSamples);
    qValue = interpolator.addParameter (filterQ.def, glideSamples);

    filterType.def->addListener (this, true);
    filterSlope.def->addListener (this, true);

    // The first settings reach the equalisers here, before any rendering.
    parameterChanged (nullptr);
    applySettings();
}

ParamEqSource::~ParamEqSource()
{
    filterType.def->removeListener (this, true);
    filterSlope.def->removeListener (this, true);

    for (auto& eq : equalisers)
        CParametricEqIf::destroyInstance (&eq);
}

void ParamEqSource::inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider* newInput)
{
    interpolator.setInput (newInput != nullptr ? newInput->getAudioSource() : nullptr);
}

// Touches no equaliser, only atomics, and raises the pending flag last so that the renderer taking
// it sees the mode and type stored before. "Band" with "36dB" gives the bandpass mode and 3
// sections. An unknown type counts as "Off" and an unknown slope as "12dB"; "Off" leaves the
// stored mode as it was.
void ParamEqSource::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    static constexpr int modes[] = { 0, CParametricEqIf::lowpass, CParametricEqIf::highpass,
                                     CParametricEqIf::bandpass, CParametricEqIf::notch };

    const int typeIndex = juce::jmax (0, filterTypes.indexOf (filterType.get()));
    const int slopeIndex = juce::jmax (0, filterSlopes.indexOf (filterSlope.get()));

    if (typeIndex > 0)
        pendingMode.store (modes[typeIndex], std::memory_order_release);

    pendingTypeIndex.store (typeIndex, std::memory_order_release);
    stageCount.store (typeIndex == 0 ? 0 : slopeIndex + 1, std::memory_order_release);
    settingsPending.store (true, std::memory_order_release);
}

void ParamEqSource::applySettings()
{
    // The flag is cleared before the settings are read, so a change arriving meanwhile raises it
    // again and is applied at the next block.
    if (! settingsPending.exchange (false, std::memory_order_acq_rel))
        return;

    const bool bypass = pendingTypeIndex.load (std::memory_order_acquire) == 0;
    const int mode = pendingMode.load (std::memory_order_acquire);

    for (auto* eq : equalisers)
    {
        eq->setBypass (bypass);

        if (eq->getFilterType() != mode)
            eq->setFilterType (mode);
    }

    equaliserMode = mode;
    applyCoefficients (false);
}

void ParamEqSource::applyCoefficients (bool onlyWhenChanged)
{
    const auto f = (float) frequencyValue->get();
    const auto q = (float) qValue->get();

    if (onlyWhenChanged && f == lastFrequency && q == lastQ)
        return;

    // Equalisers beyond the present slope are kept up to date too, so a steeper slope finds them
    // with the current frequency and Q.
    for (auto* eq : equalisers)
    {
        eq->setParameter (CParametricEqIf::frequencyParameter, f);
        eq->setParameter (CParametricEqIf::qParameter, q);
    }

    lastFrequency = f;
    lastQ = q;
}

void ParamEqSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    applySettings();
    const int sections = getStageCount();

    if (sections < 1 || info.buffer->getNumChannels() < 2)
        return;

    // The first block after a crossfade still finds the flag set: the glides jump to their ends
    // and the filters drop their old state before the coefficients are compared again.
    if (resetPending)
    {
        interpolator.updateTargetValues();

        for (int i = 0; i < sections; ++i)
            equalisers[(size_t) i]->reset();
    }

    if (crossfading)
    {
        resetPending = true;
    }
    else
    {
        applyCoefficients (true);
        resetPending = false;
    }

    float* channels[2] = { info.buffer->getWritePointer (0, info.startSample),
                           info.buffer->getWritePointer (1, info.startSample) };

    // Each section filters the previous one's output in place, which adds up the slopes; channels
    // after the second stay untouched.
    for (int i = 0; i < sections; ++i)
        equalisers[(size_t) i]->process (channels, channels, info.numSamples);
}

//==============================================================================
InterpolatedBalanceSource::InterpolatedBalanceSource() : interpolator (this, this, 16)
{
    // A full swing from 0 to 1 moves by 1/1200 per frame, about 0.013 per sub-block of 16, and
    // takes 75 sub-blocks.
    constexpr int glideSamples = 1200;

    balance.minimum.set (-1.0);
    balance.maximum.set (1.0);
    balance.defaultValue.set (0.0);
    smoothedBalance = interpolator.addParameter (balance.def, glideSamples);
    BasicControllable::addParameter (balance.def, false);
}

void InterpolatedBalanceSource::inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider* newInput)
{
    interpolator.setInput (newInput != nullptr ? newInput->getAudioSource() : nullptr);
}

void InterpolatedBalanceSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;

    // Silence stays silence under any gain.
    if (buffer.hasBeenCleared())
        return;

    // Only the side turned away from is lowered, so no gain exceeds 1: 0.25 gives left 0.75 and
    // right 1, while −1 gives left 1 and right 0.
    const auto a = (float) smoothedBalance->get();
    const float left = a > 0.0f ? 1.0f - a : 1.0f;
    const float right = a < 0.0f ? 1.0f + a : 1.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // With more than two channels, the even ones follow the left gain and the odd ones the
        // right.
        const float g = (c % 2 == 0) ? left : right;

        if (g != 1.0f)
            buffer.applyGain (c, info.startSample, info.numSamples, g);
    }
}
} // namespace kvoxControllableAudio
