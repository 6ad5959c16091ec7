#include "gui/editors/WavelensTabs.h"

#include "gui/editors/WavelensComponent.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"

namespace
{
/** The segment leaves 5 % of its width free to each neighbour and spans 0.9 … 1.0 of the radius. */
constexpr float segmentShare = 0.95f, innerProportion = 0.9f;
/** The label's height as a share of the tab square's height. */
constexpr float fontDivisor = 26.0f;
/** Where a label's line stands: from the top, or from the bottom on flipped tabs (shares of the
    height). */
constexpr float labelTop = 0.038f, labelBottom = 0.982f;
constexpr float labelStroke = 0.3667f;
} // namespace

WavelensTab::WavelensTab (WavelensComponent& ownerToUse, const juce::String& labelText, float centreAngle, XyModeEditor* xy,
                          SliceModeEditor* slice, bool isFlipped)
    : owner (ownerToUse), xyEditor (xy), sliceEditor (slice), label (labelText), angle (centreAngle), flipped (isFlipped)
{
    setOpaque (false);
}

bool WavelensTab::isActive()
{
    if (! isAvailable())
        return false;

    auto* current = owner.isSliceMode() && owner.getCurrentSliceEditor() != nullptr ? (juce::Component*) owner.getCurrentSliceEditor()
                                                                                   : (juce::Component*) owner.getCurrentXyEditor();
    return (xyEditor != nullptr && (juce::Component*) xyEditor == current)
           || (sliceEditor != nullptr && (juce::Component*) sliceEditor == current);
}

bool WavelensTab::isAvailable()
{
    return true;
}

bool WavelensTab::isHighlighted()
{
    return (mouseOver && isAvailable()) || isActive();
}

void WavelensTab::repaintTab()
{
    const auto bounds = shapePath.getBounds();
    repaint ((int) (bounds.getX() - 2.0f), (int) (bounds.getY() - 2.0f), (int) (bounds.getWidth() + 4.0f), (int) (bounds.getHeight() + 4.0f));
}

juce::String WavelensTab::getText()
{
    return label;
}

void WavelensTab::mouseEnter (const juce::MouseEvent&)
{
    mouseOver = true;
    repaintTab();
}

void WavelensTab::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    repaintTab();
}

void WavelensTab::mouseDown (const juce::MouseEvent&)
{
    if (! isAvailable())
        return;

    if (owner.isSliceMode())
    {
        auto* current = owner.getCurrentSliceEditor() != nullptr ? (juce::Component*) owner.getCurrentSliceEditor()
                                                                 : (juce::Component*) owner.getCurrentXyEditor();

        if (sliceEditor == nullptr)
            owner.showEditors (xyEditor, nullptr);
        else if ((juce::Component*) sliceEditor == current)
            owner.showEditors (nullptr, nullptr);
        else
            owner.showEditors (xyEditor, sliceEditor);
    }
    else if (xyEditor != nullptr && xyEditor == owner.getCurrentXyEditor())
    {
        owner.showEditors (nullptr, nullptr);
    }
    else
    {
        owner.showEditors (xyEditor, sliceEditor);
    }

    repaintTab();
}

void WavelensTab::mouseUp (const juce::MouseEvent&)
{
    repaintTab();
}

bool WavelensTab::hitTest (int x, int y)
{
    return shapePath.contains ((float) x, (float) y, 1.0f);
}

void WavelensTab::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const float half = angularWidth * segmentShare * 0.5f;
    shapePath.clear();
    shapePath.addPieSegment (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, angle - half, angle + half, innerProportion);
    repaint();
}

void WavelensTab::paint (juce::Graphics& g)
{
    const auto bounds = shapePath.getBounds();

    if (bounds.isEmpty() || ! bounds.intersects (g.getClipBounds().toFloat()))
        return;

    g.setColour (juce::Colour (isActive() ? VelorinColours::darkGrey : VelorinColours::darkerGrey));
    g.fillPath (shapePath);

    auto colour = juce::Colour (isHighlighted() ? VelorinColours::orange : VelorinColours::lightBeige);

    if (! isAvailable())
        colour = colour.withAlpha ((juce::uint8) 0x80);

    // The label stands upright at the segment's middle; bending it along the circle is the tab
    // look's own work.
    const float r = (float) getWidth() * 0.5f;
    const float y = (flipped ? labelBottom : labelTop) * (float) getHeight();
    const float height = (float) getHeight() / fontDivisor;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (getRegularFont (height), getText(), 0.0f, 0.0f);
    juce::Path text;
    glyphs.createPath (text);
    const float textWidth = text.getBounds().getWidth();
    text.applyTransform (juce::AffineTransform::translation (r - textWidth * 0.5f, flipped ? y : y + height)
                             .rotated (flipped ? angle + juce::MathConstants<float>::pi : angle, r, r));
    g.setColour (colour);
    g.fillPath (text);
    g.strokePath (text, juce::PathStrokeType (labelStroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
ParameterEditorTab::ParameterEditorTab (WavelensComponent& o, const juce::String& l, float a) : WavelensTab (o, l, a, nullptr, nullptr, true) {}

ResetActiveParamTab::ResetActiveParamTab (WavelensComponent& o, const juce::String& l, float a) : ParameterEditorTab (o, l, a)
{
    setTooltip ("reset the settings of the chosen parameter");
}

void ResetActiveParamTab::mouseDown (const juce::MouseEvent&)
{
    owner.resetActiveParameter();
    repaint();
}

SequenceTab::SequenceTab (WavelensComponent& o, const juce::String& l, float a) : ParameterEditorTab (o, l, a)
{
    setTooltip ("choose a different parameter value for each slice");
}

bool SequenceTab::isActive()
{
    return owner.isSliceMode() && (owner.getCurrentSliceEditor() != nullptr || owner.getCurrentXyEditor() != nullptr);
}

bool SequenceTab::isAvailable()
{
    return owner.getCurrentSliceEditor() != nullptr || owner.getCurrentXyEditor() == nullptr;
}

namespace
{
/** SEQUENCE and EDIT: from the waveform the VOLUME pair comes first, then the mode switches. */
void switchSliceMode (WavelensComponent& owner, bool on)
{
    const bool nothingShown = ! (owner.isSliceMode() && owner.getCurrentSliceEditor() != nullptr) && owner.getCurrentXyEditor() == nullptr;

    if (nothingShown)
        owner.showEditors (owner.getDefaultXyEditor(), owner.getDefaultSliceEditor());

    owner.setSliceMode (on);
    owner.showEditors (owner.getCurrentXyEditor(), owner.getCurrentSliceEditor());
    owner.updateWaveformImage();
}
} // namespace

void SequenceTab::mouseDown (const juce::MouseEvent&)
{
    if (! isAvailable())
        return;

    switchSliceMode (owner, true);
    resized();
}

BackToWaveformTab::BackToWaveformTab (WavelensComponent& o, const juce::String& l, float a) : ParameterEditorTab (o, l, a)
{
    setTooltip ("view the wave form of the chosen sample");
}

bool BackToWaveformTab::isActive()
{
    if (owner.isSliceMode() && owner.getCurrentSliceEditor() != nullptr)
        return false;

    return owner.getCurrentXyEditor() == nullptr;
}

void BackToWaveformTab::mouseDown (const juce::MouseEvent&)
{
    owner.showEditors (nullptr, nullptr);
    owner.repaint();
}

EditTab::EditTab (WavelensComponent& o, const juce::String& l, float a) : ParameterEditorTab (o, l, a)
{
    setTooltip ("edit the chosen sample");
}

bool EditTab::isActive()
{
    return ! owner.isSliceMode() && owner.getCurrentXyEditor() != nullptr;
}

void EditTab::mouseDown (const juce::MouseEvent&)
{
    switchSliceMode (owner, false);
    resized();
}

ResetAllParamsTab::ResetAllParamsTab (WavelensComponent& o, const juce::String& l, float a) : ParameterEditorTab (o, l, a)
{
    setTooltip ("reset all changes and restore original loop");
}

void ResetAllParamsTab::mouseDown (const juce::MouseEvent&)
{
    owner.resetAllParameterEditors();
    repaint();
}
