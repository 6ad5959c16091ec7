#include "audio/engine/VelorinEngine.h"

#include "audio/engine/SamplePoolManager.h"

#include "params/ParameterValues.h"
#include "settings/VelorinSettings.h"

namespace
{
juce::StringArray& loopKeyNames()
{
    static juce::StringArray names;
    return names;
}

void fillLoopKeyNames (int count)
{
    auto& names = loopKeyNames();

    if (! names.isEmpty())
        return;

    const auto notes = juce::StringArray::fromTokens ("C,C#,D,D#,E,F,F#,G,G#,A,A#,B", ",", {});

    for (int i = 0; i < count; ++i)
        names.add (notes[i % notes.size()] + juce::String (i / notes.size() + 1));
}
} // namespace

VelorinEngine::VelorinEngine (VelorinLibraryDatabase* libraryDatabase, bool standaloneBuild)
    : database (libraryDatabase), standalone (standaloneBuild)
{
    // The preferences live as long as an engine uses them; the audio thread reads the stored value.
    settings = VelorinSettings::retainInstance();

    if (settings != nullptr)
        realtimeStretchingStored = settings->enableMasterRealtimeStretching.storedValue;

    sampleManager = std::make_unique<VelorinSampleManager> (database);

    for (int i = 0; i < numLoops; ++i)
        loops.add (new VelorinLoop (this, loopMemorySamples));

    // The mixer asks for each loop's index on the audio thread: find them all now.
    for (auto* loop : loops)
        loop->getLoopIndex();

    fillLoopKeyNames (numLoops);
}

VelorinEngine::~VelorinEngine()
{
    // No job may run on a loop being released; the samples the loops let go of are then freed
    // (and renders saved) by the preparation thread's own clean-up.
    sampleManager->stopThreads();
    loops.clear();
    sampleManager = nullptr;

    if (settings != nullptr)
        VelorinSettings::releaseInstance();
}

juce::String VelorinEngine::getLoopKeyName (int index)
{
    const auto& names = loopKeyNames();
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

bool VelorinEngine::loopHasContent (int index) const
{
    auto* loop = loops[index].get();

    if (loop == nullptr)
        return false;

    const auto length = loop->getMemorySource()->getTotalLengthParameter();
    return length != nullptr && length->getValue()->getInt() > 0;
}

int VelorinEngine::getNumLoopsWithSample() const
{
    int count = 0;

    for (auto* loop : loops)
        if (loop->getSampleFileName().isNotEmpty())
            ++count;

    return count;
}

bool VelorinEngine::isMultiOutputEnabled() const noexcept
{
    if (standalone)
        return false;

    return realtimeStretchingStored != nullptr && ! kvoxControllableLib::loadDatum (*realtimeStretchingStored);
}
