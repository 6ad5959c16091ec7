#include "downloader/app/ui/SoundBankView.h"

#include "downloader/app/App.h"
#include "downloader/app/controllers/ViewController.h"

SoundBankView::SoundBankView (App& newApp) : productTable (newApp), app (newApp)
{
    changeFolderButton.onClick = [this] { app.getViewController().changeSoundbankFolder(); };

    addAndMakeVisible (folderLine);
    addAndMakeVisible (changeFolderButton);
    addAndMakeVisible (productTable);
    addAndMakeVisible (divider);

    app.getSoundbankFolderController().addListener (this);
    app.getProductController().addListener (this);

    productTable.setProducts (app.getModel().products);
    resized();
    updateFolderLine();
    startTimer (refreshIntervalMs);
}

SoundBankView::~SoundBankView()
{
    stopTimer();
    app.getSoundbankFolderController().removeListener (this);
    app.getProductController().removeListener (this);
}

void SoundBankView::updateFolderLine()
{
    const auto& folder = app.getModel().soundbankFolder;
    folderLine.setText ("Soundbank Folder: " + folder.getFullPathName() + " ("
                            + juce::File::descriptionOfSizeInBytes (folder.getBytesFreeOnVolume()) + " available) ",
                        juce::dontSendNotification);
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
    if (errors.isEmpty())
        updateFolderLine();
}

float SoundBankView::lineThickness (float globalScale)
{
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
    folderBar.items.add (juce::FlexItem (folderLine).withFlex (1.0f));
    folderBar.items.add (juce::FlexItem (divider).withWidth ((float) dividerWidth));
    folderBar.items.add (juce::FlexItem (changeFolderButton).withWidth ((float) buttonWidth));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (folderBar).withHeight ((float) folderBarHeight));
    column.items.add (juce::FlexItem (productTable).withFlex (1.0f));
    column.performLayout (getLocalBounds());
}
