/*
 * Exercises the license viewer in three ways: as a modal dialog over the main component, as a bare
 * component whose editor and save button are driven directly, and through the pixels its look and
 * feel draws. Dialogs block the test while they run, so their clicks are scripted beforehand with
 * DialogAnswers. Saving asks for a folder through DesktopHooks, where a scoped chooser answers in
 * place of a user.
 */
#include "gui/shell/DesktopHooks.h"
#include "gui/shell/LicenseAgreementComponent.h"
#include "settings/VelorinDocuments.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/shell/DialogAnswers.h"
#include "tests/gui/shell/ShellTestFixture.h"

namespace velorin::test
{
namespace
{
// Holds the main component on the desktop for the whole test, since runInDialog shows its windows
// over it; the destructor takes it off again.
class LicenseViewerTest : public ShellTest
{
protected:
    LicenseViewerTest()
    {
        main().setSize (1176, 785);
        main().addToDesktop (0);
        main().setVisible (true);
    }

    ~LicenseViewerTest() override { main().removeFromDesktop(); }

    /** Shows a viewer in a dialog window over the main component, as the command and the prompt do. */
    int runInDialog (bool agreementMode, std::initializer_list<const char*> clicks, juce::StringArray* shown = nullptr)
    {
        // Ownership moves along a chain: the viewer goes to the window, and the window to
        // showModalDialog. Neither pointer may be used after its release().
        auto viewer = std::make_unique<LicenseAgreementComponent> (agreementMode);
        viewer->setAgreementText ("Please review the license agreement for the soundbanks being added", getLicenseAgreementText());
        auto window = std::make_unique<quelmar::DialogWindow> ("LICENSE AGREEMENT", true);
        window->setContent (viewer.release(), true);

        // Must exist before the modal call, which does not return until the dialog ends; the timer
        // inside clicks from within the modal loop.
        DialogAnswers answers (clicks);
        const int result = main().showModalDialog (window.release(), true, false, 2);
        // A dialog lacking the scripted button is closed with 0, the same result CANCEL gives, so
        // only this check tells the two apart.
        EXPECT_TRUE (answers.unexpected.isEmpty()) << answers.unexpected.joinIntoString ("\n");

        if (shown != nullptr)
            *shown = answers.shown;

        return result;
    }
};

bool showsButton (juce::TextButton& button)
{
    // A visible button can still have been laid out without any area, so both conditions count.
    return button.isVisible() && ! button.getBounds().isEmpty();
}
} // namespace

TEST_F (LicenseViewerTest, ViewerShowsTwoButtonsAgreementThreeAndOkOrCancelEndTheDialog)
{
    for (const bool agreementMode : { false, true })
    {
        SCOPED_TRACE (agreementMode ? "agreement mode" : "viewer mode");
        LicenseAgreementComponent viewer (agreementMode);
        viewer.setSize (900, 600);

        EXPECT_TRUE (showsButton (viewer.getSaveButton()));
        EXPECT_TRUE (showsButton (viewer.getOkButton()));
        // CANCEL is the one button that depends on the mode: without an agreement to refuse, it is
        // not shown.
        EXPECT_EQ (showsButton (viewer.getCancelButton()), agreementMode);
        EXPECT_EQ (viewer.getSaveButton().getName(), "SAVE AS PDF");
        EXPECT_EQ (viewer.getEditor().getName(), "license");
        EXPECT_EQ (viewer.getHeadline().getName(), "headline");
    }

    juce::StringArray shown;
    EXPECT_EQ (runInDialog (false, { "OK" }, &shown), 1);
    ASSERT_EQ (shown.size(), 1);
    // The text was handed over in mixed case, and the dialog shows it in capitals.
    EXPECT_TRUE (shown[0].contains ("PLEASE REVIEW THE LICENSE AGREEMENT FOR THE SOUNDBANKS BEING ADDED")) << shown[0];

    EXPECT_EQ (runInDialog (true, { "OK" }), 1);
    EXPECT_EQ (runInDialog (true, { "CANCEL" }), 0);
}

TEST_F (LicenseViewerTest, TextIsReadOnlyButCanBeSelectedAndCopiedThroughTheMenu)
{
    LicenseAgreementComponent viewer (false);
    viewer.setSize (900, 600);
    const auto text = getLicenseAgreementText();
    viewer.setAgreementText ({}, text);
    auto& editor = viewer.getEditor();
    ASSERT_EQ (editor.getText(), text);

    editor.setCaretPosition (0);
    editor.keyPressed (juce::KeyPress ('x'));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    // Gives the paste key something to insert; otherwise unchanged text would say nothing about
    // pasting.
    juce::SystemClipboard::copyTextToClipboard ("pasted");
    editor.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (editor.getText(), text) << "typing changes nothing";

    // The range is half open, so { 0, 40 } selects characters 0 to 39, the same ones substring (0,
    // 40) returns below.
    editor.setHighlightedRegion ({ 0, 40 });
    juce::PopupMenu menu;
    editor.addPopupMenuItems (menu, nullptr);

    // Looking up a text the menu lacks yields false, so Copy and Select All must be present and
    // enabled, while Cut and Paste may be disabled or absent.
    std::map<juce::String, bool> enabled;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        enabled[it.getItem().text] = it.getItem().isEnabled;

    EXPECT_TRUE (enabled["Copy"]);
    EXPECT_TRUE (enabled["Select All"]);
    EXPECT_FALSE (enabled["Cut"]);
    EXPECT_FALSE (enabled["Paste"]);

    // A different text goes in first, so the check sees that the copy replaced it.
    juce::SystemClipboard::copyTextToClipboard ("before");
    editor.performPopupMenuAction (juce::StandardApplicationCommandIDs::copy);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), text.substring (0, 40));
}

TEST_F (LicenseViewerTest, SaveAsPdfWritesTheDocumentAndASecondSaveReplacesTheFile)
{
    const auto folder = testHomeFolder().getNonexistentChildFile ("pdf", "");
    ASSERT_TRUE (folder.createDirectory());

    juce::Array<DesktopHooks::FileRequest> requests;
    juce::File answer = folder;
    // Records each request and replies with the current value of answer, where an empty File means
    // the user cancelled. It captures by reference, so assigning answer later changes the next
    // reply.
    DesktopHooks::ScopedFileChooser chooser ([&] (const DesktopHooks::FileRequest& request) {
        requests.add (request);
        return answer == juce::File() ? juce::Array<juce::File>() : juce::Array<juce::File> { answer };
    });

    LicenseAgreementComponent viewer (false);
    const auto pdf = getLicenseAgreementPdf();
    const auto saved = folder.getChildFile ("Orvane License Agreement.pdf");
    // triggerClick only posts the click, so messages are pumped until the chooser has been asked
    // once more than before.
    const auto save = [&] {
        const auto before = requests.size();
        viewer.getSaveButton().triggerClick();
        pumpMessagesUntil ([&] { return requests.size() > before; });
    };

    save();
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0].kind, DesktopHooks::FileRequest::Kind::openFolder);
    EXPECT_EQ (requests[0].title, "Please select where to save the file...");
    EXPECT_EQ (requests[0].startLocation, juce::File());
    EXPECT_EQ (saved.getSize(), 66415);

    // The old content is shorter and different, so equality with the document afterwards shows
    // that the whole file was replaced.
    saved.replaceWithText ("an older, shorter file");
    save();
    juce::MemoryBlock written;
    ASSERT_TRUE (saved.loadFileAsData (written));
    EXPECT_EQ (written, pdf);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // This count includes hidden files, which the one above leaves out.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file is left";

    // Cancelling the chooser writes nothing.
    saved.deleteFile();
    answer = juce::File();
    save();
    EXPECT_FALSE (saved.exists());
    folder.deleteRecursively();
}

TEST (LicenseLookAndFeel, ScrollBarThumbIsInsetByATenthOfTheBarsThickness)
{
    LicenseAgreementLookAndFeel lookAndFeel;
    const juce::Colour bar (LicenseAgreementLookAndFeel::scrollBarBackground), thumb (LicenseAgreementLookAndFeel::scrollBarThumb);

    struct Case
    {
        // thumbStart and thumbSize run along the bar, and inset is the expected gap around the
        // thumb, all in pixels.
        bool vertical;
        int width, height, thumbStart, thumbSize, inset;
    };

    // trunc (0.1 x min (w, h)): 10 -> 1, 19 -> 1, 25 -> 2, 9 -> 0.
    for (const auto& c : { Case { true, 10, 200, 50, 60, 1 }, Case { true, 19, 200, 40, 80, 1 }, Case { false, 300, 25, 100, 50, 2 },
                           Case { false, 300, 9, 100, 50, 0 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        juce::ScrollBar scrollBar (c.vertical);
        juce::Image image (juce::Image::ARGB, c.width, c.height, true);
        {
            juce::Graphics g (image);
            lookAndFeel.drawScrollbar (g, scrollBar, 0, 0, c.width, c.height, c.vertical, c.thumbStart, c.thumbSize, false, false);
        }

        // Reads a pixel by its position along and across the bar, so the same checks serve both
        // orientations.
        const auto along = [&] (int position, int across) {
            return c.vertical ? image.getPixelAt (across, position) : image.getPixelAt (position, across);
        };
        const int thickness = c.vertical ? c.width : c.height;
        const int middle = c.thumbStart + c.thumbSize / 2;

        // For the 10 x 200 bar with its thumb at 50, size 60 and inset 1, the thumb fills 51 to
        // 108 along the bar and 1 to 8 across it; position 111 is bar again.
        EXPECT_EQ (along (c.thumbStart + c.inset, thickness / 2), thumb);
        EXPECT_EQ (along (c.thumbStart + c.thumbSize - 1 - c.inset, thickness / 2), thumb);
        EXPECT_EQ (along (middle, c.inset), thumb);
        EXPECT_EQ (along (middle, thickness - 1 - c.inset), thumb);
        EXPECT_EQ (along (c.thumbStart + c.thumbSize + 1, thickness / 2), bar);

        // Without an inset the thumb reaches the bar's edges, and inset - 1 would lie outside the
        // image.
        if (c.inset > 0)
        {
            EXPECT_EQ (along (c.thumbStart + c.inset - 1, thickness / 2), bar);
            EXPECT_EQ (along (middle, c.inset - 1), bar);
            EXPECT_EQ (along (middle, thickness - c.inset), bar);
        }
    }
}
} // namespace velorin::test
