#pragma once

#include "GalleryPlayerScene.h"

#include <functional>

class WavelensComponent;

/** The size step of the default preferred width, at which the screens are painted. */
constexpr int defaultWindowWidth = 1176, defaultWindowHeight = 785;

/** The scene the pictures of one setup share, so a state is built once and the pictures (and each
    one's @2x) are cut from the same running player: the first picture of the setup makes it and
    runs prepare on it; the next take it as the picture before left it. A picture of another setup
    (or of none) lets it go first (keepSharedSceneOnlyFor), and so does the end of the run. */
GalleryPlayerScene& sharedScene (const juce::String& setup, const std::function<void (GalleryPlayerScene&)>& prepare);

/** Lets the shared scene go unless it is the setup's; with an empty setup always. */
void keepSharedSceneOnlyFor (const juce::String& setup);

/** A mouse event of the main mouse source at the point of the component, with the buttons and
    keys of the modifiers, as the pointer gives it there. */
juce::MouseEvent pointerAt (juce::Component& component, juce::Point<float> at, juce::ModifierKeys mods = {});

/** A press and release of the left button at the point of the root (in its coordinates), given to
    the component a user's pointer would hit there, as a click; returns that component. */
juce::Component* clickAt (juce::Component& root, juce::Point<float> at, juce::ModifierKeys mods = {});

/** A click on the centre of the component, given as clickAt gives it. */
juce::Component* clickOn (juce::Component& component, juce::ModifierKeys mods = {});

/** A click on the segment of the loop editor's tab of the label, where a user points. */
void clickTab (WavelensComponent& editor, const juce::String& label);

/** The loops started (or released) as their keys do it, then the engine's output rendered for the
    blocks, so the play positions, cursors and levels move as they do while the player sounds. */
void playLoops (GalleryPlayerScene& scene, const juce::Array<int>& loops, bool on, int blocks = 40);

/** The setup of the loop editor's pictures: the gallery's bank with loops 0 … 3 loaded, the main
    screen at the default size step with the browser beside the loop editor, on screen (so the
    editor's play cursor runs), loop 0 in edit and its sample shown in the browser. */
GalleryPlayerScene& loopEditorScene();

/** The loop editor as the main screen shows it now, at the scale. */
juce::Image paintLoopEditor (GalleryPlayerScene& scene, float scale);

/** Sets the engine parameter at the path (a bool, a number or a text by the value's type). */
void setParameter (GalleryPlayerScene& scene, const juce::String& path, const juce::var& value);

/** Waits until the loops are ready again after a change that renders them (awaitLoopsReady). */
void awaitReady (GalleryPlayerScene& scene, const juce::Array<int>& loops = { 0 });

/** Starts or releases loops whose play state is not the one asked for (playLoops), so a picture
    and its @2x show the same moment. */
void keepPlaying (GalleryPlayerScene& scene, const juce::Array<int>& loops, bool on, int blocks = 40);

/** Goes to a page of the loop editor by its tabs as a user does, from wherever it is: EDIT when
    slices are shown, WAVELENS, then the tab of the label (none for the waveform) and, for its
    per-slice editor, SEQUENCE. */
void showEditorPage (WavelensComponent& editor, const juce::String& label, bool slices = false);

/** The setup of the slot pictures: the gallery's bank in loops 0 … 7, the main screen at the
    default size step in keys, the first octave shown, and its slots in their states: loops 0 and 1
    playing, 3 soloed and playing, 4 muted, 5 reversed, 6 and 7 selected with the edit loop 0. */
GalleryPlayerScene& keyAreaScene();

/** Keys or pads, by a click on the key area's keys/pads button when they are not shown yet. */
void showPads (GalleryPlayerScene& scene, bool pads);
