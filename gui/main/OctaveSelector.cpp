/*
 * Draws a small keyboard of all octaves, marks the keys whose loop slot holds a sample, and lets a
 * click choose the octave in view. connectToEngine makes one state per engine loop in the engine's
 * order, so a key's index is also its state's index. The rectangles computed in resized serve
 * painting, the octave frame and the hit test alike. A click only sets the selectedViewOctave
 * parameter; its listener, like the one on each loop's length, asks for the repaint.
 */
#include "gui/main/OctaveSelector.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

namespace
{
constexpr juce::uint32 whiteLoaded = 0xFF414444, whiteEmpty = 0xFF2A2B2D, blackLoaded = 0xFFADABA2,
                       blackEmpty = 0xFF363739, labelColour = 0xFFBFBBB0, frameColour = 0xFFFF5C00;

/** Label margins: 2 pixels either side of the text and below it. */
constexpr float labelSideMargin = 4.0f, labelBottomMargin = 2.0f;

// Counts from a C, so 1, 3, 6, 8 and 10 are the sharps; index 13 gives 13 % 12 = 1 and is black.
bool isBlackKey (int index)
{
    switch (index % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}
} // namespace

//==============================================================================
OctaveSelector::LoopState::LoopState (VelorinLoop& loopToWatch, juce::Component& componentToRepaint)
    : loopIndex (loopToWatch.getLoopIndex()), component (componentToRepaint), loop (&loopToWatch)
{
    // A loop without a controllable or without this parameter is accepted: nothing is attached and
    // no listener is registered, which the destructor checks again.
    if (auto* controllable = loop->getControllable())
        totalLengthParameter = controllable->getParameter ("totalLength");

    if (totalLengthParameter != nullptr)
    {
        totalLength.attachTo (totalLengthParameter->getValue());
        totalLengthParameter->addListener (this, false);
    }
}

OctaveSelector::LoopState::~LoopState()
{
    if (totalLengthParameter != nullptr)
        totalLengthParameter->removeListener (this, false);
}

void OctaveSelector::LoopState::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    // Repaints the whole selector, as the state knows its loop but not the rectangle of its key.
    component.repaint();
}

//==============================================================================
OctaveSelector::OctaveSelector()
{
    selectedViewOctave.minimum.set (0);
    selectedViewOctave.maximum.set (numOctaves - 1);
    selectedViewOctave.defaultValue.set (0);
    selectedViewOctave.set (0);
    selectedViewOctave.def->addListener (this, false);
    // Empty rectangles until the first layout: they draw nothing and contain no point.
    keyBounds.resize (keysPerOctave * numOctaves);
}

OctaveSelector::~OctaveSelector()
{
    selectedViewOctave.def->removeListener (this, false);
}

void OctaveSelector::connectToEngine (VelorinPlayerInstanceBase& player)
{
    // Once filled, the list is kept, so a repeated call neither doubles the states nor switches to
    // another player's loops.
    if (! loopStates.isEmpty())
        return;

    for (auto* loop : player.getEngine().getLoops())
        loopStates.add (new LoopState (*loop, *this));

    repaint();
}

bool OctaveSelector::slotHasSample (int index) const
{
    // An index without a state, as for each key before connectToEngine, counts as empty.
    auto* state = loopStates[index];
    return state != nullptr && state->hasSample();
}

juce::Rectangle<float> OctaveSelector::keyOrEmpty (int index) const
{
    return juce::isPositiveAndBelow (index, keyBounds.size()) ? keyBounds.getReference (index) : juce::Rectangle<float>();
}

juce::Rectangle<int> OctaveSelector::getOctaveFrame (int octave) const
{
    const auto first = keyOrEmpty (octave * keysPerOctave), last = keyOrEmpty (octave * keysPerOctave + keysPerOctave - 1);
    // Rounds the edges, not the size: from 10.4 to 50.6 gives 10 to 51, 41 wide, whereas a rounded
    // width of 40.2 would stop short at 50. An octave out of range gives an empty frame.
    const int left = juce::roundToInt (first.getX()), right = juce::roundToInt (last.getRight());
    const int top = juce::roundToInt (first.getY()), bottom = juce::roundToInt (last.getBottom());
    return { left, top, right - left, bottom - top };
}

void OctaveSelector::resized()
{
    keyBounds = getKeyboardKeyBounds (0, keysPerOctave * numOctaves, getLocalBounds().toFloat());
}

void OctaveSelector::paint (juce::Graphics& g)
{
    const int count = keyBounds.size();

    // White keys are filled first and black ones in a second pass, so that the black keys lie on
    // top where they overlap.
    for (int i = 0; i < count; ++i)
    {
        if (isBlackKey (i))
            continue;

        const auto key = keyBounds.getReference (i);
        g.setColour (juce::Colour (slotHasSample (i) ? whiteLoaded : whiteEmpty));
        // Snapping the edges to whole pixels avoids blurred seams between neighbouring white keys.
        g.fillRect (key.toNearestIntEdges());

        // A first key of 4 px or less has no room for a label; going on would make the scale below
        // zero or negative.
        if (i % keysPerOctave != 0 || key.getWidth() <= labelSideMargin || key.getHeight() <= 0.0f)
            continue;

        // The octave's first key carries its name, as wide as the key allows.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (getMediumFont2 (key.getHeight()), VelorinEngine::getLoopKeyName (i), 0.0f, 0.0f);
        juce::Path text;
        glyphs.createPath (text);
        const auto textBounds = text.getBounds();

        if (textBounds.getWidth() <= 0.0f)
            continue;

        // Fits the text to the width whatever the font size gave: for a key 20 wide and text 32
        // wide, the scale is (20 - 4) / 32 = 0.5 and the text becomes 16 wide.
        const float scale = (key.getWidth() - labelSideMargin) / textBounds.getWidth();
        const float width = textBounds.getWidth() * scale;
        // Moves the text's bottom left corner to the origin before scaling, so that scaling does
        // not shift it, and only then to its place on the key.
        text.applyTransform (juce::AffineTransform::translation (-textBounds.getX(), -textBounds.getBottom())
                                 .scaled (scale)
                                 .translated (key.getCentreX() - width / 2.0f, key.getBottom() - labelBottomMargin));
        g.setColour (juce::Colour (labelColour));
        g.fillPath (text);
    }

    for (int i = 0; i < count; ++i)
    {
        if (! isBlackKey (i))
            continue;

        g.setColour (juce::Colour (slotHasSample (i) ? blackLoaded : blackEmpty));
        g.fillRect (keyBounds.getReference (i));
    }

    // Drawn last, so that no key covers the frame.
    g.setColour (juce::Colour (frameColour));
    g.drawRect (getOctaveFrame (selectedViewOctave.get()), 1);
}

void OctaveSelector::mouseUp (const juce::MouseEvent& event)
{
    for (int i = 0; i < keyBounds.size(); ++i)
    {
        if (keyBounds.getReference (i).contains (event.position))
        {
            // Keys are tested in index order, not in drawing order. That does not matter where a
            // black key overlaps a white one of the same octave, since only the octave counts:
            // with 12 keys each, key 30 gives 30 / 12 = 2. A release outside the keys changes
            // nothing.
            selectedViewOctave.set (i / keysPerOctave);
            return;
        }
    }
}

// Runs for changes made elsewhere too, so the frame follows the parameter and not just clicks.
void OctaveSelector::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    repaint();
}
