/*
 * Gives a parameter one stored value per slice of a time grid and uses audio events to make each
 * slice's value current when the slice begins. A change of the snap times arrives in
 * parameterChanged, which first fits the value list to the new slice count and then replaces the
 * queued events. The sequencer and its events share that value list under one SliceSequencerGuard:
 * rebuilding waits for the guard, while events only try it and skip their work when it is taken.
 * The resampler and reverse events also start a resampler slice or move the read position.
 * applySliceValueAt and tryApplySliceValueAt set the value for a given position directly, without
 * an event.
 */
#include "audio/engine/SliceSequencer.h"

#include "audio/engine/ValueCombiners.h"
#include "params/ChangeStrategies.h"
#include "params/Parameters.h"

#include <cmath>

using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterDef;
using kvoxControllableAPI::ParameterPtr;
using kvoxControllableAudio::AbstractAudioEvent;

//==============================================================================
bool SliceSequencerGuard::tryEnter() noexcept
{
    const auto me = juce::Thread::getCurrentThreadId();

    // Only the owning thread can find its own id here, so this branch may change the plain depth
    // counter without further locking. It makes the guard re-entrant.
    if (owner.load (std::memory_order_acquire) == me)
    {
        ++depth;
        return true;
    }

    juce::Thread::ThreadID expected = nullptr;

    // The strong exchange is used because there is no retry: a spurious failure would be reported
    // to the caller as a busy guard. Acquire pairs with the release store in exit, so the new
    // owner sees what the last one wrote.
    if (! owner.compare_exchange_strong (expected, me, std::memory_order_acquire, std::memory_order_relaxed))
        return false;

    depth = 1;
    // Records that waitLock was not taken on this path, so that exit does not release a lock this
    // thread does not hold.
    holderWaited = false;
    return true;
}

// Blocks until the guard is free, so it is for threads that may wait; tryEnter is the way in for
// the audio thread. Nested calls by the owner return early and do not touch waitLock again.
void SliceSequencerGuard::enter()
{
    const auto me = juce::Thread::getCurrentThreadId();

    if (owner.load (std::memory_order_acquire) == me)
    {
        ++depth;
        return;
    }

    // Waiting threads queue on the lock; the one at the front only waits for the audio thread,
    // which holds the guard for a few loads at a time.
    waitLock.enter();

    for (;;)
    {
        // A failed exchange overwrites expected with the current owner, so it has to be null again
        // on each pass; otherwise the next pass could take the guard away from that owner.
        juce::Thread::ThreadID expected = nullptr;

        if (owner.compare_exchange_weak (expected, me, std::memory_order_acquire, std::memory_order_relaxed))
            break;

        juce::Thread::yield();
    }

    depth = 1;
    holderWaited = true;
}

void SliceSequencerGuard::exit() noexcept
{
    jassert (isHeldByCurrentThread());

    // Inner exits only count down. With enter followed by a nested tryEnter, depth goes 1, 2, 1,
    // 0, and the guard is freed at 0.
    if (--depth > 0)
        return;

    // The flag is copied and cleared while this thread still owns the guard: once owner is null,
    // another thread may enter and write holderWaited itself.
    const bool releaseWaitLock = holderWaited;
    holderWaited = false;
    owner.store (nullptr, std::memory_order_release);

    // Released after owner is cleared, so the next waiting thread finds the guard free unless a
    // tryEnter got in first.
    if (releaseWaitLock)
        waitLock.exit();
}

bool SliceSequencerGuard::isHeldByCurrentThread() const noexcept
{
    return owner.load (std::memory_order_acquire) == juce::Thread::getCurrentThreadId();
}

//==============================================================================
namespace
{
ParameterDef* asDefinition (Parameter* p)
{
    return dynamic_cast<ParameterDef*> (p);
}

bool isBoolParameter (Parameter* p)
{
    // A null parameter or one without a type counts as not bool, which selects the float handles.
    return p != nullptr && p->getType() != nullptr && p->getType()->isBool();
}

/** The value of a list entry as a double (bools as 0 or 1). */
double entryAsDouble (kvoxControllableAPI::ParameterValue* entry)
{
    return entry->getFloat();
}
} // namespace

SliceSequencer::SliceSequencer (Parameter* targetParameter, kvoxControllableAudio::AudioEventQueue* eventQueue,
                                SnapParameterFactory& factory)
    : queue (eventQueue),
      target (targetParameter),
      boolValues (isBoolParameter (targetParameter))
{
    jassert (targetParameter != nullptr);
    const auto name = targetParameter->getName();

    // The slices parameter is a copy of the target under its own name. It holds both the list of
    // values per slice and, as its own value, the one that is current.
    slices = asDefinition (targetParameter->createCopy (name + ".slices", nullptr));
    jassert (slices != nullptr);

    snap = factory.createSnapParameters (name + ".snapTimes", name + ".snapMode");
    snap.times->addListener (this, true);

    addParameter (snap.mode.get(), false);
    addParameter (slices.get(), false);
    addParameter (snap.times.get(), true);

    // Just one pair of handles is attached, so later code has to test boolValues before it uses
    // either the bool or the float handles.
    if (boolValues)
    {
        targetBool.attachTo (targetParameter->getValue());
        slicesBool.attachTo (slices->getValue());
    }
    else
    {
        targetFloat.attachTo (targetParameter->getValue());
        slicesFloat.attachTo (slices->getValue());
    }

    snapModeValue.attachTo (snap.mode->getValue());
}

SliceSequencer::~SliceSequencer()
{
    // Listening ends before the events are torn down, so that a change of the snap times does not
    // call for a rebuild meanwhile.
    snap.times->removeListener (this, true);

    {
        const SliceSequencerGuard::ScopedEnter held (*guard);

        // The queue has to let go of the events before the array does. Walking backwards keeps the
        // remaining indices valid whatever happens behind them.
        for (int i = events.size(); --i >= 0;)
            queue->removeEvent (events.getObjectPointerUnchecked (i));

        events.clear();
    }

    combiner.reset();
}

int SliceSequencer::getSnapDivisions() const noexcept
{
    return snapModeValue.get();
}

void SliceSequencer::setCombiner (FloatValueCombiner* newCombiner)
{
    // Takes ownership of the new combiner and drops the previous one; null leaves the sequencer
    // without one.
    combiner.reset (newCombiner);
}

AbstractAudioEvent* SliceSequencer::createSliceEvent (double time, int index, Parameter* slicesParameter, Parameter*)
{
    auto* event = new SliceEvent (time, index, slicesParameter, guard.get());
    return event;
}

// Replaces all queued events with one per slice. The last snap time is the end of the last slice
// and gets no event: five times 0, 0.25, 0.5, 0.75 and 1 make four events, with indices 0 to 3.
void SliceSequencer::rebuildSliceEvents()
{
    const SliceSequencerGuard::ScopedEnter held (*guard);

    auto* timesList = snap.times->getValueList();
    auto* valueList = slices->getValueList();
    const int numTimes = timesList->size();

    // Only an empty list is filled, so values already stored survive a rebuild. Fewer than two
    // times bound no slice, and the list then stays empty.
    if (valueList->size() == 0 && numTimes >= 2)
        for (int i = 0; i < numTimes - 1; ++i)
            valueList->addDefaultValue();

    for (int i = events.size(); --i >= 0;)
        queue->removeEvent (events.getObjectPointerUnchecked (i));

    events.clear();

    for (int i = 0; i < numTimes - 1; ++i)
    {
        const double time = timesList->getValue (i)->getFloat();
        auto* event = createSliceEvent (time, i, slices.get(), target.get());
        event->setTime (time);
        // The array takes the event before the queue learns of it, so each queued event can later
        // be found and removed again.
        events.add (event);
        queue->addEvent (event);
    }
}

// Fits the value list to the number of slices, one less than the number of snap times, by picking
// old values at matching relative positions. An empty list is left for rebuildSliceEvents to fill
// with defaults.
void SliceSequencer::resizeSliceValues()
{
    const SliceSequencerGuard::ScopedEnter held (*guard);

    auto* valueList = slices->getValueList();
    const int k = valueList->size();
    const int m = snap.times->getValueList()->size();

    if (m == k + 1 || k == 0)
        return;

    const int n = m - 1;

    if (boolValues)
    {
        resizeBoolSliceValues (n);
    }
    else
    {
        // The values are copied out first because clear removes the entries they are read from.
        juce::Array<double> old;

        for (auto* entry : valueList->getValues())
            old.add (entryAsDouble (entry));

        const float ratio = (float) n / (float) k;
        kvoxControllableLib::PostponedUpdateScope scope;
        scope.addParameter (slices.get());
        valueList->clear();

        // Going from 4 to 8 slices, ratio is 2 and the old indices are 0, 0, 1, 1, 2, 2, 3, 3, so
        // each value is doubled. Going from 8 to 4, ratio is 0.5 and indices 0, 2, 4, 6 are kept,
        // the others being lost. The limit keeps float rounding inside the old list.
        for (int i = 0; i < n; ++i)
            valueList->addFloat (old[juce::jlimit (0, k - 1, (int) ((float) i / ratio))]);
    }

    // Reached only when the values were rebuilt; a change of times that keeps the slice count
    // returns earlier.
    slices->informListeners (0, false);
}

// The same index mapping as for floats, but with bool entries. The caller holds the guard and has
// ruled out an empty list, which would make the ratio divide by zero.
void SliceSequencer::resizeBoolSliceValues (int n)
{
    auto* valueList = slices->getValueList();
    const int k = valueList->size();
    juce::Array<bool> old;

    for (auto* entry : valueList->getValues())
        old.add (entry->getBool());

    const float ratio = (float) n / (float) k;
    valueList->clear();

    for (int i = 0; i < n; ++i)
        valueList->addBool (old[juce::jlimit (0, k - 1, (int) ((float) i / ratio))]);
}

void SliceSequencer::parameterChanged (ParameterPtr parameter)
{
    if (parameter.get() != snap.times.get())
        return;

    // Held across both steps, so that an event on another thread cannot see the new values while
    // the old events are still being replaced. The steps must run in this order, as the event
    // indices refer to the resized list.
    const SliceSequencerGuard::ScopedEnter held (*guard);
    resizeSliceValues();
    rebuildSliceEvents();
}

// Finds the last slice that begins strictly before x. With 4 slices, 0.3 gives slice 1 (begin
// 0.25), while exactly 0.25 still gives slice 0, the one that is ending there.
SliceSequencer::SliceAt SliceSequencer::findSliceAt (double x)
{
    jassert (guard->isHeldByCurrentThread());

    SliceAt result;
    auto* valueList = slices->getValueList();
    const int k = valueList->size();
    const int n = getSnapDivisions();

    // The grid is read from the mode (j / n), never from the times list, which the factory may be
    // rebuilding on another thread; a mode that does not match the values gives no slice.
    if (k == 0 || n != k)
        return result;

    // The starting answer is the last slice, which stands when x is at or before 0: the position
    // then belongs to the end of the previous round.
    const auto& values = valueList->getValues();
    result.value = entryAsDouble (values.getObjectPointerUnchecked (k - 1));
    result.begin = SnapParameterFactory::getSnapTime (k - 1, n);

    for (int i = 0; i <= n; ++i)
    {
        const double time = SnapParameterFactory::getSnapTime (i, n);

        // The second test ends the loop at i equal to k, before an entry past the end of the list
        // is read; any x beyond the grid therefore keeps the last slice.
        if (x <= time || i >= k)
            break;

        result.value = entryAsDouble (values.getObjectPointerUnchecked (i));
        result.begin = time;
    }

    return result;
}

void SliceSequencer::applyFound (const SliceAt& found, double position)
{
    // Apart from the starting answer, a found slice begins strictly before the position, so
    // equality needs that case: with a single slice and position 0, both are 0 and nothing is
    // written.
    if (! found.value.has_value() || found.begin == position)
        return;

    if (boolValues)
        setSliceValue (*found.value > 0.5);
    else
        setSliceValue (*found.value);
}

// Waits for the guard, unlike tryApplySliceValueAt.
void SliceSequencer::applySliceValueAt (double position)
{
    const SliceSequencerGuard::ScopedEnter held (*guard);
    applyFound (findSliceAt (position), position);
}

bool SliceSequencer::tryApplySliceValueAt (double position)
{
    const SliceSequencerGuard::ScopedTryEnter held (*guard);

    if (! held.isLocked())
        return false;

    applyFound (findSliceAt (position), position);
    // True means that the guard was obtained, not that a value was written: a missing slice also
    // ends here.
    return true;
}

// Writes the current value of the slices parameter, not an entry of the list. For bool parameters
// exactly 0.5 counts as false.
void SliceSequencer::setSliceValue (double value)
{
    if (boolValues)
        slicesBool.set (value > 0.5);
    else
        slicesFloat.set (value);
}

void SliceSequencer::setSliceValue (bool value)
{
    if (boolValues)
        slicesBool.set (value);
    else
        slicesFloat.set (value ? 1.0 : 0.0);
}

//==============================================================================
ResamplingSliceSequencer::ResamplingSliceSequencer (Parameter* targetParameter,
                                                    kvoxControllableAudio::AudioEventQueue* eventQueue,
                                                    SnapParameterFactory& factory,
                                                    kvoxControllableAudio::SliceAwareResampler* sliceResampler)
    : SliceSequencer (targetParameter, eventQueue, factory), resampler (sliceResampler)
{
}

AbstractAudioEvent* ResamplingSliceSequencer::createSliceEvent (double time, int index, Parameter* slicesParameter,
                                                                Parameter*)
{
    return new ResamplerSliceEvent (time, index, slicesParameter, guard.get(), resampler.get());
}

ReverseSliceSequencer::ReverseSliceSequencer (Parameter* reverse, kvoxControllableAudio::AudioEventQueue* eventQueue,
                                              SnapParameterFactory& factory, Parameter* totalLengthParameter,
                                              Parameter* nextReadPositionParameter)
    : SliceSequencer (reverse, eventQueue, factory),
      totalLength (totalLengthParameter),
      nextReadPosition (nextReadPositionParameter)
{
}

// Passes on the target as well, because the reverse event writes that parameter itself besides the
// current slice value.
AbstractAudioEvent* ReverseSliceSequencer::createSliceEvent (double time, int index, Parameter* slicesParameter,
                                                             Parameter* reverse)
{
    return new ReverseSliceEvent (time, index, slicesParameter, guard.get(), totalLength.get(), nextReadPosition.get(),
                                  reverse);
}

//==============================================================================
SliceEvent::SliceEvent (double eventTime, int index, Parameter* slicesParameter, SliceSequencerGuard* sequencerGuard,
                        int eventPriority)
    : AbstractAudioEvent (eventPriority),
      sliceIndex (index),
      slices (slicesParameter),
      guard (sequencerGuard),
      boolValues (isBoolParameter (slicesParameter))
{
    setTime (eventTime);

    if (boolValues)
        currentBool.attachTo (slicesParameter->getValue());
    else
        currentFloat.attachTo (slicesParameter->getValue());
}

std::optional<double> SliceEvent::getSliceValue()
{
    auto* valueList = slices->getValueList();

    // The index was fixed when the event was made, and the list may have become shorter since.
    // Callers hold the guard, so the size cannot change between this test and the read.
    if (valueList == nullptr || ! juce::isPositiveAndBelow (sliceIndex, valueList->size()))
        return std::nullopt;

    return entryAsDouble (valueList->getValues().getObjectPointerUnchecked (sliceIndex));
}

bool SliceEvent::isActive()
{
    const SliceSequencerGuard::ScopedTryEnter held (*guard);

    // A busy guard makes the event report itself inactive rather than hold up the calling thread.
    if (! held.isLocked())
        return false;

    const auto value = getSliceValue();

    if (! value.has_value())
        return false;

    // The event is active only if it would change something; a slice with the same value as the
    // current one needs no write.
    if (boolValues)
        return (*value > 0.5) != currentBool.get();

    return *value != currentFloat.get();
}

void SliceEvent::writeSliceValue()
{
    const auto value = getSliceValue();

    if (! value.has_value())
        return;

    if (boolValues)
        currentBool.set (*value > 0.5);
    else
        currentFloat.set (*value);
}

void SliceEvent::perform()
{
    const SliceSequencerGuard::ScopedTryEnter held (*guard);

    if (held.isLocked())
        writeSliceValue();
}

// Fetches the chain of pointers that perform will follow, one link per depth, so that each step
// reads only what an earlier one has asked for: the objects, the value list, the array slot, then
// the entry.
void SliceEvent::prefetch (int depth) noexcept
{
    if (depth == 0)
    {
        __builtin_prefetch (guard.get(), 1);
        __builtin_prefetch (slices.get());
        __builtin_prefetch (boolValues ? (const void*) currentBool.getStoredPointer() : (const void*) currentFloat.getStoredPointer(), 1);
        return;
    }

    if (depth == 1)
    {
        __builtin_prefetch (slices->getValueList());
        return;
    }

    if (depth >= prefetchDepths)
        return;

    // From here on the list itself is read, which a rebuild may be reallocating, so the guard is
    // needed. When it is busy the prefetch is dropped, which costs only speed.
    const SliceSequencerGuard::ScopedTryEnter held (*guard);
    auto* valueList = held.isLocked() ? slices->getValueList() : nullptr;

    if (valueList == nullptr || ! juce::isPositiveAndBelow (sliceIndex, valueList->size()))
        return;

    const auto& values = valueList->getValues();

    if (depth == 2)
        __builtin_prefetch (values.begin() + sliceIndex);
    else
        __builtin_prefetch (values.getObjectPointerUnchecked (sliceIndex));
}

juce::String SliceEvent::describeParameters()
{
    return "SliceEvent for " + slices->getName() + " (Priority=" + juce::String (getPriority()) + ")";
}

//==============================================================================
ResamplerSliceEvent::ResamplerSliceEvent (double eventTime, int index, Parameter* slicesParameter,
                                          SliceSequencerGuard* sequencerGuard,
                                          kvoxControllableAudio::SliceAwareResampler* sliceResampler)
    : SliceEvent (eventTime, index, slicesParameter, sequencerGuard), resampler (sliceResampler)
{
}

void ResamplerSliceEvent::perform()
{
    const SliceSequencerGuard::ScopedTryEnter held (*guard);

    if (! held.isLocked())
        return;

    auto* valueList = slices->getValueList();
    const int numSlices = valueList != nullptr ? valueList->size() : 0;

    if (resampler != nullptr && numSlices > 0)
    {
        auto* timeline = getTimeline();
        // The resampler gets both the planned start and the actual time, so the two differ when
        // the event runs late. Without a timeline both are the event's own time.
        const double now = timeline != nullptr ? timeline->getCurrentTime() : getTime();
        resampler->startSlice (numSlices, getTime(), now);
    }

    writeSliceValue();
}

//==============================================================================
ReverseSliceEvent::ReverseSliceEvent (double eventTime, int index, Parameter* slicesParameter,
                                      SliceSequencerGuard* sequencerGuard, Parameter* totalLength,
                                      Parameter* nextReadPosition, Parameter* reverse)
    : SliceEvent (eventTime, index, slicesParameter, sequencerGuard, reversePriority)
{
    if (reverse != nullptr)
        reverseValue.attachTo (reverse->getValue());

    if (totalLength != nullptr)
        totalLengthValue.attachTo (totalLength->getValue());

    if (nextReadPosition != nullptr)
        readPositionValue.attachTo (nextReadPosition->getValue());
}

void ReverseSliceEvent::perform()
{
    const SliceSequencerGuard::ScopedTryEnter held (*guard);

    if (! held.isLocked())
        return;

    const auto stored = getSliceValue();

    // Leaves everything unchanged when the slice has no value or the slices parameter gave no bool
    // value to attach to.
    if (! stored.has_value() || ! currentBool.hasDatum())
        return;

    const bool d = *stored > 0.5;
    // The previous slice's direction has to be read before currentBool is overwritten below.
    const bool e = currentBool.get();

    // Only a slice boundary next to a reversed slice moves the read position: between two forward
    // slices playback simply runs on.
    if (d || e)
    {
        auto* timeline = getTimeline();
        double x = timeline != nullptr ? timeline->getCurrentTime() : getTime();
        const int numSlices = slices->getValueList()->size();

        // Mirrors the position for a reversed slice. With 4 slices, slice 1 starts at 0.25 and
        // gives 0.75 - 0.25 = 0.5, the distance from its end to the end of the whole; a total
        // length of 1000 then makes the read position 500. Leaving a reversed slice for a forward
        // one at 0.25 gives 250 instead.
        if (d)
            x = (double) (numSlices - 1) / (double) numSlices - x;

        const int position = (int) std::trunc ((double) totalLengthValue.get() * x + 0.5);

        // An unchanged position is not written again.
        if (readPositionValue.get() != position)
            readPositionValue.set (position);
    }

    currentBool.set (d);
    reverseValue.set (d);
}

void SliceSequencer::setSliceRange (double defaultValue, double lowest, double highest)
{
    // The limits are cleared first so that the new default is never clamped to the old range.
    slices->getMinimum()->setNull();
    slices->getMaximum()->setNull();
    // Both the default and the current value are replaced; the values already stored per slice are
    // not touched here.
    slices->getDefaultValue()->setFloat (defaultValue);
    slices->getValue()->setFloat (defaultValue);
    slices->getMinimum()->setFloat (lowest);
    slices->getMaximum()->setFloat (highest);
}
