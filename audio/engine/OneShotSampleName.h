#pragma once

#include <juce_core/juce_core.h>

/**
    The engine's one rule for telling a single-shot sample (a hit that plays once and never keeps
    the loops' grid) from a loop by its file name: the name is cut before its first ".", then the
    part after its last "/" is kept; it is a single shot when that part contains "_s_" or ends
    with "_s" ("Kick_s.wav", "Hat_s_01.wav"; not "Kicks.wav"). A "." in a folder name cuts the name
    there, so such a path never names a single shot.

    Pure function of its argument; any thread, but it makes temporary strings, so not the audio
    thread (the loop keeps the answer in a flag for that).
*/
bool isOneShotSampleFileName (const juce::String& fileName);
