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
