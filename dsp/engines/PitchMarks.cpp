#include "dsp/engines/PitchMarks.h"

#include "dsp/engines/EngineResults.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
constexpr int recordAlignment = 8;

PitchMarkRecord* allocateRecords (int n)
{
    return static_cast<PitchMarkRecord*> (kvoxfAllocate (sizeof (PitchMarkRecord) * static_cast<size_t> (n > 0 ? n : 1),
                                                         recordAlignment));
}
} // namespace

int CPitchMarksIf::createInstance (CPitchMarksIf** out)
{
    return createEngineObject<CPitchMarks> (out);
}

int CPitchMarksIf::destroyInstance (CPitchMarksIf* marks)
{
    delete marks;
    return errOk;
}

CPitchMarks::CPitchMarks() = default;

CPitchMarks::~CPitchMarks()
{
    kvoxfFree (records);
}

int CPitchMarks::reset()
{
    if (records != nullptr && capacity > 0)
        std::memset (static_cast<void*> (records), 0, sizeof (PitchMarkRecord) * static_cast<size_t> (capacity));
    count = 0;
    return errOk;
}

int CPitchMarks::keepLast (int n)
{
    n = n < 0 ? 0 : (n > count ? count : n);
    if (n > 0 && n < count)
        std::memmove (static_cast<void*> (records), records + (count - n), sizeof (PitchMarkRecord) * static_cast<size_t> (n));
    count = n;
    return errOk;
}

int CPitchMarks::init (int newCapacity)
{
    if (allocated)
        return errNotAvailable;
    if (newCapacity < 0)
        return errInvalidArgument;
    try
    {
        records = allocateRecords (newCapacity);
    }
    catch (const std::bad_alloc&)
    {
        return errOutOfMemory;
    }
    std::memset (static_cast<void*> (records), 0, sizeof (PitchMarkRecord) * static_cast<size_t> (newCapacity));
    capacity = newCapacity;
    count = 0;
    allocated = true;
    return errOk;
}

int CPitchMarks::getMarks (PitchMarkRecord** out)
{
    if (out != nullptr)
        *out = records;
    return count;
}

int CPitchMarks::setMarks (const PitchMarkRecord* newRecords, int n)
{
    if (n < 0 || (n > 0 && newRecords == nullptr))
        return errInvalidArgument;

    if (allocated)
    {
        kvoxfFree (records);
        records = nullptr;
        allocated = false;
        capacity = n;
    }
    else
    {
        if (capacity == 0)
            capacity = n;
        if (capacity != n)
            return errInvalidArgument;
    }

    try
    {
        records = allocateRecords (capacity);
    }
    catch (const std::bad_alloc&)
    {
        capacity = 0;
        count = 0;
        return errOutOfMemory;
    }
    if (n > 0)
        std::memcpy (static_cast<void*> (records), newRecords, sizeof (PitchMarkRecord) * static_cast<size_t> (n));
    count = capacity;
    allocated = true;
    return errOk;
}

int CPitchMarks::addMarkWithPeriod (int position, float confidence, float energy, float transient, float spread,
                                    float period)
{
    if (count >= capacity)
    {
        // Grows by one record, as callers that prune their list never reach this.
        const int grown = count + 1;
        auto* bigger = static_cast<PitchMarkRecord*> (
            records == nullptr ? allocateRecords (grown)
                               : kvoxfReallocate (records, sizeof (PitchMarkRecord) * static_cast<size_t> (grown),
                                                  recordAlignment));
        records = bigger;
        capacity = grown;
        allocated = true;
    }
    records[count++] = { position, energy, transient, confidence, spread, period };
    return errOk;
}

int CPitchMarks::addMark (int position, float confidence, float energy, float transient, float spread)
{
    return addMarkWithPeriod (position, confidence, energy, transient, spread, 0.0f);
}

int CPitchMarks::removeLastMark()
{
    if (count > 0)
        --count;
    return errOk;
}

int CPitchMarks::getLastMarkPosition() const
{
    return count > 0 ? records[count - 1].position : -1;
}

int CPitchMarks::getMarkPosition (int index) const
{
    return isValid (index) ? records[index].position : -1;
}

int CPitchMarks::getMarkDistance (int index) const
{
    if (! isValid (index) || index == count - 1)
        return -1;
    return records[index + 1].position - records[index].position;
}

int CPitchMarks::getMarkPeriod (int index) const
{
    return isValid (index) ? static_cast<int> (records[index].period) : -1;
}

float CPitchMarks::getTransient (int index) const { return isValid (index) ? records[index].transient : -1.0f; }
float CPitchMarks::getEnergy (int index) const { return isValid (index) ? records[index].energy : -1.0f; }
float CPitchMarks::getConfidence (int index) const { return isValid (index) ? records[index].confidence : -1.0f; }
float CPitchMarks::getSpread (int index) const { return isValid (index) ? records[index].spread : -1.0f; }

int CPitchMarks::findNearestMark (int start, int position) const
{
    if (count <= 1 || start < 0 || start >= count - 1)
        return -1;
    auto distanceTo = [this, position] (int i) { return std::llabs (static_cast<long long> (records[i].position) - position); };
    int best = start;
    long long bestDistance = distanceTo (start);
    for (int i = start + 1; i < count; ++i)
    {
        const long long d = distanceTo (i);
        if (d >= bestDistance)
            return best;
        best = i;
        bestDistance = d;
    }
    return count - 1;
}

int CPitchMarks::findMarkBeyond (int& index, int range) const
{
    if (! isValid (index))
        return -1;
    const long long limit = static_cast<long long> (records[index].position) + range;
    for (int i = index; i < count; ++i)
    {
        if (records[i].position > limit)
        {
            const int distance = records[i].position - records[index].position;
            index = i;
            return distance;
        }
    }
    return -1;
}
