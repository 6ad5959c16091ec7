/*
 * Builds the two text layouts of a background page and, separately, a recoloured logo. The
 * constructor copies the header and lays out the footer once, so later font changes do not reach
 * the footer, while the header can be swapped at will. The logo function parses the embedded SVG
 * anew on each call and fills its named parts through a recursive ID search.
 */
#include "ui/toolkit/widgets/UnityBackgroundComponent.h"

#include "ui/toolkit/lookandfeel/DrawableUtilities.h"
#include "ui/toolkit/lookandfeel/KvoxLookAndFeel.h"

#include <VelorinAssetData.h>

namespace quelmar
{
namespace
{
constexpr float footerHeight = 14.0f;
constexpr juce::uint32 footerColour = 0xFF9C9C9C;

// Depth-first search in child order: the first match wins, and root's own ID is not tested. The
// result still belongs to the tree, so it must not outlive root.
juce::Drawable* findDrawableWithId (juce::Drawable& root, const juce::String& id)
{
    for (auto* child : root.getChildren())
        if (auto* d = dynamic_cast<juce::Drawable*> (child))
        {
            if (d->getComponentID() == id)
                return d;
            if (auto* found = findDrawableWithId (*d, id))
                return found;
        }

    return nullptr;
}
} // namespace

UnityBackgroundComponent::UnityBackgroundComponent (const juce::TextLayout& newHeader) : header (newHeader)
{
    auto firstFont = juce::Font (footerHeight);
    auto secondFont = firstFont;

    // No parent exists during construction, so this finds the default look-and-feel; any other
    // type keeps the 14-unit fallback font.
    if (auto* kvox = dynamic_cast<kvoxLookAndFeel*> (&getLookAndFeel()))
    {
        firstFont = kvox->getLightFont();
        // Keeps the light typeface and borrows just the medium font's height.
        secondFont = firstFont.withHeight (kvox->getMediumFont().getHeight());
    }

    const juce::String firstLine ("quelmar audio toolkit");
    // The leading newline separates the lines; it is trimmed before the width is measured.
    const juce::String secondLine ("\nSound and software made with care. All rights reserved.");

    juce::AttributedString text;
    text.append (firstLine, firstFont, juce::Colour (footerColour));
    text.append (secondLine, secondFont, juce::Colour (footerColour));

    // The block is as wide as its second line and starts at x = 0.
    footer.createLayout (text, secondFont.getStringWidthFloat (secondLine.trimStart()) + 1.0f, 10000000.0f);
    footer.recalculateSize();
}

void UnityBackgroundComponent::setHeader (const juce::TextLayout& newHeader)
{
    header = newHeader;
}

std::unique_ptr<juce::Drawable> createLogoDrawable (const juce::FillType& bubblesFill, const juce::FillType& letteringFill)
{
    const auto svg = juce::String::fromUTF8 (VelorinAssetData::toolkit_logo_svg, VelorinAssetData::toolkit_logo_svgSize);
    auto logo = createDrawableFromSvg (svg.toRawUTF8());

    if (logo == nullptr)
        return {};

    if (auto* lettering = findDrawableWithId (*logo, "quelmar"))
        setDrawableFill (*lettering, letteringFill);

    if (auto* bubbles = findDrawableWithId (*logo, "bubbles"))
        setDrawableFill (*bubbles, bubblesFill);

    return logo;
}
} // namespace quelmar
