#pragma once

#include "gui/main/LoopActions.h"
#include "params/ControllableAPI.h"
#include "params/ShortcutValues.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BaseLoopComponent;
class KeyComponent;
class LoopInfoComponent;
class PadComponent;
class SoloMuteComponent;
class VelorinLoop;
class VelorinPlayerInstanceBase;

namespace kvoxControllableHandle
{
class StringParamDefHandle;
}

/**
    The main screen's loop slots: one piano key (keyboard view) and one pad (pad view) per engine
    loop, with a solo/mute control above each key and a line naming the edit loop's sample. It
    owns the selection of loops, kept in step with the engine's "editLoopIndex" and announced to
    its change listeners (asynchronously), the parameter "mappingMode" that decides how a drop
    onto a slot fills the slots, the layout of each view (rows, slots per row, first slot shown),
    the key menu's loop commands with the clipboard of copied loop settings, the outlines over
    the keys and the overlay asking for a drop while the first row shown is empty.

    Threads: message thread only. "editLoopIndex" and "master.triggerPlayMode" are heard through
    message-thread listeners; triggers go through each loop's trigger mailbox.
*/
class LoopsViewComponent : public juce::Component,
                           public kvoxControllableAPI::ParameterChangeListener,
                           public juce::ApplicationCommandTarget,
                           public juce::ChangeBroadcaster
{
public:
    LoopsViewComponent();
    ~LoopsViewComponent() override;

    /** Connects to the player: command target, "editLoopIndex" and "master.triggerPlayMode"
        listened to, then the slots made (createKeyComponents). Once. */
    void connectToEngine (VelorinPlayerInstanceBase& player);

    /** Makes a key, a pad and a solo/mute control for every engine loop; the keys are shown.
        Only the first call (after connecting) makes them; later calls add nothing. */
    void createKeyComponents();

    /** 0 keyboard view, 1 pad view. */
    int getViewMode() const noexcept { return viewMode; }
    void setViewMode (int mode);

    /** The layout settings of view 0 (keys, "KeyViewSettings") or 1 (pads, "PadViewSettings"):
        "NumLoopsPerRow", "numRows" and "offset" (the first loop shown); an absent one reads 0. */
    juce::ValueTree getViewSettings (int view) const;
    int getOffset (int view) const;
    int getNumRows (int view) const;
    int getNumLoopsPerRow (int view) const;
    /** Writes "offset" (no undo), then updates the info overlay and the layout. */
    void setOffset (int view, int value);
    /** Write "numRows" / "NumLoopsPerRow" and lay the view out again. */
    void setNumRows (int view, int value);
    void setNumLoopsPerRow (int view, int value);

    //==============================================================================
    /** Makes the loop the only selected one and the edit loop; an index outside the loops
        empties the selection and leaves the edit loop. */
    void selectLoop (int loop);
    void clearSelection() { selectLoop (-1); }
    void addToSelection (int loop, bool notify, bool setEditLoop, bool repaintSelection);
    void deselectLoop (int loop);
    bool isLoopSelected (int loop) const { return selection.contains (loop); }
    const juce::Array<int>& getSelection() const noexcept { return selection; }

    /** A release with the right button, Ctrl, Alt or Shift on a slot; true when the view took it
        (menu, Alt to the loop editor, Ctrl selection), false for a loop without content and for
        Shift (which selects the range and leaves the release to the slot). */
    bool handleLoopClick (int loop, const juce::MouseEvent& event);

    //==============================================================================
    /** The first engine loop whose "totalLength" is 0, or null. */
    VelorinLoop* findFirstEmptyLoop() const;
    /** The engine's "editLoopIndex" (null before connecting). */
    kvoxControllableAPI::Parameter* getEditLoopIndexParameter() const;
    /** "mappingMode": "Standard", "Chromatic", "Slices", "Retro Sampler". */
    kvoxControllableAPI::Parameter* getMappingModeParameter() const;
    /** A key-menu result 10100 … 10104 writes that palette colour into "colourCode" of every
        selected loop (the neutral entry as black); any other result is ignored. */
    void setColourOfSelectedLoops (int menuResult);

    /** The keys in the keyboard view, the pads in the pad view (empty before connecting). */
    juce::Array<BaseLoopComponent*> getCurrentSlots() const;
    /** The current slot with the index, or null. */
    BaseLoopComponent* getSlot (int index) const;
    const juce::Array<KeyComponent*>& getKeys() const noexcept { return keys; }
    const juce::Array<PadComponent*>& getPads() const noexcept { return pads; }
    const juce::Array<SoloMuteComponent*>& getSoloMuteComponents() const noexcept { return soloMutes; }

    /** Repaints the slot's bounds grown by one pixel, then updates the info overlay. */
    void repaintSlot (BaseLoopComponent& slot);
    void repaintLoops (const juce::Array<int>& loops);
    /** Shows the info overlay exactly while no loop of the current view's first row (offset to
        offset + "NumLoopsPerRow" − 1) has a sample "fileName"; nothing before connecting. */
    void updateInfoOverlay();

    /** Selects (appends) every loop whose current slot holds a sample; the edit loop stays. */
    void selectAllLoopsWithSample();

    /** The line under the keys naming the edit loop's sample (child "loopInfo"). */
    LoopInfoComponent& getLoopInfo() noexcept { return *loopInfo; }

    /** Covers the view while the first row shown has no sample: "DRAG FOLDER / LOOP HERE". It
        takes no clicks and stays in front of the slots. */
    class InfoOverlay : public juce::Component
    {
    public:
        InfoOverlay();
        void paint (juce::Graphics& g) override;

        static constexpr const char* text = "DRAG FOLDER / LOOP HERE";
    };

    InfoOverlay& getInfoOverlay() noexcept { return *infoOverlay; }

    /** The copied loop settings ("Copy Settings"), or null. */
    SharedXmlDocument::Ptr getCopiedSettings() const noexcept { return copiedSettings; }

    //==============================================================================
    /** The path of the outer boundary of the rectangles: each rectangle's edges (top, right,
        bottom, left) without the parts they share with another rectangle of the list, each piece
        a line segment 1 pixel thick. */
    static juce::Path createRectangleListOutline (const juce::RectangleList<float>& rectangles);

    /** The pieces of the edge outside the other edge when both lie on one line (in either
        direction) and overlap; else the edge itself. In the edge's direction. */
    static juce::Array<juce::Line<float>> subtractOverlap (juce::Line<float> edge, juce::Line<float> other);

    /** The outline of a slot in the keyboard view: in its state colour when it is muted, soloed or
        drop-highlighted, or several loops are selected; around the keys lying over its corners. */
    void drawSlotOutline (juce::Graphics& g, BaseLoopComponent& slot);


    /** The player connected to (null before). */
    VelorinPlayerInstanceBase* getPlayerInstance() const noexcept { return player; }

    //==============================================================================
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

    /** Places the slots start … start + count − 1 of the current view in one row of the area (and,
        for keys, their solo/mute controls above them). */
    void layoutRow (int start, int count, juce::Rectangle<int> area);

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

private:
    int getNumLoops() const;
    /** The first selected loop, or 0 with an empty selection. */
    int getFirstSelectedLoop() const;
    juce::String getLoopFileName (int loop) const;
    void clearLoops (const juce::String& transactionName, const juce::Array<int>& loops);

    int viewMode = 0;
    VelorinPlayerInstanceBase* player = nullptr;
    std::unique_ptr<LoopInfoComponent> loopInfo;
    kvoxControllableLib::IntShortcutValue editLoop;
    juce::Array<int> selection;
    juce::Array<SoloMuteComponent*> soloMutes;
    juce::Array<KeyComponent*> keys;
    juce::Array<PadComponent*> pads;
    juce::ValueTree keyViewSettings { "KeyViewSettings" }, padViewSettings { "PadViewSettings" };
    std::unique_ptr<kvoxControllableHandle::StringParamDefHandle> mappingMode;
    kvoxControllableAPI::ParameterPtr editLoopIndex, triggerPlayMode;
    SharedXmlDocument::Ptr copiedSettings;
    std::unique_ptr<InfoOverlay> infoOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopsViewComponent)
};
