#include "audio/engine/VelorinLoop.h"

#include "audio/engine/OneShotSampleName.h"
#include "audio/engine/TriggerEnvelopeSource.h"
#include "audio/engine/VelorinMasterChain.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoopPreRender.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "params/DelegatingParameters.h"
#include "params/ParameterTypes.h"
#include "settings/SettingsConverters.h"
#include "settings/VelorinSettings.h"

#include <cmath>
#include <cstring>

using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterPtr;
using kvoxControllableHandle::FloatParamDefHandle;

namespace
{
// The plug-ins offer 16 stereo buses; the standalone program one.
constexpr int pluginBusCount = 16;

// −3 dB as a linear factor, in single precision as it is stored in saved loops.
constexpr double initialGainFactor = (double) 0.70794576f;

// The resampling ratio's base range and the fine factor's.
constexpr double lowestRatio = 0.125, highestRatio = 8.0;
constexpr double lowestFineRatio = 0.5, highestFineRatio = 1.5;

// The time-effect menu: "Sliced", "Looped", "Vari-Speed" (Pitch-Speed comes with the stretch type).
constexpr int timeEffectChoices[] = { kvoxControllableAudio::SliceAwareResampler::sliced,
                                      kvoxControllableAudio::SliceAwareResampler::looped,
                                      kvoxControllableAudio::SliceAwareResampler::variSpeed };

/** A delegating parameter that is never saved, whatever its target is. */
class TransientDelegatingParameter : public kvoxControllableLib::DelegatingParameter
{
public:
    using DelegatingParameter::DelegatingParameter;
    bool isTransient() override { return true; }
};

bool readStored (const bool* stored) noexcept
{
    return stored != nullptr && kvoxControllableLib::loadDatum (*stored);
}

// A trigger request: the velocity's bits above, the state in bit 0.
juce::uint64 packRequest (bool state, float velocity) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &velocity, sizeof (bits));
    return ((juce::uint64) bits << 32) | (state ? 1u : 0u);
}

bool requestState (juce::uint64 request) noexcept
{
    return (request & 1u) != 0;
}

float requestVelocity (juce::uint64 request) noexcept
{
    const auto bits = (juce::uint32) (request >> 32);
    float velocity;
    std::memcpy (&velocity, &bits, sizeof (velocity));
    return velocity;
}

/** The loop's root: the sample source with the engine's sample manager and the master chain's
    tempos (a loop without engine: no manager, tempos of its own). */
VelorinSampleAudioSource* makeSampleSource (VelorinLoop* loop, VelorinEngine* engine)
{
    auto* master = engine != nullptr ? engine->getMasterChain() : nullptr;
    return new VelorinSampleAudioSource (loop, engine != nullptr ? engine->getSampleManager() : nullptr,
                                         master != nullptr ? master->getMasterBpmParameter() : nullptr,
                                         master != nullptr ? master->getOutputBpmParameter() : nullptr,
                                         new VelorinLoopPreRenderChain (engine, loop));
}

void defineFlag (kvoxControllableHandle::BoolParamDefHandle& flag)
{
    flag.value.set (false);
    flag.defaultValue.set (false);
}

/** Copies a stage parameter's default (also the current value) and range into a base parameter. */
void copyDefaultAndRange (Parameter* from, FloatParamDefHandle& to)
{
    to.defaultValue.set (from->getDefaultValue()->getFloat());
    to.value.set (from->getDefaultValue()->getFloat());
    to.minimum.set (from->getMinimum()->getFloat());
    to.maximum.set (from->getMaximum()->getFloat());
}
} // namespace

/** Keeps the loop's single-shot flag in step with the sample source's "fileName". */
class VelorinLoop::FileNameListener : public kvoxControllableAPI::ParameterChangeListener
{
public:
    explicit FileNameListener (VelorinLoop& owner) : loop (owner) {}

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override
    {
        if (parameter != nullptr && parameter->getValue() != nullptr)
            loop.oneShotSample.store (isOneShotSampleFileName (parameter->getValue()->getString()),
                                      std::memory_order_relaxed);
    }

private:
    VelorinLoop& loop;
};

VelorinLoop::VelorinLoop (VelorinEngine* owningEngine, int memoryLength)
    : MemorizingAudioChain (new kvoxControllableLib::ForwardToFirstStrategy(), memoryLength),
      trigger (kvoxControllableLib::sharedBoolType->createParameter ("trigger")),
      playing (kvoxControllableLib::sharedBoolType->createParameter ("playing")),
      freeMode (kvoxControllableLib::sharedBoolType->createParameter ("freeMode")),
      soloed (kvoxControllableLib::sharedBoolType->createParameter ("soloed")),
      muted (kvoxControllableLib::sharedBoolType->createParameter ("muted")),
      wideInspireMode (kvoxControllableLib::sharedBoolType->createParameter ("wideInspireMode")),
      colourCode (kvoxControllableLib::sharedStringType->createParameter ("colourCode")),
      engine (owningEngine),
      memorySource (makeSampleSource (this, owningEngine)),
      fileNameListener (std::make_unique<FileNameListener> (*this)),
      pendingRequest (packRequest (false, 1.0f))
{
    // The sample source is the root; its length and read position drive everything after it.
    sampleSource = static_cast<VelorinSampleAudioSource*> (memorySource.get());
    setRootSource (memorySource.get(), false);
    addEvent (sampleSource->getReplaceSampleEvent());
    totalLength = memorySource->getTotalLengthParameter();
    nextReadPosition = memorySource->getNextReadPositionParameter();
    lengthValue.attachTo (totalLength->getValue());
    positionValue.attachTo (nextReadPosition->getValue());

    buildStages();
    buildEvents();

    // A new sample waits for the loop's next snap point while the loop plays.
    sampleSource->getReplaceSampleEvent()->setLoopParameters (loopBegin.get(), loopEnd.get(), loopSnapTimes.get(),
                                                              playing.def, trigger.def);
    sampleSource->setSnapPositionProvider ([this] { return getNextSnapPosition(); });

    trigger.value.set (false);
    dispatcher->addParameter (trigger.def, true);
    playing.value.set (false);
    dispatcher->addParameter (playing.def, true);

    for (auto* flag : { &freeMode, &soloed, &muted, &wideInspireMode })
        defineFlag (*flag);

    dispatcher->addParameter (freeMode.def, false);
    dispatcher->addParameter (soloed.def, false);
    dispatcher->addParameter (muted.def, false);
    dispatcher->addParameter (wideInspireMode.def, false);

    singleShot->bindParameters (trigger.def, playing.def, endOfLoop->getParameter ("loopingEnabled"), loopBegin.get(),
                                loopEnd.get(), nextReadPosition.get(), nullptr);

    setUpSlicedParameters();
    setUpReverseSequencer();

    for (auto* sequencer : sliceSequencers)
        addTarget (sequencer);

    // The pitch and formant slices of the offline render are the loop's settings as well.
    for (auto* sequencer : sampleSource->getPreRenderChain()->getSliceSequencers())
        addTarget (sequencer);

    samplesPlayedInLoop.value.set (0);
    dispatcher->addParameter (samplesPlayedInLoop.def, true);
    colourCode.value.set (juce::String::toHexString (0));
    colourCode.defaultValue.set (juce::String::toHexString (0));
    dispatcher->addParameter (colourCode.def, false);

    // The offline stretch mode lives in the pre-render chain; the loop saves it.
    ductaraProcMode = sampleSource->getPreRenderChain()->getDuctaraSource()->getParameter ("ductaraProcMode");
    dispatcher->addParameter (static_cast<kvoxControllableAPI::ParameterDef*> (ductaraProcMode.get()), false);

    setUpOutputBus (engine != nullptr && engine->isStandaloneBuild());
    setUpTimeStretchType();
    setUpTimeEffectType();

    if (auto* rootControllable = root->hasControllable() ? root->getControllable() : nullptr)
        bindSampleFileNameParameter (rootControllable->getParameter ("fileName"));

    auto* master = engine != nullptr ? engine->getMasterChain() : nullptr;
    masterTempo.attachTo (sampleSource->getMasterTempoParameter()->getValue());

    // The envelope is the last stage of the chain.
    envelope = new TriggerEnvelopeSource (trigger.def, playing.def,
                                          master != nullptr ? master->getTriggerPlayModeParameter() : nullptr, *this);
    addProvider (envelope);
}

VelorinLoop::~VelorinLoop()
{
    // Deliveries reach the source only while the engine's preparation thread runs, and the
    // engine stops it before it lets go of its loops; the source may live on in a job's hands.
    sampleSource->setSnapPositionProvider (nullptr);

    if (sampleFileName != nullptr)
        sampleFileName->removeListener (fileNameListener.get(), true);

    timeStretchListener.reset();
    sliceSumListener.reset();
    timeEffectType = nullptr;
    timeStretchType = nullptr;
    resamplingSequencer = nullptr;
    reverseSequencer = nullptr;
    resamplingCombiner = nullptr;
    sliceSequencers.clear();
}

SnapParameterFactory& VelorinLoop::getSnapFactory()
{
    if (engine != nullptr)
        return engine->getSnapParameterFactory();

    if (ownSnapFactory == nullptr)
        ownSnapFactory = new SnapParameterFactory();

    return *ownSnapFactory;
}

void VelorinLoop::buildStages()
{
    resampler = new kvoxControllableAudio::SliceAwareResampler (totalLength.get(), nextReadPosition.get());
    addProvider (resampler.get());

    // The sample source stops stretching in the Pitch-Speed mode, where the resampler keeps time.
    resamplingMode = resampler->getParameter ("resamplingMode");
    sampleSource->bindResamplingMode (resamplingMode.get());
    resamplingModeValue.attachTo (resamplingMode->getValue());
    resamplingRatioValue.attachTo (resampler->getParameter ("resamplingRatio")->getValue());

    gainSource = new kvoxControllableAudio::GainAudioSource();
    addSource (gainSource.get(), false);
    balanceSource = new kvoxControllableAudio::InterpolatedBalanceSource();
    addProvider (balanceSource.get());
    equaliser = new kvoxControllableAudio::ParamEqSource();
    addProvider (equaliser.get());

    // The loop's time runs in fractions of the sample, at the resampler's length ratio.
    timeline = new VelorinLoopTimeline (totalLength.get(), resampler->getParameter ("resamplingLengthRatio"));
    queue->setTimeline (timeline.get());
    addTarget (timeline.get());
}

void VelorinLoop::buildEvents()
{
    endOfLoop = new EndOfLoopEvent (totalLength.get(), nextReadPosition.get(), getSnapFactory(), this);
    endOfSample = new EndOfSampleEvent (nextReadPosition.get());
    singleShot = new SingleShotEndEvent (this, totalLength.get());
    endOfLoop->attachCrossfadeLength (crossfadeBufferSize.def);
    addEvent (endOfLoop.get());
    addEvent (endOfSample.get());
    addEvent (singleShot.get());

    loopSnapTimes = endOfLoop->getParameter ("loopSnapTimes");
    loopSnapMode = endOfLoop->getParameter ("loopSnapMode");
    loopEnd = endOfLoop->getParameter ("endLoopFraction");
    loopBegin = endOfLoop->getParameter ("beginLoopFraction");
    beginValue.attachTo (loopBegin->getValue());
    endValue.attachTo (loopEnd->getValue());
    snapModeValue.attachTo (loopSnapMode->getValue());
}

void VelorinLoop::setUpSlicedParameters()
{
    auto* gain = gainSource->getParameter ("gain");
    setUpSliceSequencer (createSliceSequencer (gain), 1.0, 0.0, 2.0, gainXyMode, gainFine.def);
    gainXyMode.defaultValue.set (initialGainFactor);
    gainXyMode.value.set (initialGainFactor);
    gainFine.defaultValue.set (1.0);
    bindVelocityParameter (gainFine.def);
    dispatcher->addParameter (gainFine.def, true);

    setUpSliceSequencer (createSliceSequencer (balanceSource->getParameter ("balance")), 0.0, -1.0, 1.0, balanceXyMode,
                         nullptr);

    auto* frequency = equaliser->getParameter ("filterFrequency");
    copyDefaultAndRange (frequency, filterFrequencyXyMode);
    setUpSliceSequencer (createSliceSequencer (frequency), 1.0, 0.25, 4.0, filterFrequencyXyMode, nullptr);

    auto* q = equaliser->getParameter ("filterQ");
    copyDefaultAndRange (q, filterQXyMode);
    setUpSliceSequencer (createSliceSequencer (q), 1.0, 0.125, 8.0, filterQXyMode, nullptr);

    setUpSliceSequencer (createSliceSequencer (equaliser->getParameter ("filterGain")), 0.5, 0.0, 1.0, filterGainXyMode,
                         nullptr);

    resamplingRatioXyMode.defaultValue.set (1.0);
    resamplingRatioXyMode.minimum.set (lowestRatio);
    resamplingRatioXyMode.maximum.set (highestRatio);
    resamplingRatioFine.defaultValue.set (1.0);
    resamplingRatioFine.minimum.set (lowestFineRatio);
    resamplingRatioFine.maximum.set (highestFineRatio);
    dispatcher->addParameter (resamplingRatioFine.def, false);

    resamplingSequencer = new ResamplingSliceSequencer (resampler->getParameter ("resamplingRatio"), queue.get(),
                                                        getSnapFactory(), resampler.get());
    setUpSliceSequencer (resamplingSequencer, 1.0, lowestRatio, highestRatio, resamplingRatioXyMode, resamplingRatioFine.def);

    // The loop's length factor under per-slice resampling, computed on every read and announced
    // whenever the slice ratios change.
    resamplingSliceValues = resamplingSequencer->getSlicesParameter();
    resamplingSliceSum.value.setProvider (
        new ResamplingSliceSumProvider (resamplingSliceValues.get(), &resamplingSequencer->getGuard()));
    dispatcher->addParameter (resamplingSliceSum.def, true);
    sliceSumListener = std::make_unique<kvoxControllableLib::ForwardingChangeListener> (resamplingSliceValues.get(),
                                                                                       resamplingSliceSum.def, false);
}

SliceSequencer* VelorinLoop::createSliceSequencer (Parameter* target)
{
    return new SliceSequencer (target, queue.get(), getSnapFactory());
}

SliceSequencer* VelorinLoop::setUpSliceSequencer (SliceSequencer* sequencer, double d, double lo, double hi,
                                                  FloatParamDefHandle& xyMode, Parameter* fine)
{
    SliceSequencerPtr held (sequencer);

    if (xyMode.def->getMinimum()->isNull())
    {
        xyMode.defaultValue.set (d);
        xyMode.minimum.set (lo);
        xyMode.maximum.set (hi);
    }

    dispatcher->addParameter (xyMode.def, false);
    sliceSequencers.add (sequencer);

    sequencer->setSliceRange (d, lo, hi);
    auto* slices = sequencer->getSlicesParameter();

    auto* target = sequencer->getTargetParameter();
    const auto name = target->getName();
    auto* fineValue = fine != nullptr ? fine->getValue() : nullptr;
    FloatValueCombiner* combiner = nullptr;

    if (name == "gain")
        combiner = new MultiplyingValueCombiner (slices->getValue(), xyMode.def->getValue(), target->getValue(), fineValue);
    else if (name == "balance")
        combiner = new AddingValueCombiner (slices->getValue(), xyMode.def->getValue(), target->getValue(), fineValue);
    else if (name == "resamplingRatio")
        combiner = resamplingCombiner = new ResamplingValueCombiner (
            slices->getValue(), xyMode.def->getValue(), target->getValue(), fineValue,
            { resampler->getParameter ("resamplingMode"), sampleSource->getSourceBpmParameter().get(),
              sampleSource->getRelativeBpmParameter().get(), sampleSource->getMasterTempoParameter().get() });
    else if (name == "filterQ" || name == "filterFrequency" || name == "filterGain")
        combiner = new FilterValueCombiner (slices->getValue(), xyMode.def->getValue(), target->getValue());

    if (combiner == nullptr)
        return nullptr;

    sequencer->setCombiner (combiner);
    sequencer->rebuildSliceEvents();
    combiner->update();
    return sequencer;
}

void VelorinLoop::setUpOutputBus (bool standalone)
{
    const int lastBus = standalone ? 0 : pluginBusCount - 1;

    outputBus.def->setValueConverter (new OutputBusValueConverter());
    outputBus.minimum.set (0);
    outputBus.maximum.set (lastBus);

    for (int bus = 0; bus <= lastBus; ++bus)
        outputBus.choices.add (bus);

    outputBus.defaultValue.set (0);
    dispatcher->addParameter (outputBus.def, false);
}

void VelorinLoop::setUpTimeEffectType()
{
    auto* mode = resampler->getParameter ("resamplingMode");
    timeEffectType = new TransientDelegatingParameter ("timeEffectType", mode);

    // Its own menu: the resampling modes without Pitch-Speed, which only the stretch type selects.
    juce::ReferenceCountedObjectPtr<kvoxControllableAPI::ParameterValueList> choices (
        mode->getType()->createValueList (timeEffectType.get(), kvoxControllableAPI::choiceRole));

    for (int choice : timeEffectChoices)
        choices->addInt (choice);

    timeEffectType->setChoices (choices.get());
    dispatcher->addParameter (timeEffectType.get(), true);
}

void VelorinLoop::setUpReverseSequencer()
{
    reverseSequencer = new ReverseSliceSequencer (sampleSource->getReverseParameter().get(), queue.get(), getSnapFactory(),
                                                  totalLength.get(), nextReadPosition.get());
    sliceSequencers.add (reverseSequencer);
    reverseSequencer->rebuildSliceEvents();

    // The resampler needs to know which slices play backwards.
    resampler->setReverseParameters (reverseSequencer->getSlicesParameter(), sampleSource->getGlobalReverseParameter().get());
}

void VelorinLoop::setUpTimeStretchType()
{
    // The offline stretch modes with "Pitch Speed" (resampling in time, pitch following) third.
    kvoxControllableHandle::StringParamDefHandle type (kvoxControllableLib::sharedStringType->createParameter ("timeStretchType"));

    if (auto* modes = ductaraProcMode->getChoices())
        for (int i = 0; i < modes->size(); ++i)
        {
            type.choices.add (modes->getValue (i)->getString());

            if (i == 1)
                type.choices.add (TimeStretchTypeListener::pitchSpeedText);
        }

    const auto modeDefault = ductaraProcMode->getDefaultValue()->getString();
    type.defaultValue.set (modeDefault);
    type.value.set (modeDefault);
    timeStretchType = type.def;
    dispatcher->addParameter (type.def, true);

    timeStretchListener = std::make_unique<TimeStretchTypeListener> (timeStretchType.get(), ductaraProcMode.get(),
                                                                     resamplingMode.get());
}

int VelorinLoop::countOtherCorrectingLoops()
{
    if (engine == nullptr)
        return -1;

    int count = 0;

    for (auto* other : engine->getLoops())
        if (other != this)
            if (auto* enabled = other->getEnabledParameter(); enabled != nullptr && enabled->getValue()->getBool())
                ++count;

    return count;
}

int VelorinLoop::getCorrectionInstanceLimit()
{
    // The engine keeps the preferences alive while its loops exist.
    if (engine != nullptr)
        if (auto* preferences = VelorinSettings::getInstance())
            return preferences->maxCorvelInstanceCount.get();

    return MemorizingAudioChain::getCorrectionInstanceLimit();
}

void VelorinLoop::setMasterTempoParameter (kvoxControllableAPI::Parameter* tempo)
{
    if (tempo == nullptr)
        return;

    engine = nullptr;
    sampleSource->setMasterTempoParameter (tempo);
    masterTempo.attachTo (tempo->getValue());

    if (resamplingCombiner != nullptr)
        resamplingCombiner->setMasterBpmParameter (tempo);
}

void VelorinLoop::bindSampleFileNameParameter (kvoxControllableAPI::Parameter* fileName)
{
    if (sampleFileName != nullptr)
        sampleFileName->removeListener (fileNameListener.get(), true);

    sampleFileName = fileName;

    if (sampleFileName != nullptr)
    {
        sampleFileName->addListener (fileNameListener.get(), true);
        fileNameListener->parameterChanged (sampleFileName);
    }
    else
    {
        oneShotSample.store (false, std::memory_order_relaxed);
    }
}

juce::String VelorinLoop::getSampleFileName()
{
    if (sampleFileName == nullptr || sampleFileName->getValue() == nullptr)
        return {};

    return sampleFileName->getValue()->getString();
}

bool VelorinLoop::isTriggerOn() const noexcept
{
    return readStored (trigger.storedValue);
}

bool VelorinLoop::isPlaying() const noexcept
{
    return readStored (playing.storedValue);
}

bool VelorinLoop::needsRendering() const noexcept
{
    if (isTriggerOn() || isPlaying())
        return true;

    return kvoxControllableLib::GenericParameterValue<double>::differs (timeline->getCurrentTime(), beginValue.get());
}

juce::int64 VelorinLoop::getSampleLength() const
{
    auto* positionable = root != nullptr ? root->getPositionableAudioSource() : nullptr;
    return positionable != nullptr ? positionable->getTotalLength() : 0;
}

int VelorinLoop::getOutputBus() const noexcept
{
    return outputBus.storedValue != nullptr ? kvoxControllableLib::loadDatum (*outputBus.storedValue) : 0;
}

int VelorinLoop::getLoopIndex()
{
    const int cached = cachedLoopIndex.load (std::memory_order_relaxed);

    if (cached >= 0 || engine == nullptr)
        return cached;

    const int found = engine->getLoops().indexOf (this);
    cachedLoopIndex.store (found, std::memory_order_relaxed);
    return found;
}

int VelorinLoop::getSamplesPlayed() const noexcept
{
    auto* stored = samplesPlayedInLoop.storedValue;
    return stored != nullptr ? kvoxControllableLib::loadDatum (*stored) : 0;
}

void VelorinLoop::samplesRendered (int numSamples)
{
    if (auto* stored = samplesPlayedInLoop.storedValue)
        kvoxControllableLib::storeDatum (*stored, kvoxControllableLib::loadDatum (*stored) + numSamples);
}

double VelorinLoop::getNextSnapPosition() const noexcept
{
    const double t = timeline->getCurrentTime();
    const double b = beginValue.get();
    const int n = snapModeValue.get();

    if (n <= 0 || ! (t <= 1.0))
        return 0.0;

    // The first grid point j / n at or after t, computed instead of walking the times list, which
    // a mode change may be rebuilding on another thread.
    int j = juce::jmax (0, (int) std::ceil (t * n));

    while (j > 0 && SnapParameterFactory::getSnapTime (j - 1, n) >= t)
        --j;

    while (j <= n && SnapParameterFactory::getSnapTime (j, n) < t)
        ++j;

    if (j > n)
        return 0.0;

    // The range wraps at the end-of-loop event's time (its lead-in runs it early, and a range to
    // the sample's end then never reaches that end): a grid point from there on is next heard at
    // the begin.
    const double s = SnapParameterFactory::getSnapTime (j, n);
    const double result = s >= endOfLoop->getTime() ? b : s;
    return result == 1.0 ? 0.0 : result;
}

void VelorinLoop::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! isPlaying())
    {
        info.clearActiveBufferRegion();

        // An idle loop rests at its loop begin, ready for the next start.
        if (kvoxControllableLib::GenericParameterValue<double>::differs (timeline->getCurrentTime(), beginValue.get()))
            endOfLoop->fire();

        return;
    }

    if (pendingReset.load() != 0)
    {
        envelope->setReleaseStart (getSamplesPlayed());
        pendingReset.exchange (0);

        if (trigger.storedValue != nullptr)
            kvoxControllableLib::storeDatum (*trigger.storedValue, false);
    }

    MemorizingAudioChain::getNextAudioBlock (info);

    // Stopped during the block by an end event (the single-shot end): the whole block is silent.
    // A release that ran out here has already faded the block to silence and keeps its samples.
    if (! isPlaying() && ! isTriggerOn() && ! envelope->didReleaseEndInLastBlock())
        info.clearActiveBufferRegion();
}

void VelorinLoop::performEvent (const kvoxControllableAudio::AudioEventPtr& event, juce::AudioSource* source)
{
    if (event.get() != endOfLoop.get())
    {
        MemorizingAudioChain::performEvent (event, source);
        return;
    }

    // A wrap that lands on a lead-in crossfades the range's last samples into it; any other wrap
    // joins the range's end straight to its begin.
    if (getPendingCrossfadeSamples() == 0 && ! endOfLoop->leadsIntoBegin())
        suppressNextCrossfade();

    endOfLoop->setWrapping (true);
    MemorizingAudioChain::performEvent (event, source);
    endOfLoop->setWrapping (false);
}

void VelorinLoop::resetSamplesPlayed() noexcept
{
    if (samplesPlayedInLoop.storedValue != nullptr)
        kvoxControllableLib::storeDatum (*samplesPlayedInLoop.storedValue, 0);
}

void VelorinLoop::memoryDiscarded (int numSamples)
{
    auto* positionable = root != nullptr ? root->getPositionableAudioSource() : nullptr;
    const auto length = positionable != nullptr ? positionable->getTotalLength() : 0;

    if (length <= 0 || numSamples <= 0)
        return;

    const auto position = positionable->getNextReadPosition();
    const auto moved = ((length + position - numSamples) % length + length) % length;
    positionable->setNextReadPosition (moved);

    if (samplesPlayedInLoop.storedValue != nullptr)
        kvoxControllableLib::storeDatum (*samplesPlayedInLoop.storedValue, getSamplesPlayed() - numSamples);
}

void VelorinLoop::rewindToLoopBegin()
{
    // The end-of-loop event applies a pending range and moves timeline and position to its begin.
    endOfLoop->fire();
}

double VelorinLoop::getPlayPositionInBeats() const
{
    auto* positionable = root != nullptr ? root->getPositionableAudioSource() : nullptr;
    const auto position = positionable != nullptr ? (double) positionable->getNextReadPosition() : 0.0;
    constexpr double secondsPerMinute = 60.0;
    const double beats = position * masterTempo.get() / 44100.0 / secondsPerMinute;

    // In the Pitch-Speed mode the resampler plays the sample at the master tempo.
    const double ratio = resamplingRatioValue.get();

    if (resamplingModeValue.get() == TimeStretchTypeListener::pitchSpeedMode && ratio > 0.0)
        return beats / ratio;

    return beats;
}

void VelorinLoop::onMasterTriggerSync()
{
    envelope->onMasterTriggerSync();
}

void VelorinLoop::setVelocity (double newVelocity)
{
    velocityValue.set (newVelocity);
}

void VelorinLoop::bindVelocityParameter (kvoxControllableAPI::Parameter* velocityTarget)
{
    velocityValue.attachTo (velocityTarget != nullptr ? velocityTarget->getValue() : nullptr);
}

void VelorinLoop::stop()
{
    if (playing.storedValue != nullptr)
        kvoxControllableLib::storeDatum (*playing.storedValue, false);

    playing.def->informListeners (0, false);
    mirrorAcceptedTrigger (false);
}

void VelorinLoop::mirrorAcceptedTrigger (bool state) noexcept
{
    auto expected = applyingRequest ? requestBeingApplied : pendingRequest.load (std::memory_order_acquire);
    pendingRequest.compare_exchange_strong (expected, packRequest (state, 1.0f), std::memory_order_acq_rel);
}

void VelorinLoop::requestTrigger (bool state, float velocity) noexcept
{
    pendingRequest.store (packRequest (state, velocity), std::memory_order_release);
}

bool VelorinLoop::getPendingTrigger() const noexcept
{
    return requestState (pendingRequest.load (std::memory_order_acquire));
}

float VelorinLoop::getPendingVelocity() const noexcept
{
    return requestVelocity (pendingRequest.load (std::memory_order_acquire));
}

void VelorinLoop::applyPendingTrigger()
{
    auto request = pendingRequest.load (std::memory_order_acquire);
    const bool state = requestState (request);

    if (state == isTriggerOn())
        return;

    // The envelope mirrors the accepted state into the word, but only if it still holds this
    // request: one stored meanwhile (a note-off right after a note-on) waits for the next block.
    requestBeingApplied = request;
    applyingRequest = true;

    if (engine != nullptr)
        engine->setLoopTrigger (getLoopIndex(), state, requestVelocity (request));

    applyingRequest = false;

    // Taken in every case: a request the engine refused is dropped.
    pendingRequest.compare_exchange_strong (request, packRequest (isTriggerOn(), 1.0f), std::memory_order_acq_rel);
}
