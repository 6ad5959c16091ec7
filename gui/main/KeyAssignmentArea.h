#pragma once

#include "params/ControllableAPI.h"
#include "ui/toolkit/layout/LayoutRoot.h"
#include "ui/toolkit/widgets/MultiStateButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class JobQueueProgressBar;
class LoopsViewComponent;
class MasterGainLabelListener;
class OctaveSelector;
class SliderOverlay;
class VelorinEngine;
class VelorinLibraryDatabase;
class VelorinMainComponentBase;
class VelorinPlayerInstanceBase;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The central panel of the main screen: the transport and edit strip (octave selector, PLAY,
    keys/pads switch, INSPIRE, ALL, follow-MIDI link, snap grid, output bus or master gain with clip
    indicator, undo and redo), the loops view with the 72 slots, and a bottom strip with the logo,
    the job-queue progress bar and the version line. Laid out by markup; INSPIRE replaces the
    selected loops' samples at random as one undoable step.

    Until connectToEngine has run the area reacts to nothing; a parameter or an upward object it
    cannot find (no main component, no loop editor) is skipped, and what would use it does nothing.

    Threads: message thread only; every parameter is heard on the message thread.
*/
class KeyAssignmentArea : public juce::Component,
                          public juce::ChangeListener,
                          public kvoxControllableAPI::ParameterChangeListener,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public juce::Slider::Listener,
                          public quelmar::MultiStateButton::Listener
{
public:
    KeyAssignmentArea();
    ~KeyAssignmentArea() override;

    /** Binds the controls to the player (see the class comment). Once; later calls do nothing. */
    void connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector,
                          VelorinPlayerInstanceBase& player);

    /** The loops view in the middle. */
    LoopsViewComponent* getLoopsViewComponent() const noexcept { return loopsView; }

    /** Shows the output-bus box with multi-output, else the master gain and clip indicator. */
    void updateOutputSections();

    /** Octave strip, octave selector and the key and pad layouts for the screen size and view. */
    void updateViewLayout();

    /** Widths of logo and version line for the screen size. */
    void updateBottomSection();

    //==============================================================================
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider*) override {}
    void multiStateButtonClicked (quelmar::MultiStateButton* button) override;

    //==============================================================================
    /** The INSPIRE button's states. */
    enum InspireState { inspirePoolEmpty = 0, inspireReady = 1, inspireWorking = 2 };

    /** The sections and controls, for the screens beside it and for tests. */
    quelmar::Layout::Section* getContentRoot() { return layoutRoot.getContentRoot(); }
    quelmar::MultiStateButton& getInspireButton() noexcept { return inspireButton; }
    OctaveSelector* getOctaveSelector() const noexcept { return octaveSelector; }
    juce::DrawableButton* getPlayButton() const noexcept { return playButton; }
    juce::ImageButton* getPadKeySwitch() const noexcept { return padKeySwitch; }
    juce::DrawableButton* getSelectAllButton() const noexcept { return allButton; }
    juce::DrawableButton* getLinkButton() const noexcept { return linkButton; }
    juce::DrawableButton* getUndoButton() const noexcept { return undoButton; }

    /** What the snap box shows while no snap grid is chosen (no loop shown). */
    static constexpr const char* snapPlaceholder = "SNAP";
    juce::DrawableButton* getRedoButton() const noexcept { return redoButton; }
    juce::TextButton* getClipButton() const noexcept { return clipButton; }
    juce::Label* getGainLabel() const noexcept { return gainLabel; }
    juce::Slider* getGainSlider() const noexcept { return gainSlider; }
    SliderOverlay* getGainOverlay() const noexcept { return gainOverlay; }
    juce::Label* getInfoLabel() const noexcept { return infoLabel; }
    juce::ComboBox* getSnapBox() const noexcept { return snapBox; }
    juce::ComboBox* getOutputBusBox() const noexcept { return outputBusBox; }
    JobQueueProgressBar* getProgressBar() const noexcept { return progressBar; }

    /** The text of the version line. */
    static juce::String makeInfoText();

private:
    void buildLayout();
    void buildControls();
    void refresh();
    void updateInspireState();
    void runRandomReplacement();
    void showWideModeMenu();
    bool isDoubleSize() const;
    bool isPadView() const;

    /** Listens to a parameter looked up in the engine's tree; null when it is not there. */
    kvoxControllableAPI::ParameterPtr listenTo (const juce::String& path);

    VelorinMainComponentBase* mainComponent = nullptr;
    VelorinEngine* engine = nullptr;
    VelorinLibraryDatabase* libraryDatabase = nullptr;
    juce::UndoManager* undoManager = nullptr;

    kvoxControllableAPI::ParameterPtr triggerPlayMode, triggerPlayModeAvailable, clipping, masterGain,
        selectedViewOctave, doubleSize, jobProgress, activeSnapMode, triggerSwitch;
    kvoxControllableAPI::ParameterPtr realtimeStretching, showPadView, wideInspireMode;

    quelmar::Layout::LayoutRoot layoutRoot { this };
    std::unique_ptr<MasterGainLabelListener> gainLabelListener;
    JobQueueProgressBar* progressBar = nullptr;
    LoopsViewComponent* loopsView = nullptr;
    juce::DrawableButton* allButton = nullptr;
    juce::ImageButton* padKeySwitch = nullptr;
    juce::DrawableButton* playButton = nullptr;
    juce::DrawableButton* linkButton = nullptr;
    juce::DrawableButton* undoButton = nullptr;
    juce::DrawableButton* redoButton = nullptr;
    quelmar::MultiStateButton inspireButton;
    juce::TextButton* clipButton = nullptr;
    juce::Label* gainLabel = nullptr;
    juce::Slider* gainSlider = nullptr;
    SliderOverlay* gainOverlay = nullptr; // owned through the gain label
    juce::Label* infoLabel = nullptr;
    juce::ComboBox* snapBox = nullptr;
    OctaveSelector* octaveSelector = nullptr;
    juce::ComboBox* outputBusBox = nullptr;
    bool connected = false;
    juce::OwnedArray<juce::Component> unplacedComponents; // only if the markup lacked a section

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyAssignmentArea)
};
