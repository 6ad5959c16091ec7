/*
 * Loads audio files into memory by name and plays a positionable input backwards. A change of the
 * name runs the whole load inside the listener call, which leaves "loading" false and the name
 * either kept or emptied. The reverser works in pieces: it seeks its input to the mirrored span,
 * reads that forwards into a scratch buffer and writes it out turned round. Playing forwards, it
 * lets the input fill the output buffer directly and seeks only when the input's position may
 * differ from its own.
 */
#include "audio/sources/FileSources.h"

#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"

namespace kvoxControllableAudio
{
MemoryFileAudioSource::MemoryFileAudioSource()
    : fileName (kvoxControllableLib::sharedStringType->createParameter ("fileName")),
      loading (kvoxControllableLib::sharedBoolType->createParameter ("loading"))
{
    fileName.defaultValue.set ({});
    addParameter (fileName.def, false);
    loading.defaultValue.set (false);
    addParameter (loading.def, true);
    fileName.def->addListener (this, true);
}

MemoryFileAudioSource::~MemoryFileAudioSource()
{
    // Listening stops before the buffer is given up, so a later name change starts no load.
    fileName.def->removeListener (this, true);
    setBuffer (nullptr, true);
}

void MemoryFileAudioSource::fileLoaded()
{
}

void MemoryFileAudioSource::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    // Emptying the name below informs this listener again: that change needs no work.
    if (settingName)
        return;

    const auto name = fileName.get();
    loading.value.set (true);

    auto refuse = [this] {
        const juce::ScopedValueSetter<bool> guard (settingName, true);
        fileName.value.set ({});
        loading.value.set (false);
    };

    if (! juce::File::isAbsolutePath (name))
    {
        refuse();
        return;
    }

    // Naming the loaded file again keeps its buffer and does not call fileLoaded.
    if (name == loadedFileName)
    {
        loading.value.set (false);
        return;
    }

    if (loadFromFile (juce::File (name)) != 0)
    {
        refuse();
        return;
    }

    // The name is recorded first, so an override of fileLoaded already reads the new one from
    // getLoadedFileName; "loading" stays true until that override returns.
    loadedFileName = name;
    fileLoaded();
    loading.value.set (false);
}

//==============================================================================
PositionableReverser::PositionableReverser()
    : reverse (kvoxControllableLib::sharedBoolType->createParameter ("reverse"))
{
    reverse.defaultValue.set (false);
    BasicControllable::addParameter (reverse.def, false);
}

bool PositionableReverser::isReversed() const noexcept
{
    auto* stored = reverse.storedValue;
    return stored != nullptr && kvoxControllableLib::loadDatum (*stored);
}

juce::PositionableAudioSource* PositionableReverser::inputSource() const
{
    return input != nullptr ? input->getPositionableAudioSource() : nullptr;
}

juce::int64 PositionableReverser::getTotalLength() const
{
    auto* in = inputSource();
    return in != nullptr ? in->getTotalLength() : 0;
}

bool PositionableReverser::isLooping() const
{
    auto* in = inputSource();
    return in != nullptr && in->isLooping();
}

void PositionableReverser::setLooping (bool shouldLoop)
{
    if (auto* in = inputSource())
        in->setLooping (shouldLoop);
}

// Leaves the input alone: the next forward piece seeks it because of the flag, while a reversed
// piece works out its own seek from the position.
void PositionableReverser::setNextReadPosition (juce::int64 newPosition)
{
    position = newPosition;
    positionDirty = true;
}

void PositionableReverser::prepareToPlay (int samplesPerBlockExpected, double)
{
    scratch.setSize (maxChannels, juce::jmax (1, samplesPerBlockExpected));
    positionDirty = isReversed();
}

void PositionableReverser::releaseResources()
{
    scratch.setSize (maxChannels, 0);
}

void PositionableReverser::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* in = inputSource();
    auto* audio = input != nullptr ? input->getAudioSource() : nullptr;

    if (in == nullptr || audio == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const int channels = juce::jmin (maxChannels, info.buffer->getNumChannels());
    // At least 1, because a piece of 0 frames would keep the loop below from ever advancing.
    const int pieceSize = juce::jmax (1, scratch.getNumSamples());

    for (int done = 0; done < info.numSamples;)
    {
        const int n = isReversed() ? juce::jmin (pieceSize, info.numSamples - done) : info.numSamples - done;
        const int start = info.startSample + done;

        if (isReversed() && scratch.getNumSamples() > 0)
        {
            // With a length of 1000, position 0 and n = 100, the input plays 900..999 and output
            // frame 0 gets sample 999; the next piece, at position 100, reads 800..899.
            in->setNextReadPosition (in->getTotalLength() - n - position);
            // Whatever the input leaves unwritten is then silence, not the previous piece.
            scratch.clear (0, n);
            audio->getNextAudioBlock (juce::AudioSourceChannelInfo (&scratch, 0, n));

            for (int c = 0; c < channels; ++c)
            {
                const float* from = scratch.getReadPointer (c);
                float* to = info.buffer->getWritePointer (c, start);

                for (int j = 0; j < n; ++j)
                    to[j] = from[n - 1 - j];
            }
        }
        else
        {
            if (positionDirty)
                in->setNextReadPosition (position);

            audio->getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, start, n));
        }

        position += n;
        // A reversed piece leaves the input at a mirrored place, so a switch to forward must seek
        // first; after a forward piece the input has moved on by itself.
        positionDirty = isReversed();
        done += n;
    }
}
} // namespace kvoxControllableAudio
