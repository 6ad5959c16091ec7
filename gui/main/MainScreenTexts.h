#pragma once

#include <juce_core/juce_core.h>

/**
    The tooltip texts of the main screen and the screens beside it, one constant each, given to its
    control by the component that builds it (juce::SettableTooltipClient::setTooltip copies it). The
    texts are the program's own wording, kept exactly as users know them.
*/
namespace MainScreenTooltips
{
/** Settings button of the top bar; logo button of the menu area (our own text) */
extern const juce::String settingsAndLogo;
/** "Inspire" button of the library filter area */
extern const juce::String inspireBrowser;
/** Tempo field and "BPM" render button of the top bar */
extern const juce::String masterTempo;
/** Help button "?" of the top bar; the menu area */
extern const juce::String help;
/** View-mode button of the top bar */
extern const juce::String viewMode;
/** Window-size button of the top bar */
extern const juce::String windowSize;
/** Play button of the key-assignment area */
extern const juce::String playSelected;
/** Keyboard/pad view switch */
extern const juce::String keyboardPadSwitch;
/** Inspire button of the key-assignment area */
extern const juce::String inspireReplace;
/** "ALL" button */
extern const juce::String selectAll;
/** Link (follow MIDI) button */
extern const juce::String followMidi;
/** Snap selector */
extern const juce::String snapGrid;
/** Master gain label */
extern const juce::String masterGain;
/** Output-bus selector (the text as it has always read) */
extern const juce::String outputBus;
/** Undo button */
extern const juce::String undo;
/** Redo button */
extern const juce::String redo;
/** Octave selector */
extern const juce::String octave;
/** "RESET ALL" tab of the loop editor */
extern const juce::String resetAll;
/** "EDIT" tab of the loop editor */
extern const juce::String editTab;
/** Wavelens tab of the loop editor */
extern const juce::String wavelensTab;
/** "SEQUENCE" tab of the loop editor */
extern const juce::String sequenceTab;
/** "RESET PAR" tab of the loop editor */
extern const juce::String resetParameter;
/** Trigger-switch button of the loop editor */
extern const juce::String triggerSwitch;
/** Loop start marker of the Wavelens editor */
extern const juce::String loopStart;
/** Loop end marker of the Wavelens editor */
extern const juce::String loopEnd;
/** Tempo sync button ("BPM") of the browser sync area */
extern const juce::String syncBpm;
/** Corvel sync button of the browser sync area */
extern const juce::String syncCorvel;
/** Sync key selector */
extern const juce::String syncKey;
/** Sync scale selector */
extern const juce::String syncScale;
/** Next-sample button of the prelisten area */
extern const juce::String nextSample;
/** Previous-sample button of the prelisten area (the plural as it has always read) */
extern const juce::String previousSample;
/** Play-sample button of the prelisten area */
extern const juce::String playSample;
/** Load-sample button of the prelisten area */
extern const juce::String mapSample;
/** Mapping-mode selector of the prelisten area */
extern const juce::String mappingMode;
/** Slice-grid selector of the prelisten area */
extern const juce::String sliceGrid;
/** Sample-name display toggle of the browser sync area */
extern const juce::String sampleNameDisplay;
/** Mute area of a pad or key, while the mouse is over it */
extern const juce::String mute;
/** Solo area of a pad or key, while the mouse is over it */
extern const juce::String solo;

/** Every text above, in table order (for checks that each control carries one). */
juce::StringArray getAll();
} // namespace MainScreenTooltips
