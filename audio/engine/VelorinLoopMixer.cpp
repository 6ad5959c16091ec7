/*
 * Renders the loops one after another into a shared scratch buffer and adds each audible one to an
 * output pair, then does the same for the audition. getNextAudioBlock clears the output, reads the
 * beat position and cuts the block into pieces that fit the scratch; mixPiece renders each piece
 * and addToOutput sums it. Until prepareToPlay has sized the scratch, the output is silent. Solo
 * and mute sit in two atomic bit sets, which the setters write, mixPiece reads while rendering,
 * and updateSoloMuteParameters copies to a loop's parameters.
 */
#include "audio/engine/VelorinLoopMixer.h"

#include "audio/engine/TriggerSyncMasterSource.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "settings/VelorinSettings.h"

#include <array>

namespace
{
constexpr int bitsPerWord = 32;
constexpr int stereo = 2;
constexpr int pluginChannels = 32;
constexpr double secondsPerMinute = 60.0;
} // namespace

// The scratch starts with no samples, which getNextAudioBlock takes as not prepared.
VelorinLoopMixer::VelorinLoopMixer (VelorinEngine& owner) : engine (owner), scratch (stereo, 0)
{
    // The audio thread reads the audition's level and bus through these, never through the
    // preferences object.
    if (auto* settings = engine.getSettings())
    {
        prelistenLevel.attachTo (settings->prelistenLevel.def->getValue());
        prelistenBus.attachTo (settings->prelistenOutputBus.def->getValue());
    }
}

VelorinLoopMixer::~VelorinLoopMixer() = default;

bool VelorinLoopMixer::testBit (const BitSet& set, int index) noexcept
{
    // The limit is the 96 bits of the set, not the number of loops; the public setters check the
    // loop count themselves.
    if (! juce::isPositiveAndBelow (index, numWords * bitsPerWord))
        return false;

    // Index 40 is bit 8 of word 1. Relaxed order is enough, as a bit announces no other data.
    return (set[(size_t) (index / bitsPerWord)].load (std::memory_order_relaxed) >> (index % bitsPerWord)) & 1u;
}

void VelorinLoopMixer::writeBit (BitSet& set, int index, bool value) noexcept
{
    if (! juce::isPositiveAndBelow (index, numWords * bitsPerWord))
        return;

    auto& word = set[(size_t) (index / bitsPerWord)];
    // The shift is done on an unsigned value so that bit 31 is well defined.
    const auto mask = (juce::uint32) 1 << (index % bitsPerWord);

    // One atomic read-modify-write changes a single bit, so a simultaneous change to another bit
    // of the same word is not lost.
    if (value)
        word.fetch_or (mask, std::memory_order_relaxed);
    else
        word.fetch_and (~mask, std::memory_order_relaxed);
}

int VelorinLoopMixer::countBits (const BitSet& set) noexcept
{
    int count = 0;

    // The words are loaded one by one, so a count taken during a change is not a snapshot of the
    // whole set.
    for (auto& word : set)
        count += juce::countNumberOfBits (word.load (std::memory_order_relaxed));

    return count;
}

int VelorinLoopMixer::highestBit (const BitSet& set) noexcept
{
    // Searches from the top word down: bit 5 of word 2 gives 69. Zero words are skipped because
    // findHighestSetBit needs a set bit.
    for (int w = numWords - 1; w >= 0; --w)
        if (const auto bits = set[(size_t) w].load (std::memory_order_relaxed); bits != 0)
            return w * bitsPerWord + juce::findHighestSetBit (bits);

    return -1;
}

bool VelorinLoopMixer::isLoopMuted (int index) const noexcept { return testBit (muteBits, index); }
bool VelorinLoopMixer::isLoopSoloed (int index) const noexcept { return testBit (soloBits, index); }
int VelorinLoopMixer::countMutedLoops() const noexcept { return countBits (muteBits); }
int VelorinLoopMixer::countSoloedLoops() const noexcept { return countBits (soloBits); }

void VelorinLoopMixer::setLoopMuted (int index, bool muted)
{
    if (! juce::isPositiveAndBelow (index, VelorinEngine::numLoops) || isLoopMuted (index) == muted)
        return;

    writeBit (muteBits, index, muted);

    // The mute bit is already written here, so if the loop was soloed, the nested call mirrors
    // both new states at once.
    if (muted)
        setLoopSoloed (index, false);

    updateSoloMuteParameters (index);
}

void VelorinLoopMixer::setLoopSoloed (int index, bool soloed)
{
    if (! juce::isPositiveAndBelow (index, VelorinEngine::numLoops) || isLoopSoloed (index) == soloed)
        return;

    if (soloed)
    {
        if (isLoopMuted (index))
        {
            writeBit (muteBits, index, false);
            updateSoloMuteParameters (index);
        }

        // The old solo must go before the new bit is written. With loop 4 soloed and loop 9
        // requested, writing bit 9 first would make highestBit return 9, and loop 4 would stay
        // soloed. The nested call passes false, so it goes no deeper.
        if (const int previous = highestBit (soloBits); previous >= 0)
            setLoopSoloed (previous, false);
    }

    writeBit (soloBits, index, soloed);
    updateSoloMuteParameters (index);
}

void VelorinLoopMixer::updateSoloMuteParameters (int index)
{
    auto* loop = engine.getLoops()[index].get();

    // A slot without a loop keeps its bits but has no parameters to mirror them to.
    if (loop == nullptr)
        return;

    loop->getSoloedParameter()->getValue()->setBool (isLoopSoloed (index));
    loop->getMutedParameter()->getValue()->setBool (isLoopMuted (index));
}

int VelorinLoopMixer::getOutputChannel (int scratchChannel, int bus, const juce::AudioSourceChannelInfo& output) const noexcept
{
    if (! engine.isMultiOutputEnabled())
        return scratchChannel;

    // Testing the pair's second channel moves both sides to bus 0 together. Bus 3 needs channels 6
    // and 7, so with a six-channel output, 7 >= 6 sends it to channels 0 and 1.
    if (bus < 0 || bus >= engine.getNumOutputBuses() || 2 * bus + 1 >= output.buffer->getNumChannels())
        bus = 0;

    return scratchChannel + 2 * bus;
}

void VelorinLoopMixer::setMasterTempoParameter (kvoxControllableAPI::Parameter* tempo)
{
    masterTempo.attachTo (tempo != nullptr ? tempo->getValue() : nullptr);
}

double VelorinLoopMixer::getMasterBeatPosition() const noexcept
{
    const double tempo = masterTempo.get();
    auto* sync = engine.getTriggerSyncSource();
    auto* loop = sync != nullptr ? sync->getFirstRunningLoop() : nullptr;

    if (tempo <= 0.0 || loop == nullptr)
        return 0.0;

    // The elapsed part of the loop's sample, in beats at the master tempo: (P / T) · (B · T / 44100 / 60).
    auto* positionable = loop->getMemorySource();
    // Read position 44100 at 120 BPM gives 44100 · 120 / 44100 / 60 = 2 beats.
    double beats = positionable != nullptr
                       ? (double) positionable->getNextReadPosition() * tempo / VelorinEngine::internalSampleRate / secondsPerMinute
                       : 0.0;

    // In Pitch-Speed the ratio changes how fast the sample passes.
    if (auto* resampler = loop->getResampler();
        resampler != nullptr && resampler->getMode() == kvoxControllableAudio::SliceAwareResampler::pitchSpeed)
    {
        // At ratio 2 those 2 beats become 1. A ratio of zero or less gives 0 instead of a division
        // by zero.
        const double ratio = resampler->getRatio();
        beats = ratio > 0.0 ? beats / ratio : 0.0;
    }

    // The comparison already rejects NaN and negative values; isfinite is there for infinity.
    return beats > 0.0 && std::isfinite (beats) ? beats : 0.0;
}

void VelorinLoopMixer::prepareToPlay (int samplesPerBlock, double sampleRate)
{
    const int channels = engine.isStandaloneBuild() ? stereo : pluginChannels;

    // Reallocates only when the size changes. At least one sample is kept, so a prepared mixer
    // never looks unprepared.
    if (scratch.getNumSamples() != samplesPerBlock || scratch.getNumChannels() != channels)
        scratch.setSize (channels, juce::jmax (1, samplesPerBlock));

    const auto& loops = engine.getLoops();

    for (int i = loops.size(); --i >= 0;)
        loops.getUnchecked (i)->prepareToPlay (samplesPerBlock, sampleRate);

    if (auto* prelisten = engine.getPrelistenChainPointer())
        prelisten->prepareToPlay (samplesPerBlock, sampleRate);
}

void VelorinLoopMixer::releaseResources()
{
    for (auto* loop : engine.getLoops())
        loop->releaseResources();

    if (auto* prelisten = engine.getPrelistenChainPointer())
        prelisten->releaseResources();

    // Back to zero samples, so later blocks stay silent until the next prepareToPlay.
    if (scratch.getNumChannels() != stereo || scratch.getNumSamples() != 0)
        scratch.setSize (stereo, 0);
}

void VelorinLoopMixer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.numSamples <= 0)
        return;

    // Mixing only adds to the output, so old content must go first; this also leaves silence on
    // the early return below.
    info.clearActiveBufferRegion();

    // Not prepared: nothing can be mixed without allocating.
    if (scratch.getNumSamples() == 0)
        return;

    // Read before any loop renders, and shared by all pieces of the block.
    const double beatPosition = getMasterBeatPosition();

    for (int done = 0; done < info.numSamples;)
    {
        // A block of 1000 with a scratch of 256 is mixed as 256, 256, 256 and 232.
        const int piece = juce::jmin (info.numSamples - done, scratch.getNumSamples());
        mixPiece (*info.buffer, info.startSample + done, piece, beatPosition);
        done += piece;
    }
}

void VelorinLoopMixer::addToOutput (juce::AudioBuffer<float>& output, int start, int numSamples, int bus)
{
    const juce::AudioSourceChannelInfo outputInfo (&output, start, numSamples);

    for (int c = 0; c < stereo; ++c)
    {
        const int target = getOutputChannel (c, bus, outputInfo);

        // A mono output gets the left scratch channel only; the right one is dropped.
        if (target < output.getNumChannels())
            output.addFrom (target, start, scratch, c, 0, numSamples);
    }
}

void VelorinLoopMixer::prefetchDueEvents (int numSamples) const noexcept
{
    // The events a block performs have usually left the caches since the loops last ran them,
    // and each one's memory is a chain of pointers: asked for all loops at once, the fetches
    // overlap instead of each loop waiting for its own. A loop that is not rendered keeps the
    // hint of its last scan, so only rendered loops take part.
    std::array<const kvoxControllableAudio::AudioEventQueue*, VelorinEngine::numLoops> queues {};
    int numQueues = 0;

    // The queues go into a fixed array on the stack, so nothing is allocated, and the count check
    // keeps the writes inside it.
    for (auto* loop : engine.getLoops())
        if (auto* queue = loop->getEventQueue())
            if (numQueues < (int) queues.size() && loop->needsRendering())
                queues[(size_t) numQueues++] = queue;

    kvoxControllableAudio::AudioEventQueue::prefetchDueEvents (queues.data(), numQueues, numSamples);
}

void VelorinLoopMixer::mixPiece (juce::AudioBuffer<float>& output, int start, int numSamples, double beatPosition)
{
    // Counted once per piece, so a first solo set while the piece renders takes effect from the
    // next one.
    const bool anySoloed = countSoloedLoops() > 0;
    const int scratchChannels = juce::jmin (stereo, scratch.getNumChannels());

    prefetchDueEvents (numSamples);

    for (auto* loop : engine.getLoops())
    {
        if (! loop->needsRendering())
            continue;

        // The scratch buffer holds more channels in the plug-ins; the loop renders two.
        juce::AudioBuffer<float> loopView (scratch.getArrayOfWritePointers(), scratchChannels, numSamples);
        // Rendering comes before the solo and mute test, so a silenced loop keeps running and
        // comes back in time.
        loop->getNextAudioBlock (juce::AudioSourceChannelInfo (&loopView, 0, numSamples));

        const int index = loop->getLoopIndex();

        if (isLoopMuted (index) || (anySoloed && ! isLoopSoloed (index)))
            continue;

        // The flag belongs to the view, which is new for each loop; it is set only when the loop
        // cleared the whole view and wrote nothing after, so there is nothing to add.
        if (loopView.hasBeenCleared())
            continue;

        addToOutput (output, start, numSamples, loop->getOutputBus());
    }

    // The audition is heard whatever is soloed or muted.
    auto* prelisten = engine.getPrelistenChainPointer();

    if (prelisten == nullptr)
        return;

    if (prelisten->isResyncPending())
        prelisten->synchroniseToMaster (masterTempo.get(), beatPosition);

    // The scratch can be reused here because every audible loop has already been summed into the
    // output.
    juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), scratchChannels, numSamples);
    prelisten->getNextAudioBlock (juce::AudioSourceChannelInfo (&view, 0, numSamples));

    if (view.hasBeenCleared())
        return;

    // The gain is applied in the scratch, so it touches the audition alone and not the loops
    // already in the output.
    view.applyGain ((float) prelistenLevel.get());
    addToOutput (output, start, numSamples, prelistenBus.get());
}
