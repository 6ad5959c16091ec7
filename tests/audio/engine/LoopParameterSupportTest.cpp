/*
 * Checks a listener that keeps the stretch type, the offline mode and the resampling mode in step,
 * and a provider that computes a value from a list of slice ratios. The listener tests write one
 * parameter, pump messages until the follow-up writes have settled, and read the others. The
 * provider is read straight after its list changes, with no pumping.
 */
#include "LoopTestSupport.h"

#include "audio/engine/LoopParameterSupport.h"
#include "tests/common/TestSupport.h"

using namespace velorin::test;

namespace
{
/** Stand-ins for the three menus: the offline stretch modes, the type list with "Pitch Speed"
    third, and the resampling mode. */
struct StretchMenus
{
    StretchMenus()
    {
        for (const char* mode : { "Efficient", "Pro", "Transient" })
            procMode.choices.add (mode);

        procMode.defaultValue.set ("Pro");

        for (const char* type : { "Efficient", "Pro", "Pitch Speed", "Transient" })
            stretchType.choices.add (type);

        stretchType.defaultValue.set ("Pro");
        resamplingMode.value.set (2);
        // Created last, so the defaults and the starting mode 2 are in place before it listens.
        listener = std::make_unique<TimeStretchTypeListener> (stretchType.def, procMode.def, resamplingMode.def);
    }

    /** Lets the message-thread listener see every change (and its follow-ups) settle. */
    void settle() { pumpMessagesFor (60); }

    kvoxControllableHandle::StringParamDefHandle procMode { kvoxControllableLib::sharedStringType->createParameter ("ductaraProcMode") };
    kvoxControllableHandle::StringParamDefHandle stretchType { kvoxControllableLib::sharedStringType->createParameter ("timeStretchType") };
    kvoxControllableHandle::IntParamDefHandle resamplingMode { "resamplingMode" };
    // Declared last and so destroyed first, while the definitions it was given still exist.
    std::unique_ptr<TimeStretchTypeListener> listener;
};
} // namespace

TEST (TimeStretchTypeListener, PitchSpeedChosenAndLeftFromTheTypeMenu)
{
    StretchMenus menus;
    menus.stretchType = "Pitch Speed";
    menus.settle();
    EXPECT_EQ (menus.resamplingMode.get(), 3);
    EXPECT_EQ (menus.listener->savedResamplingMode, 2);

    menus.stretchType = "Transient";
    menus.settle();
    EXPECT_EQ (menus.stretchType.get(), "Pro"); // back to the offline mode it had
    EXPECT_EQ (menus.procMode.get(), "Pro");
    EXPECT_EQ (menus.resamplingMode.get(), 2);
}

TEST (TimeStretchTypeListener, PitchSpeedChosenAndLeftFromTheResamplingMode)
{
    StretchMenus menus;
    menus.resamplingMode = 3;
    menus.settle();
    EXPECT_EQ (menus.stretchType.get(), "Pitch Speed");
    // The change came from the resampling mode itself, and the test expects 1 to be saved here,
    // not the 2 that was set before.
    EXPECT_EQ (menus.listener->savedResamplingMode, 1);

    menus.resamplingMode = 0;
    menus.settle();
    EXPECT_EQ (menus.stretchType.get(), "Pro");
    // The saved 1 replaces the 0 that was just written.
    EXPECT_EQ (menus.resamplingMode.get(), 1);
}

TEST (TimeStretchTypeListener, OtherStretchModesAreCopiedBothWays)
{
    StretchMenus menus;
    menus.stretchType = "Transient";
    menus.settle();
    EXPECT_EQ (menus.procMode.get(), "Transient");

    menus.procMode = "Efficient";
    menus.settle();
    EXPECT_EQ (menus.stretchType.get(), "Efficient");
    // Copying between the two stretch menus leaves the resampling mode alone when Pitch Speed is
    // not involved.
    EXPECT_EQ (menus.resamplingMode.get(), 2);
}

TEST (ResamplingSliceSumProvider, SumsTheSliceLengthsAndRefusesWrites)
{
    kvoxControllableHandle::FloatParamDefHandle slices ("resamplingRatio.slices");
    kvoxControllableHandle::FloatParamDefHandle sum ("resamplingSliceSum");
    sum.value.setProvider (new ResamplingSliceSumProvider (slices.def, nullptr));

    struct Case
    {
        std::vector<double> ratios;
        double expected;
    };

    // The expected value is the mean of 1 / ratio: for 1 and 0.5 it is (1 + 2) / 2 = 1.5. An empty
    // list gives 0 and must not divide by its size.
    for (const auto& c : { Case { { 1, 1, 1, 1 }, 1.0 }, Case { { 2, 2, 2, 2 }, 0.5 }, Case { { 1, 0.5 }, 1.5 },
                           Case { {}, 0.0 } })
    {
        slices.def->getValueList()->clear();

        for (double r : c.ratios)
            slices.def->getValueList()->addFloat (r);

        EXPECT_DOUBLE_EQ (sum.get(), c.expected);
    }

    // The last case left the list empty, so a refused write still reads 0.
    sum = 3.0;
    EXPECT_DOUBLE_EQ (sum.get(), 0.0);
}
