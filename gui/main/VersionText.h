#pragma once

#include <juce_core/juce_core.h>

/** The program's version text: major.minor.patch followed by "-x64" ("3.7.0-x64"). Any thread. */
juce::String getVersionText();
