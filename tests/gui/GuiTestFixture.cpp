#include "tests/gui/GuiTestFixture.h"

#include "gui/main/LoopsViewComponent.h"
#include "gui/main/MenuAreaComponent.h"
#include "library/model/SoundbankArchiveWriter.h"
#include "params/ParameterTypes.h"
#include "params/XmlStateSerializer.h"
#include "settings/VelorinSettings.h"
#include "ui/toolkit/layout/OverlayManager.h"
#include "tests/common/TestSupport.h"

#include <cmath>

namespace velorin::test
{
namespace
{
// The WAV files are written and the output is prepared at this one rate, so file frames and loop
// lengths compare without a rate conversion.
constexpr double bankRate = 44100.0;

/** Writes a stereo sine of the sample's frequency and length as 16-bit WAV. */
void writeSine (const juce::File& file, const TestBankSample& sample)
{
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> buffer (2, sample.frames);

    for (int i = 0; i < sample.frames; ++i)
    {
        // The peak of 0.5 gives an RMS of about 0.354 over whole cycles, the same in both
        // channels.
        const auto value = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * sample.frequencyHz * i / bankRate));
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, value);
    }

    juce::WavAudioFormat wav;
    // The writer takes over the released stream and deletes it. Its own destruction at the end of
    // this function finishes the file, before the archive is packed.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), bankRate, 2, 16, {}, 0));
    // ASSERT leaves only this function, which must therefore return void; buildArchive carries on
    // with the next sample.
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, sample.frames));
}

juce::String infoPlist()
{
    // The title goes in unescaped, so it must hold no XML special characters such as & or <.
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n")
         + "  <key>title</key><string>" + TestBank::title + "</string>\n</dict>\n</plist>\n";
}

juce::File buildArchive()
{
    const auto folder = testHomeFolder().getChildFile ("gui-test-bank");
    const auto source = folder.getChildFile ("source");
    // Files left by an earlier run would otherwise be packed along with the new ones.
    source.deleteRecursively();

    for (const auto& sample : TestBank::samples())
        writeSine (source.getChildFile (sample.path), sample);

    source.getChildFile ("Info.plist").replaceWithText (infoPlist());

    KTArchive::ArchiveWriteRequest request;
    request.sourceFolder = source;
    request.targetFile = folder.getChildFile ("Velorin Test Bank.velorin");
    // EXPECT, because ASSERT cannot be used where a value is returned. The file is returned even
    // after a failed write, with the failure already recorded.
    EXPECT_TRUE (KTArchive::writeSoundbankArchive (request).wasWritten());
    return request.targetFile;
}
} // namespace

//==============================================================================
const std::vector<TestBankSample>& TestBank::samples()
{
    // Lengths differ (one second plus 10 ms per index), so a loop's length tells its sample.
    static const std::vector<TestBankSample> list = [] {
        // The position in this list is the index that url() takes and that sets frequency and
        // length, so inserting a path shifts those of all later samples.
        const char* const paths[] = {
            "Loops/Bass/01bsa120_Groove_c_1.wav", "Loops/Bass/02bsa120_Walk_e_1.wav",
            "Loops/Drums/01drm120_Beat_1.wav",    "Loops/Drums/02drm120_Fill_1.wav",
            "Loops/Drums/03drm120_Break_1.wav",   "Loops/Synth/01syn120_Lead_a_1.wav",
            "Loops/Synth/02syn120_Pad_c_1.wav",   "Loops/FX/01acc120_Hit_s.wav",
        };
        std::vector<TestBankSample> samples;

        // Index 0 is 200 Hz and 44100 frames; index 7 is 900 Hz and 44100 + 3087 = 47187 frames.
        for (int i = 0; i < (int) std::size (paths); ++i)
            samples.push_back ({ paths[i], 200.0 + 100.0 * i, 44100 + 441 * i });

        return samples;
    }();
    return list;
}

juce::File TestBank::archive()
{
    // Built on the first call and then shared by later tests in the process, so a test must not
    // change or delete it.
    static const juce::File file = buildArchive();
    return file;
}

juce::String TestBank::url (int index)
{
    // This must match the name a loop reports for its sample, since awaitLoopReady compares the
    // two. An index out of range, negative ones included, throws from at().
    return juce::String ("velorin:") + title + "/" + samples().at ((size_t) index).path;
}

double rmsLevel (const std::vector<float>& signal, std::size_t first)
{
    double sum = 0.0;

    for (auto i = first; i < signal.size(); ++i)
        sum += (double) signal[i] * signal[i];

    // With first at or past the end there is nothing to average, and the check avoids dividing by
    // zero. For {9, 3, 4} and first = 1 the result is sqrt (25 / 2), about 3.54.
    return first < signal.size() ? std::sqrt (sum / (double) (signal.size() - first)) : 0.0;
}

//==============================================================================
TestPlayer::TestPlayer (bool standaloneBuild)
    : library (std::make_unique<VelorinLibraryDatabase>()),
      engine (new VelorinEngine (library.get(), standaloneBuild))
{
    // As the player's processor does: changes made on other threads reach the message thread.
    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();
}

TestPlayer::~TestPlayer()
{
    // The order matters: the engine holds a plain pointer to the library, so it is detached and
    // dropped first. The library goes only after the message queue has had time to run the
    // remaining releases.
    undoManager.clearUndoHistory();
    engine->detachDatabase();
    engine = nullptr;
    pumpMessagesFor (20); // what the engine let go of off the message thread
    library.reset();

    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
}

TestMainComponent::TestMainComponent (VelorinPlayerInstanceBase& playerToShow)
    : activeSnapMode (kvoxControllableLib::sharedStringType->createParameter ("activeSnapMode")),
      player (playerToShow),
      overlay (quelmar::OverlayManager::create())
{
    for (auto* grid : { "Off", "Bar", "1/4 Note", "1/8 Note", "1/16 Note" })
        activeSnapMode.choices.add (grid);

    activeSnapMode.set ("Bar");
}

TestMainComponent::~TestMainComponent()
{
    // showOverlay put the overlay on this component, so it is taken down while the component still
    // exists.
    quelmar::OverlayManager::hide (*overlay, true);
}

quelmar::Layout::Section* TestMainComponent::showOverlay (std::unique_ptr<quelmar::Layout::Section> section, int overlayFlags, bool coversAll)
{
    // The name has to be read before the section is moved away below. A null section is recorded
    // with an empty name.
    overlays.push_back ({ section != nullptr ? section->getName() : juce::String(), overlayFlags, coversAll });
    quelmar::OverlayManager::show (*overlay, this, true);
    overlay->getLayoutComponent().setBounds (getLocalBounds());

    auto* content = quelmar::OverlayManager::getContent (*overlay);
    // Without a content layout the caller gets null, and the section is destroyed when this call
    // ends.
    return content != nullptr ? content->addChild (std::move (section)) : nullptr;
}

void TestMainComponent::setScreenMode (int bit, bool on)
{
    screenModes.push_back ({ bit, on });
    // Turning off the last set bit is recorded but not applied, so an existing mode never drops to
    // 0. From 3, clearing bit 0 gives 2; clearing bit 1 next would give 0, so 2 stays.
    const int changed = on ? (screenMode | (1 << bit)) : (screenMode & ~(1 << bit));

    if (changed != 0)
        screenMode = changed;
}

void TestMainComponent::applyParameterToLinkedLoops (kvoxControllableAPI::Parameter* parameter)
{
    parametersAppliedToLinkedLoops.add (parameter != nullptr ? parameter->getName() : juce::String());
}

std::unique_ptr<juce::Component> TestMainComponent::createLoopCursor (int loopIndex)
{
    cursorsMade.add (loopIndex);

    if (loopCursorFactory != nullptr)
        return loopCursorFactory (loopIndex);

    return std::make_unique<juce::Component> ("cursor " + juce::String (loopIndex));
}

int RecordingUserInteraction::itemId (const juce::PopupMenu& menu, std::initializer_list<const char*> path)
{
    // Follows the item texts down one menu level per step: { "Grid", "Bar" } finds "Grid" at the
    // top, enters its submenu and returns the ID of "Bar". An empty path gives 0, like a path that
    // is not found.
    const juce::PopupMenu* level = &menu;
    auto step = path.begin();

    while (step != path.end())
    {
        const juce::PopupMenu* next = nullptr;

        // The false keeps the iterator on this level; a match deeper down must not satisfy the
        // current step. Only the first item with the text counts.
        for (juce::PopupMenu::MenuItemIterator it (*level, false); it.next();)
        {
            const auto& item = it.getItem();

            if (item.text != *step)
                continue;

            // The path must end on a plain item, so a submenu as the last step gives 0.
            if (std::next (step) == path.end())
                return item.subMenu == nullptr ? item.itemID : 0;

            // A plain pointer suffices, because the submenu belongs to the item and thus to the
            // caller's menu.
            next = item.subMenu.get();
            break;
        }

        if (next == nullptr)
            return 0;

        level = next;
        ++step;
    }

    return 0;
}

int RecordingUserInteraction::showMenu (const juce::PopupMenu& menu)
{
    menus.push_back (menu);
    // Without an answer function the menu counts as dismissed, for which JUCE returns 0.
    return menuAnswer != nullptr ? menuAnswer (menu) : 0;
}

int RecordingUserInteraction::showMenuWithOptions (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    // Plain showMenu calls add to menus but not here, so the two lists share indices only while
    // menus are opened with options.
    menuPlacements.push_back ({ options.getTargetComponent(), options.getTargetScreenArea() });
    const int chosen = showMenu (menu);
    performMenuItem (menu, chosen);
    return chosen;
}

void RecordingUserInteraction::showMenuAsync (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                              std::function<void (int)> callback)
{
    menuPlacements.push_back ({ options.getTargetComponent(), options.getTargetScreenArea() });
    const int chosen = showMenu (menu);
    // The answer is already chosen, but the item's action and then the callback run from the
    // message queue, so a test must pump messages to see their effect. Menu and callback are
    // captured by value because the caller's may be gone by then.
    juce::MessageManager::callAsync ([menu, chosen, callback = std::move (callback)] {
        performMenuItem (menu, chosen);
        if (callback != nullptr)
            callback (chosen);
    });
}

void TestMainComponent::showIntro (bool show)
{
    introCalls.push_back (show);
    intro.reset();

    if (show)
    {
        intro = std::make_unique<TutorialOverlay>();
        addAndMakeVisible (*intro);
    }

    // A new intro has no bounds yet; this gives it the full area.
    resized();
}

LoopsViewComponent* TestMainComponent::getLoopsView()
{
    // A view set by the test wins over the search through the child components.
    if (loopsView != nullptr)
        return loopsView;

    // The lambda refers to itself through the std::function, so it must not outlive this call. The
    // search is depth first: each child is tested before its own children, and null means no view
    // was found.
    std::function<LoopsViewComponent* (juce::Component&)> find = [&find] (juce::Component& parent) -> LoopsViewComponent* {
        for (auto* child : parent.getChildren())
        {
            if (auto* view = dynamic_cast<LoopsViewComponent*> (child))
                return view;

            if (auto* inner = find (*child))
                return inner;
        }

        return nullptr;
    };

    return find (*this);
}

void TestMainComponent::resized()
{
    if (intro != nullptr)
        intro->setBounds (getLocalBounds());
}

//==============================================================================
GuiTest::GuiTest()
{
    // The old database must go before TestPlayer opens the library, and the cache folder is set
    // before the engine is created.
    VelorinLibraryDatabase::getDatabaseFile().getParentDirectory().deleteRecursively();
    getExportFolder().deleteRecursively();
    VelorinSettings::getInstance()->renderCacheDirectoryName.set (renderCache.getFile().getFullPathName());

    const auto archive = TestBank::archive();
    player = std::make_unique<TestPlayer>();

    const auto result = library().addSoundbankWithProgress (archive.getFullPathName());
    // The result holds an int64 only when the import succeeded.
    EXPECT_NE (std::get_if<juce::int64> (&result), nullptr) << "the generated bank imports";

    // At the bank's own 120 bpm a loop's expected length equals its file's frame count.
    setTempo (120.0);
}

GuiTest::~GuiTest()
{
    if (prepared)
        engine().getAudioSource()->releaseResources();

    // The player goes before the cache folder it was set up with is deleted.
    player.reset();
    renderCache.getFile().deleteRecursively();
}

kvoxControllableAPI::Parameter& GuiTest::parameter (const juce::String& path)
{
    auto* found = engine().getControllable()->getParameter (path);
    EXPECT_NE (found, nullptr) << path;

    // There is no reference to return, so the exception ends the test; the expectation above has
    // already recorded the path.
    if (found == nullptr)
        throw std::runtime_error (("no parameter " + path).toStdString());

    return *found;
}

bool GuiTest::awaitTotalLength (int loopIndex, const std::function<bool (int)>& predicate, int timeoutMs)
{
    auto* loop = engine().getLoops()[loopIndex].get();
    // Only messages are pumped here. Unlike awaitLoopReady this renders no audio, so a change that
    // waits for the audio thread needs blocks from elsewhere.
    return pumpMessagesUntil ([&] { return predicate ((int) loop->getSampleLength()); }, timeoutMs);
}

::testing::AssertionResult GuiTest::awaitLoopReady (int loopIndex, int timeoutMs)
{
    auto* loop = engine().getLoops()[loopIndex].get();
    auto* adjusting = loop->getControllable()->getParameter ("adjusting");

    const auto expectedLength = [this, loop]() -> double {
        const auto name = loop->getSampleFileName();

        if (name.isEmpty())
            return 0;

        // Bank loops are prepared at the master tempo from their own 120 bpm.
        const double tempo = engine().getMasterBpmParameter()->getValue()->getFloat();

        // Sample 1 has 44541 frames, so at 60 bpm it is expected to be 44541 * 120 / 60 = 89082
        // long.
        for (int i = 0; i < (int) TestBank::samples().size(); ++i)
            if (name == TestBank::url (i))
                return TestBank::samples()[(size_t) i].frames * 120.0 / tempo;

        return -1; // any length
    };

    // Once the output runs, blocks go on rendering while the test waits, as a device would ask for
    // them: a playing loop takes a new sample at its next snap point, on the audio thread.
    const bool ready = pumpMessagesUntil (
        [&] {
            // renderBlocks would prepare the output itself, so without this check merely waiting
            // would start it. The audio rendered here is discarded, and playback moves on
            // meanwhile.
            if (prepared)
                renderBlocks (1);

            // Worked out anew on each pass, since the sample name may change during the wait. An
            // empty loop must have length 0 exactly. Neighbouring samples are 441 * 120 / tempo
            // frames apart, 220.5 at 240 bpm, so the allowance of 150 separates them less clearly
            // as the tempo rises.
            const auto expected = expectedLength();
            const auto length = (double) loop->getSampleLength();
            // Stretched lengths land within a few hops of the exact one; samples differ by 441 frames.
            const bool lengthFits = expected < 0 ? length > 0 : std::abs (length - expected) <= (expected > 0 ? 150.0 : 0.0);
            return lengthFits && (adjusting == nullptr || ! adjusting->getValue()->getBool());
        },
        timeoutMs);

    if (ready)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "loop " << loopIndex << " \"" << loop->getSampleFileName() << "\": length "
                                         << loop->getSampleLength() << ", expected " << expectedLength() << ", adjusting "
                                         << (adjusting != nullptr && adjusting->getValue()->getBool());
}

void GuiTest::setTempo (double bpm)
{
    engine().getOutputBpmParameter()->getValue()->setFloat (bpm);
    engine().getMasterBpmParameter()->getValue()->setFloat (bpm);
}

void GuiTest::trigger (int loopIndex, bool on)
{
    engine().getLoops()[loopIndex]->requestTrigger (on, 1.0f);
}

std::vector<float> GuiTest::renderBlocks (int numBlocks, int blockSize)
{
    auto* output = engine().getAudioSource();

    // Prepared once, with the first call's block size; later calls with another size do not
    // prepare it again. The flag also makes awaitLoopReady render and the destructor release the
    // output.
    if (! prepared)
    {
        output->prepareToPlay (blockSize, bankRate);
        prepared = true;
    }

    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> left;

    for (int b = 0; b < numBlocks; ++b)
    {
        // The buffer is reused, so a source that leaves it untouched yields silence instead of the
        // previous block.
        block.clear();
        output->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        // Only the left channel is kept: 3 blocks of 512 give 1536 samples.
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    return left;
}

juce::String GuiTest::engineState()
{
    return kvoxControllableToolbox::createControllableStateXml (engine().getControllable()).toString();
}
} // namespace velorin::test
