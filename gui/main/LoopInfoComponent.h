#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinPlayerInstanceBase;

/**
    One line under the keys naming the library address of the edit loop's sample (the part of
    "editLoop.fileName" after its first ":"); a click reveals the sample in the library browser
    (the loops view's command "Sample in Browser", invoked asynchronously).

    Threads: message thread only; "editLoop.fileName" is heard through a message-thread listener.
*/
class LoopInfoComponent : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    LoopInfoComponent();
    ~LoopInfoComponent() override;

    /** Listens to "editLoop.fileName" of the player's engine and shows its value at once. Once. */
    void connectToEngine (VelorinPlayerInstanceBase& player);

    /** The raw "editLoop.fileName" last heard. */
    const juce::String& getText() const noexcept { return text; }
    /** The least height at which the line's text is legible (its font is 0.9 of the height). */
    static int getLegibleHeight();

    /** What the line shows: the text after its first ":", empty without one. */
    juce::String getShownText() const;

    static constexpr juce::uint32 textColour = 0xffb9b9a4;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

private:
    VelorinPlayerInstanceBase* player = nullptr;
    juce::Font font;
    juce::String text;
    kvoxControllableAPI::ParameterPtr fileName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopInfoComponent)
};
