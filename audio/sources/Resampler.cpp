/*
 * Renders the input through a vari-speed resampler whose ratio is read again from the stored
 * parameter at each block. A change of input builds a replacement on the calling thread and swaps
 * it in under the lock that rendering holds, so that lock is kept only while pointers move. A
 * flush request waits in an atomic flag until a block finds a resampler to flush.
 */
#include "audio/sources/Resampler.h"

#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"
#include "params/ValueModifiers.h"

namespace kvoxControllableAudio
{
Resampler::Resampler()
{
    constexpr double choices[] = { 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0 };

    resamplingRatio.minimum.set (VariSpeedSource::minRatio);
    resamplingRatio.maximum.set (VariSpeedSource::maxRatio);
    resamplingRatio.defaultValue.set (1.0);

    for (auto choice : choices)
        resamplingRatio.choices.add (choice);

    addParameter (resamplingRatio.def, false);

    auto* view = dynamic_cast<kvoxControllableAPI::ParameterDef*> (resamplingRatio.def->createForwardingParameter (
        "resamplingLinear", kvoxControllableLib::sharedIndirectFloatType));
    jassert (view != nullptr);
    resamplingLinear = kvoxControllableAPI::ParameterPtr (view);
    // On the log32 scale a ratio of 1 shows as 0, 32 as 1 and 1/32 as -1.
    view->setValueModifier (new kvoxControllableLib::LogarithmicValueModifier (32.0, 1.0, 1.0));
    addParameter (view, true);
}

Resampler::~Resampler()
{
    const juce::ScopedLock sl (lock);
    resampler.reset();
}

void Resampler::inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider* newInput)
{
    // Declared outside the scope of the lock, so the old resampler is destroyed after the lock is
    // released and rendering does not wait for that.
    std::unique_ptr<VariSpeedSource> replaced;
    const double previousRatio = resampler != nullptr ? resampler->getResamplingRatio() : 1.0;

    if (newInput != nullptr)
    {
        auto* source = newInput->getAudioSource();

        // An unchanged source keeps its resampler, and with it the interpolation history.
        if (source == lastInputSource && resampler != nullptr)
            return;

        auto fresh = std::make_unique<VariSpeedSource> (source, 2);
        fresh->setResamplingRatio (previousRatio);
        // Prepared before the swap, so a block can already render with it if the chain has not
        // called prepareToPlay yet.
        fresh->prepareToPlay (defaultBlockSize, defaultSampleRate);
        lastInputSource = source;

        const juce::ScopedLock sl (lock);
        replaced = std::move (resampler);
        resampler = std::move (fresh);
    }
    else
    {
        const juce::ScopedLock sl (lock);
        replaced = std::move (resampler);
        lastInputSource = nullptr;
    }

    // The replaced resampler goes here, outside the lock.
}

void Resampler::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const juce::ScopedLock sl (lock);

    if (resampler != nullptr)
        resampler->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void Resampler::releaseResources()
{
    const juce::ScopedLock sl (lock);

    if (resampler != nullptr)
        resampler->releaseResources();
}

void Resampler::applyPendingFlush() noexcept
{
    // The resampler is tested first, so without one the request stays pending instead of being
    // used up.
    if (resampler != nullptr && flushPending.exchange (false, std::memory_order_acq_rel))
        resampler->flushBuffers();
}

void Resampler::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock sl (lock);

    if (resampler == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    applyPendingFlush();

    if (auto* stored = resamplingRatio.storedValue)
        resampler->setResamplingRatio (kvoxControllableLib::loadDatum (*stored));

    resampler->getNextAudioBlock (info);
}
} // namespace kvoxControllableAudio
