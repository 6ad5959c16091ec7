#include "audio/engine/VelorinLoopPreRender.h"

#include "audio/engine/OneShotSampleName.h"
#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/ValueCombiners.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"

#include "audio/sources/LevelStages.h"
#include "params/DefaultValueConverter.h"
#include "params/ParameterTypes.h"
#include "params/ValueModifiers.h"
#include "params/XmlStateSerializer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double neutralTolerance = 0.001;
constexpr double sliceTolerance = 0.0001;
constexpr int limiterBlockSize = 128;
constexpr int pitchSpeedMode = 3; // the resampler changes speed and pitch together

/** How many samples before its end a looping render is best started: the fewest (at most limit)
    that put quietLength quiet samples right before the start, where a sound runs across the wrap
    from quiet before it (quiet: 12 dB below the loudest sample around the wrap). 0 where the
    wrap is quiet already, and where sound runs on through it (a sine, a pad, noise). */
int findLeadIn (const PreparedSample::Buffer& buffer, int limit)
{
    constexpr int quietLength = 8;
    constexpr float quietShare = 0.25f;
    const int length = buffer.getNumSamples();

    if (length < 2 * (limit + quietLength))
        return 0;

    float loudest = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        loudest = juce::jmax (loudest, buffer.getMagnitude (ch, length - limit - quietLength, limit + quietLength),
                              buffer.getMagnitude (ch, 0, limit));

    const float quiet = loudest * quietShare;

    for (int lead = 0; lead <= limit; ++lead)
    {
        bool quietBefore = true;

        for (int ch = 0; ch < buffer.getNumChannels() && quietBefore; ++ch)
            quietBefore = buffer.getMagnitude (ch, length - lead - quietLength, quietLength) <= quiet;

        if (quietBefore)
            return lead;
    }

    return 0;
}
} // namespace

VelorinLoopPreRenderChain::VelorinLoopPreRenderChain (VelorinEngine* engine, VelorinLoop* owningLoop)
    : loop (owningLoop),
      snapFactory (engine != nullptr ? &engine->getSnapParameterFactory() : new SnapParameterFactory()),
      adjusting (kvoxControllableLib::sharedBoolType->createParameter ("adjusting")),
      rendering (kvoxControllableLib::sharedBoolType->createParameter ("rendering")),
      memorySource (new kvoxControllableAudio::MemoryAudioSource()),
      ductaraSource (new kvoxControllableAudio::DuctaraAudioSource (false))
{
    adjusting.value.set (false);
    rendering.value.set (false);

    // The timeline reads the stretch upside down: input frames per output sample.
    inverseStretchFactor.value.forwardTo (ductaraSource->getStretchFactor().value);
    inverseStretchFactor.def->setValueModifier (new kvoxControllableLib::InversionValueModifier());

    // Events sit at fractions of the unprocessed sample, wherever the stretch puts them.
    setTimeline (new kvoxControllableLib::ForwardToFirstStrategy(),
                 new VelorinLoopTimeline (memorySource->getTotalLengthParameter().get(), inverseStretchFactor.def));

    setRootSource (memorySource.get(), false);
    addProvider (ductaraSource.get());
    auto* limiter = new kvoxControllableAudio::BlockSizeLimitingSource();
    limiter->setMaxBlockSize (limiterBlockSize);
    addProvider (limiter);

    pitchXyMode.defaultValue.set (0.0);
    pitchXyMode.minimum.set (-12.0);
    pitchXyMode.maximum.set (12.0);
    dispatcher->addParameter (pitchXyMode.def, false);
    pitchFine.defaultValue.set (0.0);
    pitchFine.minimum.set (-0.5);
    pitchFine.maximum.set (0.5);
    dispatcher->addParameter (pitchFine.def, false);
    addSliceSequencer (ductaraSource->getPitchSemitones().def, 0.0, -12.0, 12.0, true, pitchXyMode.def, pitchFine.def);

    formantXyMode.defaultValue.set (1.0);
    formantXyMode.minimum.set (0.5);
    formantXyMode.maximum.set (2.0);
    dispatcher->addParameter (formantXyMode.def, false);
    addSliceSequencer (ductaraSource->getFormantFactor().def, 1.0, 0.5, 2.0, false, formantXyMode.def, nullptr);

    dispatcher->addParameter (adjusting.def, true);
    dispatcher->addParameter (rendering.def, true);
}

void VelorinLoopPreRenderChain::addSliceSequencer (kvoxControllableAPI::Parameter* target, double sliceDefault,
                                                   double lowest, double highest, bool adding,
                                                   kvoxControllableAPI::Parameter* base, kvoxControllableAPI::Parameter* fine)
{
    SliceSequencerPtr sequencer (new SliceSequencer (target, getEventQueue(), *snapFactory));
    sliceSequencers.add (sequencer);

    sequencer->setSliceRange (sliceDefault, lowest, highest);
    auto* slices = sequencer->getSlicesParameter();

    auto* fineValue = fine != nullptr ? fine->getValue() : nullptr;
    FloatValueCombiner* combiner = nullptr;

    if (adding)
        combiner = new AddingValueCombiner (slices->getValue(), base->getValue(), target->getValue(), fineValue);
    else
        combiner = new MultiplyingValueCombiner (slices->getValue(), base->getValue(), target->getValue(), fineValue);

    sequencer->setCombiner (combiner);
    sequencer->rebuildSliceEvents();
    combiner->update();
}

VelorinLoopPreRenderChain::~VelorinLoopPreRenderChain()
{
    sliceSequencers.clear();
    memorySource->setBuffer (nullptr, false);
    sourceSample = nullptr;
}

kvoxControllableAPI::ParameterPtr VelorinLoopPreRenderChain::getStretchFactorParameter() const
{
    return ductaraSource->getStretchFactor().def;
}

kvoxControllableAPI::ParameterPtr VelorinLoopPreRenderChain::getPitchFactorParameter() const
{
    return ductaraSource->getPitchFactor().def;
}

void VelorinLoopPreRenderChain::setSourceSample (const juce::String& name, PreparedSample::Ptr sample)
{
    sourceName = name;
    sourceSample = std::move (sample);
    // The memory source only reads the buffer; the sample keeps it alive while it is set.
    memorySource->setBuffer (sourceSample != nullptr ? const_cast<PreparedSample::Buffer*> (&sourceSample->getForwardBuffer()) : nullptr,
                             false);
}

void VelorinLoopPreRenderChain::releaseSourceSample()
{
    memorySource->setBuffer (nullptr, false);
    sourceSample = nullptr;
}

juce::String VelorinLoopPreRenderChain::getRenderStateText()
{
    auto* source = parameterSource;

    if (source == nullptr && loop != nullptr)
        source = loop->getControllable();

    // A controllable of this call's own: a name change asks for the text on the message thread
    // while a preparation asks for it on the preparation thread.
    juce::ReferenceCountedObjectPtr<kvoxControllableLib::ReferencingControllable> stateControllable (
        new kvoxControllableLib::ReferencingControllable());

    auto add = [&] (const char* name) {
        if (auto* p = source != nullptr ? source->getParameter (name) : nullptr)
            stateControllable->addParameter (p);
    };

    // A slices list counts by its per-slice values only: its current value is left null. The list
    // is copied under its sequencer's guard, so a resize on another thread is never half seen.
    auto addSliceValues = [&] (SliceSequencer* sequencer) {
        if (sequencer == nullptr)
            return;

        auto* p = sequencer->getSlicesParameter();
        kvoxControllableAPI::ParameterPtr copy;

        {
            const SliceSequencerGuard::ScopedEnter held (sequencer->getGuard());
            copy = kvoxControllableAPI::ParameterPtr (p->createCopy (p->getName(), p->getType()));
        }

        if (copy != nullptr && copy->getValue() != nullptr)
            copy->getValue()->setNull();

        stateControllable->addParameter (copy.get());
    };

    add ("sourceBpm");
    add ("relativeBpm");
    add ("pitchSemitones.xyMode");
    add ("pitchSemitones.fine");
    addSliceValues (getPitchSequencer());
    add ("formantFactor.xyMode");
    addSliceValues (getFormantSequencer());
    add ("crossfadeBufferSize");
    add ("ductaraProcMode");

    juce::ReferenceCountedObjectPtr<kvoxControllableToolbox::XmlStateSerializer> serializer (
        new kvoxControllableToolbox::XmlStateSerializer());
    serializer->addControllable (stateControllable.get(), {});
    auto text = serializer->saveToString();

    const double tempo = masterTempo != nullptr && masterTempo->getValue() != nullptr ? masterTempo->getValue()->getFloat() : 0.0;
    text << juce::String::formatted ("%g", tempo);

    if (auto* mode = source != nullptr ? source->getParameter ("resamplingMode") : nullptr)
        if (mode->getValue() != nullptr && mode->getValue()->getInt() == pitchSpeedMode)
            text << "-beatSynched";

    stateControllable->clear();
    return text;
}

bool VelorinLoopPreRenderChain::needsProcessing()
{
    const double stretch = ductaraSource->getStretchFactor().get();

    if (std::abs (stretch - 1.0) > neutralTolerance
        || kvoxControllableLib::DefaultValueConverter::roundToEvenIntSaturating (pitchXyMode.get()) != 0
        || std::abs (pitchFine.get()) > neutralTolerance || std::abs (formantXyMode.get() - 1.0) > neutralTolerance)
        return true;

    // Any slice away from its default asks for a render too.
    for (auto* sequencer : sliceSequencers)
    {
        const SliceSequencerGuard::ScopedEnter held (sequencer->getGuard());
        auto* slices = sequencer->getSlicesParameter();
        const double sliceDefault = slices->getDefaultValue()->getFloat();
        auto* values = slices->getValueList();

        for (int i = 0; i < values->size(); ++i)
            if (auto entry = values->getValue (i); entry != nullptr && std::abs (entry->getFloat() - sliceDefault) > sliceTolerance)
                return true;
    }

    return false;
}

//==============================================================================
VelorinLoopPreRenderJob::VelorinLoopPreRenderJob (SamplePreparationCallback* jobCallback, VelorinLoopPreRenderChain* renderChain)
    : SampleRenderJob (jobCallback), chain (renderChain)
{
    lengthValue.attachTo (chain->getMemorySource()->getTotalLengthParameter()->getValue());
    positionValue.attachTo (chain->getMemorySource()->getNextReadPositionParameter()->getValue());
    stretchValue.attachTo (chain->getStretchFactorParameter()->getValue());
}

juce::String VelorinLoopPreRenderJob::getRenderStateText()
{
    return chain->getRenderStateText();
}

void VelorinLoopPreRenderJob::setSourceSample (const juce::String& name, PreparedSample::Ptr sample)
{
    chain->setSourceSample (name, std::move (sample));
}

int VelorinLoopPreRenderJob::work (SamplePoolManager* pool)
{
    auto source = chain->getSourceSample();

    if (source == nullptr)
    {
        resultSample = nullptr;
        return 1;
    }

    const auto key = makeSampleKey (chain->getSourceName(), chain->getRenderStateText());

    if (pool != nullptr)
        if (auto found = pool->getSample (key))
        {
            resultSample = found;
            chain->releaseSourceSample();
            return 0;
        }

    if (! chain->needsProcessing())
    {
        // Played as it is: on the disk it comes back without a decode or a rate conversion.
        source->keepOnDisk();
        resultSample = source;
        chain->releaseSourceSample();
        return 0;
    }

    // A loop is rendered as the cycle it is: the stretch reads on through its start after its
    // end (so its last hops are not flushed into silence), and the render's start is taken over
    // from what follows its end (below), so the render wraps as the loaded sample does. A
    // single shot starts and ends in silence.
    const bool cycle = ! isOneShotSampleFileName (chain->getSourceName());
    auto* memory = chain->getMemorySource();
    auto looping = memory->getLoopingParameter();
    const bool wasLooping = looping->getValue()->getBool();
    looping->getValue()->setBool (cycle);
    chain->getDuctaraSource()->disableBypass();

    const double stretch = stretchValue.get();
    const int sourceLength = lengthValue.get();
    const auto length = (int) juce::jlimit (0.0, (double) std::numeric_limits<int>::max(),
                                            std::nearbyint ((double) sourceLength * stretch));
    auto rendered = std::make_unique<PreparedSample::Buffer> (2, length);
    rendered->clear();

    auto* timeline = chain->getEventQueue() != nullptr ? chain->getEventQueue()->getTimeline() : nullptr;
    auto* audio = chain->getAudioSource();
    audio->prepareToPlay (renderBlockSize, LoadFromFileJob::engineSampleRate);

    positionValue.set (0);

    if (timeline != nullptr)
        timeline->setCurrentTime (0.0);

    for (int written = 0; written < length;)
    {
        const int block = juce::jmin (renderBlockSize, length - written);
        audio->getNextAudioBlock (juce::AudioSourceChannelInfo (rendered.get(), written, block));
        written += block;
    }

    // A loop's render goes on past its end, where the stretch reads the loop's start again, warm
    // from the loop's end: that continuation is what must follow the last sample. The render's
    // start, made from silence, takes it over and blends into itself over the join's length.
    const int join = cycle ? juce::jmin (joinLength, length) : 0;

    if (join > 0)
    {
        if (timeline != nullptr)
            timeline->setCurrentTime (0.0);

        PreparedSample::Buffer continuation (2, join);

        for (int written = 0; written < join;)
        {
            const int block = juce::jmin (renderBlockSize, join - written);
            audio->getNextAudioBlock (juce::AudioSourceChannelInfo (&continuation, written, block));
            written += block;
        }

        // The two are renders of the same frames, alike as far as the stretch's state lets them
        // be: the blend keeps their power by how alike they are (a linear blend for equal ones,
        // one of equal power for unrelated ones), so it neither dips nor swells.
        double both = 0.0, first = 0.0, second = 0.0;

        for (int ch = 0; ch < rendered->getNumChannels(); ++ch)
            for (int k = 0; k < join; ++k)
            {
                const double a = continuation.getSample (ch, k), b = rendered->getSample (ch, k);
                both += a * b;
                first += a * a;
                second += b * b;
            }

        const double alike = first > 0.0 && second > 0.0 ? juce::jlimit (0.0, 1.0, both / std::sqrt (first * second)) : 1.0;

        for (int ch = 0; ch < rendered->getNumChannels(); ++ch)
        {
            auto* samples = rendered->getWritePointer (ch);
            const auto* after = continuation.getReadPointer (ch);

            for (int k = 0; k < join; ++k)
            {
                const double w = (double) k / (double) join;
                const double power = (1.0 - w) * (1.0 - w) + w * w + 2.0 * alike * w * (1.0 - w);
                const double scale = 1.0 / std::sqrt (power);
                samples[k] = (float) (scale * ((1.0 - w) * after[k] + w * samples[k]));
            }
        }
    }

    audio->releaseResources();

    // The stretch may put the loop's first beat a few samples before the render's end, across the
    // wrap; the render then starts where that beat does, so a start from the begin hears it whole
    // (the cycle and its length stay as they are, its sound moves that much later).
    if (cycle)
        if (const int lead = findLeadIn (*rendered, leadInLimit); lead > 0)
            for (int ch = 0; ch < rendered->getNumChannels(); ++ch)
            {
                auto* samples = rendered->getWritePointer (ch);
                std::rotate (samples, samples + length - lead, samples + length);
            }

    // Soft edges where a single shot starts and ends: on a slope, never on a step. A loop's
    // edges join each other at the wrap and stay as rendered (a start and a release have the
    // trigger envelope's own fades).
    const int fadeIn = cycle ? 0 : juce::jmin (fadeLength / 8, length);
    const int fadeOut = cycle ? 0 : juce::jmin (fadeLength, length);

    for (int ch = 0; ch < rendered->getNumChannels(); ++ch)
    {
        auto* samples = rendered->getWritePointer (ch);

        for (int k = 0; k < fadeIn; ++k)
            samples[k] *= (float) k / (float) (fadeLength / 8);

        for (int k = 0; k < fadeOut; ++k)
            samples[length - fadeOut + k] *= 1.0f - (float) (k + fadeLength - fadeOut) / (float) fadeLength;
    }

    std::unique_ptr<PreparedSample::Buffer> reversed (kvoxControllableAudio::createReversedCopy (*rendered));
    resultSample = new PreparedSample (key, pool, std::move (rendered), std::move (reversed));

    looping->getValue()->setBool (wasLooping);
    chain->releaseSourceSample();
    return 0;
}
