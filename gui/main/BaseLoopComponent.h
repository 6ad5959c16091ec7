#pragma once

#include "params/ControllableAPI.h"
#include "params/ShortcutValues.h"
#include "settings/LegibleText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LoopsViewComponent;
class VelorinEngine;
class VelorinLoop;
class VelorinPlayerInstanceBase;

namespace quelmar::Layout
{
class LayoutRoot;
class Section;
} // namespace quelmar::Layout

/**
    One loop slot of the main screen: the common base of the piano key and the pad. It mirrors
    its loop's state through shortcut values (repainting through the loops view when a parameter
    changes), turns plain clicks into trigger requests (the loop's mailbox) and selects the loop,
    starts a drag of its loop with Alt (copy) or Shift (move), and takes drops of library samples
    ("velorin:"), user-bank samples ("usersample:"), whole user banks ("userbank:") and other
    slots, each drop one undo transaction of the loop actions. While a drag hovers it highlights
    the slots the drop would fill, as the loops view's mapping mode says.

    Threads: message thread only. Parameters changed on other threads reach it through the
    parameter framework's message-thread listeners.
*/
class BaseLoopComponent : public juce::Component,
                          public kvoxControllableAPI::ParameterChangeListener,
                          public juce::DragAndDropTarget
{
public:
    /** The mapping modes, the choices of the loops view's "mappingMode" in this order. */
    enum MappingMode
    {
        standardMapping = 0,
        chromaticMapping = 1,
        slicesMapping = 2,
        retroSamplerMapping = 3
    };

    /** Binds the slot to the engine's loop with the index (none when it is out of range). The
        player and the view must outlive the slot. */
    BaseLoopComponent (int loopIndex, VelorinPlayerInstanceBase& player, LoopsViewComponent& loopsView);
    ~BaseLoopComponent() override;

    int getLoopIndex() const noexcept { return loopIndex; }

    //==============================================================================
    bool isTriggered() const { return trigger.get(); }
    bool isPlaying() const { return playing.get(); }
    bool isSoloed() const { return soloed.get(); }
    bool isMuted() const { return muted.get(); }
    bool isGlobalReverse() const { return globalReverse.get(); }
    /** "totalLength" above 0. */
    bool hasSample() const { return totalLength.get() > 0; }
    /** "loading" or "rendering". */
    bool isBusy() const { return loading.get() || rendering.get(); }
    /** "editLoopIndex" is the slot's index. */
    bool isEditLoop() const { return editLoopIndex.get() == loopIndex; }

    /** The engine's loop (no reference held), or null. */
    VelorinLoop* getLoop() const noexcept { return loop; }
    bool isDropHighlighted() const noexcept { return dropHighlighted; }
    bool isWhiteKey() const noexcept { return whiteKey; }
    void setWhiteKey (bool isWhite) noexcept { whiteKey = isWhite; }
    /** Whether the loops view has the slot in its selection. */
    bool isSelected() const;
    /** The display name of a loop: "C1" for loop 0. */
    static juce::String getKeyName (int index);

    /** White while drop-highlighted or selected, else magenta when soloed, green when muted,
        transparent otherwise: the colour of the slot's outline. */
    juce::Colour getStateColour() const;

    /** The five loop colours of the key menu's colour entries; the last is the neutral one. */
    static const juce::Array<juce::Colour>& getLoopColourPalette();

    /** The text as one line of the bold typeface, scaled to heightProportion of the area's height
        and placed in the area inset by insetProportion as the justification says; drawn, if given,
        receives the text, the font it shows in and the inset area (what paint records of it). */
    static juce::Path createSlotTextPath (const juce::String& text, juce::Justification justification,
                                          juce::Rectangle<float> area, float insetProportion, float heightProportion,
                                          DrawnText* drawn = nullptr);

    //==============================================================================
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Called for every change of a parameter the slot listens to; repaints the slot. */
    virtual void loopParameterChanged (kvoxControllableAPI::ParameterPtr parameter);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    //==============================================================================
    /** A plain left click on a slot with a sample or a triggered one: requests the opposite
        trigger state and selects the loop alone; true then. Modified clicks: false. */
    bool handleTriggerClick (const juce::MouseEvent& event);

    /** The loops view's mapping mode (MappingMode). */
    int getMappingMode() const;
    /** Sets the mapping mode back to "Standard". */
    void resetMappingMode();
    /** The number of slots a drop of the items fills in the current mapping mode. */
    int getMappingRangeLength (const juce::StringArray& items) const;
    /** Sets or clears the drop highlight of count slots from this slot's index + offset. */
    void highlightSlots (int count, bool on, int offset);
    /** The highlight of a slot drag from source over this slot, by mapping mode. */
    void highlightForLoopDrag (BaseLoopComponent& source, bool on);
    /** The text cut at every "|", quotes removed. */
    static juce::StringArray splitDescription (const juce::String& text);

    /** The Corvel-instance limit warning as a layout section "background" whose "OK" button hides
        (and resets) the overlay. */
    static std::unique_ptr<quelmar::Layout::Section> createCorvelLimitWarning (quelmar::Layout::LayoutRoot& overlay);

    /** The overlay flags the limit warning is shown with. */
    static constexpr int corvelLimitWarningFlags = 36;

protected:
    VelorinEngine& getEngine() const;

    const int loopIndex;
    VelorinPlayerInstanceBase& player;
    LoopsViewComponent& loopsView;

private:
    void listenTo (kvoxControllableAPI::Controllable* controllable, const char* name, kvoxControllableLib::BoolShortcutValue* boolValue,
                   kvoxControllableLib::IntShortcutValue* intValue);
    void highlightForDrag (const SourceDetails& details, bool on);
    void dropLibrarySamples (const juce::String& description);
    void dropUserbankSamples (const juce::String& description);
    void dropLoop (BaseLoopComponent& source, const juce::ModifierKeys& modifiers);
    void dropUserbank (const juce::String& description);
    int getSnapSliceCount (int index) const;
    int getNumLoops() const;
    void showCorvelLimitWarning();

    bool whiteKey = false;
    bool dropHighlighted = false;
    VelorinLoop* loop = nullptr;

    kvoxControllableLib::BoolShortcutValue triggerPlayMode, playing, trigger, soloed, muted, loading, rendering, globalReverse;
    kvoxControllableLib::IntShortcutValue totalLength, editLoopIndex;
    kvoxControllableAPI::ParameterPtr colourCode;
    juce::Array<kvoxControllableAPI::ParameterPtr> listenedTo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseLoopComponent)
};
