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

    /** The text of the credits editor, its role and name lines centred in lines of that many
        characters. */
    static juce::String creditsText (int columns = designColumns);
    /** How many characters a line of the credits editor holds at its width. */
    int creditsColumns() const;

    /** The line length the credits are centred for until the editor has its width. */
    static constexpr int designColumns = 78;

    juce::Label titleLabel;
    juce::TextButton closeButton { "X" };
    juce::Label nameLabel;
    juce::TextEditor creditsEditor;

private:
    int shownColumns = designColumns;
};
