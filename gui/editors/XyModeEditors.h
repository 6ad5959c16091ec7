#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VelorinPlayerInstanceBase;
class WavelensComponent;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The base of the loop editor's XY pages: one pad whose handle stands for two parameters of the
    edit loop, the x axis and the y axis ("editLoop." paths; a page may have no y axis). This base
    binds the axes and keeps the values shown; the pages' drawing and dragging grow on it.

    Threads: message thread only; the axis parameters are heard through message-thread delivery.
*/
class XyModeEditor : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** One axis: its parameter path and name, and what connecting found. */
    struct AxisBinding
    {
        juce::String path;
        juce::String label;
        kvoxControllableAPI::ParameterPtr parameter;
        float value = -1.0f, minimum = -1.0f, maximum = -1.0f;
    };

    /** The x and y parameter paths (y may be empty) and their names (shown in capitals). */
    XyModeEditor (const juce::String& xPath, const juce::String& yPath, const juce::String& xLabel, const juce::String& yLabel);
    ~XyModeEditor() override;

    /** A hook after a drag (or a reset) has written the parameter; nothing in the base. */
    virtual void parameterValueSet (kvoxControllableAPI::Parameter* parameter);

    /** Puts the page's own extra parameters back to their defaults; nothing in the base (the loop
        editor resets the axes itself). */
    virtual void resetParameters();

    /** Binds the axes to the engine of the player, listens to them (recorded with the connector)
        and keeps the loop editor this page lies in. Once. */
    virtual void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    /** The bound axis parameters (null while unbound, y also without a y axis). */
    kvoxControllableAPI::Parameter* getXParameter() const noexcept { return xAxis.parameter.get(); }
    kvoxControllableAPI::Parameter* getYParameter() const noexcept { return yAxis.parameter.get(); }

    const AxisBinding& getXAxis() const noexcept { return xAxis; }
    const AxisBinding& getYAxis() const noexcept { return yAxis; }

    /** Keeps the shown values in step with the axis parameters. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    bool hitTest (int x, int y) override;

protected:
    WavelensComponent* wavelens = nullptr;
    bool drawsPadFrame = true;
    AxisBinding xAxis, yAxis;

private:
    void bindAxis (AxisBinding& axis, kvoxControllableAPI::Controllable& controllable,
                   kvoxControllableToolbox::ControllableComponentConnector& connector);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XyModeEditor)
};

/** An XY page that shows two separate one-dimensional controls instead of one pad. */
class SeparateXyModeEditor : public XyModeEditor
{
public:
    using XyModeEditor::XyModeEditor;
};

/** The CORVEL page: "editLoop.corvel.isEnabled", no y axis. */
class XyModeEditorCorvel : public XyModeEditor
{
public:
    XyModeEditorCorvel();
};

/** The TIME page: fine tuning (x) and factor (y) of "editLoop.resamplingRatio". */
class XyModeEditorTime : public XyModeEditor
{
public:
    XyModeEditorTime();
};

/** The PITCH and FORMANT page: formant (x) and pitch (y). */
class XyModeEditorPitchFormant : public XyModeEditor
{
public:
    XyModeEditorPitchFormant();
};

/** The VOLUME and PANORAMA page: the axes and labels given. */
class XyModeEditorVolumePan : public XyModeEditor
{
public:
    XyModeEditorVolumePan (const juce::String& yPath, const juce::String& xPath, const juce::String& yLabel, const juce::String& xLabel);
};

/** The CUTOFF and RESONANCE page: filter frequency (x) and Q (y). */
class XyModeEditorCutoffResonance : public XyModeEditor
{
public:
    XyModeEditorCutoffResonance();
};

/** The REVERSE page: the parameter given (the loop's global reverse), drawn without the pad frame. */
class XyModeEditorReverse : public XyModeEditor
{
public:
    XyModeEditorReverse (const juce::String& path, const juce::String& label);
};

/** The ENVELOPE page: attack (x) and release (y) as two separate controls. */
class XyModeEditorEnvelope : public SeparateXyModeEditor
{
public:
    XyModeEditorEnvelope();
};
