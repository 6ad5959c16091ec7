/*
 * Draws the ring's tabs and turns presses into calls on the owning WavelensComponent, which holds
 * the state they share: the slice mode and the current XY and slice editor. The tabs keep no copy
 * of that state and ask the owner for it at each paint. resized() builds the outlines of segment
 * and label that paint(), hitTest() and repaintTab() then use, so these depend on the tab having
 * been given a size. SEQUENCE and EDIT share switchSliceMode(), which shows editors both before
 * and after it changes the mode.
 */
#include "gui/editors/WavelensTabs.h"

#include "gui/editors/WavelensComponent.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"

#include <cmath>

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
/** A point this near the segment's outline (pixels) still belongs to the tab. */
constexpr float hitTolerance = 1.0f;
/** repaintTab's margin around the segment (pixels). */
constexpr float repaintMargin = 2.0f;
} // namespace

WavelensTab::WavelensTab (WavelensComponent& ownerToUse, const juce::String& labelText, float centreAngle, XyModeEditor* xy,
                          SliceModeEditor* slice, bool isFlipped)
    : owner (ownerToUse), xyEditor (xy), sliceEditor (slice), label (labelText), angle (centreAngle), flipped (isFlipped),
      font (velorin::assets::fontOnTypeface (getRegularTypeface(), 1.0f))
{
    setOpaque (false);
}

bool WavelensTab::isActive()
{
    if (! isAvailable())
        return false;

    // In slice mode the slice editor counts as the one on show, and the XY editor stands in only
    // when there is none. Component pointers make the two kinds comparable.
    auto* current = owner.isSliceMode() && owner.getCurrentSliceEditor() != nullptr ? (juce::Component*) owner.getCurrentSliceEditor()
                                                                                   : (juce::Component*) owner.getCurrentXyEditor();
    // Both null checks matter: on the waveform current is null, and a tab without editors, such as
    // the two reset tabs, would otherwise match it and light up.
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
    // The casts cut fractions off, and the margin makes up for it: a segment from x = 10.9 and
    // 20.9 wide ends at 31.8, and the repainted area runs from 8 to 32.
    const auto bounds = shapePath.getBounds();
    repaint ((int) (bounds.getX() - repaintMargin), (int) (bounds.getY() - repaintMargin), (int) (bounds.getWidth() + 2.0f * repaintMargin),
             (int) (bounds.getHeight() + 2.0f * repaintMargin));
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

        // In slice mode only a tab with a slice editor works as a toggle: pressing it again while
        // its editor is on show passes two nulls, which goes back to the waveform. A tab with none
        // asks for its XY editor at each press.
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
    const juce::Point<float> point ((float) x, (float) y);

    // Cheap rejection first: the tabs lie over one another in the same square, so presses meant
    // for other segments are tested here too.
    if (! shapePath.getBounds().expanded (hitTolerance).contains (point))
        return false;

    if (shapePath.contains (point, hitTolerance))
        return true;

    // The tolerance given to Path::contains only sets how finely curves are traced, so the margin
    // outside the outline has to be measured as a distance.
    juce::Point<float> nearest;
    shapePath.getNearestPoint (point, nearest);
    return nearest.getDistanceFrom (point) <= hitTolerance;
}

void WavelensTab::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const float width = (float) getWidth(), height = (float) getHeight();
    font.setHeight (height / fontDivisor);

    // Half the drawn angle: 0.3927 × 0.95 / 2 is about 0.187 radians, or 10.7 degrees to each side
    // of the tab's centre.
    const float half = angularWidth * segmentShare * 0.5f;
    shapePath.clear();
    shapePath.addPieSegment (1.0f, 1.0f, width - 2.0f, height - 2.0f, angle - half, angle + half, innerProportion);

    // The label on one line, centred on the tab's angle at the top of the square (at the bottom,
    // turned half a circle further, when flipped) ...
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, getText(), 0.0f, 0.0f);
    juce::Path line;
    glyphs.createPath (line);
    const float textWidth = line.getBounds().getWidth();
    const float r = width * 0.5f;
    // The straight line is centred at twelve o'clock, or at six o'clock when flipped, and then
    // turned about the middle of the square. A flipped tab at the angle π turns by a full circle
    // and so stays at the bottom, upright.
    const auto placement = juce::AffineTransform::translation (r - textWidth * 0.5f, (flipped ? labelBottom : labelTop) * height)
                               .rotated (flipped ? angle + juce::MathConstants<float>::pi : angle, r, r);

    // ... with each glyph turned and lowered (raised when flipped) onto the circle of radius r.
    textPath.clear();

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);

        if (glyph.isWhitespace())
            continue;

        juce::Path outline;
        glyph.createPath (outline);
        // The glyph's distance from the label's middle is taken as arc length. With r = 260, a
        // glyph 52 pixels off the middle turns by 0.2 radians and drops 260 × (1 - cos 0.2), about
        // 5.2 pixels.
        const float u = glyph.getBounds().getCentreX();
        const float bend = (u - textWidth * 0.5f) / r;
        const float drop = r * (1.0f - std::cos (bend));
        // Bending comes before the placement, while the line still lies flat, so that lowering a
        // glyph is a plain shift in y.
        textPath.addPath (outline, juce::AffineTransform::rotation (flipped ? -bend : bend, u, glyph.getBaselineY())
                                       .translated (0.0f, flipped ? -drop : drop)
                                       .followedBy (placement));
    }

    repaint();
}

void WavelensTab::paint (juce::Graphics& g)
{
    const auto bounds = shapePath.getBounds();

    // The tabs overlap as squares, so a repaint for one segment reaches its neighbours; a tab
    // whose segment lies outside the area to be drawn stops here.
    if (bounds.isEmpty() || ! bounds.intersects (g.getClipBounds().toFloat()))
        return;

    g.setColour (juce::Colour (isActive() ? VelorinColours::darkGrey : VelorinColours::darkerGrey));
    g.fillPath (shapePath);

    auto colour = juce::Colour (isHighlighted() ? VelorinColours::orange : VelorinColours::lightBeige);

    if (! isAvailable())
        colour = colour.withAlpha ((juce::uint8) 0x80);

    if (g.getClipBounds().isEmpty() || textPath.isEmpty())
        return;

    g.setColour (colour);
    g.fillPath (textPath);
    g.strokePath (textPath, juce::PathStrokeType (labelStroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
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

// Unavailable in one case: an XY editor is on show with no slice editor beside it. On the waveform
// the tab works, since switchSliceMode() then picks the default pair.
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
    // Shown again after the switch, because which of the two editors counts as on show depends on
    // the mode.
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
