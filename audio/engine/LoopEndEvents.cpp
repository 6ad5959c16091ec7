#include "audio/engine/LoopEndEvents.h"

#include "params/ForwardingValues.h"
#include "params/ParameterTypes.h"

#include <cmath>

using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterPtr;

namespace
{
/** Range fractions of 1 or more, and NaN, read as 0. */
double validFraction (double x) noexcept
{
    return x < 1.0 ? x : 0.0;
}

int roundToEven (double x) noexcept
{
    return kvoxControllableLib::DefaultValueConverter::roundToEvenIntSaturating (x);
}

/** Where the end-of-loop event sits for a range end: an end of 0 (the sample's end) at 1.0, so
    that at the sample's end the range wraps to its begin before the end of the sample resets the
    read position to 0, and the wrap's crossfade leaves from the range's last sample, never from
    the sample's first. */
double endEventTime (double end) noexcept
{
    return end > 0.0 ? end : 1.0;
}

bool differs (double a, double b) noexcept
{
    return kvoxControllableLib::GenericParameterValue<double>::differs (a, b);
}

void attach (kvoxControllableLib::FloatShortcutValue& shortcut, Parameter* p)
{
    if (p != nullptr)
        shortcut.attachTo (p->getValue());
}

void attach (kvoxControllableLib::IntShortcutValue& shortcut, Parameter* p)
{
    if (p != nullptr)
        shortcut.attachTo (p->getValue());
}

void attach (kvoxControllableLib::BoolShortcutValue& shortcut, Parameter* p)
{
    if (p != nullptr)
        shortcut.attachTo (p->getValue());
}

const char* const rangeTimesName = "loopSnapTimes";
const char* const rangeModeName = "loopSnapMode";
} // namespace

//==============================================================================
EndOfLoopEvent::EndOfLoopEvent (Parameter* totalLength, Parameter* nextReadPosition, SnapParameterFactory& factory,
                                LoopEventHost* owner)
    : AbstractAudioEvent (endEventPriority),
      loopingEnabled (kvoxControllableLib::sharedBoolType->createParameter ("loopingEnabled")),
      host (owner)
{
    loopingEnabled.value.set (true);
    loopingEnabled.defaultValue.set (true);
    addParameter (loopingEnabled.def, false);

    for (auto* handle : { &beginLoopFraction, &endLoopFraction, &nextBeginLoop, &nextEndLoop, &nextLoopLength })
    {
        handle->minimum.set (0.0);
        handle->maximum.set (1.0);
    }

    nextLoopLength.defaultValue.set (1.0);

    addParameter (beginLoopFraction.def, false);
    addParameter (endLoopFraction.def, false);
    addParameter (nextBeginLoop.def, false);
    addParameter (nextEndLoop.def, true);
    addParameter (nextLoopLength.def, false);

    snap = factory.createSnapParameters (rangeTimesName, rangeModeName);
    addParameter (snap.mode.get(), false);
    addParameter (snap.times.get(), true);

    // The pending range offers the current snap grid as its choices.
    auto* grid = snap.times->getValueList();

    for (auto* handle : { &nextBeginLoop, &nextEndLoop, &nextLoopLength })
        handle->def->getChoices()->notifyChanged (new kvoxControllableLib::ForwardingValueList (handle->def, grid));

    loopingValue.attachTo (loopingEnabled.def->getValue());
    beginValue.attachTo (beginLoopFraction.def->getValue());
    endValue.attachTo (endLoopFraction.def->getValue());
    nextBeginValue.attachTo (nextBeginLoop.def->getValue());
    nextEndValue.attachTo (nextEndLoop.def->getValue());
    nextLengthValue.attachTo (nextLoopLength.def->getValue());
    attach (readPositionValue, nextReadPosition);
    attach (totalLengthValue, totalLength);

    updateNextEnd();
    setTime (endEventTime (endValue.get()));

    endLoopFraction.def->addListener (this, true);
    nextBeginLoop.def->addListener (this, true);
    nextLoopLength.def->addListener (this, false);
}

EndOfLoopEvent::~EndOfLoopEvent()
{
    endLoopFraction.def->removeListener (this, true);
    nextBeginLoop.def->removeListener (this, true);
    nextLoopLength.def->removeListener (this, false);
}

bool EndOfLoopEvent::isActive()
{
    return loopingValue.get();
}

void EndOfLoopEvent::attachCrossfadeLength (Parameter* crossfadeLength)
{
    attach (crossfadeLengthValue, crossfadeLength);
}

void EndOfLoopEvent::scheduleLead (double timePerSample)
{
    // The lead-in is what plays before the begin when the whole sample loops: the frames before
    // it, or for a begin at the sample's start the sample's last frames (the wrap lands there and
    // the sample's end runs on into its start). It lies outside the range, takes at most half of
    // it and never crosses the sample's start; a whole-sample range joins its own continuation
    // and needs none.
    const double begin = validFraction (beginValue.get()), end = endValue.get();
    double range = endEventTime (end) - begin;

    if (range <= 0.0)
        range += 1.0;

    const int samples = crossfadeLengthValue.get();
    double lead = 0.0;

    if (samples > 0 && timePerSample > 0.0 && differs (begin, end))
        lead = juce::jmax (0.0, juce::jmin ((double) samples * timePerSample, 1.0 - range, 0.5 * range, begin > 0.0 ? begin : 1.0));

    leadTime.store (lead);

    if (differs (getTime(), endEventTime (end) - lead))
        setTime (endEventTime (end) - lead);
}

juce::String EndOfLoopEvent::describeParameters()
{
    return "EndOfLoopEvent (Priority=" + juce::String (getPriority()) + ")";
}

void EndOfLoopEvent::writeDirect (kvoxControllableHandle::FloatParamDefHandle& handle, double value)
{
    // Stored directly and announced: the pending range's choices are the snap grid, which the
    // message thread may be rebuilding, so the audio thread must not walk them to match a choice.
    if (auto* stored = handle.storedValue)
    {
        if (differs (kvoxControllableLib::loadDatum (*stored), value))
        {
            kvoxControllableLib::storeDatum (*stored, value);
            handle.def->informListeners (0, false);
        }
    }
}

void EndOfLoopEvent::updateNextEnd()
{
    double end = nextBeginValue.get() + nextLengthValue.get();

    if (end >= 1.0)
        end -= 1.0;
    else if (end < 0.0)
        end += 1.0;

    writeDirect (nextEndLoop, end);
}

void EndOfLoopEvent::parameterChanged (ParameterPtr parameter)
{
    if (parameter.get() == endLoopFraction.def)
        setTime (endEventTime (endValue.get()) - leadTime.load());
    else if (parameter.get() == nextBeginLoop.def || parameter.get() == nextLoopLength.def)
        updateNextEnd();
}

void EndOfLoopEvent::perform()
{
    const double pendingBegin = validFraction (nextBeginValue.get());
    const double begin = validFraction (beginValue.get());
    const double end = endValue.get();

    if (differs (begin, lastAppliedBegin) || differs (end, lastAppliedEnd))
    {
        // The played range was written directly (restore, undo, an editor): the pending range
        // follows it instead of overwriting it.
        double length = end - begin;

        if (length <= 0.0)
            length += 1.0;

        writeDirect (nextLoopLength, length > 1.0 ? length - 1.0 : length);
        writeDirect (nextBeginLoop, begin);
        updateNextEnd();
        lastAppliedBegin = begin;
        lastAppliedEnd = end;
    }
    else if (differs (pendingBegin, begin) || differs (nextEndValue.get(), end))
    {
        const double newEnd = nextEndValue.get();
        beginValue.set (pendingBegin);
        endValue.set (newEnd);
        lastAppliedBegin = pendingBegin;
        lastAppliedEnd = newEnd;
    }

    // A wrap ran early by the lead it was scheduled with and lands as far before the begin.
    const double lead = performingWrap ? leadTime.load() : 0.0;
    auto* timeline = getTimeline();
    const double timePerSample = timeline != nullptr ? timeline->getTimePerSample() : 0.0;
    scheduleLead (timePerSample);

    const int length = totalLengthValue.get();

    if (length <= 0)
        return;

    // Before a begin at the sample's start: the sample's end.
    double h = beginValue.get() - lead;

    if (h < 0.0)
        h = juce::jmax (0.0, h + 1.0);
    const int position = roundToEven ((double) length * h);

    if (timeline != nullptr)
        if (std::abs (timeline->getCurrentTime() - h) >= timePerSample)
            timeline->setCurrentTime (h);

    if (readPositionValue.get() != position)
        readPositionValue.set (position);

    if (host != nullptr)
    {
        const auto& sequencers = host->getSliceSequencers();
        prefetchSliceState (sequencers, 0);
        prefetchSliceState (sequencers, 1);

        for (auto* sequencer : sequencers)
            sequencer->tryApplySliceValueAt (h);
    }
}

void EndOfLoopEvent::prefetch (int depth) noexcept
{
    if (host == nullptr)
        return;

    if (depth == 0)
        __builtin_prefetch (readPositionValue.getStoredPointer(), 1);

    prefetchSliceState (host->getSliceSequencers(), depth);
}

void EndOfLoopEvent::prefetchSliceState (const juce::ReferenceCountedArray<SliceSequencer>& sequencers, int depth) noexcept
{
    // At a loop end the sequencers' state has mostly left the caches (the loop last touched it at
    // its previous slice event), and applying the values one sequencer after another would wait
    // for each sequencer's misses in turn; with every loop of a tempo wrapping in the same block
    // that wait adds up. Asking for every sequencer's guard and slices parameter first (depth 0),
    // then for the lists those lead to (depth 1), lets the misses of all sequencers overlap. Only
    // pointers are read: the guard and the slices parameter are fixed once a sequencer is built,
    // the lists are the ones the sequencers read on this thread anyway. A prefetch changes
    // nothing but the caches.
    for (auto* sequencer : sequencers)
    {
        if (depth == 0)
        {
            __builtin_prefetch (&sequencer->getGuard(), 1);
            __builtin_prefetch (sequencer->getSlicesParameter());
        }
        else if (depth == 1)
        {
            auto* slices = sequencer->getSlicesParameter();
            __builtin_prefetch (slices->getValueList());
            __builtin_prefetch (slices->getChoices());
        }
    }
}

//==============================================================================
EndOfSampleEvent::EndOfSampleEvent (Parameter* nextReadPosition) : AbstractAudioEvent (sampleEndPriority)
{
    attach (readPositionValue, nextReadPosition);
    setTime (1.0);
}

void EndOfSampleEvent::perform()
{
    if (auto* timeline = getTimeline())
        timeline->setCurrentTime (0.0);

    if (readPositionValue.get() != 0)
        readPositionValue.set (0);
}

juce::String EndOfSampleEvent::describeParameters()
{
    return "EndOfSampleEvent (Priority=" + juce::String (getPriority()) + ")";
}

//==============================================================================
SingleShotEndEvent::SingleShotEndEvent (LoopEventHost* owner, Parameter* totalLength)
    : AbstractAudioEvent (EndOfLoopEvent::endEventPriority), host (owner)
{
    attach (totalLengthValue, totalLength);
}

SingleShotEndEvent::~SingleShotEndEvent()
{
    if (endParameter != nullptr)
        endParameter->removeListener (this, true);
}

void SingleShotEndEvent::bindParameters (Parameter* trigger, Parameter* playing, Parameter* loopingEnabled,
                                         Parameter* beginLoopFraction, Parameter* endLoopFraction,
                                         Parameter* nextReadPosition, Parameter* envelopeRelease)
{
    attach (triggerValue, trigger);
    attach (playingValue, playing);
    attach (loopingValue, loopingEnabled);
    attach (beginValue, beginLoopFraction);
    attach (endValue, endLoopFraction);
    attach (readPositionValue, nextReadPosition);
    envelopeReleaseParameter = envelopeRelease;

    if (endParameter != nullptr)
        endParameter->removeListener (this, true);

    endParameter = endLoopFraction;

    if (endParameter != nullptr)
    {
        endParameter->addListener (this, true);
        setTime (endValue.get());
    }
}

bool SingleShotEndEvent::isActive()
{
    return ! loopingValue.get();
}

void SingleShotEndEvent::perform()
{
    if (loopingValue.get() || host == nullptr || host->getSamplesPlayed() <= 0)
        return;

    triggerValue.set (false);
    playingValue.set (false);

    const int position = roundToEven ((double) totalLengthValue.get() * beginValue.get());

    if (readPositionValue.get() != position)
        readPositionValue.set (position);
}

juce::String SingleShotEndEvent::describeParameters()
{
    return "SingleShotEndEvent (Priority=" + juce::String (getPriority()) + ")";
}

void SingleShotEndEvent::parameterChanged (ParameterPtr)
{
    setTime (endValue.get());
}

//==============================================================================
DebugEvent::DebugEvent (double eventTime) : AbstractAudioEvent (0)
{
    setTime (eventTime);
}

juce::String DebugEvent::describeParameters()
{
    return "DebugEvent (Priority=" + juce::String (getPriority()) + ")";
}
