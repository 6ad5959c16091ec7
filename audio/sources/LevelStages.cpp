/*
 * Scales, balances and mutes rendered audio in place, and passes blocks on in smaller pieces or at
 * another sample rate. The gain and balance stages share one pattern: compare the wanted gain with
 * the last one seen, fetch a ramp length when it differs, let rampEnd find where this block's ramp
 * ends and multiply in applyRampedGain. Gain, balance and mute are read once per block, so a
 * change is heard from the next block on. The block limiter and the rate converter pull from an
 * input, while the others expect a filled buffer. The rate converter needs prepareToPlay first,
 * which chooses bypass or resampling.
 */
#include "audio/sources/LevelStages.h"

#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"
#include "params/ValueModifiers.h"

#include <cmath>

namespace kvoxControllableAudio
{
using kvoxControllableLib::loadDatum;
using kvoxControllableLib::storeDatum;

namespace
{
    // A parameter without a stored value reads as the fallback, so each caller passes the value
    // that makes its stage neutral: gain 1, balance 0, ramp 0, mute false, block limit 0.
    template <typename T>
    T stored (T* pointer, T fallback) noexcept
    {
        return pointer != nullptr ? loadDatum (*pointer) : fallback;
    }

    /** Multiplies the channels over the first m samples by a linear ramp from `from` to `to` (k/m
        of the way at sample k) and the rest by `to`; channels listed false are skipped. */
    void applyRampedGain (juce::AudioBuffer<float>& buffer, int start, int numSamples, int m, double from,
                          double to, const bool* processChannel)
    {
        // Cleared, or a gain of exactly 1 with no ramp: every sample stays as it is.
        if (buffer.hasBeenCleared() || (m == 0 && (float) to == 1.0f))
            return;

        const auto startGain = (float) from;
        // Sample 0 still gets `from` and `to` is first reached at sample m: from 1.0 to 0.5 over
        // 50 samples the step is -0.01, sample 49 is scaled by 0.51 and sample 50 onwards by 0.5.
        // With m = 0 there is no division.
        const auto step = m > 0 ? (float) ((to - from) / m) : 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            // Entry 2 of the list stands for the third channel and all after it.
            if (processChannel != nullptr && ! processChannel[juce::jmin (c, 2)])
                continue;

            auto* samples = buffer.getWritePointer (c, start);

            for (int k = 0; k < m; ++k)
                samples[k] *= startGain + (float) k * step;

            juce::FloatVectorOperations::multiply (samples + m, (float) to, numSamples - m);
        }
    }

    /** One block of a gain ramp: where it ends after m = min(n, rampLength) samples. */
    double rampEnd (double current, double target, int numSamples, int rampLength) noexcept
    {
        // From 1.0 to 0.5 with a ramp of 50, a block of 20 ends at 1.0 + 0.4 * -0.5 = 0.8. A block
        // of 50 or more returns the target itself, free of rounding error.
        const int m = juce::jmin (numSamples, rampLength);
        return m == rampLength ? target : current + ((double) m / rampLength) * (target - current);
    }
} // namespace

//==============================================================================
int GainDbValueConverter::doubleToString (const double& in, juce::String& out)
{
    constexpr double wholeDecibelsFrom = 10.0;

    // The threshold looks at the unrounded value, so 9.96 still takes the one-decimal form and
    // reads "+10.0dB". A minus sign comes with the number; only the plus has to be added.
    juce::String number = std::abs (in) >= wholeDecibelsFrom ? juce::String (juce::roundToInt (in))
                                                             : juce::String (in, 1);
    out = (in > 0.0 ? "+" : "") + number + "dB";
    return 0;
}

int GainDbValueConverter::stringToDouble (const juce::String& in, double& out)
{
    // Text without the unit is parsed whole, and text that does not begin with a number gives 0.
    const int unit = in.indexOf ("dB");
    out = (unit >= 0 ? in.substring (0, unit) : in).getDoubleValue();
    return 0;
}

//==============================================================================
GainAudioSource::GainAudioSource()
    : detectClipping (kvoxControllableLib::sharedBoolType->createParameter ("detectClipping")),
      clipping (kvoxControllableLib::sharedBoolType->createParameter ("clipping"))
{
    constexpr double minimumDb = -80.0, maximumDb = 6.0;
    constexpr int defaultRampSamples = 50, longestRampSamples = 7000;
    // The release is counted in samples, so its duration follows the sample rate: 44100 samples
    // last one second at 44.1 kHz but less than half a second at 96 kHz.
    constexpr int defaultReleaseSamples = 44100, longestReleaseSamples = 2646000;

    gain.minimum.set (0.0);
    gain.maximum.set (2.0);
    gain.defaultValue.set (1.0);
    addParameter (gain.def, false);

    // The decibel parameter is created from the definition of "gain" and has limits of its own:
    // -80..+6 dB corresponds to gains of about 0.0001 to 1.995, while "gain" itself spans 0 to 2.
    auto* view = dynamic_cast<kvoxControllableAPI::ParameterDef*> (
        gain.def->createForwardingParameter ("gainDb", kvoxControllableLib::sharedIndirectFloatType));
    jassert (view != nullptr);
    gainDb = kvoxControllableAPI::ParameterPtr (view);
    view->setValueModifier (new kvoxControllableLib::LogarithmicValueModifier (10.0, 20.0, 1.0));
    view->setValueConverter (new GainDbValueConverter());
    view->getMinimum()->setFloat (minimumDb);
    view->getMaximum()->setFloat (maximumDb);
    addParameter (view, true);

    gainRamp.minimum.set (0);
    gainRamp.maximum.set (longestRampSamples);
    gainRamp.defaultValue.set (defaultRampSamples);
    addParameter (gainRamp.def, true);

    detectClipping.defaultValue.set (false);
    addParameter (detectClipping.def, true);
    clipping.defaultValue.set (false);
    addParameter (clipping.def, true);

    clipReleaseSamples.minimum.set (0);
    clipReleaseSamples.maximum.set (longestReleaseSamples);
    clipReleaseSamples.defaultValue.set (defaultReleaseSamples);
    addParameter (clipReleaseSamples.def, true);
}

GainAudioSource::~GainAudioSource() = default;

void GainAudioSource::endCrossfade()
{
    // Zeroing the ramp length is not enough by itself: if the gain has changed, the next block
    // loads a new length before it looks at the flag, and the flag then cancels that ramp.
    rampLength = 0;
    resetPending = true;
}

void GainAudioSource::jumpToTarget() noexcept
{
    const double target = stored (gain.storedValue, 1.0);
    currentGain = target;
    // Recording the target as already seen keeps the next block from taking it for a change and
    // starting a ramp.
    lastTarget = target;
    rampLength = 0;
}

void GainAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    const int n = info.numSamples;
    const double target = stored (gain.storedValue, 1.0);

    // The ramp length is fetched only when the target moves, so a new "gainRamp" value takes
    // effect with the next gain change.
    if (target != lastTarget || std::isnan (target))
    {
        lastTarget = target;
        rampLength = stored (gainRamp.storedValue, 0);
    }

    // This test comes before the ramp branches so that the reset wins over a ramp length loaded
    // just above.
    if (resetPending)
    {
        resetPending = false;
        rampLength = 0;
        applyRampedGain (buffer, info.startSample, n, 0, target, target, nullptr);
    }
    else if (rampLength > 0 && crossfading)
    {
        applyRampedGain (buffer, info.startSample, n, 0, target, target, nullptr);
    }
    else if (rampLength > 0)
    {
        // With a gain going from 1.0 to 0.5, a ramp of 50 and a block of 512, the first 50 samples
        // ramp and the other 462 are scaled by 0.5. The end value is kept as the start of the next
        // block's ramp.
        const int m = juce::jmin (n, rampLength);
        const double end = rampEnd (currentGain, target, n, rampLength);
        applyRampedGain (buffer, info.startSample, n, m, currentGain, end, nullptr);
        currentGain = end;
    }
    else
    {
        applyRampedGain (buffer, info.startSample, n, 0, target, target, nullptr);
    }

    // During a crossfade tail the indicator is neither raised nor counted down. The last test
    // guards the dereferences below.
    if (crossfading || ! stored (detectClipping.storedValue, false) || clipping.storedValue == nullptr)
        return;

    // The peak is measured after the gain was applied, over all channels of the region.
    const float peak = buffer.hasBeenCleared() ? 0.0f : buffer.getMagnitude (info.startSample, n);

    // A peak of exactly 1.0 does not count as clipping. Listeners hear only of the flag going up
    // or down, not of further clipped blocks while it is up.
    if (peak > 1.0f && ! loadDatum (*clipping.storedValue))
    {
        storeDatum (*clipping.storedValue, true);
        clipCounter = stored (clipReleaseSamples.storedValue, 0);
        clipping.def->informListeners (0, false);
    }
    else if (clipCounter >= 1)
    {
        // The countdown moves in whole blocks: a release of 44100 with blocks of 512 lowers the
        // flag in the 87th block after the one that raised it. A release of 0 never gets here, so
        // the flag then stays up until something else clears it.
        clipCounter -= n;

        if (clipCounter <= 0)
        {
            clipCounter = 0;
            storeDatum (*clipping.storedValue, false);
            clipping.def->informListeners (0, false);
        }
    }
}

//==============================================================================
BlockSizeLimitingSource::BlockSizeLimitingSource()
{
    constexpr int largestBlock = 1024;

    maxBlockSize.minimum.set (1);
    maxBlockSize.maximum.set (largestBlock);
    maxBlockSize.defaultValue.set (largestBlock);
    BasicControllable::addParameter (maxBlockSize.def, true);
}

void BlockSizeLimitingSource::setMaxBlockSize (int samples)
{
    maxBlockSize.value.set (samples);
}

void BlockSizeLimitingSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* in = getInput();
    auto* source = in != nullptr ? in->getAudioSource() : nullptr;

    // Without an input the buffer is left as it came.
    if (source == nullptr)
        return;

    const int limit = stored (maxBlockSize.storedValue, 0);

    // A limit of 0 means no limit, and a block that already fits is passed on whole.
    if (limit <= 0 || limit >= info.numSamples)
    {
        source->getNextAudioBlock (info);
        return;
    }

    // The pieces land one after another in the same buffer: a limit of 100 splits 256 samples into
    // 100, 100 and 56.
    for (int done = 0; done < info.numSamples;)
    {
        const int n = juce::jmin (limit, info.numSamples - done);
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, info.startSample + done, n));
        done += n;
    }
}

//==============================================================================
SampleRateConverter::SampleRateConverter (juce::AudioSource* inputSource, double fixedInternalRate, int numChannels)
    : input (inputSource), resampler (std::make_unique<VariSpeedSource> (inputSource, numChannels)),
      internalRate (fixedInternalRate)
{
}

void SampleRateConverter::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    outputRate = sampleRate;
    // The ratio is internal rate over output rate: 44100 prepared at 88200 gives 0.5. Only an
    // exact 1.0 selects the bypass.
    const double ratio = internalRate / sampleRate;
    bypass = ratio == 1.0;

    if (bypass)
    {
        // In bypass the input is prepared directly and the resampler is left alone, so rendering
        // has to take the same branch.
        if (input != nullptr)
            input->prepareToPlay (samplesPerBlockExpected, internalRate);

        return;
    }

    resampler->setResamplingRatio (ratio);
    resampler->prepareToPlay (samplesPerBlockExpected, internalRate);
}

void SampleRateConverter::releaseResources()
{
    resampler->releaseResources();
}

void SampleRateConverter::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The flag dates from the last prepareToPlay; a null input leaves the buffer unchanged.
    if (bypass)
    {
        if (input != nullptr)
            input->getNextAudioBlock (info);

        return;
    }

    resampler->getNextAudioBlock (info);
}

//==============================================================================
BalanceAudioSource::BalanceAudioSource()
{
    constexpr int defaultRampSamples = 50, longestRampSamples = 1000;

    balance.minimum.set (-1.0);
    balance.maximum.set (1.0);
    balance.defaultValue.set (0.0);
    addParameter (balance.def, false);

    balanceRamp.minimum.set (0);
    balanceRamp.maximum.set (longestRampSamples);
    balanceRamp.value.set (defaultRampSamples);
    addParameter (balanceRamp.def, false);
}

void BalanceAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // At most one side falls below 1, so the smaller of the two is the gain to apply: balance 0.4
    // gives left 0.6, right 1.0 and target 0.6, while -0.25 gives right 0.75.
    const double value = stored (balance.storedValue, 0.0);
    const double left = value > 0.0 ? 1.0 - value : 1.0;
    const double right = value < 0.0 ? 1.0 + value : 1.0;
    const double target = juce::jmin (left, right);

    if (target != lastTarget)
    {
        lastTarget = target;
        rampLength = stored (balanceRamp.storedValue, 0);
    }

    // Channel 0 only when the left is attenuated, channel 1 only when the right is, others always.
    const bool process[3] = { left != 1.0, right != 1.0, true };
    const int n = info.numSamples;

    if (rampLength > 0)
    {
        const int m = juce::jmin (n, rampLength);
        const double end = rampEnd (currentGain, target, n, rampLength);
        applyRampedGain (*info.buffer, info.startSample, n, m, currentGain, end, process);
        currentGain = end;
    }
    else
    {
        // Keeping the applied gain up to date gives a later ramp the right starting level.
        currentGain = target;
        applyRampedGain (*info.buffer, info.startSample, n, 0, target, target, process);
    }
}

//==============================================================================
MuteAudioSource::MuteAudioSource() : mute (kvoxControllableLib::sharedBoolType->createParameter ("mute"))
{
    mute.defaultValue.set (false);
    addParameter (mute.def, false);
}

void MuteAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Mute switches at a block boundary without a ramp and clears only this block's region, not
    // the whole buffer.
    if (stored (mute.storedValue, false))
        info.clearActiveBufferRegion();
}
} // namespace kvoxControllableAudio
