#include "gui/shell/ComponentFactory.h"

#include "ui/toolkit/layout/Section.h"

namespace ComponentFactory
{
RectComponent::RectComponent (juce::Colour colourToFill)
    : colour (colourToFill)
{
    setOpaque (colourToFill.isOpaque());
}

void RectComponent::paint (juce::Graphics& g)
{
    g.fillAll (colour);
}

juce::TextButton* createTextButton (quelmar::Layout::Section& layout, const juce::String& sectionPath,
                                    const juce::String& text, juce::Button::Listener* listener,
                                    const juce::String& tooltip, juce::Colour textColour)
{
    auto* section = layout.getSection (sectionPath);
    jassert (section != nullptr);

    if (section == nullptr)
        return nullptr;

    auto button = std::make_unique<juce::TextButton> (juce::String(), tooltip);
    button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button->setColour (juce::TextButton::textColourOffId, textColour);
    button->setButtonText (text);

    if (listener != nullptr)
        button->addListener (listener);

    return section->setComponent (std::move (button));
}
} // namespace ComponentFactory
