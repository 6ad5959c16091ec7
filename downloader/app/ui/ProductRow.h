#pragma once

#include "downloader/app/controllers/ProductController.h"
#include "downloader/app/ui/RowButtons.h"

#include <memory>

class App;
class ProductTable;

namespace ProductTableComponents
{
/**
    One product in the product table: picture, name, the three-dots menu button, the total size
    and the live status display. Its product copy, picture, name and size never change; the table
    rebuilds all rows when the list changes. Message thread only.
*/
class Row : public juce::Component
{
public:
    /** The picture every row without a valid product picture shows: a red cross in a grey frame,
        100 × 100. One is shared by all rows alive at the same time (see getSharedDefaultImage). */
    struct DefaultImage
    {
        DefaultImage();
        juce::Image image;
    };

    /**
        The product's status as a coloured word with, depending on the status, a progress bar
        (and the speed while downloading) and the one action button that fits: download, resume,
        download now, pause or import. Listens to the product controller; while downloading a
        200 ms timer refreshes the texts.
    */
    class StatusDisplay : public juce::Component,
                          private juce::Timer,
                          public ProductController::Listener
    {
    public:
        StatusDisplay (int64_t productId, App* app);
        ~StatusDisplay() override;

        void resized() override;

        /** Shows the status anew when the id is this display's product. */
        void productStatusChanged (int64_t productId) override;
        /** Keeps the values for this display's product; a paused bar shows them at once. */
        void productDownloadProgress (int64_t productId, float fraction, float speed, bool extracting) override;

        /** Sets the bar's percentage text and the speed text (each repaints only when it changes). */
        void updateProgressText();
        void timerCallback() override;

        /** True while the refresh timer runs. */
        bool isRefreshing() const noexcept { return isTimerRunning(); }

        /** The bar's text for a value 0 to 1: one decimal and "%", then " (Extracting...)". */
        static juce::String percentageText (float progress, bool extracting);
        /** The speed with two decimals and " MBit/s". */
        static juce::String speedText (float speed);
        /** The width a display needs to show its widest status whole: the word of a status with
            the bar beside the bar at its longest text and the round button. */
        static float neededWidth();

        /** The status word and its colour. */
        static juce::String statusText (ProductStatus status);
        static juce::Colour statusColour (ProductStatus status);

        static constexpr int refreshIntervalMs = 200;

        const int64_t productId;
        App* const app;
        ProductStatus status = ProductStatus::missing;
        juce::Label statusLabel;
        float progress = 0.0f;
        float speed = 0.0f;
        bool extracting = false;
        std::unique_ptr<RoundedEdgesButton> downloadButton;
        std::unique_ptr<OutlinedLinearProgressBar> progressBar;
        juce::Label speedLabel;
        std::unique_ptr<PauseDownloadButton> pauseButton;
        std::unique_ptr<ForceDownloadButton> forceButton;
        std::unique_ptr<ResumeDownloadButton> resumeButton;
        std::unique_ptr<RoundedEdgesButton> importButton;

    private:
        JUCE_DECLARE_NON_COPYABLE (StatusDisplay)
    };

    /** Builds the row for its own copy of the product; the menu button opens the table's row menu. */
    Row (const UserProduct& product, App& app, ProductTable& table);

    void resized() override;

    /** The total of the package sizes in MB as the row shows it ("850 MB", "1.5 GB", "1.23 GB"). */
    static juce::String sizeText (const std::vector<Api::SoundBankPackage>& packages);

    const UserProduct product;
    std::shared_ptr<DefaultImage> defaultImage;
    juce::ImageComponent pictureComponent;
    juce::Label nameLabel;
    std::unique_ptr<ThreeDottedButton> menuButton;
    juce::Label sizeLabel;
    StatusDisplay statusDisplay;

private:
    JUCE_DECLARE_NON_COPYABLE (Row)
};

/** The default picture of the rows alive now, or a new one when no row holds it. Any thread. */
std::shared_ptr<Row::DefaultImage> getSharedDefaultImage();
} // namespace ProductTableComponents
