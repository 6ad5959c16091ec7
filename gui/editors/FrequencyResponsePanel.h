#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class VelorinEngine;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    A small diagnostic panel for the edit loop's filter: one line of text with its frequency, Q and
    gain, painted again whenever one of the filter's parameters changes. It draws no response
    curve. No screen places it; the application's component connector binds one when present.
    Red until connected.

    Threads: message thread only; the parameters are heard through message-thread delivery. The
    panel stops listening in its destructor.
*/
class FrequencyResponsePanel : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    FrequencyResponsePanel();
    ~FrequencyResponsePanel() override;

    /** Listens to the edit loop's filter frequency, gain, Q and type (each recorded with the
        connector) and repaints. The first call binds; later calls return at once. */
    void connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinEngine& engine);

    /** "freq=… | q=… | gain=…" with the edit loop's values; empty before connection. */
    juce::String getText() const;

    bool isConnected() const noexcept { return engine != nullptr; }
    juce::ToggleButton& getDisableButton() noexcept { return disableButton; }

    /** Repaints the whole panel. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;
    void paint (juce::Graphics& g) override;

    static constexpr std::uint32_t unconnectedColour = 0xffff0000, backgroundColour = 0xffffffff, textColour = 0xff000000;
    static constexpr float fontHeight = 10.0f;

private:
    VelorinEngine* engine = nullptr;
    // Its state has no effect yet: what it would switch off is not settled.
    juce::ToggleButton disableButton { "disable" };
    kvoxControllableAPI::ParameterPtr frequency, gain, q, type;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyResponsePanel)
};
