#pragma once

#include "gui/editors/SliceModeEditors.h"
#include "gui/editors/WavelensTabs.h"
#include "tests/gui/MouseEvents.h"
#include "tests/gui/editors/EditorTestFixture.h"

#include <cmath>

namespace velorin::test
{
/**
    The editor fixture with the tabs and slice editors in reach: loop 3 in edit with the 1/8 grid
    picked in the snap box (so every untouched slice editor has eight slices), and loops 1 and 5
    selected with it (the linked loops).
*/
class SliceEditingTest : public EditorTest
{
protected:
    SliceEditingTest()
    {
        wavelens().getActiveSnapModeParameter()->getValue()->setString ("1/8");
        editLoop (1);
        ctrlClick (5);
        ctrlClick (editedLoop); // the last Ctrl-click puts its loop in edit
        pumpMessagesFor (20);
    }

    static constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** The tab with the label; fails the test when there is none. */
    WavelensTab& tab (const juce::String& label)
    {
        for (auto* t : wavelens().getTabs())
            if (t->getText() == label)
                return *t;

        ADD_FAILURE() << "no tab " << label;
        return *wavelens().getTabs().getFirst();
    }

    /** The point at the angle (radians clockwise from twelve) and share of the tabs' radius, in
        the Wavelens component's coordinates. */
    juce::Point<float> tabRingPoint (double angle, double radiusShare)
    {
        const auto square = wavelens().getTabs().getFirst()->getBounds().toFloat();
        const double radius = square.getWidth() * 0.5 * radiusShare;
        return { (float) (square.getCentreX() + radius * std::sin (angle)), (float) (square.getCentreY() - radius * std::cos (angle)) };
    }

    /** A click on the tab's segment, as the pointer gives it. */
    void clickTab (const juce::String& label) { gesture (wavelens(), { tabRingPoint (tab (label).getAngle(), 0.95) }); }

    SliceModeEditor& sliceEditor (const juce::String& path)
    {
        for (auto* editor : wavelens().getSliceEditors())
            if (editor->getParameterPath() == path)
                return *editor;

        ADD_FAILURE() << "no slice editor " << path;
        return *wavelens().getSliceEditors().getFirst();
    }

    /** The point in the sector (a fraction moves it off the sector's middle) at the bar length,
        in the Wavelens component's coordinates. */
    juce::Point<float> slicePoint (SliceModeEditor& editor, double sector, int count, double barLength)
    {
        const double w = editor.getWidth(), outer = w * 0.83 / 2.0, inner = w * 0.12 / 2.0;
        const double distance = inner + outer * 0.025 + barLength * (outer - inner);
        const double angle = twoPi * (sector + 0.5) / count;
        const juce::Point<float> local ((float) (w / 2.0 + distance * std::sin (angle)),
                                        (float) (editor.getHeight() / 2.0 - distance * std::cos (angle)));
        return wavelens().getLocalPoint (&editor, local);
    }

    /** The bar length that the point (Wavelens coordinates) stands for in the editor. */
    double barLengthAt (SliceModeEditor& editor, juce::Point<float> point)
    {
        const auto local = editor.getLocalPoint (&wavelens(), point);
        const double w = editor.getWidth(), outer = w * 0.83 / 2.0, inner = w * 0.12 / 2.0;
        const double distance = local.getDistanceFrom ({ (float) (w / 2.0), (float) (editor.getHeight() / 2.0) });
        return juce::jlimit (0.0, 1.0, (distance - inner - outer * 0.025) / (outer - inner));
    }

    /** The entries of a value list as numbers. */
    juce::Array<double> listOf (const juce::String& path)
    {
        juce::Array<double> values;

        for (auto* entry : parameter (path).getValueList()->getValues())
            values.add (entry->getFloat());

        return values;
    }
};
} // namespace velorin::test
