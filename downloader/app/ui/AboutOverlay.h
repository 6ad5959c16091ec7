#pragma once

#include "downloader/app/ui/Overlays.h"

/**
    The About panel: "ABOUT" in a 30-high band with a close button, the program name in large type
    and a read-only, scrolling text with the credits and the licence of the archive library the
    downloader unpacks sound-bank packages with. Half the window wide, 20 less than its height.
*/
class AboutOverlay : public OverlayContainer::Content
{
public:
    AboutOverlay();
    ~AboutOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Half the parent's width × the parent's height less 20. */
    juce::Rectangle<int> getPreferredBounds() override;

    /** The text of the credits editor. */
    static juce::String creditsText();

    juce::Label titleLabel;
    juce::TextButton closeButton { "X" };
    juce::Label nameLabel;
    juce::TextEditor creditsEditor;
};
