/*
 * Builds the tabbed setup dialog and puts it over the player's main component. The entry point
 * makes the dialog, hands the player to the sound-bank page, picks a tab, binds the preferences
 * page through a new connector and then gives the dialog to the overlay. The dialog holds that
 * connector in its component properties so that its destructor can disconnect it before the tabbed
 * component deletes the pages. The pages belong to the tabbed component, and the dialog's own page
 * pointers only borrow them. With a device manager there is also a click-through layer that polls
 * the audio page and draws notices over it.
 */
#include "gui/shell/SetupDialogComponent.h"

#include "gui/main/MainCommandIds.h"
#include "gui/shell/MiscSetupComponent.h"
#include "gui/shell/SoundbanksConfigComponent.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <tuple>

namespace
{
constexpr int dialogInset = 3;
constexpr int closeButtonYAdjust = -1;
constexpr const char* connectorProperty = "connector";
constexpr const char* playerProperty = "velorinPlayer";

/**
    What the audio page says when there is nothing to choose or nothing is open: the framework's
    own "(No MIDI inputs available)" over an empty MIDI input list, and below the controls why
    there is no sound while no output device is open. The page is only as tall as its controls,
    so this lies over the whole dialog, takes no clicks, draws only while the page shows, and
    looks again twice a second (devices come and go without telling the page).
*/
class AudioPageNotices : public juce::Component, private juce::Timer
{
public:
    AudioPageNotices (juce::AudioDeviceSelectorComponent& pageToWatch, juce::AudioDeviceManager& manager)
        : page (&pageToWatch), deviceManager (manager)
    {
        // Clicks pass through to the page's controls and the close button, although this layer
        // covers the whole dialog.
        setInterceptsMouseClicks (false, false);
        // The close button is added to the dialog after this layer; the flag keeps the layer in
        // front of it and of the tabs.
        setAlwaysOnTop (true);
        startTimer (500);
    }

    static constexpr const char* noDeviceText = "No audio output device is open, so nothing can be heard. "
                                                "Choose the audio device type and an output above.";

    void parentSizeChanged() override
    {
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());
    }

    void paint (juce::Graphics& g) override
    {
        if (page == nullptr || ! page->isVisible())
            return;

        const auto colour = page->findColour (juce::ListBox::textColourId);
        g.setFont (getMediumFont2 (legibleHeight (noticeFontHeight)));

        if (auto* list = findEmptyMidiList())
        {
            g.setColour (colour.withMultipliedAlpha (0.7f));
            drawFittedTextLines (g, "(" + TRANS ("No MIDI inputs available") + ")", getLocalArea (list, list->getLocalBounds()).reduced (4),
                                 juce::Justification::centred, 2);
        }

        if (isShowingNoDevice())
        {
            const auto pageArea = getLocalArea (page, page->getLocalBounds());
            // The strip starts 10 below the page, is 60 high and is inset by 20 at each side. A
            // page at x 3, 594 wide and ending at y 200, gives text from x 23, 554 wide, between y
            // 210 and 270.
            const auto area = juce::Rectangle<int> (pageArea.getX(), pageArea.getBottom() + 10, pageArea.getWidth(), 60).reduced (20, 0);
            g.setColour (colour);
            drawFittedTextLines (g, noDeviceText, area, juce::Justification::centredTop, 3, 1.0f);
        }
    }

private:
    /** The MIDI input list when it shows no inputs, else null. */
    juce::ListBox* findEmptyMidiList() const
    {
        // Looks only at direct children and does not test page for null, so paint and
        // timerCallback both do that before they call it.
        for (auto* child : page->getChildren())
            if (auto* list = dynamic_cast<juce::ListBox*> (child))
                if (list->isVisible() && list->getModel() != nullptr && list->getModel()->getNumRows() == 0)
                    return list;
        return nullptr;
    }

    bool isShowingNoDevice() const { return deviceManager.getCurrentAudioDevice() == nullptr; }

    void timerCallback() override
    {
        if (page == nullptr)
            return;

        // Everything paint decides on is gathered here; a new condition in paint needs its own
        // entry in the tuple, or a change of it would not trigger a repaint.
        const auto state = std::make_tuple (page->isVisible(), findEmptyMidiList() != nullptr, isShowingNoDevice());
        // Repaints only on a change. When the page first shows with a filled MIDI list and no
        // device, the state goes from (false, false, false) to (true, false, true): one repaint,
        // then the ticks do nothing until something changes.
        if (state != shown)
        {
            shown = state;
            repaint();
        }
    }

    static constexpr float noticeFontHeight = 16.0f;
    // Becomes null when the tabbed component deletes the page, which can happen while this layer
    // and its timer still live.
    juce::Component::SafePointer<juce::AudioDeviceSelectorComponent> page;
    juce::AudioDeviceManager& deviceManager;
    std::tuple<bool, bool, bool> shown { false, false, false };
};
} // namespace

//==============================================================================
AudioDeviceSelectorComponentLookAndFeel::AudioDeviceSelectorComponentLookAndFeel()
    : ComboBoxLookAndFeel ({}, juce::Colours::white, nullptr, juce::BorderSize<int> (4, 5, 4, 5))
{
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, juce::Colour (buttonTextColour));
    setColour (juce::Label::textColourId, juce::Colour (textColour));
    setColour (juce::ListBox::textColourId, juce::Colour (textColour));
    setColour (juce::ComboBox::textColourId, juce::Colour (textColour));
}

juce::Font AudioDeviceSelectorComponentLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return getMediumFont2 (legibleHeight (fontHeight));
}

juce::Font AudioDeviceSelectorComponentLookAndFeel::getLabelFont (juce::Label& label)
{
    // JUCE shows a combo box's text in a Label that is a child of the box, so the parent's type
    // tells box text, which scales with the label, from plain captions at the fixed height.
    if (dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr)
        return getMediumFont2 (legibleHeight ((float) label.getHeight()));

    return getMediumFont2 (legibleHeight (fontHeight));
}

//==============================================================================
SetupDialogComponent::SetupDialogComponent (VelorinPlayerInstance* player, juce::AudioDeviceManager* deviceManager)
{
    // The assertion acts in debug builds only. With a null player the constructor still finishes:
    // the page is built as for a plug-in and the close button gets no action.
    jassert (player != nullptr);
    const auto tabColour = juce::Colour (TabbedComponentLookAndFeel::frontTabColour);

    tabbedComponent = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    addAndMakeVisible (*tabbedComponent);
    tabbedComponent->setLookAndFeel (&tabLookAndFeel);
    tabbedComponent->setTabBarDepth (tabDepth);
    tabbedComponent->setOutline (0);

    // The title tab has no content and takes index 0, so the real pages start at 1: Soundbanks 1,
    // Preferences 2, Audio 3. The last argument of the page tabs makes the tabbed component delete
    // the page.
    tabbedComponent->addTab ("Setup", tabColour, nullptr, false);
    soundbanksPage = new SoundbanksConfigComponent();
    tabbedComponent->addTab ("Soundbanks", tabColour, soundbanksPage, true);
    const bool standalone = player != nullptr && player->engine != nullptr && player->engine->isStandaloneBuild();
    preferencesPage = new MiscSetupComponent (standalone);
    tabbedComponent->addTab ("Preferences", tabColour, preferencesPage, true);

    if (deviceManager != nullptr)
    {
        // No audio inputs, and exactly two outputs as both minimum and maximum. The four flags
        // that follow show MIDI inputs, hide the MIDI output choice, list channels as stereo pairs
        // and leave the advanced options open.
        constexpr int noInputs = 0, stereoOutputs = 2;
        audioPage = new juce::AudioDeviceSelectorComponent (*deviceManager, noInputs, noInputs, stereoOutputs, stereoOutputs,
                                                            true, false, true, false);
        auto pageLook = std::make_unique<AudioDeviceSelectorComponentLookAndFeel>();
        audioPage->setLookAndFeel (pageLook.get());
        // A component does not own the look set on it, so the look is attached to the page that
        // draws with it.
        quelmar::ComponentOwnedObjectDeleteHelper<juce::LookAndFeel>::attach (*audioPage, std::move (pageLook), true);

        auto notices = std::make_unique<AudioPageNotices> (*audioPage, *deviceManager);
        addAndMakeVisible (*notices);
        // Adding a child does not call parentSizeChanged, so the first bounds are taken by hand.
        // This must come before the move below, which empties the local pointer.
        notices->parentSizeChanged();
        quelmar::ComponentOwnedObjectDeleteHelper<juce::Component>::attach (*this, std::move (notices), false);
        tabbedComponent->addTab ("Audio", tabColour, audioPage, true);
    }

    tabbedComponent->getTabbedButtonBar().getTabButton (0)->setEnabled (false);
    // JUCE makes the first tab added the current one, which here is the empty title tab, so a real
    // page is chosen explicitly.
    tabbedComponent->setCurrentTabIndex (1);
    tabbedComponent->setColour (juce::TabbedComponent::backgroundColourId, juce::Colour (backgroundColour));
    tabbedComponent->setColour (juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);

    closeButton = createDialogCloseButton();
    addAndMakeVisible (*closeButton);
    if (player != nullptr)
    {
        // The click handler keeps this plain pointer, so the command manager has to outlive the
        // button.
        auto* commandManager = player->commandManager.get();
        // Asynchronous: hiding the overlay deletes this dialog, so it must not happen inside the click.
        closeButton->onClick = [commandManager] { commandManager->invokeDirectly (MainCommandIds::hideOverlay, true); };
    }
}

SetupDialogComponent::~SetupDialogComponent()
{
    // The connector first, so that no binding of the preferences page outlives its widgets.
    if (auto* connector = dynamic_cast<kvoxControllableToolbox::ControllableComponentConnector*> (
            getProperties()[connectorProperty].getObject()))
        connector->disconnectAll();
    // The property holds a reference to the connector. Left in place, it would go only with the
    // Component base, after the pages are deleted.
    getProperties().remove (connectorProperty);

    // Deletes the pages too, so the borrowed page pointers must not be used from here on.
    tabbedComponent = nullptr;
    closeButton = nullptr;
}

void SetupDialogComponent::selectTab (const juce::String& tabName)
{
    // An unknown name gives index -1, which JUCE takes as no current tab. The match is case
    // sensitive.
    tabbedComponent->setCurrentTabIndex (tabbedComponent->getTabNames().indexOf (tabName));
}

void SetupDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void SetupDialogComponent::resized()
{
    tabbedComponent->setBounds (getLocalBounds().reduced (dialogInset));
    closeButton->setBounds (getDialogCloseButtonBounds (tabbedComponent->getBounds(), closeButtonYAdjust));
}

//==============================================================================
SetupDialogComponent* showSetupOverlay (VelorinPlayerInstance* player, juce::AudioDeviceManager* deviceManager, int pageIndex)
{
    jassert (player != nullptr);
    auto* mainComponent = player != nullptr ? player->getVelorinMainComponent() : nullptr;

    // A null player also ends here, so the code below may dereference it.
    if (mainComponent == nullptr)
        return nullptr;

    auto dialog = std::make_unique<SetupDialogComponent> (player, deviceManager);
    dialog->getSoundbanksPage()->setPlayerInstance (*player);

    static const char* const pageNames[] = { "Soundbanks", "Audio", "Preferences" };
    // Callers count pages in another order than the tab bar, so the index is turned into a name
    // first: index 1 means "Audio", which sits at tab 3.
    juce::String tabName = juce::isPositiveAndBelow (pageIndex, 3) ? pageNames[pageIndex] : "";
    if (tabName == "Audio" && deviceManager == nullptr)
        tabName = "Soundbanks";
    dialog->selectTab (tabName);

    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector (new kvoxControllableToolbox::ControllableComponentConnector());
    dialog->getPreferencesPage()->connectToSettings (*connector, player);
    // The property takes its own reference, which keeps the connector alive once the local pointer
    // goes out of scope.
    dialog->getProperties().set (connectorProperty, juce::var (connector.get()));
    dialog->getProperties().set (playerProperty, juce::var (player));

    // Taken before the dialog is moved into the overlay's section. The caller gets a borrowed
    // pointer, valid only as long as the overlay keeps the dialog.
    auto* shown = dialog.get();
    constexpr int overlayFlags = 2;
    mainComponent->showOverlay (std::make_unique<quelmar::Layout::Section> (juce::String(), std::move (dialog)), overlayFlags, true);
    return shown;
}
