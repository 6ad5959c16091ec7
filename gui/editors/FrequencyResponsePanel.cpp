/*
 * Shows the edit loop's filter values as one line of text. Connecting stores the engine and looks
 * up four parameters, each of which then reports its changes to the panel. A change only asks for
 * a repaint; the text is built afresh from the parameters on each paint, so no copy of the values
 * can go stale.
 */
#include "gui/editors/FrequencyResponsePanel.h"

#include "audio/engine/VelorinEngine.h"
#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

namespace
{
/** The button's place and the text's box (pixels). */
const juce::Rectangle<int> buttonBounds { 180, 11, 45, 14 }, textBounds { 1, 1, 200, 30 };
} // namespace

FrequencyResponsePanel::FrequencyResponsePanel()
{
    addAndMakeVisible (disableButton);
    disableButton.setBounds (buttonBounds);
}

FrequencyResponsePanel::~FrequencyResponsePanel()
{
    // The connector may let go of its rows after this panel is gone.
    for (auto* parameter : { frequency.get(), gain.get(), q.get(), type.get() })
        if (parameter != nullptr)
            parameter->removeListener (this, false);
}

void FrequencyResponsePanel::connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinEngine& newEngine)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (engine != nullptr)
        return;

    // Not owned. Once set, the pointer also marks the panel as connected for painting and for
    // later calls.
    engine = &newEngine;
    auto* controllable = engine->getControllable();
    const std::pair<kvoxControllableAPI::ParameterPtr*, const char*> parameters[] {
        { &frequency, "editLoop.filterFrequency" }, { &gain, "editLoop.filterGain" }, { &q, "editLoop.filterQ" }, { &type, "editLoop.filterType" }
    };

    for (const auto& [member, path] : parameters)
    {
        *member = controllable->getParameter (path);

        // An unknown path leaves its member null; the destructor and getText both allow for that.
        if (*member == nullptr)
            continue;

        (*member)->addListener (this, false);
        connector.addConnection (this, nullptr, member->get(), this, false, nullptr);
    }

    repaint();
}

juce::String FrequencyResponsePanel::getText() const
{
    if (engine == nullptr)
        return {};

    const auto valueOf = [] (const kvoxControllableAPI::ParameterPtr& parameter) {
        // A missing parameter or value becomes an empty string, so the labels stay: without q the
        // line reads "freq=… | q= | gain=…".
        return parameter != nullptr && parameter->getValue() != nullptr ? parameter->getValue()->getString() : juce::String();
    };

    // The type is listened to but not shown.
    return "freq=" + valueOf (frequency) + " | q=" + valueOf (q) + " | gain=" + valueOf (gain);
}

void FrequencyResponsePanel::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    repaint();
}

void FrequencyResponsePanel::paint (juce::Graphics& g)
{
    if (engine == nullptr)
    {
        g.fillAll (juce::Colour (unconnectedColour));
        return;
    }

    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (textColour));
    g.setFont (getRegularFont (fontHeight));
    drawTextLine (g, getText(), textBounds, juce::Justification::topLeft, false);
}
