/*
 * Owns a forward and a reversed buffer, reduces each to a fixed number of low/high pairs at
 * construction, and registers with a pool when given one. The destructor undoes that registration,
 * and references can be added only while the count is above zero.
 */
#include "audio/engine/PreparedSample.h"

#include "audio/engine/SamplePoolManager.h"

#include <cmath>

namespace
{
// Replaces a null buffer with an empty one, so the overview code can dereference both members
// unconditionally.
std::unique_ptr<PreparedSample::Buffer> orEmpty (std::unique_ptr<PreparedSample::Buffer> buffer)
{
    return buffer != nullptr ? std::move (buffer) : std::make_unique<PreparedSample::Buffer>();
}

// The nearest integer, halves to the even one (the default rounding mode).
int roundToEven (float value) noexcept
{
    return (int) std::nearbyint (value);
}
} // namespace

PreparedSample::PreparedSample (const juce::String& sampleKey, SamplePoolManager* owningPool,
                                std::unique_ptr<Buffer> forwardBuffer, std::unique_ptr<Buffer> reversedBuffer)
    : key (sampleKey), forward (orEmpty (std::move (forwardBuffer))), reversed (orEmpty (std::move (reversedBuffer))),
      pool (owningPool)
{
    // Runs before addSample so that the pool receives an object whose overviews are already
    // filled.
    computeOverviews();

    if (pool != nullptr)
        pool->addSample (key, this);
}

PreparedSample::PreparedSample (std::unique_ptr<Buffer> forwardBuffer, std::unique_ptr<Buffer> reversedBuffer)
    : forward (orEmpty (std::move (forwardBuffer))), reversed (orEmpty (std::move (reversedBuffer))), pool (nullptr)
{
    computeOverviews();
}

PreparedSample::~PreparedSample()
{
    if (pool != nullptr)
        pool->removeSample (this);
}

bool PreparedSample::tryIncReferenceCount() noexcept
{
    int count = refCount.load (std::memory_order_acquire);

    // A failed exchange reloads count, so the test for zero is repeated before each attempt; a
    // count that has reached 0 is never raised again.
    while (count > 0)
        if (refCount.compare_exchange_weak (count, count + 1, std::memory_order_acq_rel))
            return true;

    return false;
}

void PreparedSample::computeOverviews() noexcept
{
    computeSampleOverview (*forward, forwardOverview);
    computeSampleOverview (*reversed, reversedOverview);
}

void PreparedSample::computeSampleOverview (const Buffer& buffer, float* pairs) noexcept
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const float step = (float) n / (float) overviewSize;
    const int sectionLength = roundToEven (step);

    for (int i = 0; i < overviewSize; ++i)
    {
        float low = 0.0f, high = 0.0f;
        // Each start is computed from the unrounded step, so rounding does not add up: with a step
        // of 2.4 the section length is 2, yet section 100 starts at 240, not 200.
        const int start = roundToEven (step * (float) i);
        // Trims a section that would run past the end. A step of 0.5 or less rounds to length 0,
        // which leaves the pairs at 0.
        const int length = juce::jmin (n - start, sectionLength);

        if (channels > 0 && length > 0 && ! buffer.hasBeenCleared())
        {
            // Channel 0, then channel 1 (a mono buffer looks at channel 0 twice).
            const auto first = buffer.findMinMax (0, start, length);
            const auto second = buffer.findMinMax (channels > 1 ? 1 : 0, start, length);
            low = juce::jmin (first.getStart(), second.getStart());
            high = juce::jmax (first.getEnd(), second.getEnd());
        }

        pairs[2 * i] = low;
        pairs[2 * i + 1] = high;
    }
}
