/*
 * Checks a list of pitch marks through its public interface: searching, reading single fields,
 * growing, trimming and replacing the whole list. The tests get their lists from makeMarks, which
 * creates an instance, initialises it and appends marks in rising position order, and the smart
 * pointer it returns destroys the instance at scope end. Lookups that find nothing answer -1,
 * while creating, initialising and replacing report a result code.
 */
#include "dsp/engines/EngineResults.h"
#include "dsp/engines/PitchMarks.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct MarksDeleter
{
    void operator() (CPitchMarksIf* marks) const { CPitchMarksIf::destroyInstance (marks); }
};
using MarksPtr = std::unique_ptr<CPitchMarksIf, MarksDeleter>;

// The values are staggered so that a mixed-up field shows: mark 1 gets confidence 10, energy 11,
// transient 12, spread 13 and period 14.5.
MarksPtr makeMarks (std::initializer_list<int> positions)
{
    CPitchMarksIf* raw = nullptr;
    EXPECT_EQ (CPitchMarksIf::createInstance (&raw), errOk);
    MarksPtr marks (raw);
    EXPECT_EQ (marks->init (4), errOk);
    float value = 0.0f;
    for (int p : positions)
    {
        marks->addMarkWithPeriod (p, value, value + 1.0f, value + 2.0f, value + 3.0f, value + 4.5f);
        value += 10.0f;
    }
    return marks;
}
} // namespace

TEST (PitchMarks, SearchesFollowTheNearestAndBeyondRules)
{
    auto marks = makeMarks ({ 0, 100, 200, 300 });

    struct NearestCase { int start, position, expected; };
    const NearestCase nearest[] = {
        { 0, 150, 1 },    // equal distances to 100 and 200: the earlier mark
        { 0, 160, 2 },
        { 0, 5000, 3 },   // the walk reaches the end
        { 1, 0, 1 },      // the walk only goes forward: the start is kept
        { 2, 300, 3 },
        { 3, 300, -1 },   // start at the last mark
        { -1, 0, -1 },
    };
    for (const auto& c : nearest)
        EXPECT_EQ (marks->findNearestMark (c.start, c.position), c.expected) << c.start << " " << c.position;

    // The index is passed by reference. A hit returns the position and moves the index to that
    // mark; a miss returns -1 and leaves the index where it was.
    int index = 0;
    EXPECT_EQ (marks->findMarkBeyond (index, 150), 200);
    EXPECT_EQ (index, 2);
    index = 1;
    EXPECT_EQ (marks->findMarkBeyond (index, 500), -1);
    EXPECT_EQ (index, 1);

    // A lone mark is also the last one, so there is nothing to walk to and even an exact position
    // gives -1.
    auto single = makeMarks ({ 0 });
    EXPECT_EQ (single->findNearestMark (0, 0), -1);
}

TEST (PitchMarks, AccessorsAnswerMinusOneOutsideTheList)
{
    auto marks = makeMarks ({ 10, 40, 100 });
    EXPECT_EQ (marks->getMarkDistance (0), 30);
    // A distance needs a following mark, so the last index fails here although it is valid for the
    // other accessors.
    EXPECT_EQ (marks->getMarkDistance (2), -1);
    EXPECT_EQ (marks->getMarkPeriod (1), 14);   // 14.5 truncated
    EXPECT_FLOAT_EQ (marks->getConfidence (1), 10.0f);
    EXPECT_FLOAT_EQ (marks->getEnergy (1), 11.0f);
    EXPECT_FLOAT_EQ (marks->getTransient (1), 12.0f);
    EXPECT_FLOAT_EQ (marks->getSpread (1), 13.0f);
    EXPECT_EQ (marks->getLastMarkPosition(), 100);

    // One below and one above the valid indices 0 to 2.
    for (int bad : { -1, 3 })
    {
        EXPECT_EQ (marks->getMarkPosition (bad), -1);
        EXPECT_EQ (marks->getMarkDistance (bad), -1);
        EXPECT_EQ (marks->getMarkPeriod (bad), -1);
        EXPECT_FLOAT_EQ (marks->getTransient (bad), -1.0f);
        EXPECT_FLOAT_EQ (marks->getEnergy (bad), -1.0f);
        EXPECT_FLOAT_EQ (marks->getConfidence (bad), -1.0f);
        EXPECT_FLOAT_EQ (marks->getSpread (bad), -1.0f);
    }
}

TEST (PitchMarks, ListGrowsKeepsItsTailAndIsReplacedByCopies)
{
    auto marks = makeMarks ({ 0, 1, 2, 3, 4, 5 });   // beyond the capacity of 4
    EXPECT_EQ (marks->getNumMarks(), 6);
    // A list that is already initialised refuses a second init.
    EXPECT_EQ (marks->init (8), errNotAvailable);

    // The kept tail moves to the front: marks 4 and 5 are then found at indices 0 and 1.
    marks->keepLast (2);
    ASSERT_EQ (marks->getNumMarks(), 2);
    EXPECT_EQ (marks->getMarkPosition (0), 4);
    EXPECT_EQ (marks->getMarkPosition (1), 5);

    marks->removeLastMark();
    EXPECT_EQ (marks->getLastMarkPosition(), 4);
    marks->reset();
    EXPECT_EQ (marks->getNumMarks(), 0);
    EXPECT_EQ (marks->getLastMarkPosition(), -1);
    // Removing from an empty list must be harmless and not drive the count to -1.
    marks->removeLastMark();
    EXPECT_EQ (marks->getNumMarks(), 0);

    const PitchMarkRecord records[3] = { { 7, 0, 0, 0, 0, 0 }, { 9, 0, 0, 0, 0, 0 }, { 20, 0, 0, 0, 0, 0 } };
    EXPECT_EQ (marks->setMarks (records, 3), errOk);
    PitchMarkRecord* stored = nullptr;
    EXPECT_EQ (marks->getMarks (&stored), 3);
    EXPECT_EQ (stored[2].position, 20);
    // A null source with a non-zero count is rejected.
    EXPECT_EQ (marks->setMarks (nullptr, 2), errInvalidArgument);
}
