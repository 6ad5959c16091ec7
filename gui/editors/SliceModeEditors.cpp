#include "gui/editors/SliceModeEditors.h"

#include "audio/engine/VelorinEngine.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

SliceModeEditor::SliceModeEditor (WavelensComponent& ownerToUse, const juce::String& path)
    : owner (ownerToUse), parameterPath (path)
{
    setOpaque (false);
}

SliceModeEditor::~SliceModeEditor()
{
    if (slicesParameter != nullptr)
        slicesParameter->removeListener (this, false);
}

void SliceModeEditor::connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine)
{
    if (slicesParameter != nullptr)
        return;

    auto* controllable = engine.getControllable();
    slicesParameter = controllable->getParameter (parameterPath + ".slices");
    snapTimesParameter = controllable->getParameter (parameterPath + ".snapTimes");
    snapModeParameter = controllable->getParameter (parameterPath + ".snapMode");

    if (slicesParameter == nullptr)
        return;

    if (auto* low = slicesParameter->getMinimum())
        minimum = low->getFloat();

    if (auto* high = slicesParameter->getMaximum())
        maximum = high->getFloat();

    slicesParameter->addListener (this, false);

    if (connector != nullptr)
        connector->addConnection (this, nullptr, slicesParameter.get(), this, false, nullptr);
}

void SliceModeEditor::sliceValueChanged() {}

void SliceModeEditor::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    if (isVisible())
        repaint();
}

bool SliceModeEditor::hasDefaultSlices() const
{
    if (slicesParameter == nullptr)
        return true;

    auto* list = slicesParameter->getValueList();
    auto* defaultValue = slicesParameter->getDefaultValue();

    if (list == nullptr || defaultValue == nullptr)
        return true;

    for (auto* entry : list->getValues())
        if (entry->getFloat() != defaultValue->getFloat())
            return false;

    return true;
}

SliceModeEditorResampling::SliceModeEditorResampling (WavelensComponent& o) : SliceModeEditor (o, "editLoop.resamplingRatio") {}
SliceModeEditorPitch::SliceModeEditorPitch (WavelensComponent& o) : SliceModeEditor (o, "editLoop.pitchSemitones") {}
SliceModeEditorFormant::SliceModeEditorFormant (WavelensComponent& o) : SliceModeEditor (o, "editLoop.formantFactor") {}
SliceModeEditorCutoff::SliceModeEditorCutoff (WavelensComponent& o) : SliceModeEditor (o, "editLoop.filterFrequency") {}
SliceModeEditorResonance::SliceModeEditorResonance (WavelensComponent& o) : SliceModeEditor (o, "editLoop.filterQ") {}
SliceModeEditorReverse::SliceModeEditorReverse (WavelensComponent& o) : SliceModeEditor (o, "editLoop.reverse") {}
