#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class MultiSelectionComboBoxListener;
class VelorinPlayerInstanceBase;
class WavelensComponent;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The base of the loop editor's XY pages: a square pad whose handle stands for two parameters of
    the edit loop at once, the x axis across and the y axis upwards ("editLoop." paths; a page may
    have no y axis). A drag puts the handle at the pointer and writes both parameters, on the edit
    loop and on every other selected loop; press and release are change gestures on the axes'
    automation handles. The pad shows the axes, a shade between them and the handle, both values
    as text and both axis names. Pages give the paths and labels, choose each axis's mapping curve
    and may replace the pad's drawing, the handle colour and the value texts.

    Threads: message thread only; the axis parameters are heard through message-thread delivery.
    The editor stops listening to every parameter it listens to in its destructor.
*/
class XyModeEditor : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** One axis: its parameter path and name, and what connecting found. */
    struct AxisBinding
    {
        /** "editLoop." followed by the parameter name; empty for a page without this axis. */
        juce::String path;
        /** The axis name, in capitals. */
        juce::String label;
        kvoxControllableAPI::ParameterPtr parameter;
        /** The value last shown, in the parameter's own units; -1 until known. */
        float value = -1.0f;
        /** The parameter's bounds, read once at connection; -1 until then. */
        float minimum = -1.0f, maximum = -1.0f;
        /** Maps a pad position 0 … 1 to a value between minimum and maximum and back. */
        std::unique_ptr<kvoxControllableAPI::AutomationNormalizer> normalizer;

        /** The shown value's position on the pad (0 … 1); 0 without a parameter or normaliser. */
        float getPosition() const;

        /** The value at the position (0 … 1): exactly the minimum at 0 and the maximum at 1. */
        float getValueAt (float position) const;
    };

    /** The x and y parameter paths (y may be empty) and their names (shown in capitals). */
    XyModeEditor (const juce::String& xPath, const juce::String& yPath, const juce::String& xLabel, const juce::String& yLabel);
    ~XyModeEditor() override;

    //==============================================================================
    /** Paints the pad's contents (axes, shade, handle, texts) for a pad of that side whose top-left
        corner lies at (origin, origin). */
    virtual void drawPad (float side, float origin, juce::Graphics& g);

    /** Paints the handle at the shown values and gives back its outline's bounds. */
    virtual void drawHandle (juce::Rectangle<float>& bounds, float side, float origin, juce::Graphics& g);

    /** A hook after a drag (or a reset) has written the parameter; nothing in the base. */
    virtual void parameterValueSet (kvoxControllableAPI::Parameter* parameter);

    /** Puts the page's own extra parameters back to their defaults; nothing in the base (the loop
        editor resets the axes itself). */
    virtual void resetParameters();

    /** The handle's colour; orange in the base. */
    virtual juce::Colour getHandleColour();

    /** The two value texts for the pad positions (0 … 1); the positions in percent in the base. */
    virtual void getValueTexts (juce::String& xText, juce::String& yText, const float& xPosition, const float& yPosition);

    /** Makes each bound axis's normaliser; linear in the base. */
    virtual void createNormalizers();

    /** Binds the axes to the engine of the player, listens to them (recorded with the connector)
        and keeps the loop editor this page lies in. The first call binds; later calls return at
        once. A path that names no parameter leaves its axis unbound (and is logged). */
    virtual void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    //==============================================================================
    /** The bound axis parameters (null while unbound, y also without a y axis). */
    kvoxControllableAPI::Parameter* getXParameter() const noexcept { return xAxis.parameter.get(); }
    kvoxControllableAPI::Parameter* getYParameter() const noexcept { return yAxis.parameter.get(); }

    const AxisBinding& getXAxis() const noexcept { return xAxis; }
    const AxisBinding& getYAxis() const noexcept { return yAxis; }
    juce::Rectangle<float> getPadBounds() const noexcept { return padBounds; }
    const juce::Font& getValueFont() const noexcept { return valueFont; }
    const juce::Font& getLabelFont() const noexcept { return labelFont; }
    bool isConnected() const noexcept { return connected; }

    /** The pad's square in this component's coordinates, from its current width. */
    juce::Rectangle<float> computePadBounds() const;

    /** Keeps the shown values in step with the axis parameters; repaints only when they change. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    /** The pad's side as a share of the page's width. */
    static constexpr float padProportion = 0.51f;
    /** The handle's radius, and the margin around the pad that still takes a press, as shares of
        the pad's side. */
    static constexpr float handleProportion = 0.0665f;
    /** The axis lines' thickness as a share of the pad's side. */
    static constexpr float axisProportion = 0.02f;
    /** Font height = page height / this. */
    static constexpr float fontDivisor = 26.0f;

    static constexpr std::uint32_t axisColour = 0xffb9b9a4, shadeColour = 0x1affffff, frameColour = 0xff353838,
                                   valueTextColour = 0xffdfdfdf, handleColour = 0xffff5c00;

protected:
    /** Writes the value to the parameter and to the same parameter of every linked loop (through
        automation handles where there are any), as one float. */
    void applyValue (kvoxControllableAPI::Parameter* parameter, float value);

    /** Opens or closes the change gestures on both axes' automation handles. */
    void beginGestures();
    void endGestures();

    /** Listens to the parameter (message thread) until destruction; null does nothing. */
    void listenTo (kvoxControllableAPI::Parameter* parameter);

    /** The handle's centre and radius for a pad of that side and origin. */
    juce::Point<float> getHandleCentre (float side, float origin) const;

    WavelensComponent* wavelens = nullptr;
    bool drawsPadFrame = true;
    juce::Rectangle<float> padBounds, dragArea;
    juce::Font valueFont, labelFont;
    AxisBinding xAxis, yAxis;
    kvoxControllableAPI::ParameterPtr adjustingParameter, renderingParameter;

private:
    void bindAxis (AxisBinding& axis, kvoxControllableAPI::Controllable& controllable,
                   kvoxControllableToolbox::ControllableComponentConnector& connector);

    bool connected = false;
    kvoxControllableAPI::ParameterArray listened; // what the destructor stops listening to

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XyModeEditor)
};

/**
    An XY page that shows two separate one-dimensional controls instead of one pad: a drag moves
    only the parameter whose control it began on (when it began on both, the drag's direction
    picks one). Pages draw the controls into xControlShape and yControlShape, call mouseDrag from
    their own and then setFromSliders. Message thread only.
*/
class SeparateXyModeEditor : public XyModeEditor
{
public:
    using XyModeEditor::XyModeEditor;

    /** Writes the grabbed axis's value at its position (0 … 1) to the edit loop and the linked
        loops, then repaints; nothing while neither control is grabbed. */
    virtual void setFromSliders (float xPosition, float yPosition);

    /** Decides once per gesture which control is grabbed (see the class comment). */
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    bool isXGrabbed() const noexcept { return xGrabbed; }
    bool isYGrabbed() const noexcept { return yGrabbed; }

protected:
    bool yGrabbed = false, xGrabbed = false;
    juce::Path xControlShape, yControlShape;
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

/**
    The CUTOFF and RESONANCE page: the handle sets the filter's cutoff (across, square-root scale)
    and Q (upwards, logarithmic); two boxes above the pad pick the filter type and slope, and the
    pad shows a sketch of the chosen filter's response. With the type "off" the pad is darkened and
    takes no presses (the boxes still do). Every change goes to the edit loop and the other
    selected loops. Message thread only.
*/
class XyModeEditorCutoffResonance : public XyModeEditor
{
public:
    XyModeEditorCutoffResonance();
    ~XyModeEditorCutoffResonance() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void resized() override;
    void drawPad (float side, float origin, juce::Graphics& g) override;
    void getValueTexts (juce::String& xText, juce::String& yText, const float& xPosition, const float& yPosition) override;
    void createNormalizers() override;
    void resetParameters() override;
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player) override;

    /** True while the filter type's text is "off" (in any case), or before connection. */
    bool isFilterOff() const;

    /** The response sketch in unit coordinates (x 0 … 1 across, y 0 … 1 downwards, 0.5 being the
        pass band): the curve and the area under it, for the current type, slope, cutoff and Q. */
    void createResponseShapes (juce::Path& curve, juce::Path& area) const;

    juce::ComboBox& getFilterTypeBox() noexcept { return filterTypeBox; }
    juce::ComboBox& getFilterSlopeBox() noexcept { return filterSlopeBox; }

    /** The frequency text: whole hertz up to 1000 ("1000 Hz"), else kilohertz with two decimals
        ("1.50 kHz"). */
    static juce::String frequencyText (float hertz);

    static constexpr std::uint32_t areaColour = 0x33b9b9a4, offCoverColour = 0x80000000;
    /** The curve's line thickness (pixels). */
    static constexpr float curveThickness = 3.0f;

private:
    std::unique_ptr<juce::LookAndFeel> filterTypeLook, filterSlopeLook; // outlive the boxes
    juce::ComboBox filterTypeBox { "editLoop.filterType" }, filterSlopeBox { "editLoop.filterSlope" };
    kvoxControllableAPI::ParameterPtr filterTypeParameter, filterSlopeParameter;
    std::unique_ptr<MultiSelectionComboBoxListener> filterTypeListener, filterSlopeListener;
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
