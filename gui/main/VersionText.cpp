/*
 * Joins the three version numbers with dots and appends the architecture suffix directly.
 */
#include "gui/main/VersionText.h"

#include "settings/VelorinVersion.h"

juce::String getVersionText()
{
    return juce::String (VelorinVersion::major) + "." + juce::String (VelorinVersion::minor) + "."
         + juce::String (VelorinVersion::patch) + VelorinVersion::architectureSuffix;
}
