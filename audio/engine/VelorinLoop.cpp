#include "audio/engine/VelorinLoop.h"

#include "audio/engine/OneShotSampleName.h"
#include "audio/engine/TriggerEnvelopeSource.h"
#include "audio/engine/VelorinMasterChain.h"
#include "audio/engine/VelorinEngine.h"
#include "params/DelegatingParameters.h"
#include "params/ParameterTypes.h"
#include "settings/SettingsConverters.h"

#include <cstring>

namespace
{
// The plug-ins offer 16 stereo buses; the standalone program one.
constexpr int pluginBusCount = 16;

bool readStored (const bool* stored) noexcept
{
    return stored != nullptr && kvoxControllableLib::loadDatum (*stored);
}

// A trigger request: the velocity's bits above, the state in bit 0.
juce::uint64 packRequest (bool state, float velocity) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &velocity, sizeof (bits));
    return ((juce::uint64) bits << 32) | (state ? 1u : 0u);
}

bool requestState (juce::uint64 request) noexcept
{
    return (request & 1u) != 0;
}

float requestVelocity (juce::uint64 request) noexcept
{
    const auto bits = (juce::uint32) (request >> 32);
    float velocity;
    std::memcpy (&velocity, &bits, sizeof (velocity));
    return velocity;
}
} // namespace

/** Keeps the loop's single-shot flag in step with the sample source's "fileName". */
class VelorinLoop::FileNameListener : public kvoxControllableAPI::ParameterChangeListener
{
public:
    explicit FileNameListener (VelorinLoop& owner) : loop (owner) {}

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override
    {
        if (parameter != nullptr && parameter->getValue() != nullptr)
            loop.oneShotSample.store (isOneShotSampleFileName (parameter->getValue()->getString()),
                                      std::memory_order_relaxed);
    }

private:
    VelorinLoop& loop;
};

VelorinLoop::VelorinLoop (VelorinEngine* owningEngine, int memoryLength)
    : MemorizingAudioChain (new kvoxControllableLib::ForwardToFirstStrategy(), memoryLength),
      trigger (kvoxControllableLib::sharedBoolType->createParameter ("trigger")),
      playing (kvoxControllableLib::sharedBoolType->createParameter ("playing")),
      soloed (kvoxControllableLib::sharedBoolType->createParameter ("soloed")),
      muted (kvoxControllableLib::sharedBoolType->createParameter ("muted")),
      engine (owningEngine),
      memorySource (new kvoxControllableAudio::MemoryAudioSource()),
      fileNameListener (std::make_unique<FileNameListener> (*this)),
      pendingRequest (packRequest (false, 1.0f))
{
    setRootSource (memorySource.get(), false);

    trigger.value.set (false);
    dispatcher->addParameter (trigger.def, true);
    playing.value.set (false);
    dispatcher->addParameter (playing.def, true);
    soloed.value.set (false);
    soloed.defaultValue.set (false);
    dispatcher->addParameter (soloed.def, false);
    muted.value.set (false);
    muted.defaultValue.set (false);
    dispatcher->addParameter (muted.def, false);
    samplesPlayedInLoop.value.set (0);
    dispatcher->addParameter (samplesPlayedInLoop.def, true);

    setUpOutputBus (engine != nullptr && engine->isStandaloneBuild());

    if (auto* rootControllable = root->hasControllable() ? root->getControllable() : nullptr)
        bindSampleFileNameParameter (rootControllable->getParameter ("fileName"));

    auto* master = engine != nullptr ? engine->getMasterChain() : nullptr;

    if (master != nullptr)
        masterTempo.attachTo (master->getMasterBpmParameter()->getValue());

    // The envelope is the last stage of the chain.
    envelope = new TriggerEnvelopeSource (trigger.def, playing.def,
                                          master != nullptr ? master->getTriggerPlayModeParameter() : nullptr, *this);
    addProvider (envelope);
}

VelorinLoop::~VelorinLoop()
{
    if (sampleFileName != nullptr)
        sampleFileName->removeListener (fileNameListener.get(), true);
}

void VelorinLoop::setUpOutputBus (bool standalone)
{
    const int lastBus = standalone ? 0 : pluginBusCount - 1;

    outputBus.def->setValueConverter (new OutputBusValueConverter());
    outputBus.minimum.set (0);
    outputBus.maximum.set (lastBus);

    for (int bus = 0; bus <= lastBus; ++bus)
        outputBus.choices.add (bus);

    outputBus.defaultValue.set (0);
    dispatcher->addParameter (outputBus.def, false);
}

void VelorinLoop::bindSampleFileNameParameter (kvoxControllableAPI::Parameter* fileName)
{
    if (sampleFileName != nullptr)
        sampleFileName->removeListener (fileNameListener.get(), true);

    sampleFileName = fileName;

    if (sampleFileName != nullptr)
    {
        sampleFileName->addListener (fileNameListener.get(), true);
        fileNameListener->parameterChanged (sampleFileName);
    }
    else
    {
        oneShotSample.store (false, std::memory_order_relaxed);
    }
}

juce::String VelorinLoop::getSampleFileName()
{
    if (sampleFileName == nullptr || sampleFileName->getValue() == nullptr)
        return {};

    return sampleFileName->getValue()->getString();
}

bool VelorinLoop::isTriggerOn() const noexcept
{
    return readStored (trigger.storedValue);
}

bool VelorinLoop::isPlaying() const noexcept
{
    return readStored (playing.storedValue);
}

bool VelorinLoop::needsRendering() const noexcept
{
    return isTriggerOn() || isPlaying();
}

juce::int64 VelorinLoop::getSampleLength() const
{
    auto* positionable = root != nullptr ? root->getPositionableAudioSource() : nullptr;
    return positionable != nullptr ? positionable->getTotalLength() : 0;
}

int VelorinLoop::getOutputBus() const noexcept
{
    return outputBus.storedValue != nullptr ? kvoxControllableLib::loadDatum (*outputBus.storedValue) : 0;
}

int VelorinLoop::getLoopIndex()
{
    const int cached = cachedLoopIndex.load (std::memory_order_relaxed);

    if (cached >= 0 || engine == nullptr)
        return cached;

    const int found = engine->getLoops().indexOf (this);
    cachedLoopIndex.store (found, std::memory_order_relaxed);
    return found;
}

void VelorinLoop::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! isPlaying())
    {
        info.clearActiveBufferRegion();
        rewindToLoopBegin();
        return;
    }

    if (pendingReset.load() != 0)
    {
        envelope->setReleaseStart (getSamplesPlayed());
        pendingReset.exchange (0);

        if (trigger.storedValue != nullptr)
            kvoxControllableLib::storeDatum (*trigger.storedValue, false);
    }

    MemorizingAudioChain::getNextAudioBlock (info);

    // Stopped during the block by an end event: the whole block is silent. A release that ran
    // out here has already faded the block to silence and keeps its last samples.
    if (! isPlaying() && ! isTriggerOn() && ! envelope->didReleaseEndInLastBlock())
        info.clearActiveBufferRegion();
}

void VelorinLoop::samplesRendered (int numSamples)
{
    if (samplesPlayedInLoop.storedValue != nullptr)
        kvoxControllableLib::storeDatum (*samplesPlayedInLoop.storedValue,
                                         kvoxControllableLib::loadDatum (*samplesPlayedInLoop.storedValue) + numSamples);
}

int VelorinLoop::getSamplesPlayed() const noexcept
{
    return samplesPlayedInLoop.storedValue != nullptr ? kvoxControllableLib::loadDatum (*samplesPlayedInLoop.storedValue) : 0;
}

void VelorinLoop::resetSamplesPlayed() noexcept
{
    if (samplesPlayedInLoop.storedValue != nullptr)
        kvoxControllableLib::storeDatum (*samplesPlayedInLoop.storedValue, 0);
}

void VelorinLoop::memoryDiscarded (int numSamples)
{
    auto* positionable = root != nullptr ? root->getPositionableAudioSource() : nullptr;
    const auto length = positionable != nullptr ? positionable->getTotalLength() : 0;

    if (length <= 0 || numSamples <= 0)
        return;

    const auto position = positionable->getNextReadPosition();
    const auto moved = ((length + position - numSamples) % length + length) % length;
    positionable->setNextReadPosition (moved);

    if (samplesPlayedInLoop.storedValue != nullptr)
        kvoxControllableLib::storeDatum (*samplesPlayedInLoop.storedValue, getSamplesPlayed() - numSamples);
}

void VelorinLoop::rewindToLoopBegin()
{
    if (auto* positionable = root != nullptr ? root->getPositionableAudioSource() : nullptr)
        if (positionable->getNextReadPosition() != 0)
            positionable->setNextReadPosition (0);
}

double VelorinLoop::getPlayPositionInBeats() const
{
    auto* positionable = root != nullptr ? root->getPositionableAudioSource() : nullptr;
    const auto position = positionable != nullptr ? (double) positionable->getNextReadPosition() : 0.0;
    constexpr double secondsPerMinute = 60.0;
    return position * masterTempo.get() / 44100.0 / secondsPerMinute;
}

void VelorinLoop::onMasterTriggerSync()
{
    envelope->onMasterTriggerSync();
}

void VelorinLoop::setVelocity (double newVelocity)
{
    velocityValue.set (newVelocity);
}

void VelorinLoop::bindVelocityParameter (kvoxControllableAPI::Parameter* gainFine)
{
    velocityValue.attachTo (gainFine != nullptr ? gainFine->getValue() : nullptr);
}

void VelorinLoop::stop()
{
    if (playing.storedValue != nullptr)
        kvoxControllableLib::storeDatum (*playing.storedValue, false);

    playing.def->informListeners (0, false);
    mirrorAcceptedTrigger (false);
}

void VelorinLoop::mirrorAcceptedTrigger (bool state) noexcept
{
    auto expected = applyingRequest ? requestBeingApplied : pendingRequest.load (std::memory_order_acquire);
    pendingRequest.compare_exchange_strong (expected, packRequest (state, 1.0f), std::memory_order_acq_rel);
}

void VelorinLoop::requestTrigger (bool state, float velocity) noexcept
{
    pendingRequest.store (packRequest (state, velocity), std::memory_order_release);
}

bool VelorinLoop::getPendingTrigger() const noexcept
{
    return requestState (pendingRequest.load (std::memory_order_acquire));
}

float VelorinLoop::getPendingVelocity() const noexcept
{
    return requestVelocity (pendingRequest.load (std::memory_order_acquire));
}

void VelorinLoop::applyPendingTrigger()
{
    auto request = pendingRequest.load (std::memory_order_acquire);
    const bool state = requestState (request);

    if (state == isTriggerOn())
        return;

    // The envelope mirrors the accepted state into the word, but only if it still holds this
    // request: one stored meanwhile (a note-off right after a note-on) waits for the next block.
    requestBeingApplied = request;
    applyingRequest = true;

    if (engine != nullptr)
        engine->setLoopTrigger (getLoopIndex(), state, requestVelocity (request));

    applyingRequest = false;

    // Taken in every case: a request the engine refused is dropped.
    pendingRequest.compare_exchange_strong (request, packRequest (isTriggerOn(), 1.0f), std::memory_order_acq_rel);
}
