/*
 * Schedules when triggered loops may start, so that they line up on a grid of bar fractions. The
 * source sits in the audio chain and hands its input through, while its event waits in the chain's
 * queue for the next grid point. When the event is performed it asks the source for the following
 * point, re-arms itself and then notifies the loops. Loop starts and releases go through
 * onLoopTrigger, which maintains the running list and sends the event back to 0 when the grid
 * restarts. The event keeps a plain reference to its source, so the source's destructor takes it
 * out of the queue.
 */
#include "audio/engine/TriggerSyncMasterSource.h"

#include "audio/engine/SnapParameterFactory.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinMasterTimeline.h"

namespace
{
// The grid the trigger sync starts with: quarter bars.
constexpr int initialSnapMode = 4;
} // namespace

TriggerSyncMasterEvent::TriggerSyncMasterEvent (TriggerSyncMasterSource& owner, kvoxControllableAPI::Parameter* playMode,
                                                kvoxControllableAPI::Parameter* masterBpm,
                                                kvoxControllableAPI::Parameter* times, VelorinEngine* owningEngine)
    : AbstractAudioEvent (0),
      source (owner),
      engine (owningEngine),
      triggerPlayMode (playMode->getValue()),
      masterTempo (masterBpm->getValue()),
      snapTimes (times)
{
    // Matched by the removal in the destructor with the same flag; a listener left behind would be
    // called after its destruction.
    if (snapTimes != nullptr)
        snapTimes->addListener (this, false);
}

TriggerSyncMasterEvent::~TriggerSyncMasterEvent()
{
    if (snapTimes != nullptr)
        snapTimes->removeListener (this, false);
}

bool TriggerSyncMasterEvent::isActive()
{
    return masterTempo.get() > 0.0 && triggerPlayMode.get();
}

void TriggerSyncMasterEvent::perform()
{
    // Re-arms before the loops are told, so a loop that asks for the sync time in its callback
    // already sees the following point.
    setTime (source.getNextSyncTime());
    fireCount.fetch_add (1, std::memory_order_relaxed);

    if (engine != nullptr)
        for (auto* loop : engine->getLoops())
            loop->onMasterTriggerSync();
}

void TriggerSyncMasterEvent::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    // While inactive the stored time stays as it is; catchUpSyncEvent moves it once the event is
    // active again and its time has passed.
    if (isActive())
        setTime (source.getNextSyncTime());
}

//==============================================================================
TriggerSyncMasterSource::TriggerSyncMasterSource (kvoxControllableAPI::Parameter* playMode, VelorinEngine* engine,
                                                  kvoxControllableAPI::Parameter* masterBpm)
    : triggerPlayMode (playMode->getValue())
{
    auto pair = engine->getSnapParameterFactory().createSnapParameters ("triggerSyncSnapTimes", "triggerSyncSnapMode");
    snapTimes = pair.times;
    snapMode = pair.mode;

    addParameter (snapTimes.get(), true);
    snapMode->getValue()->setInt (initialSnapMode);
    addParameter (snapMode.get(), true);
    snapModeValue.attachTo (snapMode->getValue());

    // Made last because the event registers on snapTimes in its own constructor.
    syncEvent = new TriggerSyncMasterEvent (*this, playMode, masterBpm, snapTimes.get(), engine);
}

TriggerSyncMasterSource::~TriggerSyncMasterSource()
{
    // The event is reference counted and can outlive this object, but its source reference cannot,
    // so it must leave the queue here.
    if (chain != nullptr && syncEvent->getQueue() != nullptr)
        chain->removeEvent (syncEvent.get());
}

void TriggerSyncMasterSource::inputChanged (kvoxControllableAudio::AudioSourceChain* newChain,
                                            kvoxControllableAudio::AudioSourceProvider*,
                                            kvoxControllableAudio::AudioSourceProvider*)
{
    // The queue check keeps the event from being added a second time when only the input changes.
    if (newChain != nullptr && syncEvent->getQueue() == nullptr)
        newChain->addEvent (syncEvent.get());
}

void TriggerSyncMasterSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (input != nullptr)
        if (auto* source = input->getAudioSource())
        {
            source->getNextAudioBlock (info);
            return;
        }

    // Without an input the region is silenced; otherwise the caller would hear whatever the buffer
    // held before.
    info.clearActiveBufferRegion();
}

VelorinMasterTimeline* TriggerSyncMasterSource::getTimeline() const noexcept
{
    auto* queue = syncEvent->getQueue();
    return queue != nullptr ? dynamic_cast<VelorinMasterTimeline*> (queue->getTimeline()) : nullptr;
}

bool TriggerSyncMasterSource::onLoopTrigger (VelorinLoop* loop, bool triggered)
{
    auto* const first = running.begin();
    auto* const last = running.begin() + numRunning;

    if (! triggered)
    {
        if (auto* found = std::find (first, last, loop); found != last)
        {
            // Closing the gap keeps the start order, so running[0] stays the loop that has been
            // listed longest: A, B, C without A becomes B, C.
            std::move (found + 1, last, found);
            --numRunning;
        }

        return true;
    }

    // A loop already listed is not listed twice; the list never grows beyond its reserve.
    if (! loop->isOneShotSample() && std::find (first, last, loop) == last && numRunning < (int) running.size())
        running[(size_t) numRunning++] = loop;

    // Counted after the insertion above, so the first loop sees 1, falls through and restarts the
    // grid, while the second sees 2 and waits if the play mode is on.
    if (numRunning > 1)
        return ! triggerPlayMode.get();

    if (auto* timeline = getTimeline())
        timeline->setCurrentTime (0.0);

    syncEvent->setTime (0.0);
    return true;
}

double TriggerSyncMasterSource::getNextSyncTime()
{
    auto* timeline = getTimeline();

    if (timeline == nullptr)
        return 0.0;

    const double now = timeline->getCurrentTime();
    // One sample is added before truncating, so a time a rounding error short of bar 3 counts as
    // bar 3. inBar is then slightly negative, and the search does not return the bar line just
    // reached.
    const double bar = (double) (juce::int64) (now + timeline->getTimePerSample());
    const double inBar = now - bar;
    const int n = snapModeValue.get();

    if (n > 0)
    {
        // With n = 4 the lead is 0.2. At inBar 0 the result is 0.25; at 0.06 that point is only
        // 0.19 away and is skipped for 0.5; at 0.85 no point qualifies and the next bar line is
        // returned.
        const double lead = 1.0 / (n + 1);

        for (int j = 0; j <= n; ++j)
            if (const double point = (double) j / (double) n; point - inBar > lead)
                return bar + point;
    }

    return bar + 1.0;
}

void TriggerSyncMasterSource::catchUpSyncEvent (VelorinMasterTimeline& timeline)
{
    const double eventTime = syncEvent->getTime();

    // A time of exactly 0 is left alone, since onLoopTrigger sets it for a restart that is still
    // to be performed. The one-sample margin spares an event that is due right now.
    if (eventTime > 0.0 && eventTime + timeline.getTimePerSample() < timeline.getCurrentTime() && syncEvent->isActive())
        syncEvent->setTime (getNextSyncTime());
}

VelorinLoop* TriggerSyncMasterSource::getFirstRunningLoop() const noexcept
{
    return numRunning > 0 ? running[0] : nullptr;
}
