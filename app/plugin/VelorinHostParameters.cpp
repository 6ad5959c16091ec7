/*
 * Turns one table of nine templates into the host's parameter list by walking it once for each
 * loop of the engine. The order of the table and of the loops fixes each host index, so
 * reordering, inserting or removing a row moves the parameters behind it.
 */
#include "app/plugin/VelorinHostParameters.h"

#include "audio/engine/VelorinEngine.h"
#include "params/AutomatedAudioProcessorParameterAudioProcessor.h"

namespace VelorinHostParameters
{
namespace
{
    const char* const loopPlaceholder = "$";
} // namespace

juce::StringPairArray createTemplates()
{
    // The array keeps insertion order, so the calls below are the publishing order. Setting a key
    // twice would replace its value instead of adding a row, which the size check catches.
    juce::StringPairArray templates;
    templates.set ("loop$.nextBeginLoop", "$ Begin");
    templates.set ("loop$.nextLoopLength", "$ Length");
    templates.set ("loop$.gain.xyMode", "$ Volume");
    templates.set ("loop$.balance.xyMode", "$ Pan");
    templates.set ("loop$.filterFrequency.xyMode", "$ Cutoff");
    templates.set ("loop$.filterQ.xyMode", "$ Resonance");
    templates.set ("loop$.globalReverse", "$ Reverse");
    templates.set ("loop$.resamplingRatio.xyMode", "$ Resampling");
    templates.set ("loop$.resamplingRatio.fine", "$ Finetuning");
    jassert (templates.size() == numPerLoop);
    return templates;
}

int publish (kvoxControllableToolbox::AutomatedAudioProcessorParameterAudioProcessor& processor, VelorinEngine& engine)
{
    const auto templates = createTemplates();
    // Keys and values share positions, so one index picks a path and its name.
    const auto& paths = templates.getAllKeys();
    const auto& names = templates.getAllValues();
    auto* controllable = engine.getControllable();
    int published = 0;

    for (int loop = 0; loop < engine.getLoops().size(); ++loop)
    {
        const auto keyName = VelorinEngine::getLoopKeyName (loop);

        for (int position = 0; position < templates.size(); ++position)
        {
            // Loop 2 at position 3 gives "loop2.balance.xyMode", host index 9 × 2 + 3 = 21.
            auto* parameter = controllable->getParameter (paths[position].replace (loopPlaceholder, juce::String (loop)));

            // Every path names a numeric or bool loop setting with limits: a miss would shift
            // every later host index.
            jassert (parameter != nullptr);

            // Only parameters the processor accepted are counted.
            if (processor.addAutomatedParameter (parameter, names[position].replace (loopPlaceholder, keyName), nullptr) != nullptr)
                ++published;
        }
    }

    return published;
}
} // namespace VelorinHostParameters
