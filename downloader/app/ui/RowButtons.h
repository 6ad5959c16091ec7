#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*
    The small widgets of a product row. Each is a text button that only draws itself differently:
    clicks, enabling and keyboard handling stay the toolkit's. None of them looks different when
    hovered, pressed or disabled. Texts use the colour for juce::Label::textColourId, icons and
    dots the colour for juce::TextButton::textColourOffId, each the button's own or else its
    look-and-feel's. Message thread only.
*/

/** A pill with the button text inside ("Download", "Import"). */
class RoundedEdgesButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** A disc with two vertical bars. */
class PauseDownloadButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** A disc with a play triangle pointing right. */
class ResumeDownloadButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** A disc with a downward arrow over an open tray: download now. */
class ForceDownloadButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** Three 7-unit dots in a row, their tops 15.4 above the bottom edge; no background. */
class ThreeDottedButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/**
    A pill-shaped progress bar with its button text inside: a 3-wide ring, a dark track and a fill
    for the value that `progressSource` points to (0 to 1; 1 or more fills the track). The value
    is read only while painting: changing it alone does not repaint the bar.
*/
class OutlinedLinearProgressBar : public juce::TextButton
{
public:
    /** The owner keeps the float alive as long as the bar and writes it on the message thread. */
    explicit OutlinedLinearProgressBar (const float* progressSource);

    void paint (juce::Graphics&) override;

    /** The width at which a bar of that height shows the text whole, clear of its round ends. */
    static float widthShowing (const juce::String& text, float height);

    const float* progressSource;
};
