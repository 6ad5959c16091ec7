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
    releaseEngine();

    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
}

void EnginePlayer::releaseEngine()
{
    if (engine == nullptr)
        return;

    undoManager.clearUndoHistory();
    engine = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

bool EnginePlayer::loadIntoLoops (const juce::File& file, const juce::Array<int>& loops, int timeoutMs)
{
    for (const int i : loops)
        engine->getControllable()->getParameter ("loop" + juce::String (i) + ".fileName")->getValue()->setString (file.getFullPathName());

    const auto holds = [this] (int i) { return engine->getLoops()[i]->getSampleSource()->getCurrentSample() != nullptr; };
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    bool all = true;

    for (const int i : loops)
    {
        while (! holds (i) && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        all = all && holds (i);
    }

    return all;
}

juce::File writeStereoWav (const juce::File& file, int frames, const std::function<float (int)>& left,
                           const std::function<float (int)>& right)
{
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        buffer.setSample (0, i, left (i));
        buffer.setSample (1, i, right != nullptr ? right (i) : buffer.getSample (0, i));
    }

    file.deleteFile();
    juce::WavAudioFormat wav;

    if (auto writer = std::unique_ptr<juce::AudioFormatWriter> (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0)))
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);

    return file;
}
