/*
 * Shows the sound-bank folder bar above the product table and keeps both in step with the model.
 * Controller notifications and a repeating timer lead either to the folder line being written anew
 * or to the table getting the model's products again. How far the path is shortened depends on the
 * label's current width, so the layout runs before the line is written.
 */
#include "downloader/app/ui/SoundBankView.h"

#include "downloader/app/App.h"
#include "downloader/app/controllers/ViewController.h"

// productTable is declared before app and so is built first; it takes the parameter because the
// app member is not bound yet at that point.
SoundBankView::SoundBankView (App& newApp) : productTable (newApp), app (newApp)
{
    changeFolderButton.onClick = [this] { app.getViewController().changeSoundbankFolder(); };

    addAndMakeVisible (folderLine);
    addAndMakeVisible (changeFolderButton);
    addAndMakeVisible (productTable);
    addAndMakeVisible (divider);

    app.getSoundbankFolderController().addListener (this);
    app.getProductController().addListener (this);

    // Notifications only tell of later changes, so the products already in the model are loaded
    // here.
    productTable.setProducts (app.getModel().products);
    resized();
    updateFolderLine();
    startTimer (refreshIntervalMs);
}

SoundBankView::~SoundBankView()
{
    stopTimer();
    // Both controllers would otherwise go on calling a destroyed view.
    app.getSoundbankFolderController().removeListener (this);
    app.getProductController().removeListener (this);
}

void SoundBankView::updateFolderLine()
{
    const auto& folder = app.getModel().soundbankFolder;
    const auto path = folder.getFullPathName();
    const auto line = [&folder] (const juce::String& shownPath)
    {
        return "Soundbank Folder: " + shownPath + " (" + juce::File::descriptionOfSizeInBytes (folder.getBytesFreeOnVolume()) + " available) ";
    };

    // A path too long for the line loses characters from its middle, so that the start of the
    // path, the folder's own name and the free space stay legible.
    auto text = line (path);
    // One more character goes each round until the line fits or none would be left. Before the
    // first layout the label's width is 0 and the path stays whole.
    for (int kept = path.length() - 1; kept > 0 && folderLine.getWidth() > 0 && folderLine.getFittingWidth (text) > (float) folderLine.getWidth(); --kept)
    {
        // Two thirds of the kept characters, rounded up, come from the end: with 10 kept, the
        // first 3 and the last 7 stay around the ellipsis.
        const auto tail = (kept * 2 + 2) / 3;
        text = line (path.substring (0, kept - tail) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")) + path.substring (path.length() - tail));
    }
    folderLine.setText (text, juce::dontSendNotification);
}

void SoundBankView::timerCallback()
{
    updateFolderLine();
}

void SoundBankView::soundbankFolderChanged()
{
    updateFolderLine();
}

void SoundBankView::productsChanged()
{
    productTable.setProducts (app.getModel().products);
    resized();
}

void SoundBankView::uninstallFinished (int64_t, juce::String errors)
{
    // After errors the line is left as it is until its next refresh.
    if (errors.isEmpty())
        updateFolderLine();
}

float SoundBankView::lineThickness (float globalScale)
{
    // At a scale of 0.5 the line is 2 units thick, which is one physical pixel; at 1 or more it
    // stays 1 unit. The scale must be above 0.
    return 1.0f / juce::jmin (globalScale, 1.0f);
}

void SoundBankView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (DownloaderColours::panel));

    const auto t = lineThickness (juce::Desktop::getInstance().getGlobalScaleFactor());
    const auto width = (float) getWidth();
    g.setColour (juce::Colour (DownloaderColours::backdrop));
    g.fillRect (0.0f, 0.0f, width, t);
    g.fillRect (0.0f, (float) folderBarHeight - t, width, t);
}

void SoundBankView::resized()
{
    juce::FlexBox folderBar;
    folderBar.flexDirection = juce::FlexBox::Direction::row;
    // The line takes what the divider and button leave: 687 of 800 with a 110-wide button.
    folderBar.items.add (juce::FlexItem (folderLine).withFlex (1.0f));
    folderBar.items.add (juce::FlexItem (divider).withWidth ((float) dividerWidth));
    // As wide as its text needs on one line in the button's font, at least 110.
    const auto changeWidth = juce::jmax ((float) buttonWidth, OrvaneDownloaderLookAndFeel::fittingButtonWidth (changeFolderButton, folderBarHeight));
    folderBar.items.add (juce::FlexItem (changeFolderButton).withWidth (changeWidth));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // The item only refers to folderBar, which must therefore live until performLayout lays it out
    // along with the column.
    column.items.add (juce::FlexItem (folderBar).withHeight ((float) folderBarHeight));
    column.items.add (juce::FlexItem (productTable).withFlex (1.0f));
    column.performLayout (getLocalBounds());
    updateFolderLine(); // the path is shortened for the line's width
}
