#pragma once

#include "dsp/foundation/ResultCodes.h"
#include "dsp/foundation/VectorLibrary.h"

#include <new>
#include <utility>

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

/** The common body of the engine library's createInstance functions: checks the out pointer,
    initialises the vector library, constructs the object and turns an allocation failure into
    errOutOfMemory (the out pointer then stays null). */
template <typename Object, typename Interface, typename... Args>
int createEngineObject (Interface** out, Args&&... args)
{
    if (out == nullptr)
        return errInvalidArgument;

    *out = nullptr;
    kvoxfInitialise (-1);

    try
    {
        *out = new Object (std::forward<Args> (args)...);
    }
    catch (const std::bad_alloc&)
    {
        return errOutOfMemory;
    }

    return errOk;
}
