/*
 * Classifies a file name as a single shot purely by its "_s" marker.
 */
#include "audio/engine/OneShotSampleName.h"

bool isOneShotSampleFileName (const juce::String& fileName)
{
    const auto stem = fileName.upToFirstOccurrenceOf (".", false, false)
                          .fromLastOccurrenceOf ("/", false, false);

    return stem.contains ("_s_") || stem.endsWith ("_s");
}
