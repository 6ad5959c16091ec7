#include "app/plugin/VelorinPluginProcessor.h"

#include "app/plugin/VelorinHostParameters.h"
#include "app/plugin/VelorinPluginEditor.h"
#include "app/plugin/VelorinPluginIdentity.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/LibraryFilterArea.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/WindowManagerAtoms.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "settings/VelorinSettings.h"

#include <optional>

std::atomic<int> VelorinPluginProcessor::liveProcessorCount { 0 };

namespace
{
constexpr float velocityScale = 1.0f / 127; // MIDI velocity to 0…1
constexpr double tempoTolerance = 0.01;     // master and output tempo count as equal below this

using SerializerPtr = juce::ReferenceCountedObjectPtr<kvoxControllableToolbox::XmlStateSerializer>;

kvoxControllableAPI::ParameterValue* valueAt (VelorinEngine& engine, const juce::String& path)
{
    auto* parameter = engine.getControllable()->getParameter (path);
    jassert (parameter != nullptr);
    return parameter != nullptr ? parameter->getValue() : nullptr;
}
} // namespace

juce::AudioProcessor::BusesProperties VelorinPluginProcessor::createBusesProperties()
{
    BusesProperties buses;

    for (int first = 1; first < 32; first += 2)
        buses.addBus (false, juce::String (first) + "-" + juce::String (first + 1), juce::AudioChannelSet::stereo(), first == 1);

    return buses;
}

namespace
{
/** Holds the message thread still while a host destroys the processor on a thread of its own
    (the VST3 client on Linux runs its message loop on a thread of its own until a host run loop
    takes over): the player's screens and timers belong to the message thread. */
struct MessageThreadGuard
{
    MessageThreadGuard()
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            lock.emplace();
    }

    std::optional<juce::MessageManagerLock> lock;
};

/** True where texts may be written: the message thread, or a thread holding it still. */
bool mayWriteTexts()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->currentThreadHasLockedMessageManager();
}
} // namespace

VelorinPluginProcessor::VelorinPluginProcessor() : AutomatedAudioProcessorParameterAudioProcessor (createBusesProperties())
{
    // Nothing here waits for the message thread: a host may build the processor on a thread of its
    // own while the message thread is busy or not yet running. The screens come with the editor.
    VelorinSettings::retainInstance();
    ++liveProcessorCount;

    playerInstance = new VelorinPlayerInstance (false, VelorinPlayerInstance::Screens::later);
    connector = new VelorinComponentConnector (playerInstance.get());

    auto& engine = getEngine();
    VelorinHostParameters::publish (*this, engine);

    outputBpm.attachTo (valueAt (engine, "master.outputBpm"));
    masterBpm.attachTo (valueAt (engine, "master.masterBpm"));
    triggerPlayMode.attachTo (valueAt (engine, "master.triggerPlayMode"));
    triggerPlayModeAvailable.attachTo (valueAt (engine, "master.triggerPlayModeAvailable"));
    triggerSwitch.attachTo (valueAt (engine, "triggerSwitch"));
    editLoopIndex.attachTo (valueAt (engine, "editLoopIndex"));

    playerInstance->libraryDatabase->reloadSoundbanks();
}

VelorinMainComponent* VelorinPluginProcessor::getScreens()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (playerInstance->gui != nullptr)
        return playerInstance->getVelorinMainComponent();

    WindowManagerAtoms::makeBeforeTheFirstWindow(); // before the player's screens open the display
    playerInstance->makeScreens();
    auto& engine = getEngine();

    if (auto* main = playerInstance->getVelorinMainComponent())
    {
        connector->connectComponentTree (engine.getControllable(), main);

        if (auto* wavelens = main->getWavelensScreen())
            connector->connectComponentTree (engine.getControllable(), wavelens);

        if (auto* browser = main->getBrowserScreen())
            connector->connectComponentTree (&playerInstance->libraryDatabase->getFilterOptions(), &browser->getFilterArea());

        // Live hands keys to its own shortcuts unless a text editor sits on the desktop.
        if (juce::PluginHostType().isAbletonLive())
            connector->attachToTextEditors (main, true);
    }

    return playerInstance->getVelorinMainComponent();
}

VelorinPluginProcessor::~VelorinPluginProcessor()
{
    const MessageThreadGuard onMessageThread;
    cancelPendingUpdate(); // texts of a restore that still wait go with the processor
    connector->disconnectAll();
    connector = nullptr;

    delete playerInstance->getVelorinMainComponent();
    playerInstance = nullptr;

    --liveProcessorCount;
    VelorinSettings::releaseInstance(); // the last user writes and deletes the preferences
}

//==============================================================================
const juce::String VelorinPluginProcessor::getName() const
{
    return VelorinPluginIdentity::processorName;
}

void VelorinPluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    getEngine().getAudioSource()->prepareToPlay (maximumExpectedSamplesPerBlock, sampleRate);
}

void VelorinPluginProcessor::releaseResources()
{
    getEngine().getAudioSource()->releaseResources();
}

void VelorinPluginProcessor::reset()
{
    // Hosts call this on a thread of their own: only the audio thread may call setLoopTrigger, so
    // the release goes through each loop's request, which the next block applies.
    for (auto* loop : getEngine().getLoops())
        loop->requestTrigger (false, 1.0f);
}

void VelorinPluginProcessor::releaseAllLoops()
{
    auto& engine = getEngine();

    for (int i = 0; i < VelorinEngine::numLoops; ++i)
        engine.setLoopTrigger (i, false, 1.0f);
}

void VelorinPluginProcessor::followTransport (const juce::AudioPlayHead::PositionInfo& position)
{
    if (position.getIsPlaying())
    {
        if (triggerPlayMode.get())
            triggerPlayMode.set (false);

        if (triggerPlayModeAvailable.get())
            triggerPlayModeAvailable.set (false);

        hostWasPlaying = true;
    }
    else if (! triggerPlayMode.get() && hostWasPlaying)
    {
        releaseAllLoops();
        hostWasPlaying = false;
        triggerPlayModeAvailable.set (true);
    }

    if (const auto hostBpm = position.getBpm(); hostBpm.hasValue() && ! (*hostBpm == outputBpm.get()))
    {
        if (std::abs (masterBpm.get() - outputBpm.get()) < tempoTolerance)
            getEngine().resynchroniseLoops (nullptr);

        outputBpm.set (*hostBpm);
    }
}

void VelorinPluginProcessor::renderPiece (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (numSamples > 0)
        getEngine().getAudioSource()->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, startSample, numSamples));
}

void VelorinPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            followTransport (*position);

    auto& engine = getEngine();
    const int numSamples = buffer.getNumSamples();
    int renderPosition = 0;
    int highestSelectedLoop = -1;

    for (const auto event : midiMessages)
    {
        const int eventPosition = juce::jlimit (0, numSamples, event.samplePosition);

        if (eventPosition > renderPosition)
        {
            renderPiece (buffer, renderPosition, eventPosition - renderPosition);
            renderPosition = eventPosition;
        }

        if (event.numBytes < 3)
            continue;

        const auto status = event.data[0] & 0xf0;

        if (status != 0x80 && status != 0x90)
            continue;

        const int loopIndex = event.data[1] - VelorinEngine::firstLoopNote;
        const int velocityByte = event.data[2];
        const bool on = status == 0x90 && velocityByte != 0;

        engine.setLoopTrigger (loopIndex, on, (float) velocityByte * velocityScale);

        if (on && loopIndex > highestSelectedLoop)
            highestSelectedLoop = loopIndex;
    }

    if (highestSelectedLoop >= 0 && highestSelectedLoop < VelorinEngine::numLoops && triggerSwitch.get())
        editLoopIndex.set (highestSelectedLoop);

    renderPiece (buffer, renderPosition, numSamples - renderPosition);
}

//==============================================================================
juce::AudioProcessorEditor* VelorinPluginProcessor::createEditor()
{
    getScreens();
    return new VelorinPluginEditor (*this, playerInstance->gui);
}

namespace
{
SerializerPtr makeEngineSerializer (VelorinEngine& engine)
{
    const SerializerPtr serializer (new kvoxControllableToolbox::XmlStateSerializer());
    serializer->addControllable (engine.getControllable(), "engine");
    return serializer;
}
} // namespace

void VelorinPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto& engine = getEngine();
    engine.getSampleManager()->saveAllSamplesToDiskCache();

    const auto serializer = makeEngineSerializer (engine);
    const juce::ScopedLock sl (pendingTextsLock);
    copyXmlToBinary (pendingTexts != nullptr ? serializer->getStateXmlWith (*pendingTexts) : serializer->getStateXml(), destData);
}

void VelorinPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The serializer's own reader refuses what the framework's parser would take on trust (a DTD,
    // absurd nesting) before anything is applied.
    const auto text = readXmlChunkText (data, sizeInBytes);
    const auto state = text.isNotEmpty() ? kvoxControllableToolbox::parseStateText (text) : nullptr;

    if (state == nullptr)
        return;

    auto& engine = getEngine();
    const auto serializer = makeEngineSerializer (engine);

    // A save made meanwhile holds either the state before or the whole restored one.
    const juce::ScopedLock sl (pendingTextsLock);

    // No block may hear half a state: the host's wrapper renders silence while suspended and
    // waits for a running block before the flag flips.
    const bool wasSuspended = isSuspended();
    suspendProcessing (true);

    // A host may restore on a thread of its own and must not wait for the message thread: the
    // flags and numbers are applied now, the texts when the message thread next runs.
    if (mayWriteTexts())
    {
        serializer->restoreFromXml (*state);
        pendingTexts.reset();
        cancelPendingUpdate();
    }
    else
    {
        auto texts = std::make_unique<juce::XmlElement> ("state");
        serializer->restoreAllButTexts (*state, *texts);
        pendingTexts = std::move (texts);
        triggerAsyncUpdate();
    }

    auto* mixer = engine.getLoopMixer();

    for (int i = 0; i < VelorinEngine::numLoops; ++i)
    {
        const auto prefix = "loop" + juce::String (i) + ".";
        auto* muted = engine.getControllable()->getParameter (prefix + "muted");
        auto* soloed = engine.getControllable()->getParameter (prefix + "soloed");
        mixer->setLoopMuted (i, muted != nullptr && muted->getValue()->getBool());
        mixer->setLoopSoloed (i, soloed != nullptr && soloed->getValue()->getBool());
    }

    // The host reads the restored values as part of the restore, not later as edits.
    publishAllToHost();

    suspendProcessing (wasSuspended);
}

bool VelorinPluginProcessor::hasPendingTexts() const
{
    const juce::ScopedLock sl (pendingTextsLock);
    return pendingTexts != nullptr;
}

void VelorinPluginProcessor::handleAsyncUpdate()
{
    const juce::ScopedLock sl (pendingTextsLock);

    if (pendingTexts != nullptr)
        makeEngineSerializer (getEngine())->restoreFromXml (*pendingTexts);

    pendingTexts.reset();
}

bool VelorinPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty() || layouts.outputBuses.getReference (0).isDisabled())
        return false;

    for (const auto& bus : layouts.outputBuses)
        if (! bus.isDisabled() && bus != juce::AudioChannelSet::stereo())
            return false;

    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelorinPluginProcessor();
}
