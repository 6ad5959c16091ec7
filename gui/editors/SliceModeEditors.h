#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinEngine;
class WavelensComponent;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The base of the loop editor's per-slice editors: it works on one sliceable parameter of the
    edit loop through three parameters, its path followed by ".slices" (one value per slice),
    ".snapTimes" and ".snapMode". This base binds them; the ring of slice bars grows on it.

    Threads: message thread only; the parameters are heard through message-thread delivery.
*/
class SliceModeEditor : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** An editor of the parameter at the path (e.g. "editLoop.gain"), created by the loop editor. */
    SliceModeEditor (WavelensComponent& owner, const juce::String& parameterPath);
    ~SliceModeEditor() override;

    /** Looks up path + ".slices", ".snapTimes" and ".snapMode", listens to the slices (recorded
        with the connector) and reads the slices' bounds. Once. */
    virtual void connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine);

    /** A hook after the editor (or a reset) changed slice values; nothing in the base. */
    virtual void sliceValueChanged();

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    kvoxControllableAPI::Parameter* getSlicesParameter() const noexcept { return slicesParameter.get(); }
    kvoxControllableAPI::Parameter* getSnapTimesParameter() const noexcept { return snapTimesParameter.get(); }
    kvoxControllableAPI::Parameter* getSnapModeParameter() const noexcept { return snapModeParameter.get(); }
    const juce::String& getParameterPath() const noexcept { return parameterPath; }

    /** True when every entry of the slices list equals the parameter's default value. */
    bool hasDefaultSlices() const;

protected:
    WavelensComponent& owner;
    const juce::String parameterPath;
    double minimum = 0.0, maximum = 1.0;
    kvoxControllableAPI::ParameterPtr slicesParameter, snapTimesParameter, snapModeParameter;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliceModeEditor)
};

/** The per-slice editors of resampling, pitch, formant, filter cutoff and resonance, and reverse. */
class SliceModeEditorResampling : public SliceModeEditor
{
public:
    explicit SliceModeEditorResampling (WavelensComponent& owner);
};

class SliceModeEditorPitch : public SliceModeEditor
{
public:
    explicit SliceModeEditorPitch (WavelensComponent& owner);
};

class SliceModeEditorFormant : public SliceModeEditor
{
public:
    explicit SliceModeEditorFormant (WavelensComponent& owner);
};

class SliceModeEditorCutoff : public SliceModeEditor
{
public:
    explicit SliceModeEditorCutoff (WavelensComponent& owner);
};

class SliceModeEditorResonance : public SliceModeEditor
{
public:
    explicit SliceModeEditorResonance (WavelensComponent& owner);
};

class SliceModeEditorReverse : public SliceModeEditor
{
public:
    explicit SliceModeEditorReverse (WavelensComponent& owner);
};
