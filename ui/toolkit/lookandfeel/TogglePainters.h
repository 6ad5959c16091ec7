#pragma once

#include "ui/toolkit/widgets/ComponentsToggleButton.h"

#include <memory>

namespace quelmar
{
/**
    Paint routines for Components::ToggleButton and factories for buttons using them. The routines
    read the button's properties ("kvox::ShadowWidthInPxId", "kvox::roundedOutlineCornerRadiusInPx",
    "kvox::OnTextId", "kvox::OffTextId", "kvox::FontNameId", "kvox::FontTypefaceNameId") and colours
    (ids 0x2000xx to 0x2003xx, each looked up through a chain from the state's own id to the base id)
    on every paint; a disabled button draws every colour at half brightness. Message thread only.
*/

/** The colours a painter needs, by role. */
enum class ToggleColourRole
{
    text,
    fill,
    outline,
    outlineUnderPointer,
    innerShadow,
    verticalKnob,
    horizontalKnob
};

/** The role's colour for the button's toggle state (dimmed when disabled). The horizontal switch
    has its own default text colour. */
juce::Colour findToggleColour (const juce::Component& button, ToggleColourRole role, bool horizontalSwitch = false);

/** A narrow vertical switch on the left, knob up when on; on text top right, off text bottom right
    (only when wider than tall). */
void paintVerticalSwitchToggle (juce::Graphics& g, juce::Component& button);

/** A rounded push button filling the component, the on or off text centred. */
void paintPushToggle (juce::Graphics& g, juce::Component& button);

/** Off text, a horizontal switch (knob right when on), on text. */
void paintHorizontalSwitchToggle (juce::Graphics& g, juce::Component& button);

/** A vertical switch button in the switch style. */
std::unique_ptr<Components::ToggleButton> createSwitchToggleButton (const juce::String& onText, const juce::String& offText);

/** Sets the switch style's colours and properties on the component; returns it. */
juce::Component& applySwitchToggleStyle (juce::Component& component);

/** A push button in the push style. */
std::unique_ptr<Components::ToggleButton> createPushToggleButton (const juce::String& onText, const juce::String& offText);

/** Sets the push style's colours and properties on the component; returns it. */
juce::Component& applyPushToggleStyle (juce::Component& component);
} // namespace quelmar
