#pragma once

#include <memory>

class LoopsViewComponent;
class VelorinPlayerInstanceBase;

namespace juce
{
class Component;
class String;
} // namespace juce

namespace kvoxControllableAPI
{
class Parameter;
}

namespace quelmar::Layout
{
class LayoutRoot;
class Section;
} // namespace quelmar::Layout

/**
    The main component as the screens inside it see it: the shell's main component implements
    this next to being a juce::Component, and a screen finds it among its parents with
    findParentMainComponent. Message thread only.
*/
class VelorinMainComponentBase
{
public:
    virtual ~VelorinMainComponentBase() = default;

    /** The player instance this main component shows. */
    virtual VelorinPlayerInstanceBase& getPlayerInstance() = 0;

    /** Sets or clears a screen-mode bit: 0 the loop-editor screen, 1 the browser screen. */
    virtual void setScreenMode (int bit, bool on) = 0;

    /** Shows the section as the main window's overlay, replacing the one shown before; the flags
        choose which screens the overlay's content area covers, coversAll dims the whole window.
        Returns the section, which the overlay now owns. */
    virtual quelmar::Layout::Section* showOverlay (std::unique_ptr<quelmar::Layout::Section> section, int flags, bool coversAll) = 0;

    /** The overlay the main component shows its overlays in (quelmar::OverlayManager works on it). */
    virtual quelmar::Layout::LayoutRoot& getOverlayManager() = 0;

    /** Resets every parameter editor of the loop editor to its defaults (the selected, linked
        loops follow the editor). */
    virtual void resetAllParameterEditors() = 0;

    /** A new play cursor of the loop editor for the loop, connected to the engine; null when the
        main component has none to give. */
    virtual std::unique_ptr<juce::Component> createLoopCursor (int loopIndex) = 0;

    /** Reveals the library item with the address (a sample's "fileName") in the browser screen's
        folder view. */
    virtual void showItemInBrowser (const juce::String& address) = 0;

    // Top bar, menus and tutorial.
    /** With true, a new tutorial overlay on its first page covers the whole main component
        (replacing an earlier one); with false the overlay is deleted (it may be the caller: the
        overlay's close spot asks this from its own mouseDown). Lays the component out again. */
    virtual void showIntro (bool show) = 0;

    /** Shows the dialog modally over the whole main component, runs its modal loop and returns
        its result; the dialog stays the caller's. The default lays it over this object when it is
        a component (else over nothing) and takes it away again afterwards. */
    virtual int showModalDialog (juce::Component& dialog);

    //==============================================================================
    // What the loop editor reaches through the main component.

    /** The screen-mode bits: bit 0 (1) the loop-editor screen shown, bit 1 (2) the browser screen. */
    virtual int getScreenMode() const = 0;

    /** Whether the window showing the player fits its screen at the size step of a preferred
        width ("guiWidthOnStartup"): a step that does not is not offered. True without a window. */
    virtual bool canShowSizeStep (int preferredWidth) const { return preferredWidth > 0; }

    /** Whether the size menu and the setup page offer the size step at this index of the
        preference's choices, of this preferred width: the smallest (index 0) always, another when
        its window fits the screen; every step without a main component. */
    static bool offersSizeStep (const VelorinMainComponentBase* main, int choiceIndex, int preferredWidth)
    {
        return choiceIndex == 0 || main == nullptr || main->canShowSizeStep (preferredWidth);
    }

    /** The key-assignment area's loops view, whose selection names the loops an edit in the loop
        editor also goes to; null while there is none. */
    virtual LoopsViewComponent* getLoopsView() = 0;

    //==============================================================================
    // What the key-assignment area reaches in the loop editor.

    /** The loop editor's string parameter "activeSnapMode" (the snap grid); null without a loop
        editor. */
    virtual kvoxControllableAPI::Parameter* getActiveSnapModeParameter() = 0;

    /** Copies the value of the edit-loop parameter to the same parameter of every other selected
        loop; nothing without a loop editor. */
    virtual void applyParameterToLinkedLoops (kvoxControllableAPI::Parameter* parameter) = 0;
};

/** The first main component among the component's parents (not the component itself), or null;
    null for a null component. */
VelorinMainComponentBase* findParentMainComponent (const juce::Component* component);
