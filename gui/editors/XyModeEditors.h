#pragma once

#include "gui/editors/ContinuousIncrementalSlider.h"
#include "gui/editors/EditorLookAndFeels.h"
#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class CorvelMaxInstancesOverlay;
class MultiSelectionButtonListener;
class MultiSelectionComboBoxListener;
class MultiSelectionSliderListener;
class VelorinEngine;
class VelorinPlayerInstanceBase;
class WavelensComponent;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

namespace kvoxControllableHandle
{
class FloatParamDefHandle;
}

namespace CorvelComponents
{
class CorvelTabView;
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


//==============================================================================
/**
    The TIME page: the edit loop's time-stretch algorithm, play mode and factor snap mode, its tempo
    relative to the master tempo, the free-tempo switch (Sync) and the resampling factor with its
    fine tuning, as labelled combo boxes, a button and two sliders inside a round area. It binds the
    base's axes (fine across, factor upwards) but paints no pad and ignores drags on itself.

    The FACTOR box and the lower slider show the page's own "resampleFX" (never saved): factor ×
    fine. A user's FACTOR pick or slide sets the factor to FX / fine on every selected loop and
    switches them to free mode when the result leaves the choices or the fine tuning is detuned.
    Changes that only arrive here (another edit loop, automation, undo, restore) update what the
    page shows and at most the edit loop's own free mode. Message thread only.
*/
class XyModeEditorTime : public XyModeEditor, public juce::ChangeListener
{
public:
    /** A caption above a combo box. */
    class LabeledComboBox : public juce::Component
    {
    public:
        explicit LabeledComboBox (const juce::String& caption);
        ~LabeledComboBox() override;

        /** The caption over the top half (less a pixel above and below), the box under it. */
        void resized() override;

        /** Gives the box a fresh upper-casing look (the former one goes after the box lets go). */
        void renewComboBoxLookAndFeel();

        juce::Label label;
        juce::ComboBox comboBox;

        static constexpr std::uint32_t captionColour = 0xffbfbbb0, textColour = 0xffdfdfdf;

    private:
        std::unique_ptr<juce::LookAndFeel> comboLook;
    };

    XyModeEditorTime();
    ~XyModeEditorTime() override;

    void paint (juce::Graphics&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    /** Gestures of the sliders' parameters (the page listens to the sliders' mouse events). */
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    /** A circle of radius 0.45 × width around the centre. */
    bool hitTest (int x, int y) override;
    void resized() override;
    void resetParameters() override;
    void createNormalizers() override {}
    void getValueTexts (juce::String& xText, juce::String& yText, const float& xPosition, const float& yPosition) override;
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player) override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** The tempo slider's user changes go to the edit loop and the selected loops. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    LabeledComboBox& getAlgorithmBox() noexcept { return algorithmBox; }
    LabeledComboBox& getPlayModeBox() noexcept { return playModeBox; }
    LabeledComboBox& getSnapModeBox() noexcept { return snapModeBox; }
    LabeledComboBox& getTempoBox() noexcept { return tempoBox; }
    LabeledComboBox& getFxFactorBox() noexcept { return fxFactorBox; }
    juce::TextButton& getSyncButton() noexcept { return syncButton; }
    ContinuousIncrementalSlider& getTempoSlider() noexcept { return tempoSlider; }
    ContinuousIncrementalSlider& getFxSlider() noexcept { return fxSlider; }
    kvoxControllableAPI::Parameter* getFxFactorParameter() const noexcept { return fxFactorParameter.get(); }

    /** The Sync button's text colours: off (rastered) and on (free). */
    static constexpr std::uint32_t syncOffTextColour = 0xffff5c00, syncOnTextColour = 0xffbfbbb0;
    /** A fine tuning further than this from 1 counts as detuned (free mode). */
    static constexpr double detuneTolerance = 0.005;
    /** A factor closer than this to the wanted one is not written again. */
    static constexpr double factorTolerance = 1.0e-5;

private:
    void fxFactorChanged();
    void factorOrFineChanged();
    void typeChanged();
    void freeModeChanged();
    /** Sets "resampleFX" as the page's own echo (not a user's change). */
    void showFxFactor (double value);
    bool isFreeMode() const;
    static bool isChoice (kvoxControllableAPI::Parameter& parameter, double value);

    // The page's look goes last, after every child that draws with it.
    std::unique_ptr<TimeXYEditorLookAndFeel> lookAndFeel;

    kvoxControllableToolbox::ControllableComponentConnector* connector = nullptr;
    kvoxControllableAPI::ParameterPtr freeModeParameter;
    std::unique_ptr<MultiSelectionButtonListener> freeModeButtonListener;
    kvoxControllableAPI::ParameterPtr timeStretchTypeParameter;
    std::unique_ptr<MultiSelectionComboBoxListener> algorithmListener;
    LabeledComboBox algorithmBox { "ALGORITHM" };
    kvoxControllableAPI::ParameterPtr timeEffectTypeParameter;
    std::unique_ptr<MultiSelectionComboBoxListener> playModeListener;
    LabeledComboBox playModeBox { "PLAY MODE" };
    kvoxControllableAPI::ParameterPtr snapModeParameter;
    std::unique_ptr<MultiSelectionComboBoxListener> snapModeListener;
    LabeledComboBox snapModeBox { "SNAP MODE" };
    juce::TextButton syncButton { "Sync" };
    kvoxControllableAPI::ParameterPtr factorParameter, fineParameter;
    kvoxControllableAPI::ParameterPtr relativeBpmParameter;
    std::unique_ptr<MultiSelectionComboBoxListener> tempoListener;
    std::unique_ptr<MultiSelectionSliderListener> tempoSliderListener;
    LabeledComboBox tempoBox { "TEMPO" }, fxFactorBox { "FACTOR" };
    std::unique_ptr<kvoxControllableHandle::FloatParamDefHandle> fxFactor;
    kvoxControllableAPI::ParameterPtr fxFactorParameter;
    ContinuousIncrementalSlider tempoSlider { true }, fxSlider { true };

    bool echoing = false; // while the page itself sets "resampleFX"

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XyModeEditorTime)
};

//==============================================================================
/**
    The PITCH and FORMANT page: formant across (logarithmic, snapping to the middle within 0.03),
    pitch upwards in whole semitone choices, and a vertical fine-pitch slider right of the pad.
    Releasing the mouse marks the selected loops adjusting (they render again); the handle and the
    fine knob stay dimmed while the edit loop is adjusting or rendering. Message thread only.
*/
class XyModeEditorPitchFormant : public XyModeEditor
{
public:
    XyModeEditorPitchFormant();
    ~XyModeEditorPitchFormant() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    /** The fine slider's grab area, else the base's pad area (the hidden engine-mode box takes
        nothing). */
    bool hitTest (int x, int y) override;
    void resized() override;
    void drawPad (float side, float origin, juce::Graphics& g) override;
    /** Orange, or dimmed to 5/7 while adjusting, rendering or a button is held on the page. */
    juce::Colour getHandleColour() override;
    void getValueTexts (juce::String& xText, juce::String& yText, const float& xPosition, const float& yPosition) override;
    void createNormalizers() override;
    void resetParameters() override;
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player) override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    juce::Rectangle<float> getFineSliderBounds() const noexcept { return fineSliderBounds; }
    juce::Rectangle<float> getFineRepaintArea() const noexcept { return fineRepaintArea; }
    bool isFineDragging() const noexcept { return fineDragging; }
    juce::ComboBox& getProcModeBox() noexcept { return procModeBox; }

    /** The fine value's text ("%+1.2f"). */
    static juce::String fineText (double fine);

    static constexpr std::uint32_t dimmedHandleColour = 0xffb64100;

private:
    /** Lays out the fine slider for a pad of that side and origin. */
    void placeFineSlider (float side, float origin);

    VelorinPlayerInstanceBase* playerInstance = nullptr;
    juce::Rectangle<float> fineSliderBounds, fineRepaintArea;
    bool fineDragging = false;
    kvoxControllableAPI::ParameterPtr finePitchParameter;
    std::unique_ptr<kvoxControllableAPI::AutomationNormalizer> fineNormalizer;
    kvoxControllableAPI::ParameterPtr procModeParameter;
    std::unique_ptr<MultiSelectionComboBoxListener> procModeListener;
    std::unique_ptr<juce::LookAndFeel> procModeLook; // outlives the box
    juce::ComboBox procModeBox { "editLoop.ductaraProcMode" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XyModeEditorPitchFormant)
};

/** The VOLUME and PANORAMA page: balance across (snapping to the middle within 0.03), gain
    upwards; "L50%" / "R20%" / "0%" and "+0.00 dB" / "-inf dB". */
class XyModeEditorVolumePan : public XyModeEditor
{
public:
    XyModeEditorVolumePan (const juce::String& yPath, const juce::String& xPath, const juce::String& yLabel, const juce::String& xLabel);

    void getValueTexts (juce::String& xText, juce::String& yText, const float& xPosition, const float& yPosition) override;
    void createNormalizers() override;

    /** Gains below this read "-inf dB". */
    static constexpr float silentGain = 0.001f;
};

//==============================================================================
/**
    The ENVELOPE page: attack and release times as two sliders over a sketch of the envelope (the
    attack along the top of the left half, the release along the bottom of the right half; a drag
    moves the one it began on), and the buttons Single and Loop for the loop's looping switch.
    Message thread only.
*/
class XyModeEditorEnvelope : public SeparateXyModeEditor, public juce::Button::Listener
{
public:
    /** The buttons' look: a dark face with a lamp, the text orange when on or hovered. One instance
        is shared by the envelope pages and goes with the last of them. */
    class Style : public TimeXYEditorLookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        static constexpr std::uint32_t onFaceColour = 0xff353838, offFaceColour = 0xff292a2b, lampOnColour = 0xffff5c00,
                                       lampOffColour = 0xff000000, lampRingColour = 0xffffffff, onTextColour = 0xffff5c00,
                                       offTextColour = 0xffbfbbb0;
    };

    XyModeEditorEnvelope();
    ~XyModeEditorEnvelope() override;

    void mouseDrag (const juce::MouseEvent& event) override;
    /** A circle of radius 0.45 × width around the centre. */
    bool hitTest (int x, int y) override;
    void resized() override;
    void drawPad (float side, float origin, juce::Graphics& g) override;
    /** Whole milliseconds of samples at 44.1 kHz: "100ms". */
    void getValueTexts (juce::String& xText, juce::String& yText, const float& xPosition, const float& yPosition) override;
    void createNormalizers() override;
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player) override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;
    /** Either button flips the looping switch on the edit loop and the selected loops. */
    void buttonClicked (juce::Button* button) override;

    juce::TextButton& getSingleButton() noexcept { return singleButton; }
    juce::TextButton& getLoopButton() noexcept { return loopButton; }
    Style& getStyle() const noexcept { return style.get(); }
    const juce::Path& getAttackShape() const noexcept { return xControlShape; }
    const juce::Path& getReleaseShape() const noexcept { return yControlShape; }

    static constexpr std::uint32_t envelopeColour = 0x1affffff, trackColour = 0xffb9b9a4;

private:
    juce::SharedResourcePointer<Style> style; // before the buttons: they draw with it
    juce::TextButton singleButton { "Single" }, loopButton { "Loop" };
    VelorinEngine* engine = nullptr;
    kvoxControllableAPI::ParameterPtr loopingEnabledParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XyModeEditorEnvelope)
};

/**
    The REVERSE page: the boxes FORWARD and REVERSE, the active direction lit; a press anywhere in
    the pad's area flips the loop's whole-loop reverse on the edit loop and the selected loops.
    Message thread only.
*/
class XyModeEditorReverse : public XyModeEditor
{
public:
    XyModeEditorReverse (const juce::String& path, const juce::String& label);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& event) override;
    void drawPad (float side, float origin, juce::Graphics& g) override;
    void createNormalizers() override;

    /** The REVERSE and FORWARD boxes of a pad of that side and origin. */
    static juce::Rectangle<float> getReverseBox (float side, float origin);
    static juce::Rectangle<float> getForwardBox (float side, float origin);

    static constexpr std::uint32_t litBoxColour = 0xff353838, darkBoxColour = 0xff292a2b, litTextColour = 0xffff5c00,
                                   darkTextColour = 0xffbfbbb0;
};

/**
    The CORVEL page: a frame for the pitch-correction view, and the notice that too many loops
    already use pitch correction. The notice covers the page exactly while the edit loop's
    correction is off and switching it on would reach the limit ("maxCorvelInstanceCount"); it is
    checked when the page is shown, the edit loop changes, its correction switches or the limit
    changes. Message thread only.
*/
class XyModeEditorCorvel : public XyModeEditor
{
public:
    XyModeEditorCorvel();
    ~XyModeEditorCorvel() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    /** A circle of radius 0.45 × width around the centre. */
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override {}
    void resized() override;
    void visibilityChanged() override;
    void createNormalizers() override;
    void resetParameters() override;
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player) override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Shows the notice when the page is visible, the edit loop's correction is off and at least
        the limit of loops are corrected; removes it otherwise. */
    void updateOverlay();

    CorvelComponents::CorvelTabView& getTabView() const noexcept { return *tabView; }
    CorvelMaxInstancesOverlay& getOverlay() const noexcept { return *overlay; }
    bool isShowingOverlay() const;

private:
    std::unique_ptr<CorvelComponents::CorvelTabView> tabView;
    std::unique_ptr<CorvelMaxInstancesOverlay> overlay;
    VelorinEngine* engine = nullptr;
    kvoxControllableAPI::ParameterPtr editLoopIndexParameter;
    kvoxControllableAPI::ParameterPtr isEnabledParameter;
    kvoxControllableAPI::ParameterPtr maxInstancesParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XyModeEditorCorvel)
};
