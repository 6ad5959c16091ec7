#include "ui/toolkit/lookandfeel/TogglePainters.h"

#include "settings/LegibleText.h"
#include "ui/toolkit/lookandfeel/DrawHelpers.h"
#include "ui/toolkit/lookandfeel/DrawableUtilities.h"

#include <cmath>

namespace quelmar
{
namespace
{
constexpr int noId = -1;

struct ColourChain
{
    int baseId, stateId, offStateId;
    juce::uint32 defaultColour;
};

ColourChain chainFor (ToggleColourRole role, bool horizontalSwitch)
{
    switch (role)
    {
        case ToggleColourRole::text:                return { 0x200000, 0x200100, 0x200105, horizontalSwitch ? 0xFFA5D2FFu : 0xFFFFFFFFu };
        case ToggleColourRole::fill:                return { 0x200001, 0x200101, 0x200106, 0x00FFFFFF };
        case ToggleColourRole::outline:             return { 0x200002, 0x200102, 0x200107, 0xFF9C9C9C };
        case ToggleColourRole::outlineUnderPointer: return { noId, 0x200103, 0x200108, 0xFF9C9C9C };
        case ToggleColourRole::innerShadow:         return { 0x200003, 0x200104, 0x200109, 0xFF171817 };
        case ToggleColourRole::verticalKnob:        return { noId, 0x200201, 0x200202, 0xFFFFFFFF };
        case ToggleColourRole::horizontalKnob:      return { noId, 0x200301, 0x200302, 0xFFFFFFFF };
    }

    return { noId, noId, noId, 0 };
}

bool isOn (const juce::Component& c)
{
    if (auto* button = dynamic_cast<const juce::Button*> (&c))
        return button->getToggleState();
    return false;
}

// Rounds halves to even.
float roundEven (float v)
{
    return std::nearbyint (v);
}

struct ToggleLook
{
    explicit ToggleLook (const juce::Component& button, bool horizontalSwitch = false)
    {
        const auto& props = button.getProperties();
        shadowWidth = (float) props.getWithDefault ("kvox::ShadowWidthInPxId", 0);
        corner = (float) props.getWithDefault ("kvox::roundedOutlineCornerRadiusInPx", 0);
        onText = props["kvox::OnTextId"].toString();
        offText = props["kvox::OffTextId"].toString();
        fontName = props["kvox::FontNameId"].toString();
        fontStyle = props["kvox::FontTypefaceNameId"].toString();
        on = isOn (button);

        text = findToggleColour (button, ToggleColourRole::text, horizontalSwitch);
        fill = findToggleColour (button, ToggleColourRole::fill);
        outline = findToggleColour (button, ToggleColourRole::outline);
        shadow = findToggleColour (button, ToggleColourRole::innerShadow);
    }

    juce::Font font (float height) const
    {
        return juce::Font (fontName.isNotEmpty() ? fontName : juce::Font::getDefaultSansSerifFontName(), fontStyle, height);
    }

    void box (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, juce::Colour boxFill, juce::Colour boxOutline,
              float shadowPixels) const
    {
        DrawHelpers::drawRoundedBox (g, area, cornerSize, 1.0f, boxFill, boxOutline, shadowPixels, shadow);
    }

    float shadowWidth = 0.0f, corner = 0.0f;
    juce::String onText, offText, fontName, fontStyle;
    bool on = false;
    juce::Colour text, fill, outline, shadow;
};

void fillTextPath (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area, int flags)
{
    g.fillPath (DrawHelpers::createLineTextPath (text, font, area, flags));
}

void setColours (juce::Component& c, std::initializer_list<std::pair<int, juce::uint32>> colours)
{
    for (const auto& [id, argb] : colours)
        c.setColour (id, juce::Colour (argb));
}

void setShapeProperties (juce::Component& c)
{
    constexpr double shadowWidth = 5.0, cornerRadius = 4.0;
    c.getProperties().set ("kvox::ShadowWidthInPxId", shadowWidth);
    c.getProperties().set ("kvox::roundedOutlineCornerRadiusInPx", cornerRadius);
}
} // namespace

juce::Colour findToggleColour (const juce::Component& button, ToggleColourRole role, bool horizontalSwitch)
{
    const auto chain = chainFor (role, horizontalSwitch);
    const juce::WeakReference<juce::Component> ref (const_cast<juce::Component*> (&button));
    juce::Colour colour;

    const auto lookUp = [&] (std::initializer_list<int> ids) { return findColourWithFallbacks (ref, ids, juce::Colour (chain.defaultColour)); };

    if (isOn (button))
        colour = chain.baseId != noId ? lookUp ({ chain.stateId, chain.baseId }) : lookUp ({ chain.stateId });
    else
        colour = chain.baseId != noId ? lookUp ({ chain.offStateId, chain.stateId, chain.baseId })
                                      : lookUp ({ chain.offStateId, chain.stateId });

    constexpr float disabledBrightness = 0.5f;
    return button.isEnabled() ? colour : colour.withMultipliedBrightness (disabledBrightness);
}

void paintVerticalSwitchToggle (juce::Graphics& g, juce::Component& button)
{
    const ToggleLook look (button);
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto knobColour = findToggleColour (button, ToggleColourRole::verticalKnob);

    constexpr float switchShare = 0.4f, knobShare = 0.4f, onTextShare = 0.6f, textHeightShare = 0.5f;
    const auto s = juce::jmin (w, switchShare * h);
    look.box (g, { 0.0f, 0.0f, s, h }, look.corner, look.fill, look.outline, look.shadowWidth);

    const auto k = juce::jmax (0.0f, h - 4.0f);
    const auto kh = juce::jmin (k, roundEven (knobShare * k));
    const auto kw = juce::jmax (0.0f, s - 4.0f);
    const juce::Rectangle<float> knob (2.0f, look.on ? 2.0f : k + 2.0f - kh, kw, kh);
    look.box (g, knob, look.corner - 2.0f, knobColour, knobColour, 0.0f);

    if (! (h < w))
        return;

    const auto font = look.font (textHeightShare * h);
    const auto gap = juce::jmin (w - s, 5.0f);
    const auto x0 = s + gap, columnWidth = w - s - gap;
    const auto rowHeight = juce::jmax (0.0f, h - onTextShare * h);
    g.setColour (look.text);
    fillTextPath (g, look.onText, font, { x0, 0.0f, columnWidth, rowHeight }, juce::Justification::left | juce::Justification::top);
    fillTextPath (g, look.offText, font, { x0, onTextShare * h, columnWidth, rowHeight },
                  juce::Justification::left | juce::Justification::bottom);
}

void paintPushToggle (juce::Graphics& g, juce::Component& button)
{
    const ToggleLook look (button);
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto outline = button.isMouseOver (false) ? findToggleColour (button, ToggleColourRole::outlineUnderPointer) : look.outline;

    look.box (g, { 0.0f, 0.0f, w, h }, look.corner, look.fill, outline, look.shadowWidth);

    constexpr float textHeightShare = 0.5f;
    g.setFont (look.font (textHeightShare * h));
    g.setColour (look.text);
    drawFittedTextLines (g, look.on ? look.onText : look.offText, juce::Rectangle<float> (0.0f, 0.0f, w, h).getSmallestIntegerContainer(),
                         juce::Justification::centred, 1);
}

void paintHorizontalSwitchToggle (juce::Graphics& g, juce::Component& button)
{
    const ToggleLook look (button, true);
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto knobColour = findToggleColour (button, ToggleColourRole::horizontalKnob);

    constexpr float textHeightShare = 0.8f, textWidthShare = 0.25f;
    const auto font = look.font (textHeightShare * h);
    const auto t = roundEven (textWidthShare * w);
    auto m = w, x = 0.0f;
    g.setColour (look.text);

    if (look.offText.isNotEmpty())
    {
        const auto tw = juce::jmin (m, t);
        fillTextPath (g, look.offText, font, { 0.0f, 0.0f, tw, h }, juce::Justification::right | juce::Justification::verticallyCentred);
        x = tw;
        m -= tw;
    }

    if (look.onText.isNotEmpty())
    {
        const auto tw = juce::jmin (m, t);
        fillTextPath (g, look.onText, font, { x + m - tw, 0.0f, tw, h }, juce::Justification::left | juce::Justification::verticallyCentred);
        m -= tw;
    }

    // The body keeps 10 % of the remaining width free on either side and 20 % of the height.
    const juce::Rectangle<float> body (x + 0.1f * m, 0.2f * h, juce::jmax (0.0f, 0.8f * m), juce::jmax (0.0f, 0.6f * h));
    look.box (g, body, look.corner, look.fill, look.outline, look.shadowWidth);

    constexpr float knobShare = 0.4f;
    const auto k = juce::jmax (0.0f, body.getWidth() - 4.0f);
    const auto kw = juce::jmin (k, roundEven (knobShare * k));
    const auto kh = juce::jmax (0.0f, body.getHeight() - 4.0f);
    const juce::Rectangle<float> knob (body.getX() + 2.0f + (look.on ? k - kw : 0.0f), body.getY() + 2.0f, kw, kh);
    look.box (g, knob, look.corner - 2.0f, knobColour, knobColour, 0.0f);
}

juce::Component& applySwitchToggleStyle (juce::Component& c)
{
    setColours (c, { { 0x200001, 0x00FFFFFF }, { 0x200002, 0xFFFFFFFF }, { 0x200000, 0xFFFFFFFF }, { 0x200003, 0xFF171817 },
                     { 0x200201, 0xFFFFFFFF } });
    setShapeProperties (c);
    return c;
}

juce::Component& applyPushToggleStyle (juce::Component& c)
{
    setColours (c, { { 0x200001, 0x00000000 }, { 0x200102, 0xFFF1F1F1 }, { 0x200107, 0xFF666666 }, { 0x200103, 0xFFACACAC },
                     { 0x200108, 0xFF919191 }, { 0x200003, 0xFF171817 }, { 0x200100, 0xFFF1F1F1 }, { 0x200105, 0xFF666666 } });
    setShapeProperties (c);
    return c;
}

std::unique_ptr<Components::ToggleButton> createSwitchToggleButton (const juce::String& onText, const juce::String& offText)
{
    auto button = std::make_unique<Components::ToggleButton> (&paintVerticalSwitchToggle, onText, offText);
    applySwitchToggleStyle (*button);
    return button;
}

std::unique_ptr<Components::ToggleButton> createPushToggleButton (const juce::String& onText, const juce::String& offText)
{
    auto button = std::make_unique<Components::ToggleButton> (&paintPushToggle, onText, offText);
    applyPushToggleStyle (*button);
    return button;
}
} // namespace quelmar
