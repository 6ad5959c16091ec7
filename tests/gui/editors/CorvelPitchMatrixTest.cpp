/*
 * Drives a pitch matrix bound directly to a CorvelMapping, with no page or player around it. Edits
 * go in through the map or through mouse handlers called directly, and the results are read at
 * once, except in the worker-thread test, which has to run the message loop. What comes out is
 * checked from several sides: the map's entries and listener calls, the pixels of a snapshot, and
 * repaint counters on each cell and label. Each test starts from a fresh identity map, where input
 * c targets c.
 */
#include "gui/editors/CorvelPitchMatrix.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/MouseEvents.h"
#include "tests/gui/editors/CorvelTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace velorin::test;

namespace
{
// Turns the map's callbacks into text in the order they arrive, so that one joined string checks
// both which calls came and their sequence.
struct EditRecorder : CorvelMapping::Listener
{
    juce::StringArray events;

    void firstValueChanged (int pitchClass) override { events.add ("began " + juce::String (pitchClass)); }
    void secondValueChanged (int pitchClass) override { events.add ("ended " + juce::String (pitchClass)); }
    void entryChanged (const CorvelMapping::Entry& newEntry, const CorvelMapping::Entry& oldEntry, int origin) override
    {
        events.add ("entry " + juce::String (newEntry.pitchClass) + ": " + juce::String (oldEntry.target) + " -> "
                    + juce::String (newEntry.target) + " origin " + juce::String (origin));
    }
};

class PitchMatrix : public ::testing::Test
{
protected:
    PitchMatrix() { matrix.setSize (260, 260); } // 20-pixel tracks

    // Drawn at scale 1 over the local bounds, so a pixel has the same coordinates in the image as
    // in the matrix; centreOf relies on this.
    juce::Image snapshot() { return matrix.createComponentSnapshot (matrix.getLocalBounds(), true, 1.0f); }

    juce::Colour centreOf (const juce::Image& image, int column, int row)
    {
        const auto centre = matrix.getCell (column, row)->getBounds().getCentre();
        return image.getPixelAt (centre.x, centre.y);
    }

    // Calls press and release directly, so the whole edit is over when this returns and no
    // messages need to be pumped.
    void click (juce::Component& component)
    {
        const auto centre = component.getLocalBounds().getCentre().toFloat();
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        component.mouseDown (mouseAt (component, centre, mods));
        component.mouseUp (mouseAt (component, centre, mods));
    }

    // Must stay declared before the matrix, which is built on it: members are destroyed in reverse
    // order, so the map outlives the matrix.
    CorvelMapping map;
    CorvelPitchMatrix matrix { map, makeValueFont() };
};

bool near (juce::Colour actual, std::uint32_t expected)
{
    // The snapshot stores premultiplied pixels: a translucent colour reads back within one step.
    const juce::Colour e (expected);
    return std::abs (actual.getAlpha() - e.getAlpha()) <= 1 && std::abs (actual.getRed() - e.getRed()) <= 1
           && std::abs (actual.getGreen() - e.getGreen()) <= 1 && std::abs (actual.getBlue() - e.getBlue()) <= 1;
}
} // namespace

TEST_F (PitchMatrix, TheIdentityLightsTheDiagonalFromBottomLeftToTopRight)
{
    // Columns are inputs left to right, rows targets with 0 at the bottom; the top strip and the
    // right strip hold the labels.
    EXPECT_EQ (matrix.getCell (0, 0)->getBounds(), juce::Rectangle<int> (0, 240, 20, 20));
    // 260 / 13 gives twelve tracks for cells and one for labels. Row r starts at y = 20 × (12 −
    // r): row 11 at 20, just under the top strip, and row 0 at 240.
    EXPECT_EQ (matrix.getCell (11, 11)->getBounds(), juce::Rectangle<int> (220, 20, 20, 20));
    EXPECT_EQ (matrix.getInputLabel (0)->getBounds(), juce::Rectangle<int> (0, 0, 20, 20));
    EXPECT_EQ (matrix.getTargetLabel (0)->getBounds(), juce::Rectangle<int> (240, 240, 20, 20));
    EXPECT_EQ (matrix.getTargetLabel (11)->getBounds(), juce::Rectangle<int> (240, 20, 20, 20));

    const auto image = snapshot();
    for (int c = 0; c < 12; ++c)
    {
        for (int r = 0; r < 12; ++r)
        {
            EXPECT_EQ (matrix.getCell (c, r)->isLit(), c == r) << c << "|" << r;
            if (c == r)
                EXPECT_TRUE (near (centreOf (image, c, r), CorvelPitchMatrix::dimCellColour)) << c;
            else
                EXPECT_EQ (centreOf (image, c, r).getAlpha(), 0) << c << "|" << r;
        }
    }

    // A target outside the grid has no cell: its column shows nothing (and nothing breaks).
    map.setEntry (3, 14, true, CorvelMapping::userChange, false);
    const auto after = snapshot();
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ (centreOf (after, 3, r).getAlpha(), 0) << r;
}

TEST_F (PitchMatrix, LabelsNameInputsFromTheRootAndTargetsFromTheOffset)
{
    const auto texts = [this] (bool targets) {
        juce::StringArray result;
        for (int i = 0; i < 12; ++i)
            result.add ((targets ? matrix.getTargetLabel (i) : matrix.getInputLabel (i))->getText());
        return result.joinIntoString (" ");
    };

    EXPECT_EQ (texts (false), "C C# D D# E F F# G G# A A# B");

    // Label i now names pitch class (i + 9) % 12: label 0 is A, and label 3 wraps round to C.
    matrix.setRootPitch (9);
    matrix.setPitchOffset (9);
    EXPECT_EQ (texts (false), "A A# B C C# D D# E F F# G G#");
    EXPECT_EQ (texts (true), "A A# B C C# D D# E F F# G G#") << "bottom (row 0) to top";

    // Both values lie just outside 0 … 11. They must be ignored: wrapping or clamping would give 0
    // or 11 instead of the 9 set before.
    for (int ignored : { 12, -1 })
    {
        matrix.setRootPitch (ignored);
        EXPECT_EQ (matrix.getRootPitch(), 9);
    }

    matrix.setRootPitch (0);
    matrix.setPitchOffset (2);
    EXPECT_EQ (matrix.getTargetLabel (0)->getText(), "D");
    EXPECT_EQ (matrix.getInputLabel (0)->getText(), "C");

    // Every target of the identity is used; after "one note" only 0 is.
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (matrix.getTargetLabel (i)->getTextColour().getARGB(), CorvelPitchMatrix::usedTargetColour);
        EXPECT_EQ (matrix.getInputLabel (i)->getTextColour().getARGB(), CorvelPitchMatrix::labelColour);
    }
    map.applyScale (scaleTable.back());
    EXPECT_EQ (matrix.getTargetLabel (0)->getTextColour().getARGB(), CorvelPitchMatrix::usedTargetColour);
    EXPECT_EQ (matrix.getTargetLabel (5)->getTextColour().getARGB(), CorvelPitchMatrix::labelColour);
}

TEST_F (PitchMatrix, LabelsUnderSevenPixelsDrawNoText)
{
    // The side is split into 13 tracks, so a side of 13 × n gives n-pixel labels.
    const auto labelHasInk = [this] (int side) {
        matrix.setSize (side, side);
        for (auto* label : { matrix.getInputLabel (0), matrix.getTargetLabel (5) })
            if (anyInkIn (label->createComponentSnapshot (label->getLocalBounds(), true, 1.0f), label->getLocalBounds()))
                return true;
        return false;
    };

    EXPECT_FALSE (labelHasInk (13 * 6)) << "6-pixel labels";
    EXPECT_TRUE (labelHasInk (13 * 12)) << "12-pixel labels";
}

TEST_F (PitchMatrix, AClickRetargetsItsColumnAndRepaintsOnlyWhatChanged)
{
    EditRecorder recorder;
    map.addListener (&recorder);
    MatrixRepaints repaints (matrix);

    click (*matrix.getCell (4, 2));

    EXPECT_EQ (map.getEntry (4), (CorvelMapping::Entry { 4, 2, true }));
    EXPECT_EQ (recorder.events.joinIntoString (", "), "began 4, entry 4: 4 -> 2 origin 0, ended 4");

    // Target 2 was already used by column 2, so its label keeps its colour, yet it belongs to the
    // list: the labels of the old and the new target are both repainted.
    const juce::Array<juce::Component*> expected { matrix.getCell (4, 2), matrix.getCell (4, 4), matrix.getInputLabel (4),
                                                   matrix.getTargetLabel (4), matrix.getTargetLabel (2) };
    EXPECT_TRUE (repaints.repaintedExactly (expected));

    EXPECT_TRUE (matrix.getCell (4, 2)->isLit());
    EXPECT_FALSE (matrix.getCell (4, 4)->isLit());
    EXPECT_EQ (matrix.getTargetLabel (4)->getTextColour().getARGB(), CorvelPitchMatrix::labelColour) << "4 is no target any more";
    EXPECT_EQ (matrix.getTargetLabel (2)->getTextColour().getARGB(), CorvelPitchMatrix::usedTargetColour);

    // A click on an input label re-enables its entry at its target; on an enabled entry it only
    // marks the edit; target labels take no clicks.
    map.setEnabled (7, false, CorvelMapping::userChange);
    recorder.events.clear();
    click (*matrix.getInputLabel (7));
    EXPECT_EQ (map.getEntry (7), (CorvelMapping::Entry { 7, 7, true }));
    EXPECT_EQ (recorder.events.joinIntoString (", "), "began 7, entry 7: 7 -> 7 origin 0, ended 7");

    // The two clicks share one recording: the first gives a begin and an end without an entry
    // change, and the second must add nothing.
    recorder.events.clear();
    click (*matrix.getInputLabel (7));
    click (*matrix.getTargetLabel (3));
    EXPECT_EQ (recorder.events.joinIntoString (", "), "began 7, ended 7");

    // The map belongs to the fixture and outlives this local recorder, so it must not keep a
    // pointer to it.
    map.removeListener (&recorder);
}

TEST_F (PitchMatrix, AChangeFromAWorkerRepaintsThroughPostedMessagesOnly)
{
    MatrixRepaints repaints (matrix);
    std::atomic<bool> done { false };

    // The map calls its listeners on the changing thread, here while the message loop runs.
    std::thread worker ([&] {
        map.setEntry (6, 1, true, CorvelMapping::changeFromParameter, false);
        map.setEntry (9, 9, false, CorvelMapping::changeFromParameter, false);
        done = true;
    });

    // Moving entry 6 from 6 to 1 concerns two cells, its input label and two target labels.
    // Disabling entry 9 in place adds its cell and two labels, which makes eight.
    const juce::Array<juce::Component*> expected { matrix.getCell (6, 6), matrix.getCell (6, 1),  matrix.getInputLabel (6),
                                                   matrix.getTargetLabel (6), matrix.getTargetLabel (1), matrix.getCell (9, 9),
                                                   matrix.getInputLabel (9), matrix.getTargetLabel (9) };
    // EXPECT rather than ASSERT, because returning before the join would destroy a joinable thread
    // and end the process. The size counts distinct components, however many requests each one
    // received.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return done && repaints.repainted().size() == expected.size(); }));
    worker.join();
    // The wait above ends as soon as eight components are reached, so this leaves time for an
    // unwanted ninth to show up.
    pumpMessagesFor (20);

    EXPECT_FALSE (repaints.anyOffMessageThread());
    EXPECT_TRUE (repaints.repaintedExactly (expected));
}
