#include "audio/engine/VelorinLoopTimeline.h"

#include <cmath>
#include <limits>

VelorinLoopTimeline::VelorinLoopTimeline (kvoxControllableAPI::Parameter* totalLength,
                                          kvoxControllableAPI::Parameter* ratioParameter)
{
    currentTime.minimum.set (0.0);
    currentTime.maximum.set (1.0);

    if (totalLength != nullptr)
        length.attachTo (totalLength->getValue());

    if (ratioParameter != nullptr)
        ratio.attachTo (ratioParameter->getValue());
}

double VelorinLoopTimeline::getTimePerSample()
{
    const int frames = length.get();
    return frames < 1 ? -1.0 : ratio.get() / (double) frames;
}

int VelorinLoopTimeline::samplesUntil (const double& time)
{
    const int frames = length.get();

    if (frames < 1)
        return -1;

    // The tiny excess over one half makes a time exactly half a sample away round up on every
    // platform's arithmetic.
    constexpr double roundingOffset = 0.500000001;
    const double samples = (double) frames * (time - getCurrentTime()) / ratio.get() + roundingOffset;

    if (! (samples > (double) std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();

    if (! (samples < (double) std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();

    return (int) samples;
}

void VelorinLoopTimeline::advance (const int& numSamples)
{
    const int frames = length.get();

    if (frames < 1)
        return;

    setCurrentTime (getCurrentTime() + (double) numSamples * ratio.get() / (double) frames);
}

bool VelorinLoopTimeline::isDue (const double& time, kvoxControllableAudio::AbstractAudioEvent*)
{
    // Without a sample nothing is due, not even an event placed beyond the end (a resampler
    // repeat at a ratio below 1 lies past 1.0): it would be due at once, fire and be due again.
    if (length.get() < 1)
        return false;

    return getTimePerSample() > getCurrentTime() - time;
}
