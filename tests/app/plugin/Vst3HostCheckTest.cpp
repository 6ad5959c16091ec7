// The built "Velorin 3.vst3" loaded as a host loads it: through the framework's VST3 host, in this
// process, with the bundle keeping its own copy of the framework.

#include "tests/app/plugin/PluginTestSupport.h"

#include "library/frontend/VelorinLibraryDatabase.h"

#include "tests/common/SignalMeasures.h"
#include "tests/common/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>
#include <dlfcn.h>
#include <random>
#include <thread>

namespace velorin::test
{
namespace
{
const juce::File bundle { VELORIN_VST3_BUNDLE };

/** The handlers of the signals a crash client would catch. */
std::vector<void*> crashSignalHandlers()
{
    std::vector<void*> handlers;

    for (const int signal : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP })
    {
        struct sigaction current {};
        sigaction (signal, nullptr, &current);
        handlers.push_back ((current.sa_flags & SA_SIGINFO) != 0 ? (void*) current.sa_sigaction : (void*) current.sa_handler);
    }

    return handlers;
}

/** The hosted parameters that are the player's own (not the client's bypass). */
juce::Array<juce::AudioProcessorParameter*> playerParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;

    for (auto* parameter : instance.getParameters())
        if (! parameter->getName (64).equalsIgnoreCase ("Bypass"))
            result.add (parameter);

    return result;
}

/** A host's block: a buffer of the instance's channels, rendered with the messages. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, int numSamples, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), numSamples);
    buffer.clear();
    instance.processBlock (buffer, midi);
    return buffer;
}

juce::MidiBuffer noteOnC1 (int velocity = 120)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) velocity), 0);
    return midi;
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

/** The host's state with the file on the loop's sample. A VST3 host keeps the plug-in component's
    own stream (the processor's XML chunk, then the client's private data) in base64 under
    "IComponent"; the engine tree there gets "loop<n>.fileName". */
juce::MemoryBlock withSampleOnLoop (const juce::MemoryBlock& hostState, int loop, const juce::File& file)
{
    auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
    {
        ADD_FAILURE() << "no component state in the host's chunk";
        return {};
    }

    juce::MemoryBlock stream;
    stream.fromBase64Encoding (component->getAllSubText());
    constexpr int headerBytes = 8;
    const auto chunkBytes = headerBytes + (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (stream.getData()) + 4);
    auto xml = juce::AudioProcessor::getXmlFromBinary (stream.getData(), chunkBytes);
    auto* engine = xml != nullptr ? xml->getChildByName ("c") : nullptr;

    if (engine == nullptr)
    {
        ADD_FAILURE() << "the component's stream does not start with the engine's XML chunk";
        return {};
    }

    const auto name = "engine.loop" + juce::String (loop) + ".fileName";
    juce::XmlElement* element = nullptr;

    for (auto* p : engine->getChildWithTagNameIterator ("p"))
        if (p->getStringAttribute ("name") == name || p->getStringAttribute ("name") == name.fromFirstOccurrenceOf (".", false, false))
            element = p;

    if (element == nullptr)
    {
        element = engine->createNewChildElement ("p");
        element->setAttribute ("name", name.fromFirstOccurrenceOf (".", false, false));
    }

    element->setAttribute ("value", file.getFullPathName());
    juce::MemoryBlock newStream;
    juce::AudioProcessor::copyXmlToBinary (*xml, newStream);
    newStream.append (static_cast<const char*> (stream.getData()) + chunkBytes, stream.getSize() - (size_t) chunkBytes);

    component->deleteAllTextElements();
    component->addTextElement (newStream.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*host, result);
    return result;
}

/** Renders blocks with a note on C1 until the output sounds or the time is up, collecting channel 0. */
std::vector<float> playC1 (juce::AudioPluginInstance& instance, int blockSize, int blocksToKeep)
{
    std::vector<float> collected;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    bool sounding = false;
    auto midi = noteOnC1();

    while (! sounding && juce::Time::getMillisecondCounter() < deadline)
    {
        // Re-trigger until the prepared sample has arrived in the plug-in's own threads.
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
        render (instance, blockSize, off);
        const auto block = render (instance, blockSize, midi);
        sounding = block.getMagnitude (0, 0, blockSize) > 0.01f;
        pumpMessagesFor (5);
    }

    if (! sounding)
        return {};

    for (int i = 0; i < blocksToKeep; ++i)
    {
        const auto block = render (instance, blockSize);
        collected.insert (collected.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    return collected;
}

class Vst3HostCheck : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        handlersBefore = crashSignalHandlers();
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        format.findAllTypesForFile (types, bundle.getFullPathName());
    }

    static void TearDownTestSuite()
    {
        types.clear();
        pumpMessagesFor (50);
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate (double sampleRate = 44100.0, int blockSize = 512)
    {
        if (types.size() != 1)
            return {};

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static inline juce::VST3PluginFormat format;
    static inline juce::OwnedArray<juce::PluginDescription> types;
    static inline std::vector<void*> handlersBefore;
};

TEST_F (Vst3HostCheck, ScanFindsOneInstrumentByTheMaker)
{
    ASSERT_EQ (types.size(), 1);
    const auto& type = *types[0];
    EXPECT_EQ (type.name, "Velorin 3");
    EXPECT_EQ (type.manufacturerName, "Orvane");
    EXPECT_TRUE (type.isInstrument);
    EXPECT_EQ (type.pluginFormatName, "VST3");
    EXPECT_EQ (type.version, "3.7.0");
    EXPECT_TRUE (type.category.contains ("Synth")) << type.category;
    EXPECT_EQ (type.numInputChannels, 0);
    EXPECT_EQ (type.numOutputChannels, 2) << "only 1-2 is on by default";

    // Only the module's entry points leave the bundle.
    const auto library = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_EQ (library.size(), 1);
    juce::ChildProcess nm;
    ASSERT_TRUE (nm.start (juce::StringArray { "nm", "-D", "--defined-only", library[0].getFullPathName() }));
    juce::StringArray exported;

    for (auto line : juce::StringArray::fromLines (nm.readAllProcessOutput()))
        if (line.trim().isNotEmpty() && line.fromFirstOccurrenceOf (" ", false, false).trim().startsWithIgnoreCase ("T "))
            exported.add (line.fromLastOccurrenceOf (" ", false, false));

    exported.sort (false);
    EXPECT_EQ (exported.joinIntoString (","), "GetPluginFactory,ModuleEntry,ModuleExit");
}

TEST_F (Vst3HostCheck, InstantiatesWithItsLayoutsAndRendersAtEveryRateAndBlockSize)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Velorin 3");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_EQ (instance->getBusCount (false), 16);
    EXPECT_EQ (instance->getBus (false, 15)->getName(), "31-32");

    const auto stereo = juce::AudioChannelSet::stereo();
    // VST3 switches buses on and off apart from their arrangements, so a host offers every bus as
    // stereo or mono here; a disabled main bus is the in-process check's.
    juce::AudioProcessor::BusesLayout all, mono;
    for (int i = 0; i < 16; ++i)
    {
        all.outputBuses.add (stereo);
        mono.outputBuses.add (i == 3 ? juce::AudioChannelSet::mono() : stereo);
    }

    EXPECT_FALSE (instance->checkBusesLayoutSupported (mono));
    ASSERT_TRUE (instance->setBusesLayout (all));
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 32);

    std::mt19937 random (82);
    std::uniform_int_distribution<int> varying (1, 4096);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        instance->setRateAndBufferSizeDetails (rate, 4096);
        instance->prepareToPlay (rate, 4096);

        std::vector<int> sizes { 1, 2, 3, 7, 64, 127, 511, 512, 1000, 4095, 4096 };
        for (int i = 0; i < 20; ++i)
            sizes.push_back (varying (random));

        for (const int size : sizes)
        {
            const auto block = render (*instance, size, size > 100 ? noteOnC1() : juce::MidiBuffer());
            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int i = 0; i < size; ++i)
                    ASSERT_TRUE (std::isfinite (block.getSample (c, i))) << rate << " Hz, block " << size;
        }

        instance->releaseResources();
    }

    instance.reset();
    pumpMessagesFor (20);
}

TEST_F (Vst3HostCheck, AStateWithASampleOnC1PlaysThatSampleAtTheHostRate)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    auto instance = instantiate (rate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (rate, blockSize);

    const double frequency = 441.0;
    const auto state = withSampleOnLoop (stateOf (*instance), 0, sineSampleFile (frequency, 441000));
    instance->setStateInformation (state.getData(), (int) state.getSize());

    const auto played = playC1 (*instance, blockSize, 50);
    ASSERT_FALSE (played.empty()) << "C1 never sounded";
    // The engine converts its 44.1 kHz to the host's rate: the sine keeps its frequency there.
    const auto measured = zeroCrossingFrequency (played, 0, played.size()) * rate;
    EXPECT_NEAR (measured, frequency, 2.0);

    instance->releaseResources();
    instance.reset();
    pumpMessagesFor (20);
}

TEST_F (Vst3HostCheck, EveryPlayerParameterIsAutomatableAndKeptInTheNextChunk)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 512);

    const auto parameters = playerParameters (*instance);
    ASSERT_EQ (parameters.size(), 648);
    EXPECT_EQ (parameters[0]->getName (64), "C1 Begin");
    EXPECT_EQ (parameters[647]->getName (64), "B6 Finetuning");

    // Stepped parameters (switches, choices) get their last step, exact at any step count; the
    // others a value of their range.
    const auto isStepped = [] (juce::AudioProcessorParameter* p) {
        return p->getNumSteps() != juce::AudioProcessor::getDefaultNumParameterSteps();
    };
    std::vector<float> asked;

    for (int i = 0; i < parameters.size(); ++i)
    {
        const float value = isStepped (parameters[i]) ? 1.0f : (float) ((i % 7) + 1) / 8.0f;
        asked.push_back (value);
        parameters[i]->beginChangeGesture();
        parameters[i]->setValueNotifyingHost (value);
        parameters[i]->endChangeGesture();
    }

    render (*instance, 512); // the changes reach the processor with the next block
    pumpMessagesFor (100);

    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (parameters[i]->getValue(), asked[(size_t) i], 1.0e-3) << parameters[i]->getName (64);

    const auto chunk = stateOf (*instance);
    auto second = instantiate();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (chunk.getData(), (int) chunk.getSize());
    const auto restored = playerParameters (*second);

    // The host sees the restored values with the restore itself, not later as edits.
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (restored[i]->getValue(), parameters[i]->getValue(), 1.0e-3) << parameters[i]->getName (64);

    pumpMessagesFor (100);

    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (restored[i]->getValue(), parameters[i]->getValue(), 1.0e-3) << parameters[i]->getName (64);

    EXPECT_TRUE (stateOf (*second) == chunk) << "the state round trip is byte-equal";

    second.reset();
    instance->releaseResources();
    instance.reset();
    pumpMessagesFor (20);
}

TEST_F (Vst3HostCheck, ARestoreWinsOverValuesTheHostSetJustBeforeOnAnotherThread)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    const auto parameters = playerParameters (*instance);
    ASSERT_EQ (parameters.size(), 648);
    const auto original = stateOf (*instance);
    std::vector<float> originalValues;
    for (auto* parameter : parameters)
        originalValues.push_back (parameter->getValue());
    std::mt19937 random (103);
    std::uniform_real_distribution<float> anyValue (0.05f, 1.0f);

    // As a checker does: one parameter set from a worker thread, the state restored at once on
    // the message thread, the parameter read back; the host's pending value must not survive.
    for (int i = 0; i < parameters.size(); i += 23)
    {
        auto* parameter = parameters[i];
        const auto before = originalValues[(size_t) i];
        const auto value = anyValue (random);
        std::thread ([parameter, value] { parameter->setValue (value); }).join();
        instance->setStateInformation (original.getData(), (int) original.getSize());
        EXPECT_NEAR (parameter->getValue(), before, 1.0e-3) << parameter->getName (64) << " after setting " << value;
    }

    // Nothing that was pending lands later either.
    pumpMessagesFor (300);
    render (*instance, 512);
    pumpMessagesFor (100);

    for (int i = 0; i < parameters.size(); i += 23)
        EXPECT_NEAR (parameters[i]->getValue(), originalValues[(size_t) i], 1.0e-3) << parameters[i]->getName (64);

    EXPECT_TRUE (stateOf (*instance) == original) << "the state read back is the one restored";

    instance.reset();
    pumpMessagesFor (20);
}

TEST_F (Vst3HostCheck, TheEditorOpensResizesInStepsAndCloses)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        pumpMessagesFor (200);
        EXPECT_EQ (editor->getWidth(), 1176) << "round " << round;
        EXPECT_EQ (editor->getHeight(), 785) << "round " << round;

        // The player decides its size: the host may not resize the view, and when the host's
        // window takes another size anyway (a smaller step, a free size) the view it embeds keeps
        // the player's step, never clipped or stretched with margins.
        EXPECT_FALSE (editor->isResizable());
        ASSERT_EQ (editor->getNumChildComponents(), 1);
        auto* view = editor->getChildComponent (0);

        for (const auto size : { juce::Point<int> (1008, 673), juce::Point<int> (1000, 650), juce::Point<int> (1500, 1000) })
        {
            editor->setSize (size.x, size.y);
            pumpMessagesFor (200);
            EXPECT_EQ (view->getWidth(), 1176) << size.toString();
            EXPECT_EQ (view->getHeight(), 785) << size.toString();
        }

        editor->setSize (1176, 785);

        editor.reset();
        pumpMessagesFor (100);
    }

    instance.reset();
    pumpMessagesFor (20);
}

TEST_F (Vst3HostCheck, TwoInstancesPlayAtOnceAndOneIsReleasedAndPreparedAgain)
{
    auto first = instantiate();
    auto second = instantiate();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto sample = sineSampleFile (441.0, 441000);

    for (auto* instance : { first.get(), second.get() })
    {
        instance->prepareToPlay (44100.0, 512);
        const auto state = withSampleOnLoop (stateOf (*instance), 0, sample);
        instance->setStateInformation (state.getData(), (int) state.getSize());
    }

    EXPECT_FALSE (playC1 (*first, 512, 4).empty());
    EXPECT_FALSE (playC1 (*second, 512, 4).empty());

    // One releases and prepares again at another rate; the other plays on meanwhile.
    first->releaseResources();
    EXPECT_GT (render (*second, 512).getMagnitude (0, 0, 512), 0.01f);
    first->prepareToPlay (48000.0, 256);
    EXPECT_FALSE (playC1 (*first, 256, 4).empty());

    first->releaseResources();
    second->releaseResources();
    first.reset();
    second.reset();
    pumpMessagesFor (20);

    // Nothing of ours caught the crash signals: the crash client never started in a plug-in.
    EXPECT_EQ (crashSignalHandlers(), handlersBefore);
}
// Run only in a child process of the next test: the first use of the plug-in by a host's scanner,
// without a display (the run's home is new, so the library does not exist yet).
TEST (Vst3FirstUse, DISABLED_WithoutADisplay)
{
    ASSERT_EQ (std::getenv ("DISPLAY"), nullptr);
    ASSERT_FALSE (VelorinLibraryDatabase::getDatabaseFile().exists());

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    ASSERT_EQ (types.size(), 1);

    for (int round = 0; round < 2; ++round)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
        ASSERT_NE (instance, nullptr) << error;
        instance->prepareToPlay (48000.0, 256);
        const auto block = render (*instance, 256, noteOnC1());

        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (c, i)));

        const auto state = stateOf (*instance);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (stateOf (*instance) == state);
        instance->releaseResources();
        instance.reset();
    }

    EXPECT_TRUE (VelorinLibraryDatabase::getDatabaseFile().existsAsFile()) << "the library was made";
}

TEST (Vst3FirstUse, AHostWithoutADisplayScansInstantiatesProcessesAndRestoresIt)
{
    runInChildProcess ({ "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY" }, "Vst3FirstUse.DISABLED_WithoutADisplay");
}
} // namespace
} // namespace velorin::test
