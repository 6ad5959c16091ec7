#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelmar
{
/**
    The data of the toolkit's background picture: a header text and a two-line footer, painted by
    the look-and-feel (through kvoxLookAndFeelMethods) behind panels such as the information panel.
    It paints nothing itself; the panel that owns it calls drawUnityBackground from its own paint.
    Message thread only.
*/
class UnityBackgroundComponent : public juce::Component
{
public:
    /** The drawing interface a look-and-feel implements to paint the background. */
    class kvoxLookAndFeelMethods
    {
    public:
        virtual ~kvoxLookAndFeelMethods() = default;

        /** Paints the page's background: logo, footer, header and, when asked, the version text. */
        virtual void drawUnityBackground (juce::Graphics& g, UnityBackgroundComponent& page, bool showVersion) = 0;
    };

    /** Lays out the footer once, in the text font of the look-and-feel the component starts with. */
    explicit UnityBackgroundComponent (const juce::TextLayout& header = {});

    /** Replaces the header by a copy of the layout. */
    void setHeader (const juce::TextLayout& newHeader);

    const juce::TextLayout& getHeader() const noexcept { return header; }
    const juce::TextLayout& getFooterLayout() const noexcept { return footer; }

private:
    juce::TextLayout header;
    juce::TextLayout footer;
};

/** The toolkit's logo: the embedded logo picture with the lettering (child "quelmar") and the
    bubbles (child "bubbles") given their fills; a missing child is skipped. Null when the picture
    cannot be read. */
std::unique_ptr<juce::Drawable> createLogoDrawable (const juce::FillType& bubblesFill, const juce::FillType& letteringFill);
} // namespace quelmar
