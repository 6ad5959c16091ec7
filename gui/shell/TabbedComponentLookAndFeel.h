#pragma once

#include "gui/main/VelorinLookAndFeel.h"

/**
    The tab bar of the setup dialog and the about overlay: upper-case tab names in the medium font
    (height 19.5), a dark separator at each tab's right edge, the front tab filled in the content
    colour and named in orange, the others in sand. The first tab is a title: its name is drawn
    half transparent, centred in the tab less 60 pixels, and the tab is 30 pixels wider than the
    others would be for the same name. Nothing is drawn behind the front tab.

    Message thread only, like all drawing.
*/
class TabbedComponentLookAndFeel : public VelorinLookAndFeel
{
public:
    /** fillsFrontTab false leaves every tab's background unpainted (the about overlay's tabs). */
    explicit TabbedComponentLookAndFeel (bool fillsFrontTab = true);

    int getTabButtonSpaceAroundImage() override { return 0; }
    int getTabButtonOverlap (int) override { return 0; }
    /** trunc (1.3 × depth) + the name's width rounded up + 30 for the first tab. */
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int) override {}

    /** The font of every tab name. */
    const juce::Font& getTabFont() const noexcept { return tabFont; }

    static constexpr float tabFontHeight = 19.5f;
    static constexpr juce::uint32 frontTabColour = 0xff353838;
    static constexpr juce::uint32 separatorColour = 0xff191919;
    static constexpr juce::uint32 titleTextColour = 0x80bfbbb0;
    static constexpr juce::uint32 frontTextColour = 0xffff5c00;
    static constexpr juce::uint32 otherTextColour = 0xffb9b9a4;
    /** How much wider the title tab is, and how much of it the name leaves free at the right. */
    static constexpr int titleExtraWidth = 30, titleTextInset = 60;

private:
    juce::Font tabFont;
    bool fillFrontTab;
};

/** Where a dialog's close button goes in the top-right corner of its tabbed component's bounds:
    with s = min (30, width) and t = min (30, height), x = right - s + trunc (0.2 s),
    y = top + trunc (0.2 t) + yAdjust, trunc (0.6 s) by trunc (0.6 t). */
juce::Rectangle<int> getDialogCloseButtonBounds (juce::Rectangle<int> tabbedBounds, int yAdjust);
