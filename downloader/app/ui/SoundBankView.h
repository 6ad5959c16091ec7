#pragma once

#include "downloader/app/controllers/ProductController.h"
#include "downloader/app/controllers/SoundbankFolderController.h"
#include "downloader/app/ui/MainWindowParts.h"
#include "downloader/app/ui/ProductTable.h"

class App;

/**
    The main working view once the user is signed in and the list is loaded: a folder bar with
    the sound-bank folder, its free space and "Change Folder", and the product table below it.
    The folder line follows a move and an uninstall at once and the free space every 10 s.
    Message thread only.
*/
class SoundBankView : public juce::Component,
                      private juce::Timer,
                      public SoundbankFolderController::Listener,
                      public ProductController::Listener
{
public:
    explicit SoundBankView (App& app);
    ~SoundBankView() override;

    /** "Soundbank Folder: " + the folder's path + " (" + its volume's free space + " available) ". */
    void updateFolderLine();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The thickness of the two dark lines: one physical pixel at least when the window is
        drawn smaller than its design size. */
    static float lineThickness (float globalScale);

    /** The folder bar's height and the widths of its divider and button. */
    static constexpr int folderBarHeight = 36, dividerWidth = 3, buttonWidth = 110;
    /** How often the free space is read again. */
    static constexpr int refreshIntervalMs = 10000;

    // SoundbankFolderController::Listener
    void soundbankFolderChanged() override;

    // ProductController::Listener
    void productsChanged() override;
    void uninstallFinished (int64_t productId, juce::String errors) override;

    CustomLabel folderLine;
    juce::TextButton changeFolderButton { "Change Folder" };
    ProductTable productTable;
    ColouredBox divider { DownloaderColours::backdrop };

private:
    void timerCallback() override;

    App& app;

    JUCE_DECLARE_NON_COPYABLE (SoundBankView)
};
