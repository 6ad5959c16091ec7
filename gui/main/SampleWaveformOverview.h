#pragma once

#include "audio/engine/PreparedSample.h"
#include "ui/assets/VelorinIcons.h"

/** A prepared sample's forward and reversed overviews as the waveform-ring painters take them
    (the pads and the loop editor). */
struct SampleWaveformOverview
{
    explicit SampleWaveformOverview (const PreparedSample& sample)
    {
        const float* forwardPairs = sample.getForwardOverview();
        const float* reversedPairs = sample.getReversedOverview();

        for (int i = 0; i < LoopWaveformOverview::numPoints; ++i)
        {
            forward[i] = { forwardPairs[2 * i], forwardPairs[2 * i + 1] };
            reversed[i] = { reversedPairs[2 * i], reversedPairs[2 * i + 1] };
        }
    }

    LoopWaveformOverview get() const noexcept { return { forward, reversed }; }

    LoopWaveformOverview::Point forward[LoopWaveformOverview::numPoints], reversed[LoopWaveformOverview::numPoints];
};
