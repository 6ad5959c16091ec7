#include "audio/engine/SamplePreparationJobs.h"

#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/sources/MemoryAudioSource.h"

#include "dsp/foundation/resample/Resample.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "params/CategoryLogger.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Buffer = juce::AudioBuffer<float>;

constexpr juce::int64 maxLoadableSamples = juce::int64 (1) << 31;
constexpr int resampleChunkFrames = 4096;
constexpr int resampleHalfLength = 24; // zero crossings per wing: transparent for music

const CategoryLogger& preparationLog()
{
    static const CategoryLogger log ("SamplePreparation");
    return log;
}

bool isPcmFormat (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

/** Owns one converter made by the factory. */
struct ConverterInstance
{
    ~ConverterInstance() { resampleDestroyInstance (&converter); }

    CResampleBase* converter = nullptr;
};

/** The buffer at the engine rate, or null when the converter refused the rates or the channel
    count. All channels go through one converter, interleaved, so that each filter coefficient
    serves every channel; every channel's output is the same to the bit as a converter of its
    own would give. */
std::unique_ptr<Buffer> convertRate (const Buffer& input, double inputRate, juce::int64 targetLength)
{
    const int channels = input.getNumChannels();
    const int inputLength = input.getNumSamples();
    const auto ratio = (float) (inputRate / LoadFromFileJob::engineSampleRate); // input frames per output frame

    ConverterInstance instance;

    if (resampleCreateInstance (&instance.converter, resampleHalfLength, resampleChunkFrames, channels,
                                resampleFloatSamples, false) != resampleOk
        || resampleSetGain (instance.converter, 1.0f) != resampleOk)
        return nullptr;

    // Room for a full call's output plus what the converter carries from call to call.
    const int outCapacity = (int) std::ceil (resampleChunkFrames / ratio) + 4 * (resampleHalfLength + 1) + 64;

    auto output = std::make_unique<Buffer> (channels, (int) targetLength);
    output->clear();

    std::vector<float> chunkIn ((size_t) channels * resampleChunkFrames);
    std::vector<float> chunkOut ((size_t) channels * (size_t) outCapacity);

    juce::int64 written = 0;
    int consumed = 0;
    // The converter holds back its look-ahead: feed silence after the end until the tail is out.
    int silentFeedsLeft = 2 + (4 * resampleHalfLength + 8) * (int) std::ceil (1.0 / juce::jmin (1.0f, 1.0f / ratio)) / resampleChunkFrames;

    while (written < targetLength)
    {
        const bool fromInput = consumed < inputLength;
        const int frames = fromInput ? juce::jmin (resampleChunkFrames, inputLength - consumed) : resampleChunkFrames;

        if (! fromInput && silentFeedsLeft-- <= 0)
            break;

        if (fromInput)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto* source = input.getReadPointer (ch, consumed);

                for (int i = 0; i < frames; ++i)
                    chunkIn[(size_t) (i * channels + ch)] = source[i];
            }
        }
        else
        {
            std::fill (chunkIn.begin(), chunkIn.end(), 0.0f);
        }

        const int produced = resampleProcess (instance.converter, chunkIn.data(), chunkOut.data(), ratio, 1.0f,
                                              channels, frames);

        if (produced < 0 || produced > outCapacity)
            return nullptr;

        const int take = (int) juce::jmin ((juce::int64) produced, targetLength - written);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* dest = output->getWritePointer (ch, (int) written);

            for (int i = 0; i < take; ++i)
                dest[i] = chunkOut[(size_t) (i * channels + ch)];
        }

        written += take;
        consumed += fromInput ? frames : 0;
    }

    return output;
}
} // namespace

//==============================================================================
LoadFromFileJob::LoadFromFileJob (SamplePreparationCallback* jobCallback, const juce::String& name,
                                  VelorinLibraryDatabase* libraryDatabase)
    : SamplePreparationJob (jobCallback), fileName (name), database (libraryDatabase)
{
}

int LoadFromFileJob::decode (const juce::String& name, VelorinLibraryDatabase* libraryDatabase,
                             std::unique_ptr<Buffer>& result, const std::function<bool()>& shouldStop)
{
    std::unique_ptr<juce::InputStream> stream;

    if (name.startsWith ("velorin:") && libraryDatabase != nullptr)
        stream = libraryDatabase->openSampleStream (name);

    return decodeStream (name, std::move (stream), result, shouldStop);
}

int LoadFromFileJob::decodeStream (const juce::String& name, std::unique_ptr<juce::InputStream> libraryStream,
                             std::unique_ptr<Buffer>& result, const std::function<bool()>& shouldStop)
{
    result.reset();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 streamBytes = -1;

    if (name.startsWith ("velorin:"))
    {
        if (libraryStream != nullptr)
        {
            streamBytes = libraryStream->getTotalLength();
            reader.reset (formats.createReaderFor (std::move (libraryStream)));
        }
    }
    else if (juce::File::isAbsolutePath (name))
    {
        const juce::File file (name);
        streamBytes = file.getSize();
        reader.reset (formats.createReaderFor (file));
    }

    if (reader == nullptr)
        return 1;

    if (reader->numChannels == 0)
        return 2;

    auto length = reader->lengthInSamples;

    // A header may announce more than the file holds: never allocate beyond the data.
    if (isPcmFormat (*reader) && streamBytes >= 0 && reader->bitsPerSample > 0)
        length = juce::jmin (length, streamBytes / ((juce::int64) reader->numChannels * (reader->bitsPerSample / 8)));

    if (length <= 0)
        return 3;

    if (length >= maxLoadableSamples)
        return 4;

    auto buffer = std::make_unique<Buffer> ((int) reader->numChannels, (int) length);

    // In pieces, so a caller that is asked to stop need not wait for a long file to be read.
    constexpr int piece = 1 << 18;
    for (juce::int64 start = 0; start < length; start += piece)
    {
        if (shouldStop != nullptr && shouldStop())
            return 5;

        const auto count = (int) juce::jmin ((juce::int64) piece, length - start);
        if (! reader->read (buffer.get(), (int) start, count, start, true, true))
            return 1;
    }

    // A float file may hold NaN or infinities, which would poison every filter and stretch they
    // pass, or damaged values far beyond any signal, which would play as a blast: they become
    // silence, and the file is named once in the log.
    if (const auto replaced = kvoxControllableAudio::replaceDamagedSamples (*buffer); replaced > 0)
        preparationLog().warn (name + ": " + juce::String (replaced)
                               + " samples that are not finite numbers or lie beyond +60 dBFS play as silence");

    const double rate = reader->sampleRate;

    if (rate > 0.0 && rate != engineSampleRate)
    {
        const auto target = (juce::int64) std::llround ((double) length * engineSampleRate / rate);

        if (target >= maxLoadableSamples)
            return 4;

        if (target <= 0)
            return 3;

        if (auto converted = convertRate (*buffer, rate, target))
            buffer = std::move (converted);
    }

    result = std::move (buffer);
    return 0;
}

int LoadFromFileJob::work (SamplePoolManager* pool)
{
    const auto key = makeSampleKey (fileName, {});

    if (pool != nullptr)
        if (auto sample = pool->getSample (key))
        {
            resultSample = sample;
            return 0;
        }

    std::unique_ptr<Buffer> forward;

    // The engine's manager lends its database only while a sound-bank sample's stream is opened,
    // so a detached database is never read; the stream stands on its own, and the decode (the
    // long part) holds no lock. A file on disk needs no database at all.
    auto* manager = dynamic_cast<VelorinSampleManager*> (pool);
    int result = 0;

    if (manager != nullptr && database == nullptr && fileName.startsWith ("velorin:"))
    {
        auto stream = manager->withDatabase ([this] (VelorinLibraryDatabase* db)
                                             { return db != nullptr ? db->openSampleStream (fileName) : nullptr; });
        result = decodeStream (fileName, std::move (stream), forward);
    }
    else
    {
        result = decode (fileName, database, forward);
    }

    if (result != 0)
        return result;

    std::unique_ptr<Buffer> reversed (kvoxControllableAudio::createReversedCopy (*forward));
    resultSample = new PreparedSample (key, pool, std::move (forward), std::move (reversed));
    return 0;
}

//==============================================================================
CacheLookupJob::CacheLookupJob (const juce::String& name, SampleRenderJob* job, VelorinSampleManager* sampleManager,
                                SamplePreparationCallback* callbackAtEnd)
    : SamplePreparationJob (nullptr), fileName (name), renderJob (job), manager (sampleManager),
      finalCallback (callbackAtEnd), finalCallbackHold (dynamic_cast<juce::ReferenceCountedObject*> (callbackAtEnd))
{
    setCallback (this);
}

CacheLookupJob::~CacheLookupJob()
{
    setCallback (nullptr);
}

int CacheLookupJob::work (SamplePoolManager*)
{
    if (renderJob == nullptr || manager == nullptr)
        return 1;

    const auto text = renderJob->getRenderStateText();

    // The key needs only the address and the render settings: a render in the pool or the disk
    // cache is found before anything is decoded, for sound-bank samples and files alike. The
    // source must still exist (a sound bank may have been removed).
    const bool sampleExists = fileName.startsWith ("velorin:")
                                  ? manager->withDatabase ([this] (VelorinLibraryDatabase* database)
                                                           { return database != nullptr && database->openSampleStream (fileName) != nullptr; })
                                  : juce::File::isAbsolutePath (fileName) && juce::File (fileName).existsAsFile();
    if (! sampleExists)
        return 1;

    const auto key = makeSampleKey (fileName, text);

    if (manager->isSampleAvailable (key))
        if (auto sample = manager->getSample (key))
        {
            resultSample = sample;
            return 0;
        }

    return 1;
}

void CacheLookupJob::jobFinished (PreparedSample::Ptr sample, int result)
{
    auto* callbackAtEnd = finalCallback;
    finalCallback = nullptr;
    resultSample = nullptr;

    if (result == 0 && sample != nullptr)
    {
        if (callbackAtEnd != nullptr)
            callbackAtEnd->jobFinished (sample, 0);
    }
    else if (manager != nullptr && renderJob != nullptr)
    {
        manager->getPreparationThread()->addJob (
            new LoadFromFileJob (new RenderAfterLoadCallback (manager, fileName, renderJob.get()), fileName, nullptr),
            false);
    }

    finalCallbackHold = nullptr;
}

//==============================================================================
RenderAfterLoadCallback::RenderAfterLoadCallback (VelorinSampleManager* sampleManager, const juce::String& name,
                                                  SampleRenderJob* job)
    : manager (sampleManager), fileName (name), renderJob (job),
      renderOwnerHold (job != nullptr ? dynamic_cast<juce::ReferenceCountedObject*> (job->getCallback()) : nullptr)
{
}

void RenderAfterLoadCallback::jobFinished (PreparedSample::Ptr sample, int result)
{
    auto* job = renderJob.get();

    if (result == 0 && sample != nullptr)
        job->setSourceSample (fileName, std::move (sample));
    else
        job->setSourceSample ({}, nullptr);

    manager->getPreparationThread()->addJob (job, false);
}

//==============================================================================
ReleaseSampleJob::ReleaseSampleJob() : SamplePreparationJob (nullptr)
{
}

void ReleaseSampleJob::setSample (PreparedSample::Ptr sample)
{
    resultSample = std::move (sample);
}

void ReleaseSampleJob::releaseSample (SamplePoolManager* pool, PreparedSample::Ptr sample)
{
    // Only the last holder saves: a sample another loop still plays is not finished with.
    if (sample != nullptr && pool != nullptr && sample->getReferenceCount() == 1)
        pool->saveSampleToDiskCache (sample, false);

    sample = nullptr;
}

int ReleaseSampleJob::work (SamplePoolManager* pool)
{
    auto sample = std::move (resultSample);
    resultSample = nullptr;
    releaseSample (pool, std::move (sample));
    return 0;
}

//==============================================================================
SaveSampleToCacheJob::SaveSampleToCacheJob (PreparedSample::Ptr sample, SamplePoolManager* owningPool)
    : SamplePreparationJob (nullptr), pool (owningPool)
{
    resultSample = std::move (sample);
}

int SaveSampleToCacheJob::work (SamplePoolManager*)
{
    auto sample = std::move (resultSample);
    resultSample = nullptr;

    if (pool != nullptr)
        pool->saveSampleToDiskCache (std::move (sample), false);

    return 0;
}

//==============================================================================
RemoveSampleFromDiskCacheJob::RemoveSampleFromDiskCacheJob (const juce::String& path)
    : SamplePreparationJob (nullptr), filePath (path)
{
}

int RemoveSampleFromDiskCacheJob::work (SamplePoolManager*)
{
    if (juce::File::isAbsolutePath (filePath))
        juce::File (filePath).deleteFile();

    return 0;
}

//==============================================================================
PreventSampleDeallocationJob::PreventSampleDeallocationJob (PreparedSample::Ptr sample)
    : SamplePreparationJob (nullptr)
{
    resultSample = std::move (sample);
}

int PreventSampleDeallocationJob::work (SamplePoolManager*)
{
    resultSample = nullptr;
    return 1;
}
