#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace velorin::test
{
/** An image of the component as it paints itself (no window needed). */
juce::Image snapshotOf (juce::Component& component);

/** Passes when the pixel has the colour (within a tolerance per channel); otherwise fails
    and saves the image as a PNG named after the test in the snapshot folder. */
::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 0);

/** Passes when the component's bounds (in its parent) are the rectangle. */
::testing::AssertionResult boundsAre (const juce::Component* component, juce::Rectangle<int> expected);

/** The folder that failing snapshots are saved to (build/test-snapshots by default,
    VELORIN_SNAPSHOT_DIR when set). */
juce::File snapshotFolder();
} // namespace velorin::test
