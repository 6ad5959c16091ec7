/*
 * Tests how a snap mode, a number of divisions, is shown as text and turned into a grid of times
 * from 0 to 1. The factory makes the mode and the times as a pair: setting the mode rebuilds the
 * list of times and informs its listeners once. Text that cannot be read as a mode changes
 * neither.
 */
#include "audio/engine/SnapParameterFactory.h"

#include <gtest/gtest.h>

namespace
{
struct CountingListener : kvoxControllableAPI::ParameterChangeListener
{
    void parameterChanged (kvoxControllableAPI::ParameterPtr) override { ++calls; }
    int calls = 0;
};

std::vector<double> gridOf (kvoxControllableAPI::Parameter& times)
{
    std::vector<double> grid;

    for (auto* v : times.getValueList()->getValues())
        grid.push_back (v->getFloat());

    return grid;
}
} // namespace

TEST (SnapModeValueConverter, ShowsAndReadsModes)
{
    SnapModeValueConverter converter;
    juce::String text;
    converter.intToString (16, text);
    EXPECT_EQ (text, "1/16");
    converter.intToString (1024, text);
    EXPECT_EQ (text, "Off");

    struct Case
    {
        const char* text;
        int status, value;
    };

    // The number after the slash decides, so "3/4" gives 4. Zero, negative, non-numeric and empty
    // input is refused with status 1.
    for (const auto& c : { Case { "16", 0, 16 }, Case { "1/16", 0, 16 }, Case { "Off", 0, 1024 }, Case { "3/4", 0, 4 },
                           Case { "1/0", 1, -7 }, Case { "abc", 1, -7 }, Case { "1/-2", 1, -7 }, Case { "", 1, -7 } })
    {
        // No accepted text gives -7, so finding it afterwards shows that refused text left the
        // output untouched.
        int value = -7;
        EXPECT_EQ (converter.stringToInt (c.text, value), c.status) << c.text;
        EXPECT_EQ (value, c.value) << c.text;
    }
}

TEST (SnapParameterFactory, NewPairStartsAtSixteenWithAFullGrid)
{
    SnapParameterFactoryPtr factory (new SnapParameterFactory());
    auto pair = factory->createSnapParameters ("gain.snapTimes", "gain.snapMode");

    EXPECT_EQ (pair.mode->getValue()->getInt(), 16);
    EXPECT_EQ (pair.mode->getDefaultValue()->getInt(), 16);
    EXPECT_EQ (pair.mode->getValue()->getString(), "1/16");

    const auto grid = gridOf (*pair.times);
    // Sixteen divisions need seventeen points, since both 0 and 1 are on the grid.
    ASSERT_EQ (grid.size(), 17u);

    for (size_t j = 0; j < grid.size(); ++j)
        EXPECT_DOUBLE_EQ (grid[j], (double) j / 16.0);

    // A slice grid offers no "Off".
    EXPECT_EQ (pair.mode->getValueList()->size(), 12);
}

TEST (SnapParameterFactory, LoopRangeOffersOffAndAChangeInformsTheTimesOnce)
{
    SnapParameterFactoryPtr factory (new SnapParameterFactory());
    auto pair = factory->createSnapParameters ("loopSnapTimes", "loopSnapMode");
    ASSERT_EQ (pair.mode->getValueList()->size(), 13);
    EXPECT_EQ (pair.mode->getValueList()->getValue (12)->getInt(), 1024);

    CountingListener listener;
    pair.times->addListener (&listener, true);

    pair.mode->getValue()->setString ("Off");
    EXPECT_EQ (gridOf (*pair.times).size(), 1025u);
    // The list grew from 17 to 1025 points, yet the listener is called once for the whole change,
    // not once per point.
    EXPECT_EQ (listener.calls, 1);

    pair.mode->getValue()->setString ("1/3");
    const auto grid = gridOf (*pair.times);
    EXPECT_EQ (grid, (std::vector<double> { 0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0 }));
    EXPECT_EQ (listener.calls, 2);

    // Refused text leaves the mode and the grid alone.
    EXPECT_NE (pair.mode->getValue()->setString ("abc"), 0);
    EXPECT_EQ (pair.mode->getValue()->getInt(), 3);
    EXPECT_EQ (listener.calls, 2);

    // The listener is a local declared after the pair, so it is destroyed first; it must be taken
    // off before the times could call it again.
    pair.times->removeListener (&listener, true);
}
