/*
 * Runs a real engine for tools that have no library, and gives them helpers to load loops and
 * write test WAVs. Loading only sets file names; the preparation that follows needs the message
 * loop, so awaitLoopsReady keeps it running while it polls.
 */
#include "EnginePlayer.h"

#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "params/ParameterTypes.h"

EnginePlayer::EnginePlayer() : engine (new VelorinEngine (nullptr, true))
{
    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();
}

EnginePlayer::~EnginePlayer()
{
    // The engine goes first: releaseEngine runs the message loop once more, and parameter updates
    // should still be on then.
    releaseEngine();

    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
}

void EnginePlayer::releaseEngine()
{
    if (engine == nullptr)
        return;

    // Cleared before the engine goes, so that no undo step outlives what it refers to.
    undoManager.clearUndoHistory();
    engine = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

bool EnginePlayer::loadIntoLoops (const juce::File& file, const juce::Array<int>& loops, int timeoutMs)
{
    // Parameters are addressed by path: index 3 gives "loop3.fileName".
    for (const int i : loops)
        engine->getControllable()->getParameter ("loop" + juce::String (i) + ".fileName")->getValue()->setString (file.getFullPathName());

    return awaitLoopsReady (*engine, loops, timeoutMs);
}

namespace
{
bool isLoopReady (VelorinLoop& loop)
{
    auto* source = loop.getSampleSource();
    const auto flag = [&loop] (const char* name) {
        auto* parameter = loop.getControllable()->getParameter (name);
        // A parameter the loop does not have counts as a flag that is off.
        return parameter != nullptr && parameter->getValue()->getBool();
    };

    return source != nullptr && loop.getSampleLength() > 0 && source->getCurrentSample() != nullptr && ! flag ("loading")
           && ! flag ("adjusting") && ! flag ("rendering")
           && (source->getReplaceSampleEvent() == nullptr || ! source->getReplaceSampleEvent()->isActive());
}
} // namespace

bool awaitLoopsReady (VelorinEngine& engine, const juce::Array<int>& loops, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    const auto allReady = [&] {
        for (const int i : loops)
            if (! isLoopReady (*engine.getLoops()[i]))
                return false;
        return true;
    };

    // A poll that finds a loop busy sets the count back to 0. The time is checked only after an
    // unfinished poll, and an empty list succeeds on the second one.
    for (int readyPolls = 0; readyPolls < 2;)
    {
        readyPolls = allReady() ? readyPolls + 1 : 0;

        if (readyPolls < 2)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    }

    return true;
}

juce::File writeStereoWav (const juce::File& file, int frames, const std::function<float (int)>& left,
                           const std::function<float (int)>& right)
{
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        buffer.setSample (0, i, left (i));
        // Without a right function the sample just written on the left is copied, so left is
        // called once per frame.
        buffer.setSample (1, i, right != nullptr ? right (i) : buffer.getSample (0, i));
    }

    // A file output stream appends to an existing file, so old contents have to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;

    if (auto writer = std::unique_ptr<juce::AudioFormatWriter> (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0)))
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);

    return file;
}
