#pragma once

#include "downloader/app/ui/OrvaneDownloaderLookAndFeel.h"

#include <memory>
#include <vector>

/** A block of one colour, used as a divider. */
class ColouredBox : public juce::Component
{
public:
    explicit ColouredBox (juce::uint32 argb);
    void paint (juce::Graphics&) override;

private:
    juce::Colour colour;
};

/** A small panel of text buttons stacked top to bottom, all equally high; callers ask for
    37.5 units of height per button. */
class PopupWindow : public juce::Component
{
public:
    /** The height a popup of that many buttons asks for. */
    static int heightForButtons (int numButtons) { return (int) (37.5 * numButtons); }

    /** The width the popup asks for: the width wanted, or more where a button's text needs it on
        one line at the height each button gets (heightForButtons). */
    int widthFor (int wanted) const;

    /** Appends the button below the others. */
    void addButton (std::unique_ptr<juce::TextButton> button);
    int getNumButtons() const noexcept { return (int) buttons.size(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
};

/** The credit strip at the bottom of the window: the maker's word-mark and the version. */
class Footer : public juce::Component
{
public:
    /** The version as major.minor.patch (the text before any "+"). */
    explicit Footer (const juce::String& applicationVersion);

    void resized() override;

    juce::Label makerLabel, versionLabel;
};

/** The process's one look-and-feel: the living instance, or a new one when none lives. Any thread. */
std::shared_ptr<OrvaneDownloaderLookAndFeel> getSharedLookAndFeel();
