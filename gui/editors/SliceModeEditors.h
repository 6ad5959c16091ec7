#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VelorinEngine;
class WavelensComponent;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    A per-slice editor of one sliceable loop parameter of the edit loop: the loop's slices are
    equal sectors of a ring, clockwise from twelve o'clock, each carrying a radial bar whose length
    is the slice's value. A click sets one slice from the radius; a drag across sectors paints
    values on a straight line over every sector it passes (the short way round the ring); a drag
    that begins on a bar's cap moves that slice only.

    It works through three parameters: its path followed by ".slices" (one value per slice, which
    it reads and writes), ".snapTimes" and ".snapMode" (kept, so that a gesture's end copies all
    three to the linked loops). The engine keeps the number of slices in step with the snap mode;
    the editor never adds or removes entries, and checks every index against the list as it is.

    The owner gives it a square area. Threads: message thread only; the parameters are heard
    through message-thread delivery. The editor stops listening in its destructor.
*/
class SliceModeEditor : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** An editor of the parameter at the path (e.g. "editLoop.gain"); looks nothing up. */
    SliceModeEditor (const juce::String& parameterPath, WavelensComponent& owner);
    ~SliceModeEditor() override;

    /** Looks up path + ".slices" (listened to and recorded with the connector), ".snapTimes" and
        ".snapMode", reads the slices' bounds and makes the normaliser. Once. */
    virtual void connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine);

    /** Makes the normaliser between slice values and bar lengths (0 … 1); linear in the base. */
    virtual void createNormalizer();

    /** The bar length (0 … 1) of a slice value; 0 for none. */
    virtual float normaliseValue (kvoxControllableAPI::ParameterValue* value);

    /** The colour of the bars' caps. */
    virtual juce::Colour getBarColour();

    /** The label of a slice value shown beside the pointer; a percentage of the bar in the base. */
    virtual juce::String getValueText (kvoxControllableAPI::ParameterValue* value);

    /** A hook after the editor (or a reset) changed slice values; nothing in the base. */
    virtual void sliceValueChanged();

    /** The bar length shown in the sector (sector order may mirror list order). */
    virtual float getDisplayValue (int slice);

    /** Sets the slice of the sector to the value when it differs; nothing for no such slice. */
    virtual void setSliceValue (int slice, double value);

    /** The list entry of the sector's slice; null when there is none. */
    virtual kvoxControllableAPI::ValuePtr getSliceValue (int slice);

    /** True when sector i shows list entry count - 1 - i; false in the base. */
    virtual bool isOrderReversed();

    /** The sector under the point (editor coordinates), or -1 without slices. */
    int getSliceIndexAt (juce::Point<float> point);

    /** The bar length (0 … 1) that the point's distance from the centre stands for. */
    float getRadialValueAt (juce::Point<float> point);

    /** Reads the bar lengths of the slices list again; true when they changed. */
    bool refreshDisplayValues();

    kvoxControllableAPI::Parameter* getSlicesParameter() const noexcept { return slicesParameter.get(); }
    kvoxControllableAPI::Parameter* getSnapTimesParameter() const noexcept { return snapTimesParameter.get(); }
    kvoxControllableAPI::Parameter* getSnapModeParameter() const noexcept { return snapModeParameter.get(); }
    const juce::String& getParameterPath() const noexcept { return parameterPath; }

    /** "editLoop.adjusting" and "editLoop.rendering" (pitch and formant only; false without). */
    bool isAdjusting() const;
    bool isRendering() const;

    /** True when every entry of the slices list equals the parameter's default value. */
    bool hasDefaultSlices() const;

    kvoxControllableAPI::AutomationNormalizer* getNormalizer() const noexcept { return normalizer.get(); }
    const juce::Array<float>& getDisplayValues() const noexcept { return displayValues; }
    const juce::String& getHoverText() const noexcept { return hoverText; }
    juce::Point<int> getHoverPosition() const noexcept { return hoverPosition; }

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The ring's radii as shares of the width: inner and outer radius (of half the width), and
        the ring thickness and the sectors' outward offset (of the outer radius). */
    static constexpr double innerRadiusProportion = 0.12, outerRadiusProportion = 0.83;
    static constexpr double explodeProportion = (double) 0.025f, ringProportion = 0.025;

    /** A pointer nearer than this (in bar length) to a bar's end is on its cap. */
    static constexpr float capTolerance = 0.02f;

    static constexpr std::uint32_t capColour = 0xffff5c00, dimmedCapColour = 0xffb64100;

protected:
    /** The slice value of a bar length. */
    double denormaliseValue (float normalised);

    /** The pitch and formant editors' connect: also hears "editLoop.adjusting" and
        "editLoop.rendering" and keeps "editLoop.globalReverse". */
    void connectRenderFlags (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine,
                             kvoxControllableAPI::ParameterPtr& globalReverse);

    /** The pitch and formant editors' caps: dimmed while the loop is rendered again or a button is
        held. */
    juce::Colour getRenderingBarColour();

    WavelensComponent& owner;
    const juce::String parameterPath;
    double minimum = 0.0, maximum = 1.0;
    kvoxControllableAPI::ParameterPtr slicesParameter, snapTimesParameter, snapModeParameter;
    juce::Array<float> displayValues;
    bool radialDrag = false;
    int dragSlice = -1;
    std::unique_ptr<kvoxControllableAPI::AutomationNormalizer> normalizer;
    kvoxControllableAPI::ParameterPtr adjustingParameter, renderingParameter;
    juce::Font hoverFont;
    juce::String hoverText;
    juce::Point<int> hoverPosition;
    /** Whether the gesture under way began on a slice (a press without one changes nothing). */
    bool pressFoundSlice = false;

private:
    int getNumSlices();
    void listenTo (kvoxControllableAPI::Parameter* parameter, kvoxControllableToolbox::ControllableComponentConnector* connector);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliceModeEditor)
};

/** Time: the resampling ratio per slice, over the ratio's choices, labelled "1.50x". */
class SliceModeEditorResampling : public SliceModeEditor
{
public:
    explicit SliceModeEditorResampling (WavelensComponent& owner);
    void createNormalizer() override;
    juce::String getValueText (kvoxControllableAPI::ParameterValue* value) override;
};

/** Pitch in semitones per slice, over the semitone choices, labelled "+3"; drawn in play order
    while the loop plays backwards; a gesture's end renders the loops again. */
class SliceModeEditorPitch : public SliceModeEditor
{
public:
    explicit SliceModeEditorPitch (WavelensComponent& owner);
    void connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine) override;
    void createNormalizer() override;
    juce::Colour getBarColour() override;
    juce::String getValueText (kvoxControllableAPI::ParameterValue* value) override;
    bool isOrderReversed() override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    kvoxControllableAPI::ParameterPtr globalReverseParameter;
};

/** The formant factor per slice, on a logarithmic scale; otherwise as the pitch editor. */
class SliceModeEditorFormant : public SliceModeEditor
{
public:
    explicit SliceModeEditorFormant (WavelensComponent& owner);
    void connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine) override;
    void createNormalizer() override;
    juce::Colour getBarColour() override;
    bool isOrderReversed() override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    kvoxControllableAPI::ParameterPtr globalReverseParameter;
};

/** The filter cutoff factor per slice, on a logarithmic scale whose middle snaps, labelled "1.00x". */
class SliceModeEditorCutoff : public SliceModeEditor
{
public:
    explicit SliceModeEditorCutoff (WavelensComponent& owner);
    void createNormalizer() override;
    juce::String getValueText (kvoxControllableAPI::ParameterValue* value) override;
};

/** The filter resonance factor per slice; as the cutoff editor. */
class SliceModeEditorResonance : public SliceModeEditor
{
public:
    explicit SliceModeEditorResonance (WavelensComponent& owner);
    void createNormalizer() override;
    juce::String getValueText (kvoxControllableAPI::ParameterValue* value) override;
};

/** Reverse per slice: a full bar plays the slice backwards, a half bar forwards. */
class SliceModeEditorReverse : public SliceModeEditor
{
public:
    explicit SliceModeEditorReverse (WavelensComponent& owner);
    void createNormalizer() override;
    juce::String getValueText (kvoxControllableAPI::ParameterValue* value) override;
    void sliceValueChanged() override;
};

/** Maps reverse flags to bar lengths: a reversed slice (above 0.5) to 1, a forward one to 0.5;
    back, lengths above 0.75 give 1 and all others 0. Holds nothing; any thread. */
class ReverseAutomationNormalizer : public kvoxControllableAPI::AutomationNormalizer
{
public:
    float normalise (double& value, double& minimum, double maximum) override;
    double denormalise (float& normalised, double& minimum, double maximum) override;
};
