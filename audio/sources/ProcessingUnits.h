#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CorvelIf;

namespace quelmar
{
/** What an engine instance is created for: sample rate (Hz), frames per process call and one
    entry per channel (only the count matters). */
struct ProcessingUnitConfiguration
{
    ProcessingUnitConfiguration() = default;

    /** Two channels. */
    ProcessingUnitConfiguration (float newSampleRate, int newBlockSize)
        : sampleRate (newSampleRate), blockSize (newBlockSize), channels (2, 0)
    {
    }

    int getNumChannels() const noexcept { return (int) channels.size(); }

    float sampleRate = -1.0f;
    int blockSize = 0;
    std::vector<int> channels;
};

/**
    Holds the engine instance (of interface T) one rendering thread processes with, and replaces it
    while that thread keeps running: reconfigure creates a new instance through the unit's
    InstanceDisposal policy and puts it in with one atomic exchange.

    A replaced instance is disposed of only once no call uses it: every call on the rendering side
    pins the instance it works on in an atomic slot for the length of the call, and reconfigure,
    after the exchange, waits on its own thread until the old instance is no longer pinned. So
    nothing is ever freed on the rendering thread, and an instance is always disposed of by the
    policy that created it.

    Threads: reconfigure, markNeedsReset and the destructor on any thread but the rendering one
    (reconfigure calls are serialised by a lock of their own, never taken while rendering).
    process, and the calls of subclasses that pin, on one rendering thread at a time per unit;
    they take no lock and allocate nothing.
*/
template <typename T>
class AbstractThreadSafeProcessingUnit
{
public:
    /** Creates and disposes of instances for a unit. */
    class InstanceDisposal
    {
    public:
        virtual ~InstanceDisposal() = default;

        /** A new instance for the configuration, or null; null here. */
        virtual T* createInstance (const ProcessingUnitConfiguration&, const juce::NamedValueSet&) { return nullptr; }

        /** createInstance with no options. */
        virtual T* createInstance (const ProcessingUnitConfiguration& configuration)
        {
            return createInstance (configuration, juce::NamedValueSet());
        }

        /** Frees an instance this policy created; true on success. */
        virtual bool disposeInstance (T* instance) = 0;
    };

    /** The policy of a unit that has never been configured: creates nothing, disposes of nothing. */
    class InternalDisposal : public InstanceDisposal
    {
    public:
        bool disposeInstance (T*) override { return true; }
    };

    AbstractThreadSafeProcessingUnit() : disposal (std::make_unique<InternalDisposal>()) {}

    virtual ~AbstractThreadSafeProcessingUnit()
    {
        if (auto* instance = active.exchange (nullptr))
        {
            waitUntilUnpinned (instance);
            disposal->disposeInstance (instance);
        }
    }

    /**
        Creates an instance for the configuration through a fresh policy and makes it the active
        one; the previous instance is disposed of once no call uses it (this waits for a running
        call to end). false, with the active instance unchanged, when none could be created; false,
        with no instance left, when configureInstance refuses the new one. Not the rendering thread.
    */
    bool reconfigure (const ProcessingUnitConfiguration& newConfiguration, const juce::NamedValueSet& newOptions)
    {
        const std::lock_guard<std::mutex> serialised (reconfigureLock);

        configuration = newConfiguration;
        options = newOptions;

        std::unique_ptr<InstanceDisposal> policy (createInstanceDisposal());
        T* fresh = policy->createInstance (configuration, options);

        if (fresh == nullptr)
            return false;

        instanceReplaced (configuration);

        if (auto* old = active.exchange (fresh))
        {
            waitUntilUnpinned (old);
            disposal->disposeInstance (old);
        }

        disposal = std::move (policy);

        if (! configureInstance (configuration, options))
        {
            markNeedsReset();

            if (auto* refused = active.exchange (nullptr))
            {
                waitUntilUnpinned (refused);
                disposal->disposeInstance (refused);
            }

            return false;
        }

        return true;
    }

    /** Processes one block on the active instance; the frames produced (also written into the
        output's numSamples), 0 with the output untouched without an instance. Rendering thread. */
    int process (const juce::AudioSourceChannelInfo& input, juce::AudioSourceChannelInfo& output)
    {
        const Pin pin (*this);
        return pin.instance != nullptr ? processInstance (input, output) : 0;
    }

    /** True while an instance is active. */
    bool hasInstance() const noexcept { return active.load() != nullptr; }

    /** The configuration of the last reconfigure. Not the rendering thread. */
    const ProcessingUnitConfiguration& getConfiguration() const noexcept { return configuration; }

    /** Asks for an engine reset before the next block; any thread. */
    virtual void markNeedsReset() = 0;

protected:
    /** Sets up a new active instance; false refuses it. */
    virtual bool configureInstance (const ProcessingUnitConfiguration&, const juce::NamedValueSet&) = 0;

    /** Processes on the pinned instance (getPinnedInstance); frames produced. Must not allocate. */
    virtual int processInstance (const juce::AudioSourceChannelInfo& input, juce::AudioSourceChannelInfo& output) = 0;

    /** A new policy for the next instance. */
    virtual InstanceDisposal* createInstanceDisposal() = 0;

    /** Called just before a new instance becomes active. */
    virtual void instanceReplaced (const ProcessingUnitConfiguration&) {}

    /** Keeps the active instance alive for the scope; nested pins on one thread share the outer one. */
    class Pin
    {
    public:
        explicit Pin (AbstractThreadSafeProcessingUnit& owner) noexcept : unit (owner), instance (owner.pin()) {}
        ~Pin() { unit.unpin(); }
        Pin (const Pin&) = delete;
        Pin& operator= (const Pin&) = delete;

        AbstractThreadSafeProcessingUnit& unit;
        T* const instance;
    };

    /** The instance the running call pinned (null outside a call or without an instance). */
    T* getPinnedInstance() const noexcept { return pinned.load (std::memory_order_relaxed); }

private:
    T* pin() noexcept
    {
        if (pinDepth++ > 0)
            return pinned.load (std::memory_order_relaxed);

        // Publish the pin, then check that the instance is still the active one: a reconfigure
        // that exchanged it meanwhile either sees the pin or is seen here.
        T* instance = active.load();

        for (;;)
        {
            pinned.store (instance);
            T* again = active.load();

            if (again == instance)
                return instance;

            instance = again;
        }
    }

    void unpin() noexcept
    {
        if (--pinDepth == 0)
            pinned.store (nullptr);
    }

    void waitUntilUnpinned (T* instance) const
    {
        while (pinned.load() == instance)
            std::this_thread::yield();
    }

    std::atomic<T*> active { nullptr };
    std::atomic<T*> pinned { nullptr };
    int pinDepth = 0; // touched by the rendering thread only
    std::unique_ptr<InstanceDisposal> disposal;
    ProcessingUnitConfiguration configuration;
    juce::NamedValueSet options;
    std::mutex reconfigureLock;

    JUCE_DECLARE_NON_COPYABLE (AbstractThreadSafeProcessingUnit)
};

/** Creates Corvel engines for the configuration (its block size as the maximum block size) and
    destroys them through the engine's factory. */
class CorvelDisposal : public AbstractThreadSafeProcessingUnit<CorvelIf>::InstanceDisposal
{
public:
    using InstanceDisposal::createInstance;
    CorvelIf* createInstance (const ProcessingUnitConfiguration& configuration, const juce::NamedValueSet& options) override;
    bool disposeInstance (CorvelIf* instance) override;
};

/**
    The unit for Corvel pitch-correction engines. Besides processing it forwards the settings and
    answers the input need of the next block; every such call does nothing (or answers 0) without
    an engine.

    Rendering thread: process, getRequiredInputSamples, getPitchClassProfile and the setters (no
    lock, no allocation); markNeedsReset from any thread, consumed at the next
    getRequiredInputSamples.
*/
class CorvelUnit : public AbstractThreadSafeProcessingUnit<CorvelIf>
{
public:
    CorvelUnit() = default;
    ~CorvelUnit() override = default;

    /** Resets the engine first when that was asked for, then sets its block size to n frames:
        the input frames the next process call needs (0 without an engine). */
    int getRequiredInputSamples (int n);

    /** Twelve pitch-class weights of the newest analysis frame (zeros without an engine). */
    void getPitchClassProfile (float* profile);

    void setSensitivity (float value);
    void setTransientSensitivity (float value);
    void setSmoothingTime (float milliseconds);
    void setCorrectionAmount (float amount);
    void setNoteTarget (int pitchClass, float semitones);

    void markNeedsReset() override { needsReset.store (true); }

    /** Channels of the engine's configuration; process needs at least as many in both buffers. */
    int getEngineChannels() const noexcept { return engineChannels.load(); }

    /** The most channels an engine of this unit may have. */
    static constexpr int maxChannels = 8;

protected:
    bool configureInstance (const ProcessingUnitConfiguration&, const juce::NamedValueSet&) override { return true; }
    int processInstance (const juce::AudioSourceChannelInfo& input, juce::AudioSourceChannelInfo& output) override;
    InstanceDisposal* createInstanceDisposal() override;
    void instanceReplaced (const ProcessingUnitConfiguration& newConfiguration) override;

private:
    std::atomic<bool> needsReset { false };
    std::atomic<int> engineChannels { 0 };
};
} // namespace quelmar
