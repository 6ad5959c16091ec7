#pragma once

#include "gui/main/VelorinMainComponentBase.h"
#include "params/ControllableAPI.h"
#include "params/ParameterHandles.h"
#include "ui/toolkit/layout/LayoutRoot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BrowserScreen;
class KeyAssignmentArea;
class TopBarComponent;
class TutorialOverlay;
class VelorinBoundsConstrainer;
class VelorinEngine;
class VelorinLibraryDatabase;
class WavelensScreen;

/**
    The root component of the player's GUI: the top bar, the library browser, the loop editor and
    the key-assignment area, laid out as proportions of its height; the two screen modes (browser
    alone, or browser and loop editor half and half); overlays and modal dialogs over itself; the
    tutorial; the product logo below the top bar's right end; the process-wide tooltip window it
    shares with every other main component; and the size steps of the window or editor that
    shows it, through the bounds constrainer that window gives it.

    Its two bool parameters "DoubleSizeScreenMode" and "BrowserOnlyMode" live in the engine's
    dispatcher (saved with the engine's state); "BrowserOnlyMode" and the preferences
    "guiWidthOnStartup", "tooltipDelayMs", "m_bEnableTooltips" and "preferredView" are heard on the
    message thread, whichever thread changed them.

    Threads: message thread only.
*/
class VelorinMainComponent : public juce::Component,
                             public VelorinMainComponentBase,
                             public juce::Button::Listener,
                             public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** Builds the screen on the engine, which must outlive the component. */
    explicit VelorinMainComponent (VelorinEngine& engineToUse);
    ~VelorinMainComponent() override;

    /** Called once by the player instance that owns the engine. */
    void setPlayerInstance (VelorinPlayerInstanceBase* player) noexcept { playerInstance = player; }

    //==============================================================================
    /** Sets or clears a screen-mode bit (0 loop editor, 1 browser); a change that would leave no
        screen is undone. Writes "BrowserOnlyMode" and "DoubleSizeScreenMode", lays out again and
        re-applies the size steps. */
    void setScreenMode (int bit, bool on) override;
    bool isScreenModeSet (int bit) const;
    int getScreenMode() const override;
    bool canShowSizeStep (int preferredWidth) const override;

    /** Shows the section over the region the flags name (see getOverlayBorder), dimmed black at
        alpha 0xB2 there or, with coversAll, over the whole component. Returns the section. */
    quelmar::Layout::Section* showOverlay (std::unique_ptr<quelmar::Layout::Section> section, int newFlags, bool coversAll) override;

    /** Empties the overlay and detaches it. */
    void hideOverlay();

    /** Runs the component modally inside the region the flags name, over a 0x191919 dimming at
        alpha 0xCC (none when the overlay is shown and dimAll is false, so nothing is dimmed twice).
        An owned component is deleted afterwards. Returns the modal result. */
    int showModalDialog (juce::Component* component, bool owned, bool dimAll, int dialogFlags);

    /** A dialog placed as showModalDialog places it, for as long as this lives (then taken away,
        an owned component deleted): showModalDialog runs the component's modal loop inside it, and
        a test paints the dialog in it without one. */
    class PlacedDialog
    {
    public:
        PlacedDialog (VelorinMainComponent& main, juce::Component& component, bool owned, bool dimAll, int dialogFlags);
        ~PlacedDialog();

    private:
        quelmar::Layout::LayoutRoot dialogRoot { nullptr };
        bool owned;

        JUCE_DECLARE_NON_COPYABLE (PlacedDialog)
    };

    /** The screens' own dialogs (the browser's name and question boxes): over the whole main
        component, dimmed, and left to their caller. */
    int showModalDialog (juce::Component& dialog) override { return showModalDialog (&dialog, false, true, coverAllFlags); }

    void showIntro (bool on) override;

    /** Gives the constrainer the allowed widths, the maximum (twice "guiWidthOnStartup") and the
        aspect ratio, passes the window's (or plug-in editor's) bounds through it and sets the
        default look-and-feel's size value from the height. Nothing without a constrainer. */
    void updateBoundsConstrainer();

    /** Not owned; null stops the size steps until a new one is set. */
    void setBoundsConstrainer (VelorinBoundsConstrainer* constrainer) noexcept { boundsConstrainer = constrainer; }
    VelorinBoundsConstrainer* getBoundsConstrainer() const noexcept { return boundsConstrainer; }

    /** The border that leaves the region an overlay with those flags covers (see the flags). */
    juce::BorderSize<int> getOverlayBorder (int overlayFlagsToUse) const;

    //==============================================================================
    VelorinEngine* getEngine() const noexcept { return engine; }
    /** The database the engine's sample manager reads (null once detached). */
    VelorinLibraryDatabase* getLibraryDatabase() const;
    WavelensScreen* getWavelensScreen() const noexcept { return wavelensScreen.get(); }
    BrowserScreen* getBrowserScreen() const noexcept { return browserScreen.get(); }
    KeyAssignmentArea* getKeyAssignmentArea() const noexcept { return keyAssignmentArea.get(); }
    TopBarComponent* getTopBar() const noexcept { return topBar.get(); }
    quelmar::Layout::LayoutRoot& getOverlayManager() override { return overlayManager; }
    TutorialOverlay* getTutorialOverlay() const noexcept { return tutorialOverlay.get(); }
    const juce::DrawablePath& getLogo() const noexcept { return logo; }
    int getOverlayFlags() const noexcept { return overlayFlags; }
    bool doesOverlayCoverAll() const noexcept { return overlayCoversAll; }
    kvoxControllableAPI::Parameter* getDoubleSizeScreenModeParameter() const noexcept { return doubleSizeScreenMode.def; }
    kvoxControllableAPI::Parameter* getBrowserOnlyModeParameter() const noexcept { return browserOnlyMode.def; }

    /** The process-wide tooltip window, null while tooltips are off. */
    static juce::TooltipWindow* getSharedTooltipWindow();

    /** The delay (ms) the shared tooltip window was given last; -1 without one. */
    static int getSharedTooltipDelay();

    //==============================================================================
    // VelorinMainComponentBase
    VelorinPlayerInstanceBase& getPlayerInstance() override;
    void resetAllParameterEditors() override;
    std::unique_ptr<juce::Component> createLoopCursor (int loopIndex) override;
    void showItemInBrowser (const juce::String& address) override;
    LoopsViewComponent* getLoopsView() override;
    kvoxControllableAPI::Parameter* getActiveSnapModeParameter() override;
    void applyParameterToLinkedLoops (kvoxControllableAPI::Parameter* parameter) override;

    //==============================================================================
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;
    void buttonClicked (juce::Button*) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The opaque background colour. */
    static constexpr juce::uint32 backgroundColour = 0xff191919;
    /** The logo's fill. */
    static constexpr juce::uint32 logoColour = 0xffc0bbb1;
    /** The dimming behind a modal dialog. */
    static constexpr juce::uint32 modalDialogBackground = 0xcc191919;
    /** The overlay flags at construction: the overlay covers the whole component. */
    static constexpr int coverAllFlags = 36;
    /** Overlay flags: leave out the loop editor side, the browser side, the key area, the screens. */
    static constexpr int skipEditorSide = 0x1, skipBrowserSide = 0x2, skipKeyArea = 0x8, skipScreens = 0x10;
    /** The size before a window gives the first size step. */
    static constexpr int initialWidth = 672, initialHeight = 503;

    using TooltipSlot = std::shared_ptr<std::unique_ptr<juce::TooltipWindow>>;

private:
    void applyOverlayBorder (quelmar::Layout::LayoutRoot& root, int overlayFlagsToUse, bool wholeComponent) const;
    juce::Component* findWindowToConstrain();

    VelorinEngine* engine;
    VelorinPlayerInstanceBase* playerInstance = nullptr;
    kvoxControllableHandle::BoolParamDefHandle doubleSizeScreenMode;
    kvoxControllableHandle::BoolParamDefHandle browserOnlyMode;
    juce::BigInteger screenModes;
    VelorinBoundsConstrainer* boundsConstrainer = nullptr;
    std::unique_ptr<TutorialOverlay> tutorialOverlay;
    juce::DrawablePath logo;
    std::unique_ptr<WavelensScreen> wavelensScreen;
    std::unique_ptr<BrowserScreen> browserScreen;
    std::unique_ptr<KeyAssignmentArea> keyAssignmentArea;
    std::unique_ptr<TopBarComponent> topBar;
    quelmar::Layout::LayoutRoot overlayManager { nullptr };
    int overlayFlags = coverAllFlags;
    bool overlayCoversAll = false;
    TooltipSlot tooltipSlot;
    kvoxControllableAPI::ParameterArray listenedPreferences;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelorinMainComponent)
};
