#pragma once

#include "params/ChangeStrategies.h"
#include "params/DefaultValueConverter.h"
#include "params/Parameters.h"

/**
    Shows a snap mode as "1/n" and 1024 as "Off"; reads "Off", "n" or "1/n" back. A text without
    a positive number after its first "/" (or at all) is refused with status 1.
*/
class SnapModeValueConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    /** The mode value that means "no grid": a grid so fine that it snaps to nothing audible. */
    static constexpr int offMode = 1024;

    int intToString (const int& in, juce::String& out) override;
    int stringToInt (const juce::String& in, int& out) override;
};

/**
    Makes every pair of snap-mode and snap-times parameters of the engine and keeps each pair's
    grid up to date: mode n gives the snap times j / n for j = 0 .. n (n + 1 points from 0 to 1).
    The loop range's mode ("loopSnapMode") also offers "Off" (1024); every other mode offers
    1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48 and 64. New modes start at 16.

    Threads: createSnapParameters runs while loops and chains are built (message thread). The grid
    is rebuilt on the thread that writes a mode, inside the write (a synchronous listener); that
    thread allocates, so modes are not written on the audio thread. Readers on the audio thread
    compute the grid from the mode (getSnapTime) instead of walking the times list, which may be
    being rebuilt. The factory's own list of pairs is guarded by a lock held only for lookups.
*/
class SnapParameterFactory : public juce::ReferenceCountedObject,
                             public kvoxControllableAPI::ParameterChangeListener
{
public:
    SnapParameterFactory() = default;
    ~SnapParameterFactory() override;

    struct SnapParameters
    {
        kvoxControllableAPI::ParameterDefPtr times, mode;
    };

    /** A new pair (times: transient-use double list; mode: int 16 with its choices and grid). */
    SnapParameters createSnapParameters (const juce::String& timesName, const juce::String& modeName);

    /** Rebuilds the grid of a mode made here. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Snap time j of a grid of n divisions (j / n); lock- and allocation-free. */
    static double getSnapTime (int j, int n) noexcept { return n > 0 ? (double) j / (double) n : 0.0; }

    /** The modes offered, "Off" excluded. */
    static const int* getModeList (int& count) noexcept;

    /** Number of pairs made so far. */
    int getNumPairs() const;

private:
    juce::CriticalSection pairsLock;
    kvoxControllableAPI::ParameterArray modes, times;
};

using SnapParameterFactoryPtr = juce::ReferenceCountedObjectPtr<SnapParameterFactory>;
