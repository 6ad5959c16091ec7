#include "gui/editors/XyModeEditors.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

namespace
{
/** The pad's side as a share of the page's width, and the margin around it that still takes a
    press, as a share of the pad's side. */
constexpr float padProportion = 0.51f, hitMarginProportion = 0.0665f;
} // namespace

XyModeEditor::XyModeEditor (const juce::String& xPath, const juce::String& yPath, const juce::String& xLabel, const juce::String& yLabel)
{
    xAxis.path = xPath;
    xAxis.label = xLabel.toUpperCase();
    yAxis.path = yPath;
    yAxis.label = yLabel.toUpperCase();
    setOpaque (false);
}

XyModeEditor::~XyModeEditor()
{
    for (auto* axis : { &xAxis, &yAxis })
        if (axis->parameter != nullptr)
            axis->parameter->removeListener (this, false);
}

void XyModeEditor::parameterValueSet (kvoxControllableAPI::Parameter*) {}

void XyModeEditor::resetParameters() {}

void XyModeEditor::bindAxis (AxisBinding& axis, kvoxControllableAPI::Controllable& controllable,
                             kvoxControllableToolbox::ControllableComponentConnector& connector)
{
    axis.parameter = controllable.getParameter (axis.path);

    if (axis.parameter == nullptr)
        return;

    axis.parameter->addListener (this, false);
    connector.addConnection (this, nullptr, axis.parameter.get(), this, false, nullptr);

    if (auto* minimum = axis.parameter->getMinimum())
        axis.minimum = (float) minimum->getFloat();

    if (auto* maximum = axis.parameter->getMaximum())
        axis.maximum = (float) maximum->getFloat();
}

void XyModeEditor::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player)
{
    if (xAxis.parameter != nullptr)
        return;

    auto* controllable = player.getEngine().getControllable();
    bindAxis (xAxis, *controllable, connector);

    if (yAxis.path.isNotEmpty())
        bindAxis (yAxis, *controllable, connector);

    // The first values, read as a change of the x axis would bring them (asking the parameter
    // to inform every listener would also wake the engine's own listeners for nothing).
    if (xAxis.parameter != nullptr)
        parameterChanged (xAxis.parameter);

    wavelens = findParentComponentOfClass<WavelensComponent>();
}

void XyModeEditor::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter == nullptr || (parameter != xAxis.parameter && parameter != yAxis.parameter))
        return;

    const float x = xAxis.parameter != nullptr ? (float) xAxis.parameter->getValue()->getFloat() : 0.0f;
    const float y = yAxis.parameter != nullptr ? (float) yAxis.parameter->getValue()->getFloat() : 0.0f;

    if (x != xAxis.value || y != yAxis.value)
    {
        xAxis.value = x;
        yAxis.value = y;
        repaint();
    }
}

bool XyModeEditor::hitTest (int x, int y)
{
    const float side = padProportion * (float) getWidth();
    const float origin = ((float) getWidth() - side) * 0.5f;
    const float margin = hitMarginProportion * side;
    const float extent = juce::jmax (0.0f, side + 2.0f * margin);
    return (float) x >= origin - margin && (float) y >= origin - margin && (float) x < origin - margin + extent
           && (float) y < origin - margin + extent;
}

//==============================================================================
XyModeEditorCorvel::XyModeEditorCorvel() : XyModeEditor ("editLoop.corvel.isEnabled", {}, {}, {}) {}

XyModeEditorTime::XyModeEditorTime()
    : XyModeEditor ("editLoop.resamplingRatio.fine", "editLoop.resamplingRatio.xyMode", "Finetuning", "Factor")
{
}

XyModeEditorPitchFormant::XyModeEditorPitchFormant()
    : XyModeEditor ("editLoop.formantFactor.xyMode", "editLoop.pitchSemitones.xyMode", "Formant", "Pitch")
{
}

XyModeEditorVolumePan::XyModeEditorVolumePan (const juce::String& yPath, const juce::String& xPath, const juce::String& yLabel,
                                              const juce::String& xLabel)
    : XyModeEditor (xPath, yPath, xLabel, yLabel)
{
}

XyModeEditorCutoffResonance::XyModeEditorCutoffResonance()
    : XyModeEditor ("editLoop.filterFrequency.xyMode", "editLoop.filterQ.xyMode", "Cutoff", "Resonance")
{
}

XyModeEditorReverse::XyModeEditorReverse (const juce::String& path, const juce::String& label) : XyModeEditor (path, {}, label, {})
{
    drawsPadFrame = false;
}

XyModeEditorEnvelope::XyModeEditorEnvelope()
    : SeparateXyModeEditor ("editLoop.envelopeAttack", "editLoop.envelopeRelease", "Attack", "Release")
{
    drawsPadFrame = false;
}
