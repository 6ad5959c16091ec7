#pragma once

#include "audio/engine/TriggerEnvelopeSource.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "audio/engine/VelorinMasterChain.h"
#include "settings/VelorinSettings.h"

#include <functional>

namespace velorin::test
{
/** Sets the real-time stretching preference for the life of the object and puts it back. */
struct ScopedRealtimeStretching
{
    explicit ScopedRealtimeStretching (bool enabled)
    {
        auto* settings = VelorinSettings::getInstance();
        before = settings->enableMasterRealtimeStretching.get();
        settings->enableMasterRealtimeStretching.set (enabled);
    }

    ~ScopedRealtimeStretching() { VelorinSettings::getInstance()->enableMasterRealtimeStretching.set (before); }

    bool before = false;
};

/** Gives the loop a two-channel sample made by the generator (frame index → value). */
inline void giveLoopSample (VelorinLoop& loop, int length, const std::function<float (int)>& generator)
{
    auto* buffer = new juce::AudioBuffer<float> (2, length);

    for (int i = 0; i < length; ++i)
    {
        const float value = generator (i);
        buffer->setSample (0, i, value);
        buffer->setSample (1, i, value);
    }

    loop.getMemorySource()->setBuffer (buffer, true);
}

/** Frees the samples given with giveLoopSample (the memory source never deletes its buffer). */
inline void clearLoopSamples (VelorinEngine& engine)
{
    for (auto* loop : engine.getLoops())
        loop->getMemorySource()->setBuffer (nullptr, true);
}

/** Unity gain instead of the loop's initial −3 dB, no gain ramp and hard switches at events, so
    levels and positions read off the output directly. */
inline void makeNeutral (VelorinLoop& loop)
{
    auto* parameters = loop.getControllable();
    parameters->getParameter ("gain.xyMode")->getValue()->setFloat (1.0);
    parameters->getParameter ("gainRamp")->getValue()->setInt (0);
    parameters->getParameter ("crossfadeBufferSize")->getValue()->setInt (0);
}

/** Starts (or releases) the loop through its "trigger", with no attack ramp, so that its
    sample plays at full level from the first sample. */
inline void setPlaying (VelorinLoop& loop, bool playing)
{
    makeNeutral (loop);
    loop.getEnvelopeSource()->getAttackParameter()->getValue()->setInt (0);
    loop.getTriggerParameter()->getValue()->setBool (playing);
}
} // namespace velorin::test
