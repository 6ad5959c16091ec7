/*
 * Defines the tooltip texts of the main screen as string constants and gathers them, in the same
 * order, into the list getAll returns.
 */
#include "gui/main/MainScreenTexts.h"

namespace MainScreenTooltips
{
// These definitions rely on the header's extern declarations: a const at namespace scope otherwise
// has internal linkage, and uses in other source files would not link. The strings are built
// during static initialisation, whose order between source files is not fixed, so another file's
// static initialiser must not read them. juce::String expects ASCII in a plain char literal and
// asserts otherwise in debug builds; a text with accents needs an explicit encoding such as
// juce::CharPointer_UTF8.
const juce::String settingsAndLogo { "Settings and information" };
const juce::String inspireBrowser { "Open Inspire browser to define Inspire pool" };
const juce::String masterTempo { "Master tempo. BPM turns red if realtime stretching is enabled" };
const juce::String help { "Introduction, Manual and Tutorials" };
const juce::String viewMode { "Wavelens / Browser view" };
const juce::String windowSize { "Select window size" };
const juce::String playSelected { "Play selected loops" };
const juce::String keyboardPadSwitch { "Switch between keyboard and pad view" };
const juce::String inspireReplace { "Randomly replace samples with samples from same instrument group" };
const juce::String selectAll { "Select all mapped samples" };
const juce::String followMidi { "Follow MIDI: If active wavelens will display last triggered sample" };
const juce::String snapGrid { "Choose snap grid" };
const juce::String masterGain { "Control master output volume" };
const juce::String outputBus { "Chose output for selected sample" };
const juce::String undo { "Undo" };
const juce::String redo { "Redo" };
const juce::String octave { "Select displayed octave in pad view" };
const juce::String resetAll { "Reset all changes and restore original loop" };
const juce::String editTab { "Edit selected sample" };
const juce::String wavelensTab { "View waveform of selected sample" };
const juce::String sequenceTab { "Edit selected sample on a per-slice basis" };
const juce::String resetParameter { "Reset settings of selected parameter" };
const juce::String triggerSwitch { "Switch between loop and single mode" };
const juce::String loopStart { "Select loop start point" };
const juce::String loopEnd { "Select loop end point" };
const juce::String syncBpm { "Sync BPM of samples played in browser" };
const juce::String syncCorvel { "Sync key and scale of samples played in browser" };
const juce::String syncKey { "Select Corvel sync key" };
const juce::String syncScale { "Select Corvel sync scale" };
const juce::String nextSample { "Next Sample" };
const juce::String previousSample { "Previous samples" };
const juce::String playSample { "Play sample in browser" };
const juce::String mapSample { "Map sample to pad or keyboard" };
const juce::String mappingMode { "Select Mapping Mode" };
const juce::String sliceGrid { "Select grid for sliced mapping" };
const juce::String sampleNameDisplay { "Toggle sample name display in browser" };
const juce::String mute { "Mute pad / key" };
const juce::String solo { "Solo pad / key" };

// Builds a new array on each call. The list is kept by hand: a constant added above but left out
// here still compiles and is simply absent from the result. Positions follow the definitions, so
// index 0 is settingsAndLogo and index 37, the last, is solo.
juce::StringArray getAll()
{
    return { settingsAndLogo, inspireBrowser, masterTempo, help, viewMode, windowSize, playSelected,
             keyboardPadSwitch, inspireReplace, selectAll, followMidi, snapGrid, masterGain, outputBus,
             undo, redo, octave, resetAll, editTab, wavelensTab, sequenceTab, resetParameter,
             triggerSwitch, loopStart, loopEnd, syncBpm, syncCorvel, syncKey, syncScale, nextSample,
             previousSample, playSample, mapSample, mappingMode, sliceGrid, sampleNameDisplay, mute,
             solo };
}
} // namespace MainScreenTooltips
