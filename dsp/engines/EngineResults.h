#pragma once

#include "dsp/foundation/ResultCodes.h"

/** The result codes of the engine library, under the names its classes use. */
enum EngineResult
{
    errOk = kvoxfOk,
    errOutOfMemory = kvoxfOutOfMemory,
    errNotAvailable = kvoxfOptionNotAvailable,
    errInvalidArgument = kvoxfInvalidArgument,
    errInvalidSampleRate = kvoxfBadSampleRate,
    errInvalidChannelCount = kvoxfBadChannelCount
};

/** The answer of a generation-3 stretch or pitch setter that refuses its values (nothing changed). */
constexpr int kvoxValueRefused = 2;
