/*
 * Drives the preferences page the way a user does and follows each edit from the widget through
 * its binding to the settings and on to the preferences file on disk. Changes also run the other
 * way, from the settings to the widgets. Both directions may need the message loop, so the tests
 * pump messages until the expected state appears instead of checking at once. Some tests open the
 * page in the setup dialog over the fixture's main component; others build it alone, with or
 * without a connector, to check its layout, drawing or plug-in variant. Edited preferences are put
 * back after each test, because the tests rely on the starting values.
 */
#include "tests/gui/MouseEvents.h"
#include "tests/gui/shell/ShellPages.h"
#include "tests/gui/shell/ShellTestFixture.h"

#include "gui/main/MainCommandIds.h"
#include "gui/shell/ComponentFactory.h"
#include "gui/shell/DesktopHooks.h"
#include "gui/shell/MainApplicationCommandTarget.h"
#include "gui/shell/MiscSetupComponent.h"
#include "gui/shell/SetupDialogComponent.h"
#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "ui/toolkit/binding/FileChooserTextEditor.h"
#include "ui/assets/VelorinFonts.h"

#include <cmath>
#include <thread>

namespace velorin::test
{
namespace
{
/** The preferences the page edits that have a stored value of their own. */
const char* const storedPreferences[] = {
    "enablePrelistenSyncOnStartup", "enablePrelistenCorvelSyncOnStartup", "maxCorvelInstanceCount",
    "enableMasterRealtimeStretching", "prelistenLevel", "renderCacheMaxSizeGb", "renderCacheMinAvailableGb",
    "guiWidthOnStartup", "tooltipDelayMs", "m_bEnableTooltips", "WideInspireMode",
};

// Adds to the shell fixture a main window of fixed size, helpers that read a preference as text
// from memory or from disk, and the clean-up of everything the page can edit.
class PreferencesPageTest : public ShellTest
{
protected:
    PreferencesPageTest() { main().setSize (1176, 785); }

    ~PreferencesPageTest() override
    {
        // Names without a parameter are skipped. The render cache folder is not in the list,
        // because it goes back to the fixture's own folder below and not to a default.
        for (auto* name : storedPreferences)
            if (auto* p = settings().getParameter (name))
                p->getValue()->setFromValue (p->getDefaultValue());
        settings().renderCacheDirectoryName.set (renderCache.getFile().getFullPathName());
        // Lets updates queued by the resets run while the player and main component of the base
        // fixture still exist.
        pumpMessagesFor (10);
    }

    // The name must belong to an existing parameter, since the result is a reference; the
    // expectation prints the name that was not found.
    kvoxControllableAPI::Parameter& preference (const juce::String& name)
    {
        auto* p = settings().getParameter (name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    // The parameter's own text form, which is also what the file is expected to hold, so the two
    // can be compared without knowing the preference's type.
    juce::String text (const juce::String& name) { return preference (name).getValue()->getString(); }

    /** The value the preferences file on disk holds under the key, once pending changes are written;
        "<none>" without the key. */
    static juce::String valueInFile (const juce::String& key)
    {
        auto* file = getPreferencesFile();
        // Saving first matters because changes are held in memory until written; with nothing
        // pending this succeeds without writing.
        EXPECT_TRUE (file->saveIfNeeded());
        const auto xml = juce::parseXML (file->getFile());
        if (xml == nullptr)
            return "<no file>";

        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

        return "<none>";
    }

    /** Types the text into the editor and presses Return, as a user does. */
    static void type (juce::TextEditor& editor, const juce::String& newText)
    {
        editor.grabKeyboardFocus();
        // Selecting everything makes the insertion replace the old text; otherwise "-6" would be
        // added to the value already shown.
        editor.selectAll();
        editor.insertTextAtCaret (newText);
        // The key goes straight to the editor, so no native key event is needed.
        editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    // As a member of the derived fixture it is built after the base has made the player and
    // destroyed before the base goes, so the pointer it is given stays valid.
    MainApplicationCommandTarget commands { nullptr, player.get() };
};
} // namespace

// Runs a table of edits in order over one open page. After each edit the setting, the widgets and
// the file on disk must agree; at the end the test checks which keys were written and that the
// file chooser was asked once.
TEST_F (PreferencesPageTest, EveryWidgetEditsItsPreferenceAndTheFileGetsItsText)
{
    auto* dialog = showSetupOverlay (player.get(), nullptr, 2);
    ASSERT_NE (dialog, nullptr);
    auto& page = *dialog->getPreferencesPage();
    ASSERT_TRUE (page.isVisible());
    pumpMessagesFor (20);

    // The dialog keeps its connector in its component properties as a reference-counted object;
    // the cast gives null if the entry is absent or of another type.
    auto* pageConnector = dynamic_cast<kvoxControllableToolbox::ControllableComponentConnector*> (
        dialog->getProperties()["connector"].getObject());
    ASSERT_NE (pageConnector, nullptr);
    // One connection for each of the 17 widgets fetched below: a row with a slider and a text box
    // counts twice, a single switch or combo box once.
    EXPECT_EQ (pageConnector->getNumConnections(), 17);

    auto& windowSize = *page.findWidget<juce::ComboBox> ("*/GlobalSettingsWindowSize/Content/ComboBox");
    auto& tooltips = *page.findWidget<juce::ToggleButton> ("*/GlobalSettingsTooltipOnOff/Content");
    auto& delaySlider = *page.findWidget<juce::Slider> ("*/GlobalSettingsTooltipDelay/Content/Value/Slider");
    auto& delayLabel = *page.findWidget<juce::Label> ("*/GlobalSettingsTooltipDelay/Content/Value/Label");
    auto& wideInspire = *page.findWidget<juce::ToggleButton> ("*/GlobalSettingsWideInspireMode/Content");
    auto& stretching = *page.findWidget<juce::ToggleButton> ("*/GlobalSettingsRealtimeStretching/Content");
    auto& outputs = *page.findWidget<juce::ToggleButton> ("*/GlobalSettingsMultipleOutputs/Content");
    auto& levelEditor = *page.findWidget<juce::TextEditor> ("*/LibraryBrowserSettingsBrowserLevel/Content/Value/Editor");
    auto& levelSlider = *page.findWidget<juce::Slider> ("*/LibraryBrowserSettingsBrowserLevel/Content/Value/Slider");
    auto& syncBpm = *page.findWidget<juce::ToggleButton> ("*/LibraryBrowserSettingsPrelistenSyncBpm/Content");
    auto& syncCorvel = *page.findWidget<juce::ToggleButton> ("*/LibraryBrowserSettingsPrelistenSyncCorvel/Content");
    auto& corvelLimit = *page.findWidget<juce::ComboBox> ("*/PerformanceSettingsCorvelInstanceLimit/Content/Top/Value");
    auto& cacheFolder = *page.findWidget<FileChooserTextEditor> ("*/RenderCacheSettingsCacheInput/Content");
    auto& maxSizeEditor = *page.findWidget<juce::TextEditor> ("*/RenderCacheSettingsMaxTempFiles/Content/Value/Editor");
    auto& maxSizeSlider = *page.findWidget<juce::Slider> ("*/RenderCacheSettingsMaxTempFiles/Content/Value/Slider");
    auto& minFreeEditor = *page.findWidget<juce::TextEditor> ("*/RenderCacheSettingsMinFreeSpace/Content/Value/Editor");
    auto& minFreeSlider = *page.findWidget<juce::Slider> ("*/RenderCacheSettingsMinFreeSpace/Content/Value/Slider");

    juce::StringArray widthNames;
    for (int i = 0; i < windowSize.getNumItems(); ++i)
        widthNames.add (windowSize.getItemText (i));
    // The order counts as well as the names, because the edits below select by index: 3 must be
    // Extra Large and 0 Small.
    EXPECT_EQ (widthNames, juce::StringArray ({ "Small", "Medium", "Large", "Extra Large" }));

    // The new render-cache folder, chosen through the desktop's folder chooser; the old one keeps
    // its files.
    const auto oldCache = renderCache.getFile();
    ASSERT_TRUE (oldCache.createDirectory());
    // A marker file in the old folder, looked for again at the end to show that choosing another
    // folder leaves the old contents alone.
    ASSERT_TRUE (oldCache.getChildFile ("render.tmp").replaceWithText ("kept"));
    const juce::TemporaryFile newCacheFile;
    const auto newCache = newCacheFile.getFile();
    ASSERT_TRUE (newCache.createDirectory());
    juce::Array<DesktopHooks::FileRequest> requests;
    // Stands in for the desktop's chooser while in scope: it records each request and answers at
    // once with the new folder, so no dialog waits for a user.
    DesktopHooks::ScopedFileChooser chooser ([&] (const DesktopHooks::FileRequest& request) {
        requests.add (request);
        return juce::Array<juce::File> { newCache };
    });

    // Sliders step by a 100000th of their range.
    const auto near = [] (double a, double b) { return std::abs (a - b) < 1e-3; };

    // One row of the table: an action on a widget and the condition to wait for afterwards.
    struct Edit
    {
        // Names the edit in the trace of a failure.
        const char* what;
        // Captures the widgets by reference, so the table must not outlive the page.
        std::function<void()> act;
        const char* key;                        // the preference written to the file
        std::function<bool()> holds;            // the preference and the widgets show the edit
    };

    // The order is part of the test. A click toggles, so the tooltip switch must start on and the
    // other clicked switches off, and each repeated edit moves away from the value left by the one
    // before. Sliders and combo boxes are set with a synchronous notification so their listeners
    // run as for a user's change. The browser level is stored as a gain but shown in decibels: its
    // floor of -30 dB is 10^(-30/20) = 10^-1.5, about 0.0316. Typed sizes must arrive exactly,
    // while slid ones may be off by the slider's step.
    const Edit edits[] = {
        { "window size Extra Large", [&] { windowSize.setSelectedItemIndex (3, juce::sendNotificationSync); }, "guiWidthOnStartup",
          [&] { return settings().guiWidthOnStartup.get() == 756; } },
        { "window size Small", [&] { windowSize.setSelectedItemIndex (0, juce::sendNotificationSync); }, "guiWidthOnStartup",
          [&] { return settings().guiWidthOnStartup.get() == 504; } },
        { "tooltips off", [&] { tooltips.triggerClick(); }, "m_bEnableTooltips",
          [&] { return ! settings().m_bEnableTooltips.get() && ! tooltips.getToggleState(); } },
        { "tooltip delay 2.5 s", [&] { delaySlider.setValue (2500, juce::sendNotificationSync); }, "tooltipDelayMs",
          [&] { return settings().tooltipDelayMs.get() == 2500 && delayLabel.getText() == "2.5s"; } },
        { "tooltip delay 500 ms", [&] { delaySlider.setValue (500, juce::sendNotificationSync); }, "tooltipDelayMs",
          [&] { return settings().tooltipDelayMs.get() == 500 && delayLabel.getText() == "500ms"; } },
        { "wide Inspire on", [&] { wideInspire.triggerClick(); }, "WideInspireMode", [&] { return settings().WideInspireMode.get(); } },
        { "real-time stretching on", [&] { stretching.triggerClick(); }, "enableMasterRealtimeStretching",
          [&] { return settings().enableMasterRealtimeStretching.get() && ! outputs.getToggleState(); } },
        // The preference's minimum is -30 dB, which also bounds the gain: "-inf" (-300 dB and below)
        // cannot be reached from here.
        { "browser level at its floor", [&] { levelSlider.setValue (levelSlider.getMinimum(), juce::sendNotificationSync); },
          "prelistenLevel",
          [&] { return std::abs (settings().prelistenLevel.get() - std::pow (10.0, -1.5)) < 1e-9 && levelEditor.getText() == "-30.00 dB"; } },
        { "browser level at its top", [&] { levelSlider.setValue (levelSlider.getMaximum(), juce::sendNotificationSync); },
          "prelistenLevel", [&] { return levelEditor.getText() == "+3.00 dB"; } },
        { "browser level typed -6", [&] { type (levelEditor, "-6"); }, "prelistenLevel",
          [&] { return std::abs (settings().prelistenLevelDb.get() + 6.0) < 0.01 && levelSlider.getValue() < -5.99; } },
        { "synchronised BPM on", [&] { syncBpm.triggerClick(); }, "enablePrelistenSyncOnStartup",
          [&] { return settings().enablePrelistenSyncOnStartup.get(); } },
        { "synchronised Corvel on", [&] { syncCorvel.triggerClick(); }, "enablePrelistenCorvelSyncOnStartup",
          [&] { return settings().enablePrelistenCorvelSyncOnStartup.get(); } },
        { "Corvel instances 8", [&] { corvelLimit.setSelectedItemIndex (2, juce::sendNotificationSync); }, "maxCorvelInstanceCount",
          [&] { return settings().maxCorvelInstanceCount.get() == 8; } },
        { "render cache folder chosen", [&] { cacheFolder.getBrowseButton().triggerClick(); }, "renderCacheDirectoryName",
          [&] { return settings().renderCacheDirectoryName.get() == newCache.getFullPathName(); } },
        { "cache size typed 2,5 GB", [&] { type (maxSizeEditor, "2,5 GB"); }, "renderCacheMaxSizeGb",
          [&] { return settings().renderCacheMaxSizeGb.get() == 2.5 && near (maxSizeSlider.getValue(), 2.5); } },
        { "cache size slid to 7", [&] { maxSizeSlider.setValue (7.0, juce::sendNotificationSync); }, "renderCacheMaxSizeGb",
          [&] { return near (settings().renderCacheMaxSizeGb.get(), 7.0); } },
        { "free space typed 1.5", [&] { type (minFreeEditor, "1.5"); }, "renderCacheMinAvailableGb",
          [&] { return settings().renderCacheMinAvailableGb.get() == 1.5 && near (minFreeSlider.getValue(), 1.5); } },
        { "free space slid to 3", [&] { minFreeSlider.setValue (3.0, juce::sendNotificationSync); }, "renderCacheMinAvailableGb",
          [&] { return near (settings().renderCacheMinAvailableGb.get(), 3.0) && minFreeEditor.getText() == "3.0 GB"; } },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        edit.act();
        // Fatal on failure, because later edits build on the state this one leaves.
        ASSERT_TRUE (pumpMessagesUntil (edit.holds));
        // The setting can change before the preferences object hears of it. Reading the disk only
        // after the object holds the new text keeps the save in valueInFile() from writing the old
        // value.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return getPreferencesFile()->getValue (edit.key) == text (edit.key); }));
        EXPECT_EQ (valueInFile (edit.key), text (edit.key));
    }

    // These keys were edited before others in the table; their last values must have survived the
    // later writes. The level typed as -6 is on disk as a gain of about 0.5, under this key alone.
    EXPECT_EQ (valueInFile ("prelistenLevel"), text ("prelistenLevel"));
    EXPECT_EQ (valueInFile ("prelistenLevelDb"), "<none>") << "the decibel view is never written";
    EXPECT_EQ (valueInFile ("enableMultipleOutputs"), "<none>") << "only the stretching switch is written";
    EXPECT_EQ (valueInFile ("renderCacheDirectoryName"), newCache.getFullPathName());
    EXPECT_EQ (valueInFile ("renderCacheMaxSizeGb"), text ("renderCacheMaxSizeGb"));

    // Only the browse button may open the chooser; typing in or sliding the other cache rows must
    // not.
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0].kind, DesktopHooks::FileRequest::Kind::openFolder);
    EXPECT_EQ (requests[0].title, "Select the folder for the temporary render cache files");
    EXPECT_EQ (requests[0].startLocation, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_TRUE (oldCache.getChildFile ("render.tmp").existsAsFile()) << "nothing is moved";
    // The new folder must still be empty: neither copied files nor files of the page's own may
    // appear in it.
    EXPECT_EQ (newCache.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    newCache.deleteRecursively();
}

// Covers the direction from the settings to the widgets, once through a command and once by
// assigning the setting directly.
TEST_F (PreferencesPageTest, AChangeMadeElsewhereShowsInItsWidget)
{
    auto* dialog = showSetupOverlay (player.get(), nullptr, 2);
    ASSERT_NE (dialog, nullptr);
    auto& tooltips = *dialog->getPreferencesPage()->findWidget<juce::ToggleButton> ("*/GlobalSettingsTooltipOnOff/Content");
    // Waits for the switch to show its starting state of on. Otherwise the later check for off
    // could pass on a switch that had never been updated.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tooltips.getToggleState(); }));

    // The second argument makes the call synchronous, so the setting can be checked on the next
    // line without pumping; the widget is still given time to follow.
    ASSERT_TRUE (player->commandManager->invokeDirectly (MainCommandIds::toggleTooltips, false));
    EXPECT_FALSE (settings().m_bEnableTooltips.get());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! tooltips.getToggleState(); }));

    settings().maxCorvelInstanceCount = 16;
    auto& corvelLimit = *dialog->getPreferencesPage()->findWidget<juce::ComboBox> ("*/PerformanceSettingsCorvelInstanceLimit/Content/Top/Value");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return corvelLimit.getText() == "16"; })) << corvelLimit.getText();
}

// Builds the page alone in both variants. The multiple outputs switch is the reverse view of
// real-time stretching, and its row collapses to no height in the standalone program.
TEST_F (PreferencesPageTest, MultipleOutputsTakeNoSpaceInTheProgramAndFollowStretchingInAPlugIn)
{
    for (const bool standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        // The page is used without its dialog, so the test supplies the connector. It is declared
        // before the page and therefore outlives it.
        kvoxControllableToolbox::ControllableComponentConnector::Ptr pageConnector (
            new kvoxControllableToolbox::ControllableComponentConnector());
        MiscSetupComponent page (standalone);
        page.connectToSettings (*pageConnector, player.get());
        page.setSize (600, 400);

        auto* row = page.findSection ("*/GlobalSettingsMultipleOutputs");
        auto& outputs = *page.findWidget<juce::ToggleButton> ("*/GlobalSettingsMultipleOutputs/Content");
        auto& stretching = *page.findWidget<juce::ToggleButton> ("*/GlobalSettingsRealtimeStretching/Content");
        // Both sides are booleans: the row must have zero height exactly when the page is the
        // standalone one.
        EXPECT_EQ (row->getCurrentBounds().getHeight() == 0, standalone);
        EXPECT_EQ (outputs.isVisible(), ! standalone);

        // Starting with stretching off, the three clicks turn it on, off and on again, from either
        // switch. They run in the standalone pass too, since the hidden switch is bound as well.
        for (const auto* click : { &outputs, &stretching, &outputs })
        {
            // The loop variable points to const, while clicking changes the button.
            const_cast<juce::ToggleButton*> (click)->triggerClick();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return outputs.getToggleState() != stretching.getToggleState(); }));
            EXPECT_EQ (settings().enableMultipleOutputs.get(), ! settings().enableMasterRealtimeStretching.get());
            EXPECT_EQ (stretching.getToggleState(), settings().enableMasterRealtimeStretching.get());
        }

        // Connections are cut while the page's widgets still exist, and before the reset below, so
        // that reset no longer reaches this page.
        pageConnector->disconnectAll();
        // The odd number of clicks leaves stretching on; the second pass needs the same starting
        // state as the first.
        settings().enableMasterRealtimeStretching = false;
        pumpMessagesFor (10);
    }
}

// Looks at layout only, so the page is not connected to any settings and the delay label gets its
// text by hand.
TEST_F (PreferencesPageTest, TheValueBoxesStandInOneColumnWithTheirTextsAtTheirLeft)
{
    MiscSetupComponent page (true);
    auto& delayLabel = *page.findWidget<juce::Label> ("*/GlobalSettingsTooltipDelay/Content/Value/Label");
    delayLabel.setText ("1.0s", juce::dontSendNotification);
    // The widgets have different parents, so their positions can be compared only after conversion
    // to the page's coordinates.
    const auto inPage = [&page] (juce::Component* c) { return page.getLocalArea (c, c->getLocalBounds()); };

    const auto column = inPage (page.findWidget<juce::ComboBox> ("*/GlobalSettingsWindowSize/Content/ComboBox")).getX();
    // The window size box sets the column; one pixel of difference is allowed for rounding in the
    // layout.
    for (const auto* path : { "*/GlobalSettingsTooltipDelay/Content/Value/Label", "*/LibraryBrowserSettingsBrowserLevel/Content/Value/Editor",
                              "*/PerformanceSettingsCorvelInstanceLimit/Content/Top/Value", "*/RenderCacheSettingsMaxTempFiles/Content/Value/Editor",
                              "*/RenderCacheSettingsMinFreeSpace/Content/Value/Editor" })
        EXPECT_NEAR (inPage (page.findWidget<juce::Component> (path)).getX(), column, 1) << path;

    // The two rows of a value and its slider: boxes and sliders alike.
    const auto level = inPage (page.findWidget<juce::TextEditor> ("*/LibraryBrowserSettingsBrowserLevel/Content/Value/Editor"));
    EXPECT_NEAR (inPage (&delayLabel).getWidth(), level.getWidth(), 1);
    EXPECT_NEAR (inPage (page.findWidget<juce::Slider> ("*/GlobalSettingsTooltipDelay/Content/Value/Slider")).getX(),
                 inPage (page.findWidget<juce::Slider> ("*/LibraryBrowserSettingsBrowserLevel/Content/Value/Slider")).getX(), 1);

    // The delay's text stands at its box's left, as the typed values do in theirs.
    const auto ink = pixelsOfColour (snapshot (delayLabel), delayLabel.getLocalBounds(), delayLabel.findColour (juce::Label::textColourId), 0);
    // Without this guard a label that drew nothing would pass the next check, because an empty
    // rectangle also lies at x = 0.
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_LT (ink.getX(), 8);
}

// Checks the style of a header and an ordinary label, first by their properties and then by the
// drawn pixels, and after that the separator line at several sizes.
TEST_F (PreferencesPageTest, LabelsAreWhiteHeadersBoldAndLinesOnePixelAtHalfHeight)
{
    MiscSetupComponent page (true);
    page.setSize (600, 400);

    auto* header = page.findWidget<juce::Label> ("GlobalSettingsHeader/Content");
    auto* label = page.findWidget<juce::Label> ("*/GlobalSettingsTooltipDelay/Content/Label");
    ASSERT_NE (header, nullptr);
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (header->getText(), "Global Settings");
    for (auto* l : { header, label })
    {
        EXPECT_EQ (l->findColour (juce::Label::textColourId), juce::Colours::white);
        EXPECT_FLOAT_EQ (l->getFont().getHeight(), 18.0f);
        EXPECT_FALSE (l->isEditableOnSingleClick() || l->isEditableOnDoubleClick());
    }
    // Typefaces are compared by pointer, so the labels must use the very objects the font
    // functions return, not merely fonts of the same name.
    EXPECT_EQ (header->getFont().getTypefacePtr(), getBoldTypeface());
    EXPECT_EQ (label->getFont().getTypefacePtr(), getRegularTypeface());

    // Drawn: only white text, left-aligned in the label's height.
    const auto image = snapshot (*header);
    const auto textPixels = pixelsOfColour (image, header->getLocalBounds(), juce::Colours::white, 0);
    // An empty area would satisfy the left-edge check without any text having been drawn.
    ASSERT_FALSE (textPixels.isEmpty());
    EXPECT_LT (textPixels.getX(), 3);

    struct Case
    {
        int width, height;
    };
    // Integer division picks the row: height 3 gives row 1, height 10 gives row 5 and height 1
    // gives row 0. Each other row must stay transparent, which also proves the line is one pixel
    // thick.
    for (const auto& c : { Case { 40, 3 }, Case { 40, 10 }, Case { 40, 1 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        ComponentFactory::LineComponent line;
        line.setSize (c.width, c.height);
        const auto lineImage = snapshot (line);
        for (int y = 0; y < c.height; ++y)
            EXPECT_EQ (lineImage.getPixelAt (c.width / 2, y),
                       y == c.height / 2 ? juce::Colour (0xff88857du) : juce::Colours::transparentBlack) << y;
    }

    // A line without width is painted directly onto a larger canvas, so that a stray pixel would
    // have somewhere to show. Height 3 would put the line in row 1, which is why the pixel at (0,
    // 1) is read.
    ComponentFactory::LineComponent empty;
    empty.setSize (0, 3);
    juce::Image canvas (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (canvas);
    empty.paint (g);
    EXPECT_EQ (canvas.getPixelAt (0, 1), juce::Colours::transparentBlack);
}

// Closes the dialog with the mouse button still down and then changes the preferences, to show
// that no binding still points at the deleted widgets.
TEST_F (PreferencesPageTest, ClosingDuringASliderDragLeavesNoBindingBehind)
{
    // Safe pointers turn null when their component is deleted, which lets the test confirm the
    // deletion without touching freed memory.
    juce::Component::SafePointer<SetupDialogComponent> dialog (showSetupOverlay (player.get(), nullptr, 2));
    ASSERT_NE (dialog.getComponent(), nullptr);
    juce::Component::SafePointer<juce::Slider> slider (
        dialog->getPreferencesPage()->findWidget<juce::Slider> ("*/GlobalSettingsTooltipDelay/Content/Value/Slider"));
    ASSERT_NE (slider.getComponent(), nullptr);
    pumpMessagesFor (10);

    const auto centre = slider->getLocalBounds().getCentre().toFloat();
    slider->mouseDown (mouseAt (*slider, centre, juce::ModifierKeys::leftButtonModifier));
    // No mouse-up follows, so the slider is still in its drag when the overlay closes.
    slider->mouseDrag (mouseDragAt (*slider, centre, centre + juce::Point<float> (20.0f, 0.0f)));
    // 1000 is the value before the drag. Waiting for it to change proves the binding was live;
    // otherwise the rest of the test would show nothing.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return settings().tooltipDelayMs.get() != 1000; })) << "the drag is bound";

    ASSERT_TRUE (player->commandManager->invokeDirectly (MainCommandIds::hideOverlay, false));
    // Hiding the overlay was invoked synchronously, so dialog and slider must be gone without any
    // message being pumped.
    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (slider.getComponent(), nullptr);

    // Every preference the page showed changes, on the message thread and on a worker: nothing
    // of the page is reached (AddressSanitizer watches).
    for (const auto& binding : MiscSetupComponent::getBindings())
        settings().getParameter (binding.preferenceName)->informListeners (0, false);
    // The worker changes settings off the message thread, a path on which a leftover binding might
    // queue an update for later.
    std::thread worker ([this] {
        settings().tooltipDelayMs = 3000;
        settings().m_bEnableTooltips = false;
        settings().renderCacheMaxSizeGb = 6.0;
    });
    // Joining first orders the writes: the worker's 3000 is in place before the 700 below, so the
    // final value is certain.
    worker.join();
    settings().tooltipDelayMs = 700;
    // Delivers whatever the changes queued. A binding left behind would be reached here, and a
    // late update carrying 3000 would show in the last check.
    pumpMessagesFor (50);
    EXPECT_EQ (settings().tooltipDelayMs.get(), 700);
}
} // namespace velorin::test
