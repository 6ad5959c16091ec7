// Gallery page "toolkit dialogs": choice dialogs with one to three buttons, the text-edit
// dialog with and without a message, a dialog window, an overlay, tabs and multi-state states.

#include "GalleryPages.h"

#include "ui/toolkit/dialogs/DialogBase.h"
#include "ui/toolkit/dialogs/TextEditDialog.h"
#include "ui/toolkit/layout/OverlayManager.h"
#include "ui/toolkit/widgets/ColoredBox.h"
#include "ui/toolkit/widgets/MultiStateButton.h"
#include "ui/toolkit/widgets/TabManager.h"

namespace
{
constexpr int tileWidth = 640, tileHeight = 360, columns = 3, margin = 20, captionHeight = 24;

struct Tile
{
    juce::String caption;
    std::unique_ptr<juce::Component> component;
};

/** A state painted as a disc of one colour; frame-rate 0. */
struct DiscState : quelmar::MultiStateButton::State
{
    explicit DiscState (juce::Colour c) : colour (c) {}
    void paint (juce::Graphics& g, juce::Rectangle<float> area, bool, bool) override
    {
        g.setColour (colour);
        g.fillEllipse (area.reduced (4.0f));
    }
    juce::Colour colour;
};

/** Holds a tab manager with its buttons above its pages. */
struct TabsDemo : juce::Component
{
    TabsDemo()
    {
        for (auto colour : { juce::Colours::darkorange, juce::Colours::steelblue, juce::Colours::seagreen })
            pages.add (new quelmar::ColoredBox (colour));
        for (auto* page : pages)
            tabs.addTab (page);
        for (int i = 0; i < tabs.getNumTabs(); ++i)
        {
            tabs.getTabButton (i)->setButtonText ("Tab " + juce::String (i + 1));
            addAndMakeVisible (tabs.getTabButton (i));
        }
        addAndMakeVisible (tabs.getContentComponent());
        tabs.selectTab (1);
        tabs.getTabButton (1)->setToggleState (true, juce::dontSendNotification);
    }
    void resized() override
    {
        auto area = getLocalBounds();
        auto row = area.removeFromTop (30);
        for (int i = 0; i < tabs.getNumTabs(); ++i)
            tabs.getTabButton (i)->setBounds (row.removeFromLeft (100).reduced (2));
        tabs.getContentComponent()->setBounds (area);
    }
    juce::OwnedArray<quelmar::ColoredBox> pages;
    quelmar::TabManager tabs;
};

/** A window-sized component with an overlay showing a message dialog on top. */
struct OverlayDemo : juce::Component
{
    OverlayDemo()
    {
        addAndMakeVisible (background);
        quelmar::OverlayManager::show (*overlay, this, true);
        if (auto* content = quelmar::OverlayManager::getContent (*overlay))
            content->setComponent (quelmar::ChoiceDialog::createMessageDialog ("Overlay", "Dimmed window, content on top").release(),
                                   true);
    }
    void resized() override { background.setBounds (getLocalBounds()); }
    quelmar::ColoredBox background { juce::Colours::cornflowerblue };
    std::unique_ptr<quelmar::Layout::LayoutRoot> overlay = quelmar::OverlayManager::create();
};

struct MultiStateDemo : juce::Component
{
    MultiStateDemo()
    {
        for (int shown = 0; shown < 3; ++shown)
        {
            auto* button = buttons.add (new quelmar::MultiStateButton());
            for (auto c : { juce::Colours::grey, juce::Colours::orange, juce::Colours::red })
                button->addState (new DiscState (c));
            button->setCurrentState (shown, false);
            addAndMakeVisible (button);
        }
    }
    void resized() override
    {
        auto area = getLocalBounds().withSizeKeepingCentre (getWidth(), 120);
        for (auto* b : buttons)
            b->setBounds (area.removeFromLeft (getWidth() / 3).withSizeKeepingCentre (100, 100));
    }
    juce::OwnedArray<quelmar::MultiStateButton> buttons;
};

std::vector<Tile> makeTiles()
{
    std::vector<Tile> tiles;
    tiles.push_back ({ "message dialog (1 button)", quelmar::ChoiceDialog::createMessageDialog ("Export", "The loop was exported.") });
    tiles.push_back ({ "two-button dialog",
                       quelmar::ChoiceDialog::createTwoButtonDialog ("Delete folder", "Delete the folder and\nall its entries?",
                                                                     "Delete", "Cancel") });
    auto three = quelmar::ChoiceDialog::createTwoButtonDialog ("Save changes", "Save the user bank first?", "Save", "Discard");
    quelmar::ChoiceDialog::addButton (three.get(), "Cancel", 0);
    tiles.push_back ({ "three-button dialog", std::move (three) });

    auto named = std::make_unique<quelmar::TextEditDialog> ("Create Folder", "Name of the new folder");
    named->setText ("Drum loops");
    tiles.push_back ({ "text-edit dialog with message", std::move (named) });
    auto tags = std::make_unique<quelmar::TextEditDialog> ("Enter / edit / delete tags", juce::String());
    quelmar::ChoiceDialog::addButton (tags.get(), "CANCEL", 0);
    tiles.push_back ({ "text-edit dialog without message", std::move (tags) });

    auto window = std::make_unique<quelmar::DialogWindow> ("PREFERENCES", true);
    window->setContent (new quelmar::ColoredBox (juce::Colour (0xFF353838)), true);
    tiles.push_back ({ "dialog window", std::move (window) });

    tiles.push_back ({ "overlay over a window", std::make_unique<OverlayDemo>() });
    tiles.push_back ({ "tabs (second selected)", std::make_unique<TabsDemo>() });
    tiles.push_back ({ "multi-state button: states 0, 1, 2", std::make_unique<MultiStateDemo>() });
    return tiles;
}

juce::Image paintDialogsPage()
{
    auto tiles = makeTiles();
    const int rows = ((int) tiles.size() + columns - 1) / columns;
    juce::Image page (juce::Image::ARGB, margin + columns * (tileWidth + margin),
                      margin + rows * (tileHeight + captionHeight + margin), true);
    juce::Graphics g (page);
    g.fillAll (juce::Colour (0xFF191919));

    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const int x = margin + (int) (i % columns) * (tileWidth + margin);
        const int y = margin + (int) (i / columns) * (tileHeight + captionHeight + margin);
        g.setColour (juce::Colours::white);
        g.setFont (16.0f);
        g.drawText (tiles[i].caption, x, y, tileWidth, captionHeight, juce::Justification::centredLeft);

        auto& component = *tiles[i].component;
        component.setSize (tileWidth, tileHeight);
        g.setColour (juce::Colour (0xFF0D0D0D));
        g.fillRect (x, y + captionHeight, tileWidth, tileHeight);
        g.drawImageAt (component.createComponentSnapshot (component.getLocalBounds()), x, y + captionHeight);
    }

    return page;
}

const GalleryPageRegistration dialogsPage { "toolkit dialogs", paintDialogsPage };
} // namespace
