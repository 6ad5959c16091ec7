/*
 * Implements three chain stages controlled by parameters: a transport, a WAV recorder and a
 * metronome. The transport stage gives its positionable input to a JUCE transport with a
 * read-ahead thread, and matches it to the playing flag both when that parameter changes and at
 * the start of a block. The recorder and the metronome first pull their input into the block, or
 * clear it when there is none, and then write it to the file or add a click to it. The click event
 * and the metronome meet in one trigger parameter: the event sets it, and the stage clears it once
 * the click has been played to its end.
 */
#include "audio/sources/PeripheryStages.h"

#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"

namespace kvoxControllableAudio
{
using kvoxControllableLib::loadDatum;

TransportSourceProvider::TransportSourceProvider()
    : playing (kvoxControllableLib::sharedBoolType->createParameter ("playing")),
      looping (kvoxControllableLib::sharedBoolType->createParameter ("looping")),
      stop (kvoxControllableLib::sharedBoolType->createParameter ("stop"))
{
    constexpr int defaultReadAhead = 4096;

    playing.defaultValue.set (false);
    addParameter (playing.def, false);
    looping.defaultValue.set (false);
    addParameter (looping.def, false);
    stop.defaultValue.set (false);
    // Transient, unlike the other three: it is a command that is set back to false once carried
    // out, not a state to restore.
    addParameter (stop.def, true);
    bufferSize.minimum.set (0);
    bufferSize.defaultValue.set (defaultReadAhead);
    addParameter (bufferSize.def, false);

    for (auto* parameter : { playing.def, looping.def, stop.def, bufferSize.def })
        parameter->addListener (this, false);

    // The transport does not start the thread it is given; unless it runs, nothing fills the
    // read-ahead buffer.
    readAheadThread.startThread();
}

TransportSourceProvider::~TransportSourceProvider()
{
    // Listeners go first, so that no parameter change arrives while the transport is being taken
    // apart.
    for (auto* parameter : { playing.def, looping.def, stop.def, bufferSize.def })
        parameter->removeListener (this, false);

    // Detaching the source takes the read-ahead client off the thread before the thread stops. The
    // -1 below waits for that without a time limit.
    transport.setSource (nullptr);
    readAheadThread.stopThread (-1);
}

void TransportSourceProvider::connectTransport()
{
    // A read-ahead of 0 makes the transport read the source directly, and the rate 0.0 means no
    // resampling. Setting a source leaves the transport stopped; followPlaying starts it again at
    // the next block if playing is still true.
    transport.setSource (source, juce::jmax (0, bufferSize.get()), source != nullptr ? &readAheadThread : nullptr, 0.0);
}

void TransportSourceProvider::inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider* newInput)
{
    // No input, or one without a positionable source, disconnects the transport.
    source = newInput != nullptr ? newInput->getPositionableAudioSource() : nullptr;
    connectTransport();

    if (source != nullptr)
    {
        source->setLooping (looping.get());
        // Must follow connectTransport, since the position applies to the source connected at that
        // moment. If the last block ended at 48000, the new input goes on from 48000.
        transport.setNextReadPosition (cachedReadPosition);
    }
}

void TransportSourceProvider::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    transport.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void TransportSourceProvider::releaseResources()
{
    transport.releaseResources();
}

void TransportSourceProvider::setNextReadPosition (juce::int64 newPosition)
{
    transport.setNextReadPosition (newPosition);
}

juce::int64 TransportSourceProvider::getNextReadPosition() const
{
    return transport.getNextReadPosition();
}

juce::int64 TransportSourceProvider::getTotalLength() const
{
    return transport.getTotalLength();
}

bool TransportSourceProvider::isLooping() const
{
    return transport.isLooping();
}

void TransportSourceProvider::setLooping (bool shouldLoop)
{
    // Reaches the source directly; the write to the parameter below keeps the flag that
    // inputChanged applies to a later input.
    if (source != nullptr)
        source->setLooping (shouldLoop);

    looping.set (shouldLoop);
}

void TransportSourceProvider::stopAndNotify()
{
    // Stopped before anyone is told, so listeners find the transport at rest.
    transport.stop();

    // A copy: a listener may remove itself.
    const auto toTell = listeners;

    for (auto* listener : toTell)
        listener->transportStopped (this);
}

// Acts only when the flag and the transport differ, so it can be called for every block and again
// from parameterChanged without restarting playback.
void TransportSourceProvider::followPlaying()
{
    const bool shouldPlay = loadDatum (*playing.storedValue);

    if (shouldPlay && ! transport.isPlaying())
        transport.start();
    else if (! shouldPlay && transport.isPlaying())
        stopAndNotify();
}

void TransportSourceProvider::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    followPlaying();
    transport.getNextAudioBlock (info);
    // Remembered so that inputChanged can continue from here with another input.
    cachedReadPosition = transport.getNextReadPosition();
}

void TransportSourceProvider::parameterChanged (ParameterPtr parameter)
{
    if (parameter.get() == playing.def)
    {
        followPlaying();
    }
    else if (parameter.get() == looping.def)
    {
        if (source != nullptr)
            source->setLooping (looping.get());
    }
    else if (parameter.get() == stop.def)
    {
        if (stop.get() && transport.isPlaying())
        {
            stopAndNotify();
            // Both positions go back to 0: the transport's for the current input, the cached one
            // for an input connected before the next block.
            transport.setNextReadPosition (0);
            cachedReadPosition = 0;
            // Clearing stop readies it for the next request. Clearing playing keeps followPlaying
            // from starting the transport again.
            stop.set (false);
            playing.set (false);
        }
    }
    else if (parameter.get() == bufferSize.def)
    {
        // The read-ahead size is fixed when a source is set, so a new size needs a reconnection.
        connectTransport();
    }
}

void TransportSourceProvider::addTransportListener (TransportListener* listener)
{
    listeners.push_back (listener);
}

void TransportSourceProvider::removeTransportListener (TransportListener* listener)
{
    const auto found = std::find (listeners.begin(), listeners.end(), listener);

    if (found == listeners.end())
        return;

    listeners.erase (found);

    // Asks for less memory once under half is used: 3 entries left of a capacity of 8 give 6 < 8.
    if (listeners.size() * 2 < listeners.capacity())
        listeners.shrink_to_fit();
}

//==============================================================================
StreamingAudioFileRecorder::StreamingAudioFileRecorder (int bits)
    : bitsPerSample (bits),
      outputFileName (kvoxControllableLib::sharedStringType->createParameter ("outputFileName"))
{
    outputFileName.description = "The local file to write the audio output to.";
    outputFileName.helpText = "This path can be either absolute, or relative to the current working directory.";
    outputFileName.defaultValue.set ({});

    // Transient: a name restored from saved state would make prepareToPlay replace that file.
    addParameter (outputFileName.def, true);
}

StreamingAudioFileRecorder::~StreamingAudioFileRecorder()
{
    // Destroying the writer completes the WAV header and closes the file, even if releaseResources
    // was not called.
    writer.reset();
}

void StreamingAudioFileRecorder::prepareToPlay (int, double sampleRate)
{
    constexpr int fileBufferBytes = 16384;
    auto name = outputFileName.get();

    // An empty name opens no file.
    if (name.isEmpty())
        return;

    // The test ignores case: "Take.WAV" stays as it is, "take" becomes "take.wav".
    if (! name.toLowerCase().endsWith (".wav"))
        name += ".wav";

    // A relative name is resolved against the working directory; an absolute one stays.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
    // The earlier writer may hold this very file, so it is closed before the file is deleted.
    // Deleting matters because FileOutputStream would append to an existing file.
    writer.reset();
    file.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream> (file, fileBufferBytes);

    // On failure the writer stays null and the stage passes audio through without recording.
    if (! stream->openedOk())
        return;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> opened (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));

    if (opened != nullptr)
    {
        stream.release(); // the writer owns it now
        writer = std::move (opened);
        outputFile = file;
    }
}

void StreamingAudioFileRecorder::releaseResources()
{
    writer.reset();
}

void StreamingAudioFileRecorder::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The input renders first, so the file receives the same samples that the next stage gets.
    if (auto* source = input != nullptr ? input->getAudioSource() : nullptr)
        source->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();

    // The writer was opened for a fixed number of channels; a block with fewer passes through
    // unrecorded.
    if (writer != nullptr && info.buffer->getNumChannels() >= numChannels)
        writer->writeFromAudioSampleBuffer (*info.buffer, info.startSample, info.numSamples);
}

//==============================================================================
MetronomeClickEvent::MetronomeClickEvent (MetronomeBeatClock* clock, kvoxControllableAPI::Parameter* triggerParameter)
    : AbstractAudioEvent (0), beatClock (clock), trigger (triggerParameter->getValue())
{
}

MetronomeClickEvent::~MetronomeClickEvent() = default;

juce::String MetronomeClickEvent::describeParameters()
{
    return "MetronomeEvent @ " + juce::String::formatted ("%.0f", getTime());
}

void MetronomeClickEvent::advanceToNextClick()
{
    // Asks from the event's own time, not from the time of the block, so clicks do not drift. With
    // a click every 22050 samples, the one at 22050 moves on to 44100.
    const double next = beatClock->getNextClickTime (getTime());

    if (next != getTime())
        setTime (next);
}

void MetronomeClickEvent::perform()
{
    trigger.set (true);
    advanceToNextClick();
}

MetronomeAudioSource::MetronomeAudioSource (MetronomeBeatClock* clock)
    : clickTrigger (kvoxControllableLib::sharedBoolType->createParameter ("metronomeClickTrigger"))
{
    // Two runs form a period of 20 samples, so at 44100 Hz the click is a 2205 Hz square wave
    // lasting about 0.9 ms.
    constexpr int runLength = 10;

    clickTrigger.defaultValue.set (false);
    addParameter (clickTrigger.def, true);
    clickGain.defaultValue.set (0.5);
    addParameter (clickGain.def, false);
    // Attached to the same value that the click event sets; this is how the event reaches
    // rendering.
    triggerValue.attachTo (clickTrigger.def->getValue());

    for (int k = 0; k < clickLength; ++k)
        click.setSample (0, k, (k / runLength) % 2 == 0 ? -1.0f : 1.0f);

    clickEvent = new MetronomeClickEvent (clock, clickTrigger.def);
}

MetronomeAudioSource::~MetronomeAudioSource()
{
    clickEvent = nullptr;
}

void MetronomeAudioSource::inputChanged (AudioSourceChain* newChain, AudioSourceProvider*, AudioSourceProvider*)
{
    // inputChanged can come repeatedly; an event already in a queue is not added again.
    if (newChain != nullptr && clickEvent->getQueue() == nullptr)
        newChain->addEvent (clickEvent.get());
}

void MetronomeAudioSource::prepareToPlay (int, double)
{
    // The event is created at time 0, so the first click is the first one after 0.
    clickEvent->advanceToNextClick();
}

void MetronomeAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (auto* source = input != nullptr ? input->getAudioSource() : nullptr)
        source->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();

    if (! triggerValue.get())
        return;

    // The click starts with the block in which the trigger is seen and may be split: blocks of 32
    // samples play 32 of its 40 samples, then the last 8.
    const int c = juce::jmin (clickLength - clickPosition, info.numSamples);
    const auto gain = (float) loadDatum (*clickGain.storedValue);

    // addFrom copies into a channel marked clear.
    for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
        info.buffer->addFrom (channel, info.startSample, click, 0, clickPosition, c, gain);

    clickPosition += c;

    if (clickPosition >= clickLength)
    {
        // Rewound for the next trigger. A trigger that comes while a click still sounds does not
        // restart it, as the position changes only here and above.
        clickPosition = 0;
        triggerValue.set (false);
    }
}
} // namespace kvoxControllableAudio
