/*
 * Opens the setup dialog and the about box as overlays of the main component and checks their
 * tabs, colours, bounds, pages and closing. Colours and text positions are read from snapshots
 * with the pixel helpers, so a test states what is drawn and not just what is set. Overlays are
 * looked up in the main component's tree, and a safe pointer tells when a closed one has really
 * been deleted. Button clicks arrive as messages, so the tests pump the message loop before
 * judging their effect. The audio page test needs a running dummy JACK server.
 */
#include "tests/gui/shell/ShellPages.h"
#include "tests/gui/shell/ShellTestFixture.h"

#include "audio/device/VelorinAudioDeviceManager.h"
#include "gui/main/MainCommandIds.h"
#include "gui/shell/AboutComponent.h"
#include "gui/shell/MainApplicationCommandTarget.h"
#include "gui/shell/MiscSetupComponent.h"
#include "gui/shell/SetupDialogComponent.h"
#include "gui/shell/SoundbanksConfigComponent.h"
#include "tests/common/ScopedDummyJackServer.h"
#include "tests/common/TestSupport.h"
#include "ui/assets/VelorinFonts.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace velorin::test
{
namespace
{
// Gives the tests a player and main component from ShellTest, at a fixed size so that the overlays
// have room to lay themselves out. The about box tests run on it too, under an alias.
class SetupDialogTest : public ShellTest
{
protected:
    // This is the size step for the fixture's default preferred width: 588 doubled is 1176, with
    // 785 as the matching height.
    SetupDialogTest() { main().setSize (1176, 785); }

    /** The overlay's content, once shown. */
    template <typename ComponentType>
    ComponentType* shownOverlay()
    {
        // The search starts at the main component, so this returns null before an overlay is shown
        // and again after it has been hidden.
        return findDescendant<ComponentType> (main());
    }

    // The base class constructor has made the player by the time this is initialised, and its
    // destructor releases the player after this member is gone, so the raw pointer stays valid
    // throughout.
    MainApplicationCommandTarget commands { nullptr, player.get() };
};

/** Whether the dialog, drawn as it shows, has light ink (text) in the area of the page. */
bool showsTextIn (juce::Component& dialog, juce::Component& page, juce::Rectangle<int> area)
{
    // The whole dialog is drawn, not the page alone, so the text is seen over the backgrounds its
    // parents paint.
    const auto image = snapshot (dialog);
    // The area is given in the page's coordinates but the image is in the dialog's. An area that
    // lies wholly outside the dialog becomes empty and counts as showing no text.
    const auto inDialog = dialog.getLocalArea (&page, area).getIntersection (dialog.getLocalBounds());
    // A tolerance of 60 around 223 accepts channels from 163 up, which takes in the softened edges
    // of letters while the dark page colour (53, 56, 56) stays far outside.
    return ! pixelsOfColour (image, inDialog, juce::Colour (0xffdfdfdfu), 60).isEmpty();
}

/** What a fully covered pixel of text in the colour looks like over the background. */
juce::Colour over (juce::uint32 background, juce::uint32 text)
{
    // For 0x80bfbbb0 over 0xff292a2b this gives about (116, 115, 110), roughly halfway between the
    // two, which no plain use of either colour would produce.
    return juce::Colour (background).overlaidWith (juce::Colour (text));
}

/** The width a tab asks for: trunc (1.3 × 30) + its name's width rounded up (+ 30 for the title). */
int bestTabWidth (const juce::String& name, bool isTitle)
{
    // The width is rounded up before the sum is truncated. A name 52.3 wide counts as 53, so its
    // tab asks for 39 + 53 = 92, or 122 as the title.
    const auto nameWidth = std::ceil (getMediumFont2 (19.5f).getStringWidthFloat (name));
    return (int) (1.3 * 30 + nameWidth + (isTitle ? 30 : 0));
}
} // namespace

TEST_F (SetupDialogTest, TabsAreTheTitleAndThePagesInTheirColoursWithTheTitleNotClickable)
{
    // Without a device manager there is no audio page, so the tabs are the title at index 0,
    // Soundbanks at 1 and Preferences at 2. Page 0 therefore means tab 1.
    auto* dialog = showSetupOverlay (player.get(), nullptr, 0);
    ASSERT_NE (dialog, nullptr);
    auto& tabs = dialog->getTabbedComponent();
    auto& bar = tabs.getTabbedButtonBar();

    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Setup", "Soundbanks", "Preferences" }));
    EXPECT_EQ (tabs.getTabBarDepth(), 30);
    EXPECT_EQ (tabs.findColour (juce::TabbedComponent::backgroundColourId), juce::Colour (0xff292a2bu));
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        EXPECT_EQ (tabs.getTabBackgroundColour (i), juce::Colour (0xff353838u));

    EXPECT_FALSE (bar.getTabButton (0)->isEnabled());
    EXPECT_EQ (bar.getTabButton (0)->getWidth(), bestTabWidth ("Setup", true));
    EXPECT_EQ (bar.getTabButton (1)->getWidth(), bestTabWidth ("Soundbanks", false));

    // Front tab filled and orange, other tabs unfilled and sand, the title half transparent and
    // centred in its width less 60.
    const auto image = snapshot (tabs);
    // Button bounds are relative to the bar, while the snapshot is of the tabbed component, so the
    // bar's position is added to turn them into image coordinates.
    const auto inTabs = [&] (int i) { return bar.getTabButton (i)->getBounds() + bar.getPosition(); };
    const auto title = inTabs (0);
    const auto front = inTabs (1);
    const auto other = inTabs (2);
    // A pixel two in from the corner lies clear of the centred text and shows the tab's fill, or
    // the bar's background where the tab is unfilled.
    EXPECT_EQ (image.getPixelAt (front.getX() + 2, front.getY() + 2), juce::Colour (0xff353838u));
    EXPECT_EQ (image.getPixelAt (other.getX() + 2, other.getY() + 2), juce::Colour (0xff292a2bu));
    EXPECT_FALSE (pixelsOfColour (image, front, juce::Colour (0xffff5c00u), 2).isEmpty());
    EXPECT_FALSE (pixelsOfColour (image, other, juce::Colour (0xffb9b9a4u), 2).isEmpty());

    EXPECT_FALSE (pixelsOfColour (image, title, over (0xff292a2b, 0x80bfbbb0), 2).isEmpty());
    // With differing set, this finds the box around whatever is not background. The three
    // rightmost columns are left out so that nothing drawn at the tab's edge can widen the box and
    // shift its centre.
    const auto titleText = pixelsOfColour (image, title.withTrimmedRight (3), juce::Colour (0xff292a2bu), 8, true);
    ASSERT_FALSE (titleText.isEmpty());
    // A title tab 122 wide should have its text centred 31 pixels from its left edge, not 61.
    EXPECT_NEAR (titleText.getCentreX(), title.getX() + (title.getWidth() - 60) / 2, 2);
    EXPECT_TRUE (pixelsOfColour (image, title, juce::Colour (0xffbfbbb0u), 2).isEmpty()) << "never fully opaque";

    // Clicking the title changes nothing.
    bar.getTabButton (0)->triggerClick();
    // triggerClick posts the click, so without pumping the check below would pass before the click
    // could have had any effect.
    pumpMessagesFor (10);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 1);
}

TEST_F (SetupDialogTest, TheCloseButtonSitsInTheTabBarsCornerForEverySize)
{
    struct Case
    {
        int width, height;
        // The expected bounds in the dialog are 0.6 s by 0.6 t. For 26 x 100 the inset leaves a
        // width of 20, so s = 20, the button is 12 wide and starts 4 pixels into the corner
        // square, at 3 + 4 = 7.
        juce::Rectangle<int> button;
    };

    // The tabbed component is inset by 3; s = min (30, its width), t = min (30, its height).
    for (const auto& c : { Case { 600, 400, { 573, 8, 18, 18 } }, Case { 36, 36, { 9, 8, 18, 18 } },
                           Case { 1176, 785, { 1149, 8, 18, 18 } }, Case { 26, 100, { 7, 8, 12, 18 } },
                           Case { 100, 26, { 73, 6, 18, 12 } } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // The dialog is made directly, not as an overlay, so it can be given sizes far smaller
        // than the main component's.
        SetupDialogComponent dialog (player.get(), nullptr);
        dialog.setSize (c.width, c.height);
        EXPECT_EQ (dialog.getTabbedComponent().getBounds(), juce::Rectangle<int> (c.width, c.height).reduced (3));
        EXPECT_EQ (dialog.getCloseButton().getBounds(), c.button);
    }
}

TEST_F (SetupDialogTest, ShowSetupOverlayOpensTheAskedPageOverTheWholeScreen)
{
    // Declared outside the loop so that it outlives each dialog that is handed a pointer to it.
    VelorinAudioDeviceManager deviceManager;

    struct Case
    {
        // Page numbers do not count the title and do not shift when the audio page is missing: 2
        // is Preferences with or without a device manager.
        int page;
        bool withDeviceManager;
        const char* tab; // "" for none
    };

    // Asking for the audio page without a device manager falls back to Soundbanks, whereas a
    // number outside 0 to 2 still shows the dialog but with no tab chosen.
    for (const auto& c : { Case { 0, true, "Soundbanks" }, Case { 1, true, "Audio" }, Case { 2, true, "Preferences" },
                           Case { 1, false, "Soundbanks" }, Case { 2, false, "Preferences" }, Case { 3, true, "" },
                           Case { -1, false, "" } })
    {
        SCOPED_TRACE (juce::String (c.page) + (c.withDeviceManager ? " with" : " without") + " a device manager");
        auto* dialog = showSetupOverlay (player.get(), c.withDeviceManager ? &deviceManager : nullptr, c.page);
        ASSERT_NE (dialog, nullptr);
        auto& tabs = dialog->getTabbedComponent();

        EXPECT_EQ (tabs.getCurrentTabName(), juce::String (c.tab));
        EXPECT_EQ (tabs.getCurrentTabIndex() < 0, juce::String (c.tab).isEmpty());
        EXPECT_EQ (tabs.getNumTabs(), c.withDeviceManager ? 4 : 3);
        EXPECT_EQ (dialog->getAudioPage() != nullptr, c.withDeviceManager);
        EXPECT_EQ (main().getOverlayFlags(), 2);
        EXPECT_TRUE (main().doesOverlayCoverAll());
        EXPECT_EQ (dialog->getSoundbanksPage()->getDatabase(), player->libraryDatabase.get());
        // The dialog carries its connector as a property. A missing property or an object of
        // another type makes the cast give null, and the check fails.
        EXPECT_NE (dynamic_cast<kvoxControllableToolbox::ControllableComponentConnector*> (
                       dialog->getProperties()["connector"].getObject()),
                   nullptr);
        EXPECT_EQ (dialog->getProperties()["velorinPlayer"].getObject(), player.get());
        EXPECT_EQ (dialog->getPreferencesPage()->getPlayerInstance(), player.get());

        // hideOverlay takes the dialog out of the tree before it returns, so no pumping is needed
        // here and the next case starts without an overlay. The dialog pointer must not be used
        // after this.
        main().hideOverlay();
        EXPECT_EQ (shownOverlay<SetupDialogComponent>(), nullptr);
    }
}

TEST_F (SetupDialogTest, TheCloseButtonHidesTheOverlayAfterItsClickAndTheDialogGoes)
{
    // The safe pointer turns null when the dialog is deleted, which a plain pointer could not
    // show.
    juce::Component::SafePointer<SetupDialogComponent> dialog (showSetupOverlay (player.get(), nullptr, 2));
    ASSERT_NE (dialog.getComponent(), nullptr);

    dialog->getCloseButton().triggerClick();
    // Waiting for null proves that the dialog was deleted and not merely hidden or taken out of
    // the tree.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog == nullptr; }));
    EXPECT_EQ (shownOverlay<SetupDialogComponent>(), nullptr);
}

//==============================================================================
namespace
{
/** The combo box a label of that text is attached to below the page, or null. */
juce::ComboBox* comboLabelled (juce::Component& page, const juce::String& labelText)
{
    // Both the text and the attachment must match, so a label with the same text that belongs to
    // another kind of control is passed over.
    auto* label = findDescendant<juce::Label> (page, [&] (juce::Label& l) {
        return l.getText().trim() == labelText && dynamic_cast<juce::ComboBox*> (l.getAttachedComponent()) != nullptr;
    });
    return label != nullptr ? dynamic_cast<juce::ComboBox*> (label->getAttachedComponent()) : nullptr;
}

/** Chooses the item of that text as a user does; false when the box has none. */
bool choose (juce::ComboBox& box, const juce::String& itemText)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == itemText)
        {
            // An item's id need not follow from its index, so it is asked for. The synchronous
            // notification runs the box's listeners before this returns; choosing the item that is
            // already selected sends none.
            box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
            return true;
        }

    return false;
}

juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}
} // namespace

TEST_F (SetupDialogTest, TheAudioPageOpensTheChosenJackDeviceAndBufferSize)
{
    // Declared first so that it is destroyed last, after the device manager whose device is
    // connected to it.
    ScopedDummyJackServer server;
    ASSERT_TRUE (server.isRunning()) << "jackd (jackd2) is needed for this test";

    VelorinAudioDeviceManager deviceManager;
    auto* dialog = showSetupOverlay (player.get(), &deviceManager, 1);
    ASSERT_NE (dialog, nullptr);
    auto& page = *dialog->getAudioPage();

    auto* look = dynamic_cast<AudioDeviceSelectorComponentLookAndFeel*> (&page.getLookAndFeel());
    ASSERT_NE (look, nullptr);
    EXPECT_EQ (look->findColour (juce::Label::textColourId), juce::Colour (0xffdfdfdfu));
    EXPECT_EQ (look->findColour (juce::ComboBox::textColourId), juce::Colour (0xffdfdfdfu));
    EXPECT_EQ (look->findColour (juce::TextButton::textColourOffId), juce::Colour (0xffbfbbb0u));
    EXPECT_EQ (look->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);

    // Nothing is open yet, and the page says so.
    EXPECT_EQ (deviceManager.getCurrentAudioDevice(), nullptr);
    auto* midiList = findDescendant<juce::ListBox> (page);
    ASSERT_NE (midiList, nullptr);
    int controlsBottom = 0;
    // Finds the lowest edge of the visible controls narrower than the page. Children as wide as
    // the page are skipped, because one of them could reach down over the very area that is
    // searched for the message.
    for (auto* child : page.getChildren())
        if (child->isVisible() && child->getWidth() < page.getWidth())
            controlsBottom = juce::jmax (controlsBottom, child->getBottom());
    EXPECT_TRUE (showsTextIn (*dialog, page, { 0, controlsBottom + 1, page.getWidth(), 100 })) << "a line says why there is no sound";
    // The hint for an empty list can be checked only on a machine without MIDI inputs; elsewhere
    // the list may hold rows instead.
    if (juce::MidiInput::getAvailableDevices().isEmpty())
    {
        EXPECT_TRUE (showsTextIn (*dialog, page, midiList->getBounds().reduced (2))) << "the empty MIDI list says so";
    }
    EXPECT_NE (findDescendant<juce::Label> (page, [] (juce::Label& l) { return l.getText() == "Active MIDI inputs:"; }), nullptr);
    EXPECT_EQ (findDescendant<juce::Label> (page, [] (juce::Label& l) { return l.getText().startsWith ("MIDI Output"); }), nullptr);

    auto* type = comboLabelled (page, "Audio device type:");
    ASSERT_NE (type, nullptr);
    ASSERT_TRUE (choose (*type, "JACK")) << itemTexts (*type).joinIntoString (", ");
    pumpMessagesFor (20);

    // The output box is looked up after the type has been chosen and messages have run, since the
    // controls shown depend on the device type.
    auto* output = comboLabelled (page, "Output:");
    ASSERT_NE (output, nullptr);
    ASSERT_GT (output->getNumItems(), 0);
    ASSERT_TRUE (choose (*output, output->getItemText (0)));
    pumpMessagesFor (20);

    auto* device = deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_TRUE (device->isOpen());
    // The chosen output opens as a stereo pair, and no input channels are opened along with it.
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);

    auto* bufferSize = comboLabelled (page, "Audio buffer size:");
    ASSERT_NE (bufferSize, nullptr);
    const auto sizes = itemTexts (*bufferSize);
    ASSERT_FALSE (sizes.isEmpty());
    ASSERT_TRUE (choose (*bufferSize, sizes[sizes.size() - 1]));
    pumpMessagesFor (20);
    // The device is fetched again because a change of buffer size may reopen it, which can leave
    // the earlier pointer stale.
    ASSERT_NE (deviceManager.getCurrentAudioDevice(), nullptr);
    // The item text starts with the number of samples, so "1024 samples" is cut at the first space
    // and compared as "1024".
    EXPECT_EQ (juce::String (deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples()),
               sizes[sizes.size() - 1].upToFirstOccurrenceOf (" ", false, false));

    // The dialog goes first, while the device manager its audio page works on is still there; then
    // the device is closed, while the server still runs.
    main().hideOverlay();
    deviceManager.closeAudioDevice();
}

//==============================================================================
using AboutOverlayTest = SetupDialogTest;

TEST_F (AboutOverlayTest, TheTextFollowsTheHeightInOneColourAndEndsWithTheFrameworksVersion)
{
    AboutBoxContent content;
    content.setSize (500, 400);
    const auto& text = content.getText();

    ASSERT_EQ (text.getNumAttributes(), 2);
    EXPECT_EQ (text.getJustification(), juce::Justification (juce::Justification::centred));
    // The first attribute covers the nine characters of "VELORIN 3", and the second covers the
    // rest in a smaller font.
    EXPECT_EQ (text.getAttribute (0).range, juce::Range<int> (0, 9));
    // The title's font is 3/32 of the content's height: 400 gives 37.5, and 800 gives 75 further
    // down, with the width unchanged.
    EXPECT_FLOAT_EQ (text.getAttribute (0).font.getHeight(), 37.5f);
    EXPECT_FLOAT_EQ (text.getAttribute (1).font.getHeight(), 10.0f);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (text.getAttribute (i).colour, juce::Colour (0xffb9b9a3u));

    const auto lines = juce::StringArray::fromLines (text.getText());
    EXPECT_EQ (lines[0], "VELORIN 3");
    EXPECT_EQ (lines[1], "Version 3.7.0-x64 (e43906e)");
    EXPECT_EQ (lines[lines.size() - 1], juce::SystemStats::getJUCEVersion());
    // The first check uses the string the linked library reports, this one the macros the test was
    // compiled with, so library and headers must agree as well.
    EXPECT_EQ (lines[lines.size() - 1], "JUCE v" + juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION)
                                            + "." + juce::String (JUCE_BUILDNUMBER));

    content.setSize (500, 800);
    EXPECT_FLOAT_EQ (content.getText().getAttribute (0).font.getHeight(), 75.0f);

    // Drawn: the content colour behind centred text.
    content.setSize (500, 400);
    const auto image = snapshot (content);
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff353838u));
    const auto textPixels = pixelsOfColour (image, content.getLocalBounds(), juce::Colour (0xffb9b9a3u), 3);
    ASSERT_FALSE (textPixels.isEmpty());
    // The box spans the widest line, so its centre should be near half the width of 500; the slack
    // allows for uneven letter edges.
    EXPECT_NEAR (textPixels.getCentreX(), 250, 25);
}

TEST_F (AboutOverlayTest, ItsOneTabIsUnfilledAndItsCloseButtonRemovesTheOverlay)
{
    // Passing false runs the command before the call returns, so the overlay can be looked up on
    // the next line without pumping.
    ASSERT_TRUE (player->commandManager->invokeDirectly (MainCommandIds::about, false));
    juce::Component::SafePointer<AboutComponent> about (shownOverlay<AboutComponent>());
    ASSERT_NE (about.getComponent(), nullptr);
    EXPECT_EQ (main().getOverlayFlags(), 2);
    EXPECT_TRUE (main().doesOverlayCoverAll());

    auto& tabs = about->getTabbedComponent();
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ("About"));
    EXPECT_EQ (tabs.getTabBarDepth(), 30);
    EXPECT_EQ (tabs.getTabBackgroundColour (0), juce::Colour (0xff353838u));
    EXPECT_EQ (about->getTabbedComponent().getBounds(), about->getLocalBounds().reduced (3));
    const auto corner = tabs.getBounds();
    // The button sits 6 pixels in from the right and top of the 30-pixel corner: 24 less its width
    // of 18 leaves 6. That is one pixel lower than in the setup dialog.
    EXPECT_EQ (about->getCloseButton().getBounds(), juce::Rectangle<int> (corner.getRight() - 24, corner.getY() + 6, 18, 18));

    auto& bar = tabs.getTabbedButtonBar();
    EXPECT_EQ (bar.getTabButton (0)->getWidth(), bestTabWidth ("About", true));
    const auto tab = bar.getTabButton (0)->getBounds() + bar.getPosition();
    const auto image = snapshot (tabs);
    // The single tab is the front one, yet it is drawn like the setup dialog's title: the bar's
    // colour shows through, not the tab's own background colour.
    EXPECT_EQ (image.getPixelAt (tab.getX() + 2, tab.getY() + 2), juce::Colour (0xff292a2bu)) << "the front tab is not filled";
    EXPECT_FALSE (pixelsOfColour (image, tab, over (0xff292a2b, 0x80bfbbb0), 2).isEmpty());
    EXPECT_TRUE (pixelsOfColour (image, tab, juce::Colour (0xffbfbbb0u), 2).isEmpty()) << "never fully opaque";
    const auto text = pixelsOfColour (image, tab.withTrimmedRight (3), juce::Colour (0xff292a2bu), 8, true);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_NEAR (text.getCentreX(), tab.getX() + (tab.getWidth() - 60) / 2, 2);

    about->getCloseButton().triggerClick();
    // The click is posted, so the overlay is still there when triggerClick returns.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return about == nullptr; }));
    EXPECT_EQ (shownOverlay<AboutComponent>(), nullptr);
}
} // namespace velorin::test
