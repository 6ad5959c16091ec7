#pragma once

#include "params/ControllableAPI.h"
#include "params/ShortcutValues.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class LoopRange;
class LoopRangeMarker;
class LookingGlassLayer;
class LoopsViewComponent;
class SliceModeEditor;
class SnapMarks;
class TriggerSwitchButton;
class VelorinEngine;
class VelorinPlayerInstanceBase;
class WavelensCursor;
class WavelensTab;
class XyModeEditor;

namespace kvoxControllableHandle
{
class StringParamDefHandle;
}

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The loop editor of the edit loop ("editLoopIndex"): the loop's waveform as a ring, time
    running clockwise from twelve o'clock, with the loop range, snap marks, play cursor and the
    looping switch laid over it, a ring of fifteen tabs around it, and the XY or per-slice editor
    of one loop parameter on top when a tab chooses one.

    It owns "activeSnapMode", which mirrors the snap mode that applies to what is shown (the
    loop's, a slice editor's, or trigger sync while the browser is alone on screen); the snap
    combo boxes of the main screen and the browser are bound to it. Every change made here also
    goes to the other loops selected in the main screen's loops view (the linked loops).

    Threads: message thread only. Engine parameters are heard through message-thread delivery,
    "activeSnapMode" synchronously. The component stops listening to everything in its destructor.
*/
class WavelensComponent : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    WavelensComponent();
    ~WavelensComponent() override;

    /** Binds the layers, editors and tabs to the player's engine, finds the loops view through the
        main component among the parents and mirrors the loop's snap mode. The first call binds;
        later calls return at once. */
    void connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    /** Chooses what is shown: an XY editor, or in slice mode the slice editor; none shows the
        waveform. Mirrors the applicable snap mode into "activeSnapMode". */
    void showEditors (XyModeEditor* xyEditor, SliceModeEditor* sliceEditor);

    /** Renders the edit loop's waveform ring into the image drawn by paint (nothing before
        connecting or at zero size; empty without a prepared sample), then repaints. */
    void updateWaveformImage();

    /** The snap times and snap mode that apply to what is shown. */
    void getActiveSnapParameters (kvoxControllableAPI::Parameter*& snapTimes, kvoxControllableAPI::Parameter*& snapMode);

    /** "activeSnapMode": the text of the applicable snap mode ("1/N" or "Off"). */
    kvoxControllableAPI::Parameter* getActiveSnapModeParameter() const;

    //==============================================================================
    /** RESET PAR: the chosen editor's axes or slices back to their defaults, or, on the waveform,
        the loop range to the whole loop; on the edit loop and the linked loops. */
    void resetActiveParameter();

    /** RESET ALL: every editor's axes and slices and the loop range back to their defaults on the
        edit loop and the linked loops, which are then rendered again. */
    void resetAllParameterEditors();

    /** The parameters of the same name on the linked loops (the loops selected in the loops view
        except the edit loop, in selection order); empty for a parameter outside "editLoop.". */
    kvoxControllableAPI::ParameterArray getLinkedLoopParameters (kvoxControllableAPI::Parameter* parameter);

    /** Calls the function with each linked-loop parameter in turn. */
    void forEachLinkedLoopParameter (kvoxControllableAPI::Parameter* parameter,
                                     const std::function<void (kvoxControllableAPI::Parameter&)>& function);

    /** Copies the parameter's value list (when it has entries), else its current value, to each
        linked-loop parameter. */
    void applyParameterToLinkedLoops (kvoxControllableAPI::Parameter* parameter);

    /** Sets the value on the parameter and then on each linked-loop parameter, through a
        parameter's automation handle when it has one (so a host hears it). */
    void setLinkedLoopParameterValue (kvoxControllableAPI::Parameter* parameter, double value);
    void setLinkedLoopParameterBool (kvoxControllableAPI::Parameter* parameter, bool value);

    /** "editLoop.adjusting" true on the edit loop and the linked loops: they are rendered again. */
    void markLinkedLoopsAdjusting();

    /** The loop fraction (0 … 1) at the point given in the ring square's coordinates, snapped to
        the nearer of the two "editLoop.loopSnapTimes" around it; 1.0 becomes 0.0. */
    double fractionAtPoint (float x, float y);

    /** One step of dragging the loop range on the ring: a marker (the nearer one, picked at the
        gesture's first step) or the whole range. */
    void dragLoopRange (const juce::MouseEvent& event, bool isClick);

    //==============================================================================
    /** Read and written by the tabs. */
    XyModeEditor* getCurrentXyEditor() const noexcept { return currentXyEditor; }
    SliceModeEditor* getCurrentSliceEditor() const noexcept { return currentSliceEditor; }
    XyModeEditor* getDefaultXyEditor() const noexcept { return defaultXyEditor; }
    SliceModeEditor* getDefaultSliceEditor() const noexcept { return defaultSliceEditor; }
    bool isSliceMode() const noexcept { return sliceMode; }
    void setSliceMode (bool on) noexcept { sliceMode = on; }

    const juce::OwnedArray<WavelensTab>& getTabs() const noexcept { return tabs; }
    const juce::OwnedArray<XyModeEditor>& getXyEditors() const noexcept { return xyEditors; }
    const juce::OwnedArray<SliceModeEditor>& getSliceEditors() const noexcept { return sliceEditors; }
    WavelensCursor& getCursor() const noexcept { return *cursor; }
    LoopRange& getLoopRange() const noexcept { return *loopRange; }
    LoopRangeMarker& getBeginMarker() const noexcept { return *beginMarker; }
    LoopRangeMarker& getEndMarker() const noexcept { return *endMarker; }
    SnapMarks& getSnapMarks() const noexcept { return *snapMarks; }
    LookingGlassLayer& getLookingGlass() const noexcept { return *lookingGlass; }
    TriggerSwitchButton& getTriggerSwitch() const noexcept { return *triggerSwitch; }
    const juce::Image& getWaveformImage() const noexcept { return waveformImage; }
    kvoxControllableAPI::Parameter* getNextBeginLoopParameter() const noexcept { return nextBeginLoop.get(); }
    kvoxControllableAPI::Parameter* getNextEndLoopParameter() const noexcept { return nextEndLoop.get(); }
    bool isConnected() const noexcept { return engine != nullptr; }

    //==============================================================================
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    /** The waveform band's colour. */
    static constexpr std::uint32_t waveformColour = 0xffff5c00;

private:
    void mirrorSnapMode();
    void resetXyEditor (XyModeEditor& editor);
    void resetSliceEditor (SliceModeEditor& editor);
    void setParameterAndLinked (kvoxControllableAPI::Parameter* parameter,
                                const std::function<void (kvoxControllableAPI::Parameter&)>& setter);
    void applySnapModeToSliceEditors (kvoxControllableAPI::Parameter* snapMode);
    void listenTo (kvoxControllableAPI::Parameter* parameter, kvoxControllableToolbox::ControllableComponentConnector* connector);
    juce::Point<float> toRing (juce::Point<float> point) const;
    bool insideRing (juce::Point<float> ringPoint, float fromProportion) const;

    std::unique_ptr<kvoxControllableHandle::StringParamDefHandle> activeSnapMode;

    std::unique_ptr<WavelensCursor> cursor;
    std::unique_ptr<LoopRange> loopRange;
    std::unique_ptr<LoopRangeMarker> beginMarker, endMarker;
    std::unique_ptr<SnapMarks> snapMarks;
    std::unique_ptr<LookingGlassLayer> lookingGlass;
    std::unique_ptr<TriggerSwitchButton> triggerSwitch;
    juce::OwnedArray<WavelensTab> tabs;
    juce::OwnedArray<XyModeEditor> xyEditors;
    juce::OwnedArray<SliceModeEditor> sliceEditors;

    kvoxControllableLib::IntShortcutValue editLoopIndex;
    XyModeEditor* currentXyEditor = nullptr;
    SliceModeEditor* currentSliceEditor = nullptr;
    bool sliceMode = false;
    XyModeEditor* defaultXyEditor = nullptr;
    SliceModeEditor* defaultSliceEditor = nullptr;
    LoopsViewComponent* loopsView = nullptr;
    VelorinEngine* engine = nullptr;

    kvoxControllableAPI::ParameterPtr loopSnapTimes, loopSnapMode, nextBeginLoop, nextEndLoop, nextLoopLength, beginLoopFraction,
        endLoopFraction, reverseSnapTimes, reverseSlices, globalReverse, adjusting, rendering, editLoopIndexParameter,
        browserOnlyMode, fileName;
    kvoxControllableAPI::ParameterArray listened; // what the destructor stops listening to

    juce::Image waveformImage;

    // Dragging the loop range
    bool rangeDragging = false;
    kvoxControllableAPI::Parameter* draggedParameter = nullptr;
    double lastDragFraction = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavelensComponent)
};

/** The screen the main component places for the loop editor: it only centres one
    WavelensComponent (a square of 0.935 of its smaller side). A horizontal drag of more than 10
    pixels outside the editor's circle switches the browser screen on beside it. */
class WavelensScreen : public juce::Component
{
public:
    WavelensScreen();
    ~WavelensScreen() override;

    WavelensComponent& getComponent() noexcept { return *component; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent&) override {}

    /** The horizontal distance (pixels) a drag must exceed to switch the browser on. */
    static constexpr int browserDragDistance = 10;

private:
    std::unique_ptr<WavelensComponent> component;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavelensScreen)
};
