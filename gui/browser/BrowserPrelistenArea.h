#pragma once

#include "params/ControllableAPI.h"
#include "ui/toolkit/layout/LayoutRoot.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LoopsViewComponent;
class VelorinLibraryItem;
class VelorinPlayerInstanceBase;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The strip at the bottom of the browser screen. It keeps the samples selected in the browser's
    columns and the one among them that is current, auditions the current one through the engine's
    prelisten chain while prelistening is on, and offers, from left to right: the mapping-mode box
    (the loops view's "mappingMode"), the slice-grid box (the loop editor's "activeSnapMode",
    enabled only for "Slices"), previous and next sample, play/pause and load to key (the current
    sample into the first empty loop, as one undo step).

    Turning prelistening on or off sends a change message (the list area redraws the played row).
    Message thread only. Before connectParameters the boxes are unbound and the prelisten, stepping
    and loading operations do nothing.
*/
class BrowserPrelistenArea : public juce::Component,
                             public juce::ChangeBroadcaster,
                             public juce::ChangeListener,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener,
                             public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** Builds the strip's layout, boxes and buttons. */
    BrowserPrelistenArea();

    /** Stops listening to "mappingMode" and to the loops view. */
    ~BrowserPrelistenArea() override;

    /** Binds the area to the player: "BrowserOnlyMode", the mapping-mode box (and listens to
        "mappingMode"), the slice-grid box, and the loops view's change messages. Called once by
        the component connector; later calls do nothing. */
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    VelorinPlayerInstanceBase* getPlayerInstance() const noexcept { return playerInstance; }

    /** The samples selected in the browser's columns, in row order (addresses and database ids);
        empty lists when a folder was chosen. The current sample stays while it is among them,
        else the first one becomes current (none for empty lists) and is handed to the chain. */
    void setSelectedSamples (const juce::StringArray& urls, const juce::Array<juce::int64>& ids);

    /** setSelectedSamples with a single sample. */
    void setSelectedSample (const juce::String& url, juce::int64 id);

    /** The addresses and ids last handed over by setSelectedSamples. */
    const juce::StringArray& getSelectedUrls() const noexcept { return selectedUrls; }
    const juce::Array<juce::int64>& getSelectedIds() const noexcept { return selectedSampleIds; }

    /** The sample the area auditions and loads; empty when none. */
    const juce::String& getCurrentUrl() const noexcept { return currentUrl; }

    /** Hands the current sample to the prelisten chain while prelistening is on; while it is off
        only applies the pitch-correction defaults of the sample's instrument to the chain. */
    void updatePrelisten();

    /** Switches prelistening: on auditions the current sample, off stops the chain. The play
        button follows (pause image while on); sends a change message. */
    void setPrelistenEnabled (bool shouldBeEnabled);
    bool isPrelistenEnabled() const noexcept { return prelistenOn; }

    /** With more than one sample selected, makes the next (previous) one current, wrapping
        around; otherwise moves the selection of the browser's last column one row down (up). */
    void selectNextSample();
    void selectPreviousSample();

    /** Loads the current sample into the first empty loop as one undo step "Load Sample '<name>'"
        with the chain's pitch and formant, and makes that loop the only selected one. Nothing
        without a current sample, a loops view or an empty loop. */
    void loadSelectedSampleToKey();

    /** Enables the load button exactly while some loop is empty (nothing without a loops view). */
    void updateLoadButton();

    /** The loops view changed: updateLoadButton. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Previous, next, play and load. */
    void buttonClicked (juce::Button* button) override;

    /** The boxes write their parameters through the connector; nothing more here. */
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    /** "mappingMode" changed: the slice-grid box is enabled only for "Slices", and every mode but
        "Standard" switches the loops view to keys ("showPadView" false). */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** In browser-only mode the strip's right end shows; otherwise the controls fill the width. */
    void resized() override;

    /** The rating and tags menu of the selected samples at the mouse; the columns call it on a
        right-click on a sound-bank sample row. item is that row's sample. */
    void showRatingAndTagsMenu (VelorinLibraryItem* item, const juce::MouseEvent& event);

    juce::ComboBox& getMappingModeCombo() noexcept { return *mappingModeCombo; }
    juce::ComboBox& getSliceRasterCombo() noexcept { return *sliceRasterCombo; }
    juce::DrawableButton& getNextSampleButton() noexcept { return *nextSampleButton; }
    juce::DrawableButton& getPreviousSampleButton() noexcept { return *previousSampleButton; }
    juce::DrawableButton& getPlaySampleButton() noexcept { return *playSampleButton; }
    juce::DrawableButton& getLoadSampleButton() noexcept { return *loadSampleButton; }
    quelmar::Layout::LayoutRoot& getLayout() noexcept { return layout; }

    /** The strip's background colour. */
    static constexpr juce::uint32 barColour = 0xff222324;

    /** Menu results of the rating and tags menu: 1 … 5 stars, 6 no rating, 7 the tags dialog. */
    static constexpr int noRatingResult = 6, tagsResult = 7;

    /** Texts of the menu and the tags dialog. */
    static constexpr const char* tagsDialogTitle = "ENTER / EDIT / DELETE TAGS";

private:
    void buildLayout();
    void buildControls();
    LoopsViewComponent* findLoopsView() const;
    void stepSample (bool forward);
    void showTagsDialog (VelorinLibraryItem* item);

    quelmar::Layout::LayoutRoot layout { this };
    VelorinPlayerInstanceBase* playerInstance = nullptr;
    juce::StringArray selectedUrls;
    juce::Array<juce::int64> selectedSampleIds;
    juce::String currentUrl;
    bool prelistenOn = false;
    kvoxControllableAPI::ParameterPtr browserOnlyModeParameter;
    kvoxControllableAPI::ParameterPtr mappingModeParameter;
    juce::ComboBox* mappingModeCombo = nullptr;
    juce::ComboBox* sliceRasterCombo = nullptr;
    juce::DrawableButton* nextSampleButton = nullptr;
    juce::DrawableButton* previousSampleButton = nullptr;
    juce::DrawableButton* playSampleButton = nullptr;
    juce::DrawableButton* loadSampleButton = nullptr;

    /** The loops view whose change messages the area hears; it may go before the area. */
    juce::Component::SafePointer<LoopsViewComponent> listenedLoopsView;

    /** Controls no section could take (kept alive, never shown). */
    juce::OwnedArray<juce::Component> unplacedComponents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPrelistenArea)
};
