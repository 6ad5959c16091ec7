#pragma once

#include "downloader/app/ui/MainWindowParts.h"

#include <functional>
#include <memory>

/**
    The full-size layer that dims the main component (black at alpha 0x80) and centres one panel.
    It takes every click on the dimmed area, so nothing below reacts while it is shown. The panel
    is owned by the container and dies with it. Message thread only.
*/
class OverlayContainer : public juce::Component
{
public:
    /** The base of every panel shown in the overlay layer. */
    class Content : public juce::Component
    {
    public:
        /** The size the panel wants (x and y are 0); the container may narrow it. */
        virtual juce::Rectangle<int> getPreferredBounds() = 0;

        /** Calls the container's onClose; does nothing when the panel is not hosted. */
        void closeOverlay();

        /** The hosting container; null until one adopts the panel. */
        OverlayContainer* container = nullptr;
    };

    /** Takes the panel (may be null) and the action that closes the overlay. */
    OverlayContainer (std::unique_ptr<Content> content, std::function<void()> onClose);
    ~OverlayContainer() override;

    void paint (juce::Graphics&) override;
    /** Sizes and centres the panel: at most the container less 60 wide; a panel narrowed for that
        grows up to 30 % taller (its text wraps), capped at the container less 60. */
    void resized() override;

    Content* getContent() const noexcept { return content.get(); }

    /** Calling it closes the overlay. */
    std::function<void()> onClose;

    /** The bounds resized gives a panel that wants the preferred size in a container of that size. */
    static juce::Rectangle<int> placePanel (juce::Rectangle<int> preferred, int containerWidth, int containerHeight);

private:
    std::unique_ptr<Content> content;
};

/** The width and height a text panel wants: per line of the text, 1.1 × the font height; the
    widest line × 1.1. */
juce::Rectangle<int> measureOverlayText (juce::Label& label);

/** A question with "OK" and "Cancel". The answer reaches the callback after the overlay has closed
    (posted to the message thread), so the callback may show a new overlay. */
class ConfirmOverlay : public OverlayContainer::Content
{
public:
    /** The callback must not be empty; the text is shown trimmed, the title as it is. */
    ConfirmOverlay (const juce::String& title, const juce::String& text, std::function<void (bool)> callback);
    ~ConfirmOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** max(450, widest line) × (text height inside the label's border + 123). */
    juce::Rectangle<int> getPreferredBounds() override;

    /** Posts the answer, then closes the overlay. */
    void finish (bool confirmed);

    juce::Label titleLabel, textLabel;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };
    ColouredBox okSeparator { DownloaderColours::backdrop }, cancelSeparator { DownloaderColours::backdrop },
        buttonLine { DownloaderColours::backdrop };
    std::function<void (bool)> callback;
};

/** A message of one of four kinds with "OK" and "X"; the kind `wait` has no buttons and cannot be
    dismissed. The callback (may be empty) runs before the overlay closes; when it shows another
    overlay, that one stays. */
class MessageOverlay : public OverlayContainer::Content
{
public:
    enum class Kind
    {
        info = 0,
        wait = 1,
        success = 2,
        error = 3
    };

    MessageOverlay (const juce::String& title, const juce::String& text, Kind kind, const juce::String& detail,
                    std::function<void (bool)> callback);
    ~MessageOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** max(450, widest line) × max(150, text height + 88). */
    juce::Rectangle<int> getPreferredBounds() override;

    juce::Label titleLabel, textLabel, detailLabel;
    juce::TextButton okButton { "OK" }, closeButton { "X" };
    ColouredBox okSeparator { DownloaderColours::backdrop }, buttonLine { DownloaderColours::backdrop };
    std::function<void (bool)> callback;

private:
    void answer (bool ok);
};

/** A title, a progress bar and a status line; no buttons. */
class ProgressOverlay : public OverlayContainer::Content
{
public:
    explicit ProgressOverlay (const juce::String& title);
    ~ProgressOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** 450 × 150. */
    juce::Rectangle<int> getPreferredBounds() override;

    /** Stores the progress (0 to 1) the bar shows at its next refresh, and the status text. */
    void setProgress (float progress, const juce::String& status);

    juce::Label titleLabel;
    double progressValue = 0.0;
    juce::ProgressBar progressBar { progressValue };
    juce::Label statusLabel;
};
