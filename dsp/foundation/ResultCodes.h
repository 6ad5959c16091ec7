#pragma once

/** Result codes of the DSP libraries' factories and operations. */
enum KvoxfResult
{
    kvoxfOk = 0,
    kvoxfOutOfMemory = 1000001,
    kvoxfOptionNotAvailable = 5000002,   ///< an option the channel count does not allow
    kvoxfInvalidArgument = 5000003,
    kvoxfBadSampleRate = 5000004,
    kvoxfBadChannelCount = 5000005
};
