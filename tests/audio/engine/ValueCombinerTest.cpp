/*
 * Checks how the combiners turn slice, base and fine values into one target value held inside a
 * range. Each test sets up parameter handles, hands their values to a combiner, changes inputs
 * through the handles and reads the result from the target. The product, sum and filter combiners
 * recompute by themselves when an input changes, while the resampling test calls update() after
 * changing its mode or tempo. Combiners are declared after the handles they use, so they are
 * destroyed first.
 */
#include "audio/engine/ValueCombiners.h"
#include "params/ParameterHandles.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using kvoxControllableHandle::FloatParamDefHandle;
using kvoxControllableHandle::IntParamDefHandle;

struct CountingListener : kvoxControllableAPI::ParameterChangeListener
{
    void parameterChanged (kvoxControllableAPI::ParameterPtr) override { ++calls; }
    int calls = 0;
};

/** Slice, base and fine inputs and a target with a range. */
struct Inputs
{
    // The limits are set before a combiner can be built on the target, which matters for the
    // filter combiner because it takes its range at construction. The fine value starts at 1, the
    // neutral factor of a product.
    Inputs (double lo, double hi)
    {
        target.minimum.set (lo);
        target.maximum.set (hi);
        fine.value.set (1.0);
    }

    FloatParamDefHandle slice { "x.slices" }, base { "x.xyMode" }, fine { "x.fine" }, target { "x" };
};
} // namespace

TEST (ValueCombiners, CombineAndClampToTheTargetRange)
{
    // withFine decides whether the combiner gets the fine value or null; f is written to the
    // handle either way.
    struct Case
    {
        const char* kind;
        bool withFine;
        double s, m, f, expected;
    };

    // The second row gives 2 * 1.5 * 1 = 3 and is cut to 2; the sums 1.3 and -1.3 are cut to 1 and
    // -1. The filter row is a product too, 0.5 * 0.5 = 0.25.
    for (const auto& c : { Case { "multiply", true, 1.5, 0.5, 1.0, 0.75 }, Case { "multiply", true, 2.0, 1.5, 1.0, 2.0 },
                           Case { "multiply", true, 1.0, 1.0, 0.5, 0.5 }, Case { "multiply", false, 0.0, 1.0, 7.0, 0.0 },
                           Case { "add", false, 0.5, 0.8, 0.0, 1.0 }, Case { "add", false, -0.5, -0.8, 0.0, -1.0 },
                           Case { "add", true, 0.1, 0.2, 0.3, 0.6 }, Case { "filter", false, 0.5, 0.5, 0.0, 0.25 } })
    {
        const bool balance = juce::String (c.kind) == "add";
        Inputs in (balance ? -1.0 : 0.0, balance ? 1.0 : 2.0);
        auto* fine = c.withFine ? in.fine.def->getValue() : nullptr;
        std::unique_ptr<FloatValueCombiner> combiner;

        if (juce::String (c.kind) == "multiply")
            combiner = std::make_unique<MultiplyingValueCombiner> (in.slice.def->getValue(), in.base.def->getValue(),
                                                                   in.target.def->getValue(), fine);
        else if (balance)
            combiner = std::make_unique<AddingValueCombiner> (in.slice.def->getValue(), in.base.def->getValue(),
                                                              in.target.def->getValue(), fine);
        else
            combiner = std::make_unique<FilterValueCombiner> (in.slice.def->getValue(), in.base.def->getValue(),
                                                              in.target.def->getValue());

        in.fine.value.set (c.f);
        in.base.value.set (c.m);
        in.slice.value.set (c.s); // each input change recomputes; the last one settles it
        // The tolerance is needed because 0.1 + 0.2 + 0.3 is not exactly 0.6 in binary floating
        // point.
        EXPECT_NEAR (in.target.get(), c.expected, 1e-12) << c.kind << " " << c.s << " " << c.m;
    }
}

TEST (ValueCombiners, FilterKeepsItsConstructionRangeOthersFollowTheTarget)
{
    Inputs filter (20.0, 20000.0), gain (0.0, 2.0);
    FilterValueCombiner filterCombiner (filter.slice.def->getValue(), filter.base.def->getValue(), filter.target.def->getValue());
    MultiplyingValueCombiner gainCombiner (gain.slice.def->getValue(), gain.base.def->getValue(), gain.target.def->getValue(),
                                           nullptr);

    // Both maximums drop after construction. The filter still clamps to 20000, so 5000 * 1 passes
    // whole, while the gain product 1.5 * 1 is cut to the new maximum of 1.
    filter.target.maximum.set (1000.0);
    gain.target.maximum.set (1.0);
    filter.base.value.set (5000.0);
    filter.slice.value.set (1.0);
    gain.base.value.set (1.5);
    gain.slice.value.set (1.0);

    EXPECT_DOUBLE_EQ (filter.target.get(), 5000.0);
    EXPECT_DOUBLE_EQ (gain.target.get(), 1.0);
}

TEST (ValueCombiners, AnUnchangedResultInformsNobody)
{
    Inputs in (0.0, 2.0);
    MultiplyingValueCombiner combiner (in.slice.def->getValue(), in.base.def->getValue(), in.target.def->getValue(),
                                       in.fine.def->getValue());
    in.base.value.set (1.0);
    in.slice.value.set (4.0);
    EXPECT_DOUBLE_EQ (in.target.get(), 2.0);

    CountingListener listener;
    // Added only once the target has settled at 2, so the set-up changes above are not counted.
    in.target.def->addListener (&listener, true);
    in.slice.value.set (5.0); // clamped to 2 again: the same result
    EXPECT_EQ (listener.calls, 0);
    // The product is now 1, which differs from 2. The count is read straight after the set, so the
    // listener must be called before set returns.
    in.slice.value.set (1.0);
    EXPECT_EQ (listener.calls, 1);
    in.target.def->removeListener (&listener, true);
}

TEST (ValueCombiners, PitchSpeedKeepsTheMasterTempo)
{
    Inputs in (0.125, 8.0);
    IntParamDefHandle mode ("resamplingMode");
    FloatParamDefHandle sourceBpm ("sourceBpm"), relativeBpm ("relativeBpm"), masterBpm ("masterBpm");
    sourceBpm.value.set (120.0);
    relativeBpm.value.set (1.0);
    masterBpm.value.set (90.0);
    mode.value.set (2);
    in.slice.value.set (1.0);
    in.base.value.set (1.0);

    ResamplingValueCombiner combiner (in.slice.def->getValue(), in.base.def->getValue(), in.target.def->getValue(),
                                      in.fine.def->getValue(),
                                      { mode.def, sourceBpm.def, relativeBpm.def, masterBpm.def });
    combiner.update();
    EXPECT_DOUBLE_EQ (in.target.get(), 1.0); // Looped: the plain product

    // Mode 3 scales the product by master tempo over source tempo, here 90 / 120 = 0.75 with the
    // relative tempo at 1.
    mode.value.set (3);
    combiner.update(); // the mode and tempo listeners run on the message thread; update stands in
    EXPECT_DOUBLE_EQ (in.target.get(), 0.75);

    sourceBpm.value.set (0.0); // no tempo known: factor 1
    combiner.update();
    EXPECT_DOUBLE_EQ (in.target.get(), 1.0);
}
