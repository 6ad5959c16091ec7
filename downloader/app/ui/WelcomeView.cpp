/*
 * Draws a panel inside a margin and stacks the title, the explanation and the button in a column
 * on it. Painting and layout use the same margin, so the children stay on the panel at any size.
 * The view keeps no record of a choice: a click goes straight to the view controller.
 */
#include "downloader/app/ui/WelcomeView.h"

#include "downloader/app/App.h"
#include "downloader/app/controllers/ViewController.h"
#include "downloader/app/ui/OrvaneDownloaderLookAndFeel.h"

WelcomeView::WelcomeView (App& newApp) : button (std::make_unique<SetBoundbankFolderButton> ("Set Folder")), app (newApp)
{
    // Both labels get the panel's full width in the layout, so centring their text centres it on
    // the panel.
    titleLabel.setJustificationType (juce::Justification::centred);
    textLabel.setJustificationType (juce::Justification::centred);
    button->onClick = [this] { app.getViewController().chooseInitialSoundbankFolder(); };

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (textLabel);
    addAndMakeVisible (*button);
}

WelcomeView::~WelcomeView() = default;

void WelcomeView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (DownloaderColours::backdrop));
    g.setColour (juce::Colour (DownloaderColours::panel));
    // reduced() never goes below 0 wide or high: a small view keeps only its backdrop.
    g.fillRect (getLocalBounds().reduced (panelMargin));
}

void WelcomeView::resized()
{
    constexpr float titleHeight = 30.0f, textHeight = 150.0f, minimumButtonWidth = 100.0f, buttonHeight = 30.0f, buttonMargin = 10.0f;
    // Wider than 100 where the text in legible capitals needs it.
    const auto buttonWidth = juce::jmax (minimumButtonWidth, (float) button->getFittingWidth ((int) buttonHeight));
    // The free height is shared 0.6 : 1 above the text and below the button.
    constexpr float aboveText = 0.6f, belowButton = 1.0f;

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (titleLabel).withHeight (titleHeight));
    // The fixed parts take 30 + 150 + 50 = 230, the button's margins included. In a view 600 high
    // the panel has 458, and the 228 left over split into 85.5 here and 142.5 below the button.
    column.items.add (juce::FlexItem().withFlex (aboveText));
    column.items.add (juce::FlexItem (textLabel).withHeight (textHeight));
    // An item of fixed width would otherwise sit at the column's left edge.
    column.items.add (juce::FlexItem (*button).withWidth (buttonWidth).withHeight (buttonHeight).withMargin (buttonMargin)
                          .withAlignSelf (juce::FlexItem::AlignSelf::center));
    column.items.add (juce::FlexItem().withFlex (belowButton));
    column.performLayout (getLocalBounds().reduced (panelMargin));
}
