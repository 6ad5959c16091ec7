/*
 * Turns a file name parameter into a source that streams from disk. A name change arrives in
 * parameterChanged, which opens and prepares the file and hands the result to install, where
 * readers are swapped and deleted. The proxy renders from the slot that install writes, under the
 * same lock. The chain and the length's listeners hear of the change after the swap, so they find
 * the new source in place.
 */
#include "audio/sources/StreamingFileAudioSource.h"

#include "audio/sources/AudioSourceChain.h"
#include "params/ParameterTypes.h"
#include "params/ValueConverters.h"

namespace kvoxControllableAudio
{
juce::AudioFormatReaderSource* createReaderSourceForFile (const juce::File& file, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* reader = formats.createReaderFor (file);

    if (reader == nullptr)
        return nullptr;

    // Written only on success: after a null return the caller's value is untouched.
    sampleRate = reader->sampleRate;
    return new juce::AudioFormatReaderSource (reader, true);
}

StreamingFileAudioSource::StreamingFileAudioSource()
    : audioFileName (kvoxControllableLib::sharedStringType->createParameter ("audioFileName"))
{
    audioFileName.defaultValue.set ({});
    addParameter (audioFileName.def, false);

    totalLength.defaultValue.set (0);
    nextReadPosition.defaultValue.set (0);
    nextReadPosition.minimum.set (0);
    // The upper limit follows the length, so opening another file needs no update here.
    nextReadPosition.maximum.forwardTo (totalLength.value);
    addParameter (nextReadPosition.def, true);

    auto* seconds = dynamic_cast<kvoxControllableAPI::ParameterDef*> (
        nextReadPosition.def->createForwardingParameter ("nextReadSeconds", kvoxControllableLib::sharedIndirectFloatType));
    jassert (seconds != nullptr);
    nextReadSeconds = kvoxControllableAPI::ParameterPtr (seconds);
    seconds->setValueModifier (new kvoxControllableLib::SamplesToSecondsModifier (this));
    seconds->setValueConverter (new kvoxControllableLib::SecondsToTimeStringConverter());
    addParameter (seconds, true);

    addParameter (totalLength.def, true);
    // Binds both directions: a position set on the parameter steers the next block, and the
    // position reached after a block shows up in the parameter.
    proxy.getPosition().attachTo (nextReadPosition.def->getValue());
    audioFileName.def->addListener (this, true);
}

StreamingFileAudioSource::~StreamingFileAudioSource()
{
    // Unsubscribing comes first, so that no name change can fill the slot again once it is
    // emptied.
    audioFileName.def->removeListener (this, true);
    install (nullptr, sampleRate, 0);
}

void StreamingFileAudioSource::connectToChain (AudioSourceChain* newChain, AudioSourceProvider*)
{
    chain = newChain;
}

// Takes ownership of newSource, which must already be prepared; null empties the slot.
void StreamingFileAudioSource::install (juce::AudioFormatReaderSource* newSource, double newRate, int newChannels)
{
    juce::AudioFormatReaderSource* previous;

    {
        const juce::ScopedLock sl (proxy.getLock());
        previous = readerSource;
        readerSource = newSource;
        sampleRate = newRate;
        numChannels = newChannels;
    }

    // Closing the old file happens here, outside the lock the rendering thread takes.
    if (previous != nullptr)
    {
        previous->releaseResources();
        delete previous;
    }
}

void StreamingFileAudioSource::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    if (settingName)
        return;

    const auto name = audioFileName.get();
    const auto file = name.isEmpty() ? juce::File()
                                     : (juce::File::isAbsolutePath (name) ? juce::File (name)
                                                                          : juce::File::getCurrentWorkingDirectory().getChildFile (name));

    if (name.isEmpty() || file.isDirectory() || ! file.existsAsFile())
    {
        // Passing the current rate keeps it while no file is open.
        install (nullptr, sampleRate, 0);
    }
    else
    {
        double rate = 0.0;
        std::unique_ptr<juce::AudioFormatReaderSource> opened (createReaderSourceForFile (file, rate));

        if (opened == nullptr)
        {
            install (nullptr, sampleRate, 0);
            // Clearing the name calls back into this method; the guard makes that nested call
            // return at once.
            const juce::ScopedValueSetter<bool> guard (settingName, true);
            audioFileName.value.set ({});
        }
        else
        {
            constexpr int readAheadBlock = 8192;
            const int channels = (int) opened->getAudioFormatReader()->numChannels;
            // The parameter is an int: 3000000000 samples are stored as 2147483647.
            totalLength.value.set ((int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), opened->getTotalLength()));
            // Preparing before the swap keeps this work outside the rendering lock.
            opened->prepareToPlay (readAheadBlock, rate);
            install (opened.release(), rate, channels);
        }
    }

    if (chain != nullptr)
        chain->providerChanged (this);

    totalLength.def->informListeners (0, false);
}
} // namespace kvoxControllableAudio
