#pragma once

#include "downloader/app/ui/Overlays.h"

#include <functional>

/**
    The sound-bank licence agreement over the main window. With a decision callback it asks
    (the statement, "Yes" and "No"; the answer reaches the callback after the panel has closed);
    without one it only shows the agreement with "Close". "Save as PDF" is there in both modes.
    600 wide and 20 less than its container high. Message thread only.
*/
class LicenseAgreementOverlay : public OverlayContainer::Content
{
public:
    /** An empty callback gives the view mode. */
    explicit LicenseAgreementOverlay (std::function<void (bool accepted)> callback);
    ~LicenseAgreementOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** 600 × (the container's height − 20), or 600 × 500 while the panel has no parent. */
    juce::Rectangle<int> getPreferredBounds() override;

    /** "Yes" (true) and "No" (false): posts the answer, then closes the overlay. */
    void finish (bool accepted);
    /** Asks for a folder (DesktopSeams::chooseFolder) and writes "Orvane License Agreement.pdf"
        into it through a temporary file; cancelling or a failed write changes nothing. The panel
        stays open. */
    void saveAsPdf();

    /** True in the acceptance mode (a callback was given). */
    bool isAsking() const { return callback != nullptr; }

    juce::Label titleLabel;
    juce::TextEditor agreementEditor;
    juce::Label statementLabel;
    juce::TextButton yesButton { "Yes" }, noButton { "No" }, saveButton { "Save as PDF" }, closeButton { "Close" };
    std::function<void (bool accepted)> callback;
    ColouredBox saveSeparator { DownloaderColours::backdrop }, groupSeparator { DownloaderColours::backdrop },
        answerSeparator { DownloaderColours::backdrop };
};
