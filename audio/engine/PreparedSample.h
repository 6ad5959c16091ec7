#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

class SamplePoolManager;

/**
    A sample's audio ready to be played: the forward buffer, the same audio back to front, and a
    512-pair minimum/maximum overview of each. Loaded unchanged from its source or rendered for a
    loop, it is found in the sample pool under its key (SamplePoolManager) and never changes after
    construction.

    Reference counting is the framework's protocol (incReferenceCount / decReferenceCount…), so
    ReferenceCountedObjectPtr holds it, plus tryIncReferenceCount: the pool holds no reference of
    its own, and a lookup that meets a sample whose last reference is just being dropped must not
    bring it back to life.

    Threads: the buffers and overviews are read from any thread. Construction and destruction
    allocate and take the pool lock: never on the audio thread (its owners hand their last
    reference to the preparation thread instead).
*/
class PreparedSample
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PreparedSample>;
    using Buffer = juce::AudioBuffer<float>;

    /** Sections of each overview. */
    static constexpr int overviewSize = 512;

    /** Takes both buffers and registers itself in the pool under the key (pool may be null). */
    PreparedSample (const juce::String& key, SamplePoolManager* pool, std::unique_ptr<Buffer> forward,
                    std::unique_ptr<Buffer> reversed);

    /** An unpooled sample: no key, no registration. */
    PreparedSample (std::unique_ptr<Buffer> forward, std::unique_ptr<Buffer> reversed);

    /** Takes its entry out of its pool (under the pool lock), then frees the buffers. */
    virtual ~PreparedSample();

    const juce::String& getKey() const noexcept { return key; }
    const Buffer& getForwardBuffer() const noexcept { return *forward; }
    const Buffer& getReversedBuffer() const noexcept { return *reversed; }
    SamplePoolManager* getPool() const noexcept { return pool; }

    /** 512 consecutive (minimum, maximum) pairs: 1024 floats. */
    const float* getForwardOverview() const noexcept { return forwardOverview; }
    const float* getReversedOverview() const noexcept { return reversedOverview; }

    /** Marks an unprocessed sample that a loop plays as it is as worth the disk cache, as a
        render is (decoding and converting it again costs more than reading it back). Any
        thread; only the flag changes, never the audio. */
    void keepOnDisk() noexcept { keptOnDisk.store (true, std::memory_order_relaxed); }

    /** Whether keepOnDisk was called. */
    bool isKeptOnDisk() const noexcept { return keptOnDisk.load (std::memory_order_relaxed); }

    /** Fills 512 (minimum, maximum) pairs over channels 0 and 1 of the buffer. */
    static void computeSampleOverview (const Buffer& buffer, float* pairs) noexcept;

    void incReferenceCount() noexcept { refCount.fetch_add (1, std::memory_order_relaxed); }

    /** Drops a reference; true when it was the last one (the caller then deletes). */
    bool decReferenceCountWithoutDeleting() noexcept { return refCount.fetch_sub (1, std::memory_order_acq_rel) == 1; }

    void decReferenceCount() noexcept
    {
        if (decReferenceCountWithoutDeleting())
            delete this;
    }

    /** Adds a reference unless the count already reached zero (the sample is being destroyed). */
    bool tryIncReferenceCount() noexcept;

    int getReferenceCount() const noexcept { return refCount.load (std::memory_order_acquire); }

private:
    void computeOverviews() noexcept;

    std::atomic<int> refCount { 0 };
    std::atomic<bool> keptOnDisk { false };
    const juce::String key;
    std::unique_ptr<Buffer> forward, reversed;
    float forwardOverview[2 * overviewSize] {};
    float reversedOverview[2 * overviewSize] {};
    SamplePoolManager* const pool;

    JUCE_DECLARE_NON_COPYABLE (PreparedSample)
};
