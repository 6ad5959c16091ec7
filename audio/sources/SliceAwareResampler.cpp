/*
 * Adds slice timing to the resampler: at a ratio other than 1 a slice's audio no longer fills its
 * time exactly, and the mode decides what happens when it runs out. startSlice records the slice,
 * schedules a repeat event on the chain's timeline and moves the read position. When the event
 * fires, it either silences the stage until the next slice or jumps back to the slice's begin and
 * schedules itself again. Times and positions are fractions of the whole loop, turned into samples
 * only in seekToRelativePosition.
 */
#include "audio/sources/SliceAwareResampler.h"

#include "audio/sources/AudioSourceChain.h"
#include "params/ParameterValues.h"

namespace kvoxControllableAudio
{
using kvoxControllableLib::loadDatum;

int ResamplingModeValueConverter::intToString (const int& in, juce::String& out)
{
    switch (in)
    {
        case SliceAwareResampler::variSpeed: out = "Vari-Speed"; break;
        case SliceAwareResampler::sliced: out = "Sliced"; break;
        case SliceAwareResampler::pitchSpeed: out = "Pitch-Speed"; break;
        // A number without a case of its own shows as Looped, the same fallback stringToInt uses
        // for unknown text.
        default: out = "Looped"; break;
    }

    return 0;
}

int ResamplingModeValueConverter::stringToInt (const juce::String& in, int& out)
{
    // The comparison is case-sensitive, so "sliced" in lower case ends up as looped.
    if (in == "Vari-Speed")
        out = SliceAwareResampler::variSpeed;
    else if (in == "Sliced")
        out = SliceAwareResampler::sliced;
    else if (in == "Pitch-Speed")
        out = SliceAwareResampler::pitchSpeed;
    else
        out = SliceAwareResampler::looped;

    return 0;
}

//==============================================================================
SliceAwareResampler::ResamplerRepeatEvent::ResamplerRepeatEvent (SliceAwareResampler* owner)
    : AbstractAudioEvent (3), resampler (owner)
{
}

bool SliceAwareResampler::ResamplerRepeatEvent::isActive()
{
    auto* owner = resampler.load (std::memory_order_acquire);
    return owner != nullptr && owner->isRepeatActive();
}

// Only two modes act here. In pitch-speed mode the event passes without effect and the input plays
// on past the slice.
void SliceAwareResampler::ResamplerRepeatEvent::perform()
{
    auto* owner = resampler.load (std::memory_order_acquire);

    if (owner == nullptr)
        return;

    const int mode = owner->getMode();

    if (mode == sliced)
    {
        // getNextAudioBlock renders silence from now on, until startSlice or a change to another
        // mode clears the flag.
        owner->sliceDone.store (true, std::memory_order_release);
    }
    else if (mode == looped)
    {
        owner->seekToRelativePosition (owner->getSliceBeginTime());
        owner->scheduleNextRepeat();
    }
}

juce::String SliceAwareResampler::ResamplerRepeatEvent::describeParameters()
{
    auto* owner = resampler.load (std::memory_order_acquire);
    return "ResamplerRepeatEvent at " + juce::String (getTime()) + " with sliceBeginTime="
           + juce::String (owner != nullptr ? owner->getSliceBeginTime() : 0.0);
}

//==============================================================================
SliceAwareResampler::SliceAwareResampler (kvoxControllableAPI::Parameter* totalLength,
                                          kvoxControllableAPI::Parameter* nextReadPosition)
    : totalLengthValue (totalLength != nullptr ? totalLength->getValue() : nullptr),
      readPositionValue (nextReadPosition != nullptr ? nextReadPosition->getValue() : nullptr),
      repeatEvent (new ResamplerRepeatEvent (this))
{
    for (int mode : { sliced, looped, variSpeed, pitchSpeed })
        resamplingMode.def->getValueList()->addInt (mode);

    resamplingMode.def->setValueConverter (new ResamplingModeValueConverter());
    resamplingMode.defaultValue.set (looped);
    BasicControllable::addParameter (resamplingMode.def, false);

    resamplingLengthRatio.value.set (1.0);
    BasicControllable::addParameter (resamplingLengthRatio.def, true);

    resamplingMode.def->addListener (this, true);
    resamplingRatio.def->addListener (this, true);
}

SliceAwareResampler::~SliceAwareResampler()
{
    resamplingMode.def->removeListener (this, true);
    resamplingRatio.def->removeListener (this, true);
    // The event refers back to this object, so the link is cut before it leaves the queue. With a
    // null owner isActive answers false and perform returns at once.
    repeatEvent->resampler.store (nullptr, std::memory_order_release);

    if (auto* queue = repeatEvent->getQueue())
        queue->removeEvent (repeatEvent.get());
}

void SliceAwareResampler::setReverseParameters (kvoxControllableAPI::Parameter* reverseSliceValues,
                                                kvoxControllableAPI::Parameter* globalReverseParameter)
{
    reverseSlices = kvoxControllableAPI::ParameterPtr (reverseSliceValues);
    globalReverse = kvoxControllableAPI::ParameterPtr (globalReverseParameter);
}

int SliceAwareResampler::getMode() const noexcept
{
    auto* stored = resamplingMode.storedValue;
    return stored != nullptr ? loadDatum (*stored) : looped;
}

double SliceAwareResampler::getRatio() const noexcept
{
    auto* stored = resamplingRatio.storedValue;
    return stored != nullptr ? loadDatum (*stored) : 1.0;
}

AudioEventTimeline* SliceAwareResampler::getTimeline() const noexcept
{
    auto* owner = getChain();
    auto* queue = owner != nullptr ? owner->getEventQueue() : nullptr;
    return queue != nullptr ? queue->getTimeline() : nullptr;
}

bool SliceAwareResampler::isRepeatActive() const noexcept
{
    // At ratio 1 a slice lasts exactly its own time, so there is nothing to repeat or cut off.
    return getMode() != variSpeed && getRatio() != 1.0;
}

void SliceAwareResampler::inputChanged (AudioSourceChain* newChain, AudioSourceProvider* previousInput,
                                        AudioSourceProvider* newInput)
{
    Resampler::inputChanged (newChain, previousInput, newInput);

    auto* queue = newChain != nullptr ? newChain->getEventQueue() : nullptr;

    // The queue check keeps a rebuild of the same chain from adding the event twice. Losing the
    // input takes the event out of whatever queue holds it.
    if (newInput != nullptr && queue != nullptr && repeatEvent->getQueue() != queue)
        queue->addEvent (repeatEvent.get());
    else if (newInput == nullptr)
        if (auto* held = repeatEvent->getQueue())
            held->removeEvent (repeatEvent.get());
}

void SliceAwareResampler::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Returns before the base class, so the input is not read while silent and a requested flush
    // stays pending.
    if (isSliceDone())
    {
        info.clearActiveBufferRegion();
        return;
    }

    Resampler::getNextAudioBlock (info);
}

void SliceAwareResampler::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter.get() != resamplingMode.def && parameter.get() != resamplingRatio.def)
        return;

    const int mode = getMode();

    // Sliced and looped playback keep the loop's length, hence 1. In the other two modes the speed
    // shows in the length, so a ratio of 2 is stored as 2.
    if (auto* stored = resamplingLengthRatio.storedValue)
        kvoxControllableLib::storeDatum (*stored, (mode == sliced || mode == looped) ? 1.0 : getRatio());

    if (mode != sliced)
        sliceDone.store (false, std::memory_order_release);

    scheduleNextRepeat();
}

void SliceAwareResampler::scheduleNextRepeat()
{
    const double ratio = getRatio();

    if (getMode() == variSpeed || ratio == 1.0 || ratio <= 0.0)
        return;

    auto* timeline = getTimeline();

    if (timeline == nullptr)
        return;

    const double now = timeline->getCurrentTime();
    // The time the slice's audio lasts at this speed. With 8 slices and ratio 2 it is 0.125 / 2 =
    // 0.0625, so a slice begun at 0.25 runs out at 0.3125. At ratio 0.5 it is 0.25, longer than
    // the slice itself.
    const double step = sliceLength.load (std::memory_order_acquire) / ratio;
    const double horizon = now + timeline->getTimePerSample();

    // Must come before the loop below, which would never end with a step of zero or less.
    if (step <= 0.0)
        return;

    double t = getSliceBeginTime() + step;

    // Skips repeats that are already past or less than a sample away, so an event rescheduling
    // itself from perform gets a later time. With step 0.0625, begin 0.25 and now 0.32, t goes
    // from 0.3125 to 0.375.
    while (t <= horizon)
        t += step;

    repeatEvent->setTime (t);
}

void SliceAwareResampler::seekToRelativePosition (double a)
{
    const int length = totalLengthValue.get();

    if (length <= 0)
        return;

    // Rounds to the nearest sample, a hair above one half so that exact halves go up.
    constexpr double roundingBias = 0.500000001;
    auto* values = reverseSlices != nullptr ? reverseSlices->getValueList() : nullptr;
    const int count = values != nullptr ? values->size() : 0;

    // With per-slice reverse states a seek moves the position only at ratios other than 1 (at 1
    // the reverse slice events move it), so at 1 the list is not read at all: this runs at every
    // slice start of every loop.
    if (count > 0 && getRatio() == 1.0)
        return;

    bool onlyAtOtherRatios = false;

    if (count > 0)
    {
        // A slice is found from a time a thousandth of a slice early, so a slice's own begin
        // time never falls into the slice before it.
        constexpr double sliceSnap = 0.001;
        // With 8 slices, 0.25 gives (int) (0.251 * 8) = 2, and so does 0.2499999 left by rounding.
        // The minimum keeps times near 1 in the last slice.
        const int index = juce::jmin (count - 1, (int) ((a + sliceSnap) * count));
        bool any = false;

        for (int i = 0; i < count && ! any; ++i)
            if (auto v = values->getValue (i); v != nullptr && v->getBool())
                any = true;

        const auto entry = values->getValue (index);
        const bool reversed = entry != nullptr && entry->getBool();
        const bool global = globalReverse != nullptr && globalReverse->getValue()->getBool();

        // Global reverse with no slice reversed mirrors the whole loop, so 0.25 becomes 0.75.
        if (global && ! any)
            a = 1.0 - a;
        else if (reversed != global)
            a = 1.0 - (double) (index + 1) / count + (a - (double) index / count);

        onlyAtOtherRatios = true;
    }

    // The remainder brings a position of exactly 1, as mirroring 0 gives, back to sample 0. It
    // keeps the sign of a negative position, so the length is added below.
    const auto wrapped = (juce::int64) ((double) length * a + roundingBias) % length;
    const int position = (int) (wrapped < 0 ? wrapped + length : wrapped);

    // The ratio is read again because it may have returned to 1 since the check at the top. An
    // unchanged position is not written.
    if (position != readPositionValue.get() && ! (onlyAtOtherRatios && getRatio() == 1.0))
        readPositionValue.set (position);
}

// The begin time and slice length must be stored before scheduleNextRepeat, which computes the
// event time from both. A slice count of zero or less counts as one slice spanning the loop.
void SliceAwareResampler::startSlice (int numSlices, double beginTime, double position)
{
    setSliceBeginTime (beginTime);
    sliceLength.store (1.0 / juce::jmax (1, numSlices), std::memory_order_release);
    scheduleNextRepeat();

    if (getMode() != variSpeed)
        seekToRelativePosition (position);

    // Cleared after the seek, so a silenced stage resumes only once the new position has been set.
    sliceDone.store (false, std::memory_order_release);
}

void SliceAwareResampler::beginCrossfade()
{
    // The base class holds this lock while it renders a block, so a crossfade cannot begin in the
    // middle of one on another thread.
    const juce::ScopedLock sl (lock);

    // A flush asked for before the look-ahead belongs to the state it saves, not to the tail.
    applyPendingFlush();

    if (resampler != nullptr)
        resampler->beginCrossfade();
}

void SliceAwareResampler::endCrossfade()
{
    const juce::ScopedLock sl (lock);

    if (resampler != nullptr)
        resampler->endCrossfade();
}
} // namespace kvoxControllableAudio
