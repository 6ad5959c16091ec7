/*
 * Shows the edit loop's file name on one line and follows it as a parameter listener.
 * connectToEngine subscribes, parameterChanged stores the full value and repaints, and paint draws
 * the part after the first colon. A click invokes the browser command through the player, so it
 * does nothing before connecting.
 */
#include "gui/main/LoopInfoComponent.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

#include <cmath>

namespace
{
/** The font's height against the line's. */
constexpr float fontShare = 0.9f;
/** The loops view's "Sample in Browser". */
constexpr juce::CommandID showSampleInBrowserCommand = 10030;
} // namespace

LoopInfoComponent::LoopInfoComponent() : font (getBoldFont (12.0f)) {}

LoopInfoComponent::~LoopInfoComponent()
{
    // Without this the parameter would keep a pointer to a destroyed listener. It is null when no
    // parameter was found.
    if (fileName != nullptr)
        fileName->removeListener (this, false);
}

void LoopInfoComponent::connectToEngine (VelorinPlayerInstanceBase& playerToUse)
{
    if (player != nullptr)
        return;

    player = &playerToUse;

    if (auto* tree = player->getEngine().getControllable())
    {
        if ((fileName = tree->getParameter ("editLoop.fileName")) != nullptr)
        {
            fileName->addListener (this, false);
            fileName->informListeners (0, true);
        }
    }
}

juce::String LoopInfoComponent::getShownText() const
{
    // "a:b:c" gives "b:c"; a value without a colon shows nothing.
    return text.contains (":") ? text.fromFirstOccurrenceOf (":", false, false) : juce::String();
}

void LoopInfoComponent::paint (juce::Graphics& g)
{
    if (text.isEmpty())
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    // The side margin grows with the height: 20 high gives 6 on each side.
    const auto c = juce::roundToInt (h * 0.3);

    g.setColour (juce::Colour (textColour));
    g.setFont (font);
    drawTextInRect (g, getShownText(), (float) c, 0.0f, (float) juce::jmax (0, w - 2 * c), (float) h,
                    juce::Justification::centredLeft, 1, 0.7f);
}

int LoopInfoComponent::getLegibleHeight()
{
    // Inverts the share used in resized(), rounding up: a legible font height of 9.5 needs 11,
    // which gives 9.9.
    return (int) std::ceil (legibleFontHeight() / fontShare);
}

void LoopInfoComponent::resized()
{
    font.setHeight (legibleHeight (fontShare * (float) getHeight()));
}

void LoopInfoComponent::mouseUp (const juce::MouseEvent&)
{
    if (player != nullptr)
        player->getCommandManager().invokeDirectly (showSampleInBrowserCommand, true);
}

void LoopInfoComponent::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    const auto value = parameter->getValue()->getString();

    if (value != text)
    {
        text = value;
        repaint();
    }
}
