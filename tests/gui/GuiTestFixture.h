#pragma once

#include "audio/engine/VelorinEngine.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "ui/toolkit/layout/LayoutRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

/**
    What every screen test stands on: a test player over the real engine, the real library front
    end and the real preferences (HOME is the test run's temporary folder), with a generated
    sound bank imported into the library and its "WorkingPool".
*/
namespace velorin::test
{
/** One loop of the generated bank: a stereo sine of its own frequency. */
struct TestBankSample
{
    juce::String path;    ///< inside the bank, e.g. "Loops/Bass/01bsa120_Groove_c_1.wav"
    double frequencyHz;   ///< the sine it holds
    int frames;           ///< its length at 44.1 kHz
};

/** The generated bank: its title and its samples (8 of them at 120 bpm: two bass "bsa", three
    drum loops, two synth loops and one one-shot effect). */
struct TestBank
{
    static constexpr const char* title = "Velorin Test Bank";
    static const std::vector<TestBankSample>& samples();

    /** The ".velorin" archive, written once per test run. */
    static juce::File archive();

    /** The library address of a sample by its index in samples(). */
    static juce::String url (int index);
};

/** The RMS level of signal[first ..]; 0 when nothing is left. */
double rmsLevel (const std::vector<float>& signal, std::size_t first);

/** A main component for screens to find among their parents: it records the upward calls it
    gets, shows overlays in its own overlay, and is the drag-and-drop container of what it holds. */
class TestMainComponent : public juce::Component, public VelorinMainComponentBase, public juce::DragAndDropContainer
{
public:
    explicit TestMainComponent (VelorinPlayerInstanceBase& playerToShow);
    ~TestMainComponent() override;

    VelorinPlayerInstanceBase& getPlayerInstance() override { return player; }
    /** Records the call and keeps the bits (a change that would clear both is undone). */
    void setScreenMode (int bit, bool on) override;
    quelmar::Layout::Section* showOverlay (std::unique_ptr<quelmar::Layout::Section> section, int flags, bool coversAll) override;
    quelmar::Layout::LayoutRoot& getOverlayManager() override { return *overlay; }
    void resetAllParameterEditors() override { ++parameterEditorResets; }
    std::unique_ptr<juce::Component> createLoopCursor (int loopIndex) override;
    void showItemInBrowser (const juce::String& address) override { itemsShownInBrowser.add (address); }
    int getScreenMode() const override { return screenMode; }

    struct ScreenMode
    {
        int bit;
        bool on;
    };

    struct OverlayShown
    {
        juce::String sectionName;
        int flags;
        bool coversAll;
    };

    std::vector<ScreenMode> screenModes;
    std::vector<OverlayShown> overlays;
    int parameterEditorResets = 0;
    juce::Array<int> cursorsMade;
    juce::StringArray itemsShownInBrowser;
    int screenMode = 1;
    /** The loops view the editor tests name; without one, the first among the descendants. */
    LoopsViewComponent* loopsView = nullptr;

    /** Makes the pads' play cursors when set (a plain component otherwise). */
    std::function<std::unique_ptr<juce::Component> (int loopIndex)> loopCursorFactory;

    // The loop editor as the key-assignment area sees it: its snap grid, and the parameters
    // copied to the linked loops (by name).
    kvoxControllableAPI::Parameter* getActiveSnapModeParameter() override { return activeSnapMode.def; }
    void applyParameterToLinkedLoops (kvoxControllableAPI::Parameter* parameter) override;
    kvoxControllableHandle::StringParamDefHandle activeSnapMode;
    juce::StringArray parametersAppliedToLinkedLoops;

private:
    VelorinPlayerInstanceBase& player;
    std::unique_ptr<quelmar::Layout::LayoutRoot> overlay;

public:
    // Top bar, menus and tutorial: the intro overlay is made and deleted as the player's main
    // component does (a new one with true, deleted at once with false); each call is recorded.
    void showIntro (bool show) override;
    /** `loopsView` when set, else the first loops view among the descendants. */
    LoopsViewComponent* getLoopsView() override;
    void resized() override;

    std::vector<bool> introCalls;
    std::unique_ptr<juce::Component> intro;
};

/** The player instance of the tests: library front end, engine (standalone build unless asked
    for a plug-in's), undo manager (30000 units, 30 transactions) and command manager, and a
    TestMainComponent. */
class TestPlayer : public VelorinPlayerInstanceBase
{
public:
    explicit TestPlayer (bool standaloneBuild = true);
    ~TestPlayer() override;

    VelorinEngine& getEngine() override { return *engine; }
    VelorinLibraryDatabase* getLibraryDatabase() override { return library.get(); }
    juce::UndoManager& getUndoManager() override { return undoManager; }
    juce::ApplicationCommandManager& getCommandManager() override { return commandManager; }
    VelorinMainComponentBase* getMainComponent() override { return &mainComponent; }

    TestMainComponent& getTestMainComponent() noexcept { return mainComponent; }

private:
    std::unique_ptr<VelorinLibraryDatabase> library;
    VelorinEnginePtr engine;
    juce::UndoManager undoManager { undoUnits, undoTransactions };
    juce::ApplicationCommandManager commandManager;
    TestMainComponent mainComponent { *this };
};

/** Answers the user's side of the interaction step and records what was shown. */
class RecordingUserInteraction : public UserInteraction
{
public:
    struct Warning
    {
        juce::String title, message;
    };

    void showWarning (const juce::String& title, const juce::String& message) override { warnings.push_back ({ title, message }); }

    /** Records the menu and answers with menuAnswer (0: dismissed). */
    int showMenu (const juce::PopupMenu& menu) override;

    void revealFile (const juce::File& file) override { revealed.add (file); }

    std::vector<Warning> warnings;
    std::vector<juce::PopupMenu> menus;
    std::function<int (const juce::PopupMenu&)> menuAnswer;
    juce::Array<juce::File> revealed;

    /** The id of the item at the path of texts in the menu (an item, then one in its sub-menu …),
        as a user reads them; 0 when there is none. */
    static int itemId (const juce::PopupMenu& menu, std::initializer_list<const char*> path);

    /** Records the menu and where it was placed, answers with menuAnswer and runs the chosen item
        as the framework's menu does. */
    int showMenuWithOptions (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override;

    struct MenuPlacement
    {
        juce::Component* targetComponent;
        juce::Rectangle<int> targetScreenArea;
    };

    std::vector<MenuPlacement> menuPlacements;

    /** Records the menu as showMenuWithOptions does and posts the answer: the callback runs on
        the message thread once messages are pumped, as after a real menu. */
    void showMenuAsync (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                        std::function<void (int)> callback) override;
};

/**
    The fixture of screen tests: a fresh library database (and export folder) in the test run's
    Documents folder holding the generated bank, a test player over it, a render cache of the
    test's own, progress tasks run headless and the user's answers given by a recorder. The master
    and output tempo are 120 bpm, the tempo of the bank's loops.
*/
class GuiTest : public ::testing::Test
{
protected:
    GuiTest();
    ~GuiTest() override;

    VelorinEngine& engine() { return player->getEngine(); }
    VelorinLibraryDatabase& library() { return *player->getLibraryDatabase(); }
    juce::UndoManager& undoManager() { return player->getUndoManager(); }

    /** The engine parameter at the path ("loop5.fileName"); fails the test when missing. */
    kvoxControllableAPI::Parameter& parameter (const juce::String& path);
    juce::String text (const juce::String& path) { return parameter (path).getValue()->getString(); }
    double number (const juce::String& path) { return parameter (path).getValue()->getFloat(); }
    bool flag (const juce::String& path) { return parameter (path).getValue()->getBool(); }

    /** Pumps messages until "loop<index>.totalLength" satisfies the predicate. */
    bool awaitTotalLength (int loopIndex, const std::function<bool (int)>& predicate, int timeoutMs = 30000);

    /** Pumps until the loop holds its sample file's sample (a bank sample's length at the master
        tempo, or any length for other files, 0 for none) and no preparation is pending; once
        renderBlocks has started the output, a block is rendered at every look. */
    ::testing::AssertionResult awaitLoopReady (int loopIndex, int timeoutMs = 30000);

    /** Sets the output and master tempo (without real-time stretching the master follows the
        output). */
    void setTempo (double bpm);

    /** Starts or releases the loop through its trigger mailbox, as a key does. */
    void trigger (int loopIndex, bool on);

    /** Renders blocks of the engine's output at 44.1 kHz (prepared on first use); the left
        channel. */
    std::vector<float> renderBlocks (int numBlocks, int blockSize = 512);

    /** Whole engine state as XML text (for before/after comparisons). */
    juce::String engineState();

    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };
    RecordingUserInteraction user;
    ScopedUserInteraction scopedUser { user };
    juce::TemporaryFile renderCache;
    std::unique_ptr<TestPlayer> player;

private:
    bool prepared = false;
};
} // namespace velorin::test
