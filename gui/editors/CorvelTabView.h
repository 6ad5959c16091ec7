#pragma once

#include "audio/engine/CorvelMapping.h"
#include "gui/editors/CorvelPitchMatrix.h"
#include "gui/editors/CorvelSettings.h"
#include "params/ControllableAPI.h"
#include "ui/toolkit/layout/LayoutRoot.h"
#include "ui/toolkit/widgets/TabManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinPlayerInstanceBase;
class WavelensComponent;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    A combo box that also tells its listeners when the user picks the item that is already
    selected: its popup ticks the selected item, and choosing that item again sends
    comboBoxChanged once more (asynchronously) with the selection unchanged. Closing the menu
    without a choice sends nothing.

    The menu opens through the replaceable interaction step (UserInteraction::showMenuAsync); its
    answer arrives later and is dropped when the box no longer exists by then.
    Message thread only.
*/
class ComboBoxWithSelectedItemClickedAgainNotification : public juce::ComboBox
{
public:
    ComboBoxWithSelectedItemClickedAgainNotification() = default;

    void showPopup() override;

private:
    juce::Label* findTextLabel() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxWithSelectedItemClickedAgainNotification)
};

/** The ON and OFF buttons of the pitch-correction page: a dark face, lighter when on, and the text
    in the value font at 0.72 of the button's height, orange when on. */
class OnOffButtonLookAndFeel : public juce::LookAndFeel_V2
{
public:
    explicit OnOffButtonLookAndFeel (SharedValueFont font) : valueFont (std::move (font)) {}

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown) override;

    SharedValueFont valueFont;

    static constexpr std::uint32_t onFaceColour = 0xff353838, offFaceColour = 0xff292a2b;
    static constexpr std::uint32_t onTextColour = 0xffff5c00, offTextColour = 0xffbfbbb0;
};

/** The tab buttons of the pitch-correction page: a light disc for the shown tab, a grey one for
    the other. */
class TabButtonLookAndFeel : public juce::LookAndFeel_V2
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown) override;

    static constexpr std::uint32_t onColour = 0xffdddbd5, offColour = 0xff5d5e5e;
};

namespace CorvelComponents
{
/**
    The pitch-correction page of the loop editor: ON/OFF, root pitch, scale and transposition of
    the edit loop's pitch correction, and two tabs, the pitch matrix and the settings panel.

    The view keeps its own map, a copy of the edit loop's twelve "editLoop.corvel.mapPoint<i>"
    parameters held in step in both directions: a user's change of the map (a matrix click, a
    scale) is written to the map point and, through the loop editor, to every other selected loop;
    a map point that changes elsewhere (another edit loop, undo) only updates the map, the matrix
    and the scale box.

    Threads: message thread only; parameters are heard through message-thread delivery.
*/
class CorvelTabView : public juce::Component,
                      public kvoxControllableAPI::ParameterChangeListener,
                      public CorvelMapping::Listener,
                      public juce::ComboBox::Listener
{
public:
    /** Builds the page over the value font of the XY page that shows it. Not bound yet: the map is
        the identity and the scale box shows "CUSTOM". */
    explicit CorvelTabView (SharedValueFont font);
    ~CorvelTabView() override;

    /** Binds the page, the matrix and the settings to the player's engine and finds the loop
        editor among the parents (the linked loops go through it). Copies the edit loop's map
        points into the map without passing them on. */
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    /** Root, transposition, on/off, the twelve map points and the five settings back to the
        engine's defaults (on the edit loop). */
    void resetParametersToDefaults();

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Writes a changed entry to its map point; a user's change also goes to the linked loops. */
    void mappingEntryChanged (const CorvelMapping::Entry& newEntry, const CorvelMapping::Entry& oldEntry, int origin);
    void entryChanged (const CorvelMapping::Entry& newEntry, const CorvelMapping::Entry& oldEntry, int origin) override
    {
        mappingEntryChanged (newEntry, oldEntry, origin);
    }

    /** A scale picked in the scale box: applied to the map, or, when it is the scale shown
        already, the whole map copied to the linked loops. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Shows the map's scale in the scale box ("CUSTOM" when it is none of the table). */
    void updateScaleBox();

    void resized() override;

    CorvelMapping& getMapping() noexcept { return mapping; }
    CorvelPitchMatrix& getPitchMatrix() noexcept { return pitchMatrix; }
    Settings& getSettings() noexcept { return settings; }
    quelmar::TabManager& getTabs() noexcept { return tabs; }
    juce::ToggleButton& getOnButton() noexcept { return onButton; }
    juce::ToggleButton& getOffButton() noexcept { return offButton; }
    juce::ComboBox& getRootPitchBox() noexcept { return rootPitchBox; }
    juce::ComboBox& getScaleBox() noexcept { return scaleBox; }
    juce::ComboBox& getTransposeBox() noexcept { return transposeBox; }
    quelmar::Layout::LayoutRoot& getLayout() noexcept { return layout; }
    WavelensComponent* getLinkedLoopsEditor() const noexcept { return linkedLoopsEditor; }

    /** The text colour of the three boxes. */
    static constexpr std::uint32_t boxTextColour = 0xffbfbbb0;

private:
    void releaseParameters();

    kvoxControllableAPI::ParameterPtr rootPitchParameter, pitchOffsetParameter, isEnabledParameter;
    kvoxControllableAPI::ParameterArray mapPointParameters;
    quelmar::TabManager tabs;
    juce::ToggleButton onButton, offButton;
    ComboBoxWithSelectedItemClickedAgainNotification rootPitchBox, scaleBox, transposeBox;
    quelmar::Layout::LayoutRoot layout { this };
    CorvelMapping mapping;
    SharedValueFont valueFont;
    CorvelPitchMatrix pitchMatrix;
    Settings settings;
    WavelensComponent* linkedLoopsEditor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelTabView)
};
} // namespace CorvelComponents
