#include "audio/engine/VelorinLoop.h"

#include "audio/engine/OneShotSampleName.h"
#include "audio/engine/VelorinEngine.h"
#include "params/DelegatingParameters.h"
#include "params/ParameterTypes.h"
#include "settings/SettingsConverters.h"

namespace
{
// The plug-ins offer 16 stereo buses; the standalone program one.
constexpr int pluginBusCount = 16;

bool readStored (const bool* stored) noexcept
{
    return stored != nullptr && kvoxControllableLib::loadDatum (*stored);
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
      fileNameListener (std::make_unique<FileNameListener> (*this))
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
    if (isPlaying())
        MemorizingAudioChain::getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();
}
