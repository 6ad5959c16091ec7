/*
 * Runs the export tasks on loaded, empty and unexportable slots and checks which wav files appear,
 * which of them are revealed and what the user is told. Each task takes over a list of loop
 * indices and is driven by runLoopExportTask, while the fixture's runner and user objects record
 * titles, progress, revealed files and warnings for the checks. Slots have to be ready before a
 * task starts. A last test needs no engine and checks the context menu that offers the key
 * commands.
 */
#include "gui/main/KeyContextMenu.h"
#include "gui/main/LoopActions.h"
#include "gui/main/LoopExportTasks.h"
#include "settings/VelorinSettings.h"
#include "tests/common/SignalMeasures.h"
#include "tests/gui/GuiTestFixture.h"

using velorin::test::GuiTest;
using velorin::test::TestBank;

namespace
{
class LoopExport : public GuiTest
{
protected:
    void give (int slot, const juce::String& source)
    {
        parameter ("loop" + juce::String (slot) + ".fileName").getValue()->setString (source);
        ASSERT_TRUE (awaitLoopReady (slot));
    }

    juce::Array<juce::File> exportedFiles()
    {
        // Looks only at the top level of the export folder and counts only wav files.
        return getExportFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
    }
};

/** Cancels (as the cancel button does) once its first loop has been written. */
class CancelAfterFirst : public ExportOriginalSampleTask
{
public:
    using ExportOriginalSampleTask::ExportOriginalSampleTask;

    juce::String exportLoop (VelorinLoop& loop) override
    {
        const auto path = ExportOriginalSampleTask::exportLoop (loop);
        // Signalled after the base class has written the file and before the path is returned, so
        // the first loop still counts as exported and the task sees the request before it starts
        // the second.
        signalThreadShouldExit();
        return path;
    }
};
} // namespace

TEST_F (LoopExport, ALoadedSampleIsHeardUndoneRedoneAndExportedRenderedAndOriginal)
{
    undoManager().beginNewTransaction ("Load Sample");
    ASSERT_TRUE (undoManager().perform (
        new LoadSampleFromFileAction (engine(), 5, engine().getEditLoopIndexParameter(), TestBank::url (5), nullptr)));
    ASSERT_TRUE (awaitLoopReady (5));
    trigger (5, true);
    const auto level = [this] {
        const auto out = renderBlocks (40);
        // Skips the first 20 of the 40 blocks so that the transition after a trigger, undo or redo
        // does not affect the level.
        return velorin::test::rmsLevel (out, 20 * 512);
    };
    EXPECT_GT (level(), 0.1);

    ASSERT_TRUE (undoManager().undo());
    ASSERT_TRUE (awaitLoopReady (5));
    EXPECT_LT (level(), 1.0e-4);

    ASSERT_TRUE (undoManager().redo());
    ASSERT_TRUE (awaitLoopReady (5));
    EXPECT_GT (level(), 0.1);
    trigger (5, false);
    // Rendering lets the engine take the stop before the export begins.
    renderBlocks (4);

    juce::Array<int> selection { 5 };
    {
        ExportRenderedSampleTask rendered (engine(), selection);
        EXPECT_TRUE (selection.isEmpty()) << "the task takes the indices over";
        runLoopExportTask (rendered);
        EXPECT_TRUE (rendered.getFailedLoops().isEmpty());
    }
    // Filled again because the first task's constructor emptied the array.
    selection = { 5 };
    {
        ExportOriginalSampleTask original (engine(), selection, &library());
        runLoopExportTask (original);
    }

    const auto folder = getExportFolder();
    // The rendered export adds a suffix to the sample's name, so both kinds can lie in the same
    // folder without one replacing the other.
    const auto renderedFile = folder.getChildFile ("01syn120_Lead_a_1-mod@120bpm.wav");
    const auto originalFile = folder.getChildFile ("01syn120_Lead_a_1.wav");
    EXPECT_TRUE (renderedFile.existsAsFile());
    EXPECT_TRUE (originalFile.existsAsFile());
    EXPECT_EQ (user.revealed, juce::Array<juce::File> (renderedFile, originalFile));
    const auto titles = runner.getTitles();
    // Earlier steps may have run tasks of their own, so only the last two titles are compared; the
    // size check keeps the index from going below zero.
    ASSERT_GE (titles.size(), 2);
    EXPECT_EQ (titles[titles.size() - 2], "Exporting Loops");
    EXPECT_EQ (titles[titles.size() - 1], "Exporting Loops");
    EXPECT_TRUE (user.warnings.empty());
}

TEST_F (LoopExport, EmptySlotsAreSkippedAndOnlyAFirstLoadedLoopIsRevealed)
{
    give (1, TestBank::url (0));
    give (2, TestBank::url (1));

    {
        juce::Array<int> selection { 0, 1, 2 };
        ExportOriginalSampleTask task (engine(), selection, &library());
        runLoopExportTask (task);
        EXPECT_EQ (task.getExportedFiles().size(), 2);
        // Slot 0 is empty and comes first in the selection. The first exported file therefore
        // stays blank and nothing is revealed, although two files are written.
        EXPECT_EQ (task.getFirstExportedFile(), "");
    }
    EXPECT_EQ (exportedFiles().size(), 2);
    EXPECT_TRUE (user.revealed.isEmpty());
    ASSERT_FALSE (runner.getRecords().empty());
    EXPECT_EQ (runner.getRecords().back().title, "Exporting Loops");
    // Progress is set before each of the three indices, so the values are 0/3, 1/3 and 2/3, and
    // the last one recorded is 2/3 and not 1.
    EXPECT_DOUBLE_EQ (runner.getRecords().back().lastProgress, 2.0 / 3.0) << "j / n before loop j";

    {
        // Now the first index is a loaded slot, so its file is the one revealed; the empty slot in
        // the middle does not matter.
        juce::Array<int> selection { 2, 0, 1 };
        ExportOriginalSampleTask task (engine(), selection, &library());
        runLoopExportTask (task);
    }
    EXPECT_EQ (user.revealed, juce::Array<juce::File> (getExportFolder().getChildFile ("02bsa120_Walk_e_1.wav")));

    {
        juce::Array<int> selection;
        ExportOriginalSampleTask task (engine(), selection, &library());
        runLoopExportTask (task);
        EXPECT_TRUE (task.getExportedFiles().isEmpty());
    }
    // The one entry comes from the previous block, so the empty selection has added none.
    EXPECT_EQ (user.revealed.size(), 1) << "an empty selection reveals nothing";
}

TEST_F (LoopExport, CancelStopsBeforeTheNextLoop)
{
    give (1, TestBank::url (0));
    give (2, TestBank::url (1));
    juce::Array<int> selection { 1, 2 };
    {
        CancelAfterFirst task (engine(), selection, &library());
        runLoopExportTask (task);
        // Both slots hold a sample, so a count of 1 can only come from the cancel.
        EXPECT_EQ (task.getExportedFiles().size(), 1);
    }
    EXPECT_EQ (exportedFiles().size(), 1);
}

TEST_F (LoopExport, LoopsThatGaveNoFileAreNamedInOneMessage)
{
    // A user file has no original to export.
    const juce::TemporaryFile takeFile ("user-take.wav");
    const auto take = takeFile.getFile();
    {
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. The WAV file is completed when the writer is
        // destroyed at the end of this block, so the slots may load it only afterwards.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (take.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> buffer (2, 4410);
        buffer.clear();
        // One non-zero sample keeps the tenth of a second of audio from being entirely silent.
        buffer.setSample (0, 100, 0.5f);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }
    give (0, take.getFullPathName());
    give (3, TestBank::url (2));
    give (13, take.getFullPathName());

    juce::Array<int> selection { 0, 3, 13 };
    {
        ExportOriginalSampleTask task (engine(), selection, &library());
        runLoopExportTask (task);
        // The array holds the two indices 0 and 13, not a range; slot 3 has a bank sample and must
        // not be listed.
        EXPECT_EQ (task.getFailedLoops(), juce::Array<int> (0, 13));
    }
    take.deleteFile();

    ASSERT_EQ (user.warnings.size(), 1u);
    // Both failures share one warning, which gives key names joined by a comma in the order of the
    // selection.
    EXPECT_TRUE (user.warnings[0].message.contains (VelorinEngine::getLoopKeyName (0) + ", " + VelorinEngine::getLoopKeyName (13)))
        << user.warnings[0].message;
    EXPECT_EQ (exportedFiles().size(), 1);
}

TEST (KeyContextMenu, FourSubMenusOfTheLoopCommands)
{
    /** Stands in for the loops view, which names the key commands. */
    struct Commands : juce::ApplicationCommandTarget
    {
        ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.addArray ({ 10010, 10011, 10012, 10020, 10021, 10030, 10040, 10041 }); }
        // The short name given here is what the menu entries must show, so the text check below
        // proves that the entries are built from the registered commands.
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { info.shortName = "Command " + juce::String (id); }
        bool perform (const InvocationInfo&) override { return true; }
    } commands;

    juce::ApplicationCommandManager manager;
    // Registration has to come before the menu is built, because the manager supplies the name of
    // each command.
    manager.registerAllCommandsForTarget (&commands);
    const auto menu = createKeyContextMenu (manager);

    const std::pair<const char*, std::vector<int>> expected[] = {
        { "Clear", { 10010, 10011, 10012 } },
        { "Export", { 10020, 10021 } },
        { "Show", { 10030 } },
        { "Key Settings", { 10040, 10041 } },
    };

    juce::PopupMenu::MenuItemIterator items (menu);
    for (const auto& [name, ids] : expected)
    {
        ASSERT_TRUE (items.next());
        const auto& item = items.getItem();
        EXPECT_EQ (item.text, name);
        EXPECT_TRUE (item.isEnabled);
        ASSERT_NE (item.subMenu, nullptr);

        std::vector<int> found;
        juce::PopupMenu::MenuItemIterator entries (*item.subMenu);
        while (entries.next())
        {
            found.push_back (entries.getItem().itemID);
            // An entry needs its command manager for a click to invoke the command and not merely
            // return an ID.
            EXPECT_EQ (entries.getItem().commandManager, &manager);
            EXPECT_EQ (entries.getItem().text, "Command " + juce::String (entries.getItem().itemID));
        }
        EXPECT_EQ (found, ids) << name;
    }
    // Nothing may follow the fourth submenu, not even a separator, as the iterator would return
    // that as an item too.
    EXPECT_FALSE (items.next());
}
