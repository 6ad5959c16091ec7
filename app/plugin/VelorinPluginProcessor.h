#pragma once

#include "gui/shell/VelorinComponentConnector.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "params/AutomatedAudioProcessorParameterAudioProcessor.h"
#include "params/ShortcutValues.h"

class VelorinMainComponent;

#include <atomic>
#include <memory>

/**
    The audio processor of the VST3 and the AAX plug-in: one player instance of its own (engine,
    database front end, GUI, undo and command managers) per plug-in instance, the preferences
    shared by every instance of the process. It publishes nine host parameters per loop, follows
    the host's transport and tempo, turns host notes into loop triggers at their sample positions,
    renders the engine into the host's 16 stereo output buses and keeps the whole engine tree in
    the host's project.

    Threads: built on whatever thread the host uses, without waiting for the message thread: the
    player's screens (and what they need: the command manager, the look-and-feel) are made on the
    message thread when the first editor opens. Destroyed on the message thread, or on a host thread
    holding the message thread still meanwhile. processBlock runs on the host's audio thread and
    keeps the real-time rule: it takes no lock and allocates nothing (the master values and the two
    dispatcher parameters it writes are bound once, as shortcut values). reset, prepareToPlay and
    releaseResources come on a host thread; reset asks for the loops' release through their
    trigger requests, which the next block applies. The state operations run on whatever thread the
    host uses and never wait for the message thread; a restore runs with processing suspended.
*/
class VelorinPluginProcessor : public kvoxControllableToolbox::AutomatedAudioProcessorParameterAudioProcessor,
                               private juce::AsyncUpdater
{
public:
    VelorinPluginProcessor();
    ~VelorinPluginProcessor() override;

    /** Processors alive in this process. */
    static std::atomic<int> liveProcessorCount;

    /** No inputs; sixteen stereo outputs "1-2" … "31-32", only the first enabled. */
    static BusesProperties createBusesProperties();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AutomatedAudioProcessorParameterAudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }

    /** Releases every loop with the next block (any thread). */
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** The framework's XML chunk holding the engine tree under "engine"; while a restore's texts
        wait for the message thread, the chunk holds them in place of the live ones. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Applies such a chunk to the engine with processing suspended, then brings the mixer's solo
        and mute in line and tells the host every value; anything else changes nothing. Off the
        message thread every flag and number (every host parameter among them) is applied at once
        and the texts (names, file paths), which are written on the message thread only, when it
        next runs; a later restore replaces the texts still waiting. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** True while a restore's texts wait for the message thread. */
    bool hasPendingTexts() const;

    /** The main component, made with the rest of the player's screens on the first call and
        connected to the engine (message thread). */
    VelorinMainComponent* getScreens();

    /** Every enabled output bus is stereo and the main bus is on. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool canApplyBusCountChange (bool, bool, BusProperties&) override { return true; }

    //==============================================================================
    VelorinPlayerInstance::Ptr playerInstance;
    VelorinComponentConnector::Ptr connector;
    bool hostWasPlaying = false;
    kvoxControllableLib::FloatShortcutValue outputBpm;
    kvoxControllableLib::FloatShortcutValue masterBpm;
    kvoxControllableLib::BoolShortcutValue triggerPlayMode;
    kvoxControllableLib::BoolShortcutValue triggerPlayModeAvailable;

    VelorinEngine& getEngine() const noexcept { return *playerInstance->engine; }

private:
    void followTransport (const juce::AudioPlayHead::PositionInfo& position);
    void renderPiece (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void releaseAllLoops();

    /** Applies the restored texts that wait (message thread). */
    void handleAsyncUpdate() override;

    // The texts of a restore made off the message thread, until the message thread applies them.
    juce::CriticalSection pendingTextsLock;
    std::unique_ptr<juce::XmlElement> pendingTexts;

    // The dispatcher's two parameters a note-on block reads and writes, bound once: looking them up
    // by name would allocate on the audio thread.
    kvoxControllableLib::BoolShortcutValue triggerSwitch;
    kvoxControllableLib::IntShortcutValue editLoopIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelorinPluginProcessor)
};
