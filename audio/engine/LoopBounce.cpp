#include "audio/engine/LoopBounce.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinMasterChain.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "audio/sources/LevelStages.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "params/ParameterTypes.h"
#include "params/XmlStateSerializer.h"
#include "settings/VelorinSettings.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace
{
constexpr int renderBlock = 512;
constexpr size_t outputBufferBytes = 16384;
constexpr int bounceChannels = 2;
constexpr int tempoPollMs = 150;
constexpr int readyPollMs = 20;
const juce::String libraryPrefix ("velorin:");

/** Waits a little: keeps messages flowing on the message thread, sleeps elsewhere. */
void pause (int milliseconds)
{
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating(); messages != nullptr && messages->isThisTheMessageThread())
        messages->runDispatchLoopUntil (milliseconds);
    else
        juce::Thread::sleep (milliseconds);
}

double currentFloat (kvoxControllableAPI::Controllable* controllable, const char* name, double fallback)
{
    auto* parameter = controllable != nullptr ? controllable->getParameter (name) : nullptr;
    return parameter != nullptr && parameter->getValue() != nullptr ? parameter->getValue()->getFloat() : fallback;
}

void setBool (kvoxControllableAPI::Controllable* controllable, const char* name, bool value)
{
    if (auto* parameter = controllable != nullptr ? controllable->getParameter (name) : nullptr)
        parameter->getValue()->setBool (value);
}

kvoxControllableAPI::ParameterValue* valueOf (kvoxControllableAPI::Controllable* controllable, const char* name)
{
    auto* parameter = controllable != nullptr ? controllable->getParameter (name) : nullptr;
    return parameter != nullptr ? parameter->getValue() : nullptr;
}

/** The part after the last "/" (all of it without one). */
juce::String lastPathPart (const juce::String& address)
{
    return address.fromLastOccurrenceOf ("/", false, false);
}

} // namespace

//==============================================================================
BounceCopyRelease::~BounceCopyRelease()
{
    cancelPendingUpdate();
}

void BounceCopyRelease::handleAsyncUpdate()
{
    releaseAll();
}

void BounceCopyRelease::add (VelorinLoopPtr copy)
{
    {
        const juce::ScopedLock guard (lock);
        copies.add (std::move (copy));
    }

    triggerAsyncUpdate();
}

void BounceCopyRelease::releaseAll()
{
    juce::ReferenceCountedArray<VelorinLoop> released;

    {
        const juce::ScopedLock guard (lock);
        released.swapWith (copies);
    }
    // The loops go here, outside the lock.
}

void VelorinEngine::releaseBounceCopy (VelorinLoopPtr copy)
{
    // On the message thread (or without one) the copy goes with the caller's reference.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    if (copy != nullptr && messages != nullptr && ! messages->isThisTheMessageThread())
        finishedBounceCopies->add (std::move (copy));
}

//==============================================================================
IntValueReader::IntValueReader (kvoxControllableAPI::Parameter* parameterToRead) : parameter (parameterToRead)
{
    value.attachTo (parameter != nullptr ? parameter->getValue() : nullptr);
}

int IntValueReader::get() const
{
    return value.get();
}

//==============================================================================
juce::int64 computeBounceLength (juce::int64 preparedLength, double beginFraction, double endFraction, int resamplingMode,
                                 double resamplingRatio, double deviceRate)
{
    double range = endFraction - beginFraction;

    // A range that wraps around the sample's end.
    if (range <= 0.0)
        range += 1.0;

    const bool ratioChangesLength = resamplingMode == kvoxControllableAudio::SliceAwareResampler::variSpeed
                                    || resamplingMode == kvoxControllableAudio::SliceAwareResampler::pitchSpeed;
    const double factor = ratioChangesLength && resamplingRatio > 0.0 ? 1.0 / resamplingRatio : 1.0;
    const double frames = (double) preparedLength * range * factor * deviceRate / VelorinEngine::internalSampleRate;

    if (! std::isfinite (frames) || frames <= 0.0)
        return 0;

    return (juce::int64) std::nearbyint (frames); // the default rounding mode: ties to even
}

juce::String makeSafeChildFileName (const juce::String& name, const juce::String& fallback)
{
    const auto legal = juce::File::createLegalFileName (name).trim();

    if (legal.removeCharacters (".").trim().isEmpty())
        return fallback;

    return legal;
}

juce::String makeBounceFileName (const juce::String& sampleFileName, double tempo)
{
    auto name = lastPathPart (sampleFileName);

    if (name.containsChar ('.'))
        name = name.upToLastOccurrenceOf (".", false, false);

    std::ostringstream tempoText;
    tempoText.imbue (std::locale::classic());
    tempoText << tempo; // six significant digits, no trailing zeros

    return makeSafeChildFileName (name, "Loop") + "-mod@" + juce::String (tempoText.str()) + "bpm";
}

int getBounceBitDepth (const juce::String& sampleFileName, VelorinLibraryDatabase* database)
{
    constexpr int fallbackDepth = 16;

    if (database == nullptr || ! sampleFileName.startsWith (libraryPrefix))
        return fallbackDepth;

    auto stream = database->openSampleStream (sampleFileName);

    if (stream == nullptr)
        return fallbackDepth;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        return fallbackDepth;

    const int depth = (int) reader->bitsPerSample;
    return depth == 8 || depth == 16 || depth == 24 || depth == 32 ? depth : fallbackDepth;
}

juce::String writeBounceFile (juce::AudioSource& source, juce::int64 numFrames, double sampleRate, int bitsPerSample,
                              const juce::File& folder, const juce::String& name)
{
    if (numFrames <= 0 || sampleRate <= 0.0 || ! folder.createDirectory())
        return {};

    const auto target = folder.getNonexistentChildFile (name, ".wav", false);

    // Nobody sees a half-written bounce: the file appears complete or not at all.
    juce::TemporaryFile temporary (target);
    bool written = true;

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), outputBufferBytes);

        if (! stream->openedOk())
            return {};

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, bounceChannels, bitsPerSample, {}, 0));

        if (writer == nullptr)
            return {};

        stream.release(); // the writer owns it

        source.prepareToPlay (renderBlock, sampleRate);
        juce::AudioBuffer<float> buffer (bounceChannels, renderBlock);

        for (juce::int64 remaining = numFrames; remaining > 0;)
        {
            const int n = (int) juce::jmin ((juce::int64) renderBlock, remaining);
            buffer.clear (0, n);
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));

            if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            {
                written = false;
                break;
            }

            remaining -= n;
        }

        source.releaseResources();
    } // the writer completes the header and closes the file

    // A full disk may only show when the last buffered bytes go out.
    const auto dataBytes = numFrames * bounceChannels * (bitsPerSample / 8);

    if (! written || temporary.getFile().getSize() < dataBytes || ! temporary.overwriteTargetFileWithTemporary())
        return {};

    return target.getFullPathName();
}

//==============================================================================
juce::String exportOriginalSampleOfLoop (VelorinLoop& loop, VelorinLibraryDatabase* database, const juce::File& folder)
{
    const auto address = loop.getSampleFileName();

    if (database == nullptr || address.isEmpty())
        return {};

    // The name comes from the library: it must name a file inside the folder, nothing else.
    const auto target = folder.getChildFile (makeSafeChildFileName (lastPathPart (address), "Sample"));

    if (! target.isAChildOf (folder))
        return {};

    return exportSampleUrlToFile (address, target, *database);
}

juce::String exportOriginalSampleOfLoop (VelorinLoop& loop, VelorinLibraryDatabase* database)
{
    return exportOriginalSampleOfLoop (loop, database, getExportFolder());
}

//==============================================================================
juce::String VelorinEngine::renderLoopToFile (VelorinLoop& source, int timeoutMs)
{
    return renderLoopToFile (source, getExportFolder(), timeoutMs);
}

juce::String VelorinEngine::renderLoopToFile (VelorinLoop& source, const juce::File& folder, int timeoutMs)
{
    const auto sampleName = source.getSampleFileName();

    if (sampleName.isEmpty())
        return {};

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    const auto timeLeft = [deadline] { return juce::Time::getMillisecondCounterHiRes() < deadline; };

    // A copy of the loop with its saved settings, detached from the engine and following a tempo
    // of its own: the output tempo.
    // The tempo is handed over before the settings: restoring them names the sample, which starts
    // its preparation on the preparation thread, and that reads the tempo.
    VelorinLoopPtr copy (new VelorinLoop (this, juce::jmax (1, masterChain->getTimeStretchLatency())));
    auto* copyParameters = copy->getControllable();

    const double masterTempo = masterChain->getMasterBpmParameter()->getValue()->getFloat();
    const double outputTempo = masterChain->getOutputBpmParameter()->getValue()->getFloat();

    kvoxControllableHandle::FloatParamDefHandle tempo (kvoxControllableLib::sharedFloatType->createParameter ("masterBpm"));
    tempo.value.set (outputTempo);
    copy->setMasterTempoParameter (tempo.def);

    kvoxControllableToolbox::restoreControllableStateFromXml (
        copyParameters, kvoxControllableToolbox::createControllableStateXml (source.getControllable()));

    kvoxControllableLib::IntShortcutValue copyLength (valueOf (copyParameters, "totalLength"));
    kvoxControllableLib::IntShortcutValue sourceLength (valueOf (source.getControllable(), "totalLength"));
    kvoxControllableLib::BoolShortcutValue loading (valueOf (copyParameters, "loading"));
    kvoxControllableLib::BoolShortcutValue adjusting (valueOf (copyParameters, "adjusting"));
    kvoxControllableLib::BoolShortcutValue rendering (valueOf (copyParameters, "rendering"));

    // A copy given up while its preparation may still run must outlive the preparation thread's
    // delivery to it: the engine keeps it until that thread has stopped.
    const auto fail = [this, &copy] {
        copy->getSampleSource()->stopTimer();
        const juce::ScopedLock guard (dragFileLock);
        abandonedBounceCopies.add (copy);
        return juce::String();
    };

    // At another tempo the copy's sample changes length once it is prepared at the output tempo,
    // unless the stretch comes out the same (a sample without tempo keeps its length).
    if (masterTempo != outputTempo)
    {
        const auto sameStretch = [&] {
            return currentFloat (copyParameters, "stretchFactor", 1.0) == currentFloat (source.getControllable(), "stretchFactor", 1.0);
        };

        while (copyLength.get() == 0 || (copyLength.get() == sourceLength.get() && ! sameStretch()))
        {
            if (! timeLeft())
                return fail();

            pause (tempoPollMs);
        }
    }

    // Ready when nothing is loading, waiting or rendering and there is a sample, twice in a row:
    // a preparation that starts clears "adjusting" just before it sets "rendering".
    for (int readyPolls = 0; readyPolls < 2;)
    {
        const bool ready = ! loading.get() && ! adjusting.get() && ! rendering.get() && copyLength.get() != 0;
        readyPolls = ready ? readyPolls + 1 : 0;

        if (readyPolls < 2)
        {
            if (! timeLeft())
                return fail();

            pause (readyPollMs);
        }
    }

    // Once through the loop range from its begin.
    setBool (copyParameters, "loopingEnabled", false);
    setBool (copyParameters, "trigger", true);

    const double begin = currentFloat (copyParameters, "beginLoopFraction", 0.0);
    const double end = currentFloat (copyParameters, "endLoopFraction", 1.0);
    const auto name = makeBounceFileName (copy->getSampleFileName(), outputTempo);

    kvoxControllableAudio::SampleRateConverter converter (copy->getAudioSource(), internalSampleRate, bounceChannels);
    const double deviceRate = outputConverter->getOutputSampleRate() > 0.0 ? outputConverter->getOutputSampleRate()
                                                                             : internalSampleRate;

    const IntValueReader resamplingMode (copyParameters->getParameter ("resamplingMode"));
    const double ratio = currentFloat (copyParameters, "resamplingRatio", 1.0);
    const auto frames = computeBounceLength (copyLength.get(), begin, end, resamplingMode.get(), ratio, deviceRate);
    const int bits = getBounceBitDepth (source.getSampleFileName(), database);

    // The range plays to its end: the frame count ends the render, not the loop.
    setBool (copyParameters, "loopingEnabled", true);
    const auto path = writeBounceFile (converter, frames, deviceRate, bits, folder, name);
    setBool (copyParameters, "loopingEnabled", false);

    // The copy was ready: nothing of its preparation runs any more.
    if (path.isEmpty())
    {
        releaseBounceCopy (std::move (copy));
        return {};
    }

    {
        const juce::ScopedLock guard (dragFileLock);
        pendingDragFile = path;
    }

    releaseBounceCopy (std::move (copy));
    return path;
}
