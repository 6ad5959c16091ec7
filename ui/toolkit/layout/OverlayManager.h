#pragma once

#include "ui/toolkit/layout/LayoutRoot.h"

namespace quelmar
{
/** Operations on an overlay: a layout root attached on top of a window's content for a
    while, whose content root carries a dimming box and one section "Content" for what the
    overlay shows. Holds no data. Message thread only. */
class OverlayManager
{
public:
    /** The dimming colour of a reset overlay: black at alpha 0xB2. */
    static constexpr juce::uint32 defaultBackground = 0xB2000000;

    /** A new detached overlay, reset. */
    static std::unique_ptr<Layout::LayoutRoot> create();

    /** Deletes the overlay's content, adds an empty "Content" and the default background. */
    static void reset (Layout::LayoutRoot& overlay);

    static Layout::Section* getContent (Layout::LayoutRoot& overlay);

    /** Replaces the dimming box; a fully transparent colour leaves none. */
    static void setBackgroundColour (Layout::LayoutRoot& overlay, juce::Colour colour);

    /** Attaches the overlay over the whole target (reset first when asked). */
    static void show (Layout::LayoutRoot& overlay, juce::Component* target, bool resetFirst);

    /** show over the desktop's top-level component at that index; out of range detaches. */
    static void showOnDesktopComponent (Layout::LayoutRoot& overlay, int index, bool resetFirst);

    /** Detaches the overlay (reset first when asked). */
    static void hide (Layout::LayoutRoot& overlay, bool resetFirst);

    /** A text button that hides its overlay when clicked. */
    class HideButton : public juce::TextButton
    {
    public:
        HideButton (Layout::LayoutRoot& overlayToHide, const juce::String& buttonName);

        void setResetOnHide (bool shouldReset) noexcept { resetOnHide = shouldReset; }
        bool getResetOnHide() const noexcept { return resetOnHide; }

    protected:
        void clicked() override;

    private:
        Layout::LayoutRoot& overlay;
        bool resetOnHide = true;
    };
};
} // namespace quelmar
