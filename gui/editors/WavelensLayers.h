#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinEngine;
class WavelensComponent;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/*
    The layers the loop editor lays over its waveform ring. Each gets the ring square as its
    bounds (the centre button a small square in the middle), is connected once by the loop editor
    and then follows the edit loop through its "editLoop." parameters. A fraction f of the loop
    lies at the angle f × 2π, clockwise from twelve o'clock.

    Threads: message thread only; parameters are heard through message-thread delivery. Each
    layer stops listening to its parameters in its destructor.
*/

/** The requested loop range as a band at the rim (0.9 … 1.0 of the radius), and a shade over the
    part of the loop outside the range that plays. */
class LoopRange : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    LoopRange();
    ~LoopRange() override;

    /** Looks up and listens to "editLoop.nextBeginLoop", "nextEndLoop", "beginLoopFraction" and
        "endLoopFraction" (recorded with the connector), then builds the paths. Once. */
    virtual void connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine);

    /** Rebuilds the paths. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Path& getRangeBand() const noexcept { return rangeBand; }
    const juce::Path& getOutsideShade() const noexcept { return outsideShade; }

private:
    void updatePaths();

    juce::Path rangeBand, outsideShade;
    kvoxControllableAPI::ParameterPtr nextBeginLoop, nextEndLoop, beginLoopFraction, endLoopFraction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopRange)
};

/** The begin or end marker of the requested range: a small triangle at the rim whose radial edge
    lies on the marker's angle and whose tip points into the range. It hands its mouse events to
    its parent (the loop editor), so a press on a marker acts as a press on the ring. */
class LoopRangeMarker : public juce::Component,
                        public kvoxControllableAPI::ParameterChangeListener,
                        public juce::SettableTooltipClient
{
public:
    LoopRangeMarker (WavelensComponent& owner, bool isBeginMarker);
    ~LoopRangeMarker() override;

    /** Looks up and listens to "editLoop.nextBeginLoop" (begin) or "editLoop.nextEndLoop" (end),
        recorded with the connector. Once. */
    virtual void connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine);

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** The middle of the triangle as last painted, in the marker's coordinates, to whole pixels. */
    juce::Point<int> getGrabPoint() const noexcept { return grabPoint.roundToInt(); }

    /** The triangle as last painted (also the hit area); empty before the first paint. */
    const juce::Path& getShape() const noexcept { return shape; }

    bool isBegin() const noexcept { return isBeginFlag != 0; }

private:
    using Handler = void (juce::Component::*) (const juce::MouseEvent&);
    void forwardToParent (const juce::MouseEvent& event, Handler handler);

    WavelensComponent& owner;
    const int isBeginFlag;
    kvoxControllableAPI::ParameterPtr parameter;
    juce::Point<float> grabPoint;
    juce::Path shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopRangeMarker)
};

/** The snap grid of the edit loop as ticks at the rim: every second tick, from the first, is
    longer and lighter. Nothing for the "Off" grid. */
class SnapMarks : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    SnapMarks();
    ~SnapMarks() override;

    /** Looks up and listens to "editLoop.loopSnapTimes". Once. */
    virtual void connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine);

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;
    void paint (juce::Graphics& g) override;

    /** Number of entries of the "Off" grid's list (snap mode 1024: 0/1024 … 1024/1024). */
    static constexpr int offListSize = 1025;

private:
    kvoxControllableAPI::ParameterPtr snapTimes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapMarks)
};

/** The dark disc that dims the waveform while an editor is shown. */
class LookingGlassLayer : public juce::Component
{
public:
    LookingGlassLayer();

    /** Nothing to bind; kept so every layer connects the same way. */
    virtual void connect (kvoxControllableToolbox::ControllableComponentConnector*, VelorinEngine&) {}

    void paint (juce::Graphics& g) override;

    static constexpr std::uint32_t glassColour = 0xde191919;
};

/** The round button in the centre: a white ring around an orange (looping) or black (single
    shot) disc; a press flips "editLoop.loopingEnabled". */
class TriggerSwitchButton : public juce::Component,
                            public kvoxControllableAPI::ParameterChangeListener,
                            public juce::SettableTooltipClient
{
public:
    TriggerSwitchButton();
    ~TriggerSwitchButton() override;

    /** Looks up and listens to "editLoop.loopingEnabled". Once. */
    virtual void connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine);

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;
    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    float insetProportion = 0.15f;
    kvoxControllableAPI::ParameterPtr loopingEnabled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TriggerSwitchButton)
};
