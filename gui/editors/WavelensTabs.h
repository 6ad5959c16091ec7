#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SliceModeEditor;
class WavelensComponent;
class XyModeEditor;

/**
    A tab on the ring around the loop editor: a segment of the outer ring, a sixteenth of the
    circle wide, centred on its angle (radians clockwise from twelve o'clock), with its label bent
    along the circle (on the lower part of the ring, flipped so that it reads upright). A parameter
    tab chooses an XY editor and, in slice sequence mode, a slice editor; the action tabs below
    derive from ParameterEditorTab. Every tab gets the same square as the ring and draws and takes
    presses only in its own segment (and within a pixel of its outline).

    The tab's look follows the owner's state at every paint. Threads: message thread only.
*/
class WavelensTab : public juce::Component, public juce::SettableTooltipClient
{
public:
    WavelensTab (WavelensComponent& owner, const juce::String& label, float angle, XyModeEditor* xyEditor,
                 SliceModeEditor* sliceEditor, bool flipped);

    /** The tab's editor is the one on show. */
    virtual bool isActive();
    /** The tab can be clicked now. */
    virtual bool isAvailable();
    virtual bool isHighlighted();
    virtual void repaintTab();
    virtual juce::String getText();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    float getAngle() const noexcept { return angle; }
    bool isFlipped() const noexcept { return flipped; }
    XyModeEditor* getXyEditor() const noexcept { return xyEditor; }
    SliceModeEditor* getSliceEditor() const noexcept { return sliceEditor; }
    const juce::Path& getShapePath() const noexcept { return shapePath; }
    /** The bent label's outline, glyph after glyph in reading order. */
    const juce::Path& getTextPath() const noexcept { return textPath; }

    /** A tab's width: a sixteenth of the circle. */
    static constexpr float angularWidth = 0.3926991f;

protected:
    WavelensComponent& owner;
    XyModeEditor* const xyEditor;
    SliceModeEditor* const sliceEditor;
    const juce::String label;
    juce::Path textPath;
    juce::Path shapePath;
    const float angle;
    const bool flipped;
    bool mouseOver = false;
    juce::Font font;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavelensTab)
};

/** The base of the five action tabs on the lower part of the ring (labels read upright); each
    kind says what a press does. */
class ParameterEditorTab : public WavelensTab
{
public:
    ParameterEditorTab (WavelensComponent& owner, const juce::String& label, float angle);
    void mouseDown (const juce::MouseEvent&) override = 0;
};

/** RESET PAR: resets the chosen parameter (or the loop range on the waveform). */
class ResetActiveParamTab : public ParameterEditorTab
{
public:
    ResetActiveParamTab (WavelensComponent& owner, const juce::String& label, float angle);
    void mouseDown (const juce::MouseEvent&) override;
};

/** SEQUENCE: the chosen parameter's per-slice editor. */
class SequenceTab : public ParameterEditorTab
{
public:
    SequenceTab (WavelensComponent& owner, const juce::String& label, float angle);
    bool isActive() override;
    bool isAvailable() override;
    void mouseDown (const juce::MouseEvent&) override;
};

/** WAVELENS: back to the waveform. */
class BackToWaveformTab : public ParameterEditorTab
{
public:
    BackToWaveformTab (WavelensComponent& owner, const juce::String& label, float angle);
    bool isActive() override;
    void mouseDown (const juce::MouseEvent&) override;
};

/** EDIT: the chosen parameter's XY editor. */
class EditTab : public ParameterEditorTab
{
public:
    EditTab (WavelensComponent& owner, const juce::String& label, float angle);
    bool isActive() override;
    void mouseDown (const juce::MouseEvent&) override;
};

/** RESET ALL: resets every editor and the loop range. */
class ResetAllParamsTab : public ParameterEditorTab
{
public:
    ResetAllParamsTab (WavelensComponent& owner, const juce::String& label, float angle);
    void mouseDown (const juce::MouseEvent&) override;
};
