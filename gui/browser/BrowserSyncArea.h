#pragma once

#include "audio/engine/CorvelMapping.h"
#include "params/ControllableAPI.h"
#include "ui/toolkit/layout/LayoutRoot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class VelorinPlayerInstanceBase;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The browser's second bar: how auditioned samples follow the song. "BPM" syncs their tempo to
    the master tempo, "CORVEL" switches pitch correction of auditioning on, the key and scale boxes
    choose what it corrects to, and the alias button switches the lists between file names and
    alias names. The area keeps its own twelve-entry retuning map: a chosen scale is applied to it,
    and every entry it changes is written to the audition chain's map point of that pitch class.

    Message thread only. Nothing is read or written before connectParameters.
*/
class BrowserSyncArea : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener,
                        public CorvelMapping::Listener,
                        public kvoxControllableAPI::ParameterChangeListener,
                        private juce::AsyncUpdater
{
public:
    /** Builds the bar's layout and controls. */
    BrowserSyncArea();
    ~BrowserSyncArea() override;

    /** Binds the bar to the player's engine: the tempo button shows the chain's sync as it is now,
        the key box, "CORVEL" and the alias button are bound through the connector, the map takes
        the chain's map points and the scale box shows the scale they form. Called once. */
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    /** "BPM" inverts the audition chain's sync to the master tempo. */
    void buttonClicked (juce::Button* button) override;

    /** A scale chosen in the scale box is applied to the area's map. */
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    /** An entry of the area's map changed: its target goes to the map point of its pitch class. */
    void entryChanged (const CorvelMapping::Entry& newEntry, const CorvelMapping::Entry& oldEntry, int notificationMode) override;

    /** "enableCorvelOnPreListening" changed: the key and scale boxes follow it. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** In browser-only mode the bar's right end shows; otherwise it ends after the first spacer. */
    void resized() override;

    /** The browser's selection: the area keeps the lists and its current address (the first
        address when the current one is not among them, none for an empty list). */
    void setSelectedSamples (const juce::StringArray& urls, const juce::Array<juce::int64>& ids);
    void setSelectedSample (const juce::String& url, juce::int64 id);

    /** Off hands the audition chain an empty address, on the area's current address (while the
        plug-in's editor is closed nothing should sound). */
    void setPrelistenActive (bool shouldBeActive);

    bool isPrelistenActive() const noexcept { return prelistenActive; }
    const juce::String& getCurrentUrl() const noexcept { return currentUrl; }
    const juce::StringArray& getSelectedUrls() const noexcept { return selectedUrls; }

    juce::TextButton& getTempoButton() noexcept { return *tempoButton; }
    juce::TextButton& getCorvelButton() noexcept { return *corvelButton; }
    juce::DrawableButton& getAliasButton() noexcept { return *aliasButton; }
    juce::ComboBox& getKeyComboBox() noexcept { return *keyComboBox; }
    juce::ComboBox& getScaleComboBox() noexcept { return *scaleComboBox; }
    CorvelMapping& getMapping() noexcept { return mapping; }
    quelmar::Layout::LayoutRoot& getLayout() noexcept { return layout; }

    /** The bar's background colour. */
    static constexpr juce::uint32 barColour = 0xff222324;

private:
    void handleAsyncUpdate() override;
    void buildLayout();
    void buildControls();
    void enableKeyAndScale();
    kvoxControllableAPI::Controllable* getPrelistenControllable() const;

    quelmar::Layout::LayoutRoot layout { this };
    VelorinPlayerInstanceBase* playerInstance = nullptr;
    kvoxControllableAPI::ParameterPtr browserOnlyMode;
    kvoxControllableAPI::ParameterPtr enableCorvelOnPreListening;
    juce::TextButton* tempoButton = nullptr;
    juce::TextButton* corvelButton = nullptr;
    juce::DrawableButton* aliasButton = nullptr;
    juce::ComboBox* keyComboBox = nullptr;
    juce::ComboBox* scaleComboBox = nullptr;
    CorvelMapping mapping;
    std::vector<kvoxControllableAPI::ParameterPtr> mapPointParameters;

    juce::StringArray selectedUrls;
    juce::Array<juce::int64> selectedIds;
    juce::String currentUrl;
    bool prelistenActive = true;

    /** Controls no section could take (kept alive, never shown). */
    juce::OwnedArray<juce::Component> unplacedComponents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserSyncArea)
};
