#pragma once

#include "dsp/foundation/VectorAllocated.h"

#include <cstdint>

/** One pitch mark: where it lies and what the analysis measured for the segment before it. */
struct PitchMarkRecord
{
    int32_t position;   ///< absolute input sample index
    float energy;       ///< mean square of the samples from the previous mark to this one
    float transient;    ///< transient strength 0 .. 1
    float confidence;   ///< pitch confidence in dB (12 or 0 without a tracker)
    float spread;       ///< spectral-peak spread of the tracker, else 0
    float period;       ///< the period found for the mark, 0 for marks placed without a search
};

/**
    The list of pitch marks an analysis appends to and a synthesis reads: a contiguous array of
    records with strictly increasing positions.

    Invalid indices give -1 (or -1.0 for the float accessors). Real time: only init, setMarks and
    an add beyond the capacity allocate; the engines init for 2048 marks and prune with keepLast,
    so their audio thread never grows it. One thread at a time.
*/
class CPitchMarksIf : public VectorAllocated
{
public:
    /** Sets *out to null, then makes an empty list (capacity 0); 0 or errOutOfMemory. */
    static int createInstance (CPitchMarksIf** out);
    /** Deletes a non-null list; 0. */
    static int destroyInstance (CPitchMarksIf* marks);

    virtual ~CPitchMarksIf() = default;

    /** Zeroes every allocated record; count = 0. */
    virtual int reset() = 0;
    /** Moves the last n records to the front; count = n (n clamped to 0 .. count). */
    virtual int keepLast (int n) = 0;
    /** Allocates capacity records: errNotAvailable when already allocated, errInvalidArgument
        for a negative capacity, errOutOfMemory on failure. */
    virtual int init (int capacity) = 0;
    /** Points *records at the array (when records is not null); returns the count. */
    virtual int getMarks (PitchMarkRecord** records) = 0;
    virtual int getNumMarks() const = 0;
    /** Replaces the list by a copy of n records (see the class's documentation of capacity). */
    virtual int setMarks (const PitchMarkRecord* records, int n) = 0;
    /** Appends a record, growing the array by one record when it is full. */
    virtual int addMarkWithPeriod (int position, float confidence, float energy, float transient, float spread,
                                   float period) = 0;
    /** addMarkWithPeriod with period 0. */
    virtual int addMark (int position, float confidence, float energy, float transient, float spread) = 0;
    /** Drops the last record when there is one. */
    virtual int removeLastMark() = 0;
    /** Position of the last record, -1 when empty. */
    virtual int getLastMarkPosition() const = 0;
    virtual int getMarkPosition (int index) const = 0;
    /** position (index + 1) - position (index); -1 for the last record. */
    virtual int getMarkDistance (int index) const = 0;
    /** The record's period truncated to an integer. */
    virtual int getMarkPeriod (int index) const = 0;
    virtual float getTransient (int index) const = 0;
    virtual float getEnergy (int index) const = 0;
    virtual float getConfidence (int index) const = 0;
    virtual float getSpread (int index) const = 0;
    /** Walks forward from start while the distance to position strictly decreases and returns
        the last index of the walk (of two equal distances the earlier mark); -1 when the list
        holds at most one mark, start is negative or start >= count - 1. */
    virtual int findNearestMark (int start, int position) const = 0;
    /** The first mark i >= index lying more than range beyond position (index): index = i and
        the distance from the entry mark is returned; -1 (index unchanged) when there is none. */
    virtual int findMarkBeyond (int& index, int range) const = 0;
};

/** The list behind CPitchMarksIf. */
class CPitchMarks final : public CPitchMarksIf
{
public:
    CPitchMarks();
    ~CPitchMarks() override;

    int reset() override;
    int keepLast (int n) override;
    int init (int capacity) override;
    int getMarks (PitchMarkRecord** records) override;
    int getNumMarks() const override { return count; }
    int setMarks (const PitchMarkRecord* records, int n) override;
    int addMarkWithPeriod (int position, float confidence, float energy, float transient, float spread,
                           float period) override;
    int addMark (int position, float confidence, float energy, float transient, float spread) override;
    int removeLastMark() override;
    int getLastMarkPosition() const override;
    int getMarkPosition (int index) const override;
    int getMarkDistance (int index) const override;
    int getMarkPeriod (int index) const override;
    float getTransient (int index) const override;
    float getEnergy (int index) const override;
    float getConfidence (int index) const override;
    float getSpread (int index) const override;
    int findNearestMark (int start, int position) const override;
    int findMarkBeyond (int& index, int range) const override;

    int getCapacity() const noexcept { return capacity; }

private:
    CPitchMarks (const CPitchMarks&) = delete;
    CPitchMarks& operator= (const CPitchMarks&) = delete;

    bool isValid (int index) const noexcept { return index >= 0 && index < count; }

    int capacity = 0;
    int count = 0;
    PitchMarkRecord* records = nullptr;
    bool allocated = false;
};
