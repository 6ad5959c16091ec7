#pragma once

#include "audio/sources/CorvelAudioChain.h"

#include <array>

class RingBuffer;

namespace kvoxControllableAudio
{
/**
    A pitch-correcting chain that remembers its most recent output of channels 0 and 1 in rings
    and can replay it: after rewind (n) the next blocks deliver, sample for sample, the last n
    samples it delivered, then it continues rendering where it had stopped. Replayed samples are not remembered again.

    Everything runs on the rendering thread; the rings are made by setMemorySize (not while
    rendering), so rendering, rewind and discardMemory allocate nothing.
*/
class MemorizingAudioChain : public CorvelAudioChain
{
public:
    /** The chain with the strategy and a memory of at least memorySize samples (0: none). */
    MemorizingAudioChain (kvoxControllableLib::ForwardingStrategy* strategy, int memorySize);
    ~MemorizingAudioChain() override;

    /** Replays what rewind asked for, renders the rest and remembers it. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Makes rings of the smallest power of two not below n samples (none for n ≤ 0); the count
        of remembered samples stays. */
    void setMemorySize (int n);
    int getMemorySize() const noexcept { return memorySize; }

    /** Remembered samples waiting to be replayed. */
    int getPendingReplaySamples() const noexcept;
    int getReadIndex() const noexcept;
    int getWriteIndex() const noexcept;

    /** Moves the replay position n samples back; ignored unless 0 < n ≤ what is remembered. */
    void rewind (int n);

    /** Forgets the history: nothing is replayed, memoryDiscarded (min (n, remembered)). */
    void discardMemory (int n);

    /** Told how many remembered samples discardMemory dropped; empty here. */
    virtual void memoryDiscarded (int samples);

    int getMemorisedSamples() const noexcept { return memorised; }

private:
    void deleteRings();

    int memorySize = 0;
    int memorised = 0;
    std::array<RingBuffer*, 2> rings {};
};
} // namespace kvoxControllableAudio
