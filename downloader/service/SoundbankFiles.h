#pragma once

#include <juce_core/juce_core.h>

/** The file extension of sound-bank archives: ".velorin". */
juce::String getSoundbankFileExtension();

/** True when the file's name contains ".velorin" (with case). */
bool containsSoundbankExtension (const juce::File& file);

/** True when the file's last extension is ".velorin", without regard to case. */
bool hasSoundbankExtension (const juce::File& file);

/** The file unchanged when its name contains ".velorin"; otherwise the sibling named by the name
    without its last extension, then ".velorin", then that extension (Bank.part → Bank.velorin.part). */
juce::File insertSoundbankExtension (const juce::File& file);

/** The title stored in the archive's "Info.plist" (the string after the key "title" in its first
    "dict"), or empty text when the archive or its metadata cannot be read. Any thread. */
juce::String readSoundbankTitle (const juce::File& archive);
juce::String readSoundbankTitle (const juce::String& archivePath);
