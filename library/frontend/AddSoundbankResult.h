#pragma once

#include <juce_core/juce_core.h>

#include <variant>

/** The outcome of adding a sound-bank archive: the bank's database id (index 0) or the error
    text (index 1). */
using AddSoundbankResult = std::variant<juce::int64, juce::String>;
