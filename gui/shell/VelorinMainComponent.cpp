/*
 * Builds and runs the player's root screen. The constructor creates the child components, takes a
 * share of the process-wide tooltip slot and subscribes to parameters, and the destructor undoes
 * this with the listeners going first. Mode and preference changes arrive in parameterChanged and
 * pass through setScreenMode, which updates two visibility bits, lays out again and ends in the
 * window's bounds constrainer. The layout in resized supplies the rectangles from which
 * getOverlayBorder derives the region for overlays and modal dialogs, so each new layout also
 * refreshes the overlay's border.
 */
#include "gui/shell/VelorinMainComponent.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/WavelensCursor.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/MenuAreaComponent.h"
#include "gui/main/TopBarComponent.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinSettings.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/layout/OverlayManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace
{
// The layout's proportions of a 912-pixel-high screen: top bar 37, key area 192, and a margin of
// 5 of the 683-pixel middle.
constexpr double topBarProportion = 0.040570177;
constexpr double keyAreaProportion = 0.21052632;
constexpr double marginProportion = 0.0054824562;
// The default look-and-feel's size value per pixel of height.
constexpr double lookAndFeelSizePerPixel = 0.019908117;
// The logo, relative to the top bar's height h: at most 5 h wide, 0.4 h in from the bar's right
// end and 1.15 h below its top.
constexpr int logoMaxWidthInBarHeights = 5;
constexpr double logoRightInset = 0.4, logoDrop = 1.15;
// Spins before the tooltip slot's lock yields the thread.
constexpr int slotLockSpins = 19;

/** The window in the process-wide slot: the framework's, remembering the delay it was given. */
class SharedTooltipWindow : public juce::TooltipWindow
{
public:
    void setDelay (int milliseconds)
    {
        // Kept beside the base's own value so that getSharedTooltipDelay can read it back.
        delayMs = milliseconds;
        setMillisecondsBeforeTipAppears (milliseconds);
    }

    int delayMs = 700; // the framework's default
};

std::atomic_flag slotLock = ATOMIC_FLAG_INIT;
// Weak, so the slot lives only as long as some main component holds it; when the last one lets go,
// the slot and the window in it are destroyed.
std::weak_ptr<std::unique_ptr<juce::TooltipWindow>> processSlot;

/** Guards only the hand-out of the slot. */
class SlotLockGuard
{
public:
    SlotLockGuard()
    {
        // Tries 19 times without giving up the time slice, since the lock is held only for a few
        // instructions; after that each failed try yields to other threads.
        for (int spin = 0; spin < slotLockSpins; ++spin)
            if (! slotLock.test_and_set (std::memory_order_acquire))
                return;

        while (slotLock.test_and_set (std::memory_order_acquire))
            std::this_thread::yield();
    }

    ~SlotLockGuard() { slotLock.clear (std::memory_order_release); }
};

VelorinMainComponent::TooltipSlot takeTooltipSlot()
{
    // Lookup and creation happen under one lock; otherwise two callers could both find the slot
    // expired and each make its own.
    const SlotLockGuard guard;
    auto slot = processSlot.lock();

    if (slot == nullptr)
    {
        // Two levels of pointer: the outer one is shared by the main components, the inner one can
        // be emptied and refilled as tooltips go off and on, and every holder sees the change.
        slot = std::make_shared<std::unique_ptr<juce::TooltipWindow>>();
        processSlot = slot;
    }

    return slot;
}

VelorinSettings& settings()
{
    // The settings object must exist before a main component is built and until it is destroyed.
    auto* instance = VelorinSettings::getInstance();
    jassert (instance != nullptr);
    return *instance;
}

juce::Rectangle<int> unionOf (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    // An empty rectangle counts as nothing here. A plain union would still use its position: (0,
    // 0, 0, 0) joined with (336, 20, 336, 377) would stretch to (0, 0, 672, 397).
    if (b.isEmpty())
        return a;

    return a.isEmpty() ? b : a.getUnion (b);
}
} // namespace

//==============================================================================
VelorinMainComponent::VelorinMainComponent (VelorinEngine& engineToUse)
    : engine (&engineToUse),
      doubleSizeScreenMode (kvoxControllableLib::sharedBoolType->createParameter ("DoubleSizeScreenMode")),
      browserOnlyMode (kvoxControllableLib::sharedBoolType->createParameter ("BrowserOnlyMode"))
{
    JUCE_ASSERT_MESSAGE_THREAD

    wavelensScreen = std::make_unique<WavelensScreen>();
    wavelensScreen->setOpaque (true);
    browserScreen = std::make_unique<BrowserScreen> (*engine);
    keyAssignmentArea = std::make_unique<KeyAssignmentArea>();
    topBar = std::make_unique<TopBarComponent>();
    quelmar::OverlayManager::reset (overlayManager);
    overlayFlags = coverAllFlags;

    // Must be held before the first parameterChanged call, which dereferences it without a check.
    tooltipSlot = takeTooltipSlot();

    for (juce::Component* child : { (juce::Component*) wavelensScreen.get(), (juce::Component*) browserScreen.get(),
                                    (juce::Component*) keyAssignmentArea.get(), (juce::Component*) topBar.get() })
        addAndMakeVisible (child);

    addAndMakeVisible (logo);
    logo.setPath (createLogoPath());
    logo.setFill (juce::FillType (juce::Colour (logoColour)));

    browserScreen->setVisible (false);
    // This runs resized, which places the screens, the key area and the top bar, so they have to
    // exist by now. No mode bit is set yet, so this first layout hides the loop editor.
    setSize (initialWidth, initialHeight);

    // Ends with both bits set, the half-and-half view. It comes before this component listens to
    // the mode parameter, so these writes do not come back through parameterChanged.
    setScreenMode (0, true);
    setScreenMode (1, true);

    if (auto* dispatcher = engine->getDispatcher())
    {
        dispatcher->addParameter (doubleSizeScreenMode.def, false);
        dispatcher->addParameter (browserOnlyMode.def, false);
    }

    browserOnlyMode.def->addListener (this, false);
    logo.toFront (false);

    auto& preferences = settings();
    for (auto* preference : { preferences.guiWidthOnStartup.def, preferences.tooltipDelayMs.def,
                              preferences.m_bEnableTooltips.def, preferences.preferredView.def })
    {
        preference->addListener (this, false);
        // Remembered so the destructor unsubscribes from exactly these parameters without asking
        // the settings for them again.
        listenedPreferences.add (preference);
    }

    // Applies the stored preferences once. The delay call matters when another main component has
    // already made the window; with an empty slot it does nothing, and the enable call then
    // creates the window and has the delay sent to it.
    parameterChanged (preferences.tooltipDelayMs.def);
    parameterChanged (preferences.m_bEnableTooltips.def);
}

VelorinMainComponent::~VelorinMainComponent()
{
    JUCE_ASSERT_MESSAGE_THREAD

    quelmar::OverlayManager::hide (overlayManager, true);

    // Listeners go before the slot and the screens, because parameterChanged uses both.
    for (auto* preference : listenedPreferences)
        preference->removeListener (this, false);

    browserOnlyMode.def->removeListener (this, false);
    // If this was the last share, the tooltip window is destroyed here.
    tooltipSlot = nullptr;

    // The key-assignment area stops listening to the loop editor's snap mode in its own
    // destructor, so it goes before the loop editor.
    topBar = nullptr;
    keyAssignmentArea = nullptr;
    browserScreen = nullptr;
    wavelensScreen = nullptr;
    removeChildComponent (&logo);
    tutorialOverlay = nullptr;
}

//==============================================================================
void VelorinMainComponent::setScreenMode (int bit, bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (bit < 0 || bit > 1)
        return;

    // The old bits are kept for the case where the change would clear the last one. With only the
    // loop editor shown the value is 1; clearing bit 0 gives 0, so 1 is put back and both screens
    // keep their state.
    const auto before = screenModes;
    screenModes.setBit (bit, on);

    if (screenModes.isZero())
        screenModes = before; // one screen is always shown

    wavelensScreen->setVisible (screenModes[0]);
    browserScreen->setVisible (screenModes[1]);

    // parameterChanged answers this write by setting bit 0 to the opposite of the parameter. With
    // at least one bit set, bit 0 already has that value, so the echo changes no mode and the
    // exchange settles.
    browserOnlyMode.set (screenModes[1] && ! screenModes[0]);
    doubleSizeScreenMode.set (true);

    if (getWidth() > 0 && getHeight() > 0)
        resized();

    updateBoundsConstrainer();
}

bool VelorinMainComponent::isScreenModeSet (int bit) const
{
    return screenModes[bit];
}

int VelorinMainComponent::getScreenMode() const
{
    // Bits 0 and 1 as a number: 1 for the loop editor alone, 2 for the browser alone, 3 for both.
    return screenModes.getBitRangeAsInt (0, 2);
}

bool VelorinMainComponent::canShowSizeStep (int preferredWidth) const
{
    if (boundsConstrainer == nullptr)
        return VelorinMainComponentBase::canShowSizeStep (preferredWidth);

    // A size step's window is twice the preferred width, as with the maximum in
    // updateBoundsConstrainer: a step of 672 is tested as 1344.
    return preferredWidth > 0 && boundsConstrainer->fitsUserArea (2.0 * preferredWidth);
}

//==============================================================================
juce::BorderSize<int> VelorinMainComponent::getOverlayBorder (int overlayFlagsToUse) const
{
    // Only the exact value 36 starts from the whole component. It contains none of the skip bits,
    // so the steps below add rectangles that already lie inside. Any other flags start from
    // nothing and collect their regions.
    juce::Rectangle<int> covered = overlayFlagsToUse == coverAllFlags ? getLocalBounds() : juce::Rectangle<int>();
    const auto keys = keyAssignmentArea->getBounds();

    // A hidden screen covers nothing (its bounds are those of the last layout that showed it).
    const auto screenBounds = [] (juce::Component& screen) {
        return screen.isVisible() ? screen.getBounds() : juce::Rectangle<int>();
    };

    if ((overlayFlagsToUse & skipBrowserSide) == 0)
    {
        const auto browser = screenBounds (*browserScreen);

        if ((overlayFlagsToUse & skipScreens) == 0)
            covered = unionOf (covered, browser);

        // Adds the part of the key area below the browser, up to the browser's right edge. A
        // hidden browser has its right edge at 0, so the strip has no width and is ignored by
        // unionOf.
        if ((overlayFlagsToUse & skipKeyArea) == 0)
            covered = unionOf (covered, { juce::jmin (browser.getRight(), keys.getX()), keys.getY(),
                                          juce::jmax (0, browser.getRight() - keys.getX()), keys.getHeight() });
    }

    if ((overlayFlagsToUse & skipEditorSide) == 0)
    {
        const auto editor = screenBounds (*wavelensScreen);

        if ((overlayFlagsToUse & skipScreens) == 0)
            covered = unionOf (covered, editor);

        // The check for an empty editor is needed: its x would be 0, and the strip would then span
        // the entire key area instead of the part below the editor.
        if ((overlayFlagsToUse & skipKeyArea) == 0 && ! editor.isEmpty())
            covered = unionOf (covered, { editor.getX(), keys.getY(), juce::jmax (0, keys.getRight() - editor.getX()),
                                          keys.getHeight() });
    }

    // Order is top, left, bottom, right. At 672 by 503 with both screens shown, skipBrowserSide
    // covers (336, 20, 336, 483), which gives 20, 336, 0, 0. If nothing is covered, the bottom and
    // right borders take up the full height and width.
    return { covered.getY(), covered.getX(), getHeight() - covered.getBottom(), getWidth() - covered.getRight() };
}

void VelorinMainComponent::applyOverlayBorder (quelmar::Layout::LayoutRoot& root, int overlayFlagsToUse, bool wholeComponent) const
{
    const auto border = getOverlayBorder (overlayFlagsToUse);
    auto* content = root.getContentRoot();
    // The padding always confines the content to the region; the component border decides how far
    // the dimming reaches, and an empty one lets it fill the whole component.
    content->setPadding (border);
    content->setComponentBorder (wholeComponent ? juce::BorderSize<int>() : border);
}

quelmar::Layout::Section* VelorinMainComponent::showOverlay (std::unique_ptr<quelmar::Layout::Section> section, int newFlags,
                                                             bool coversAll)
{
    JUCE_ASSERT_MESSAGE_THREAD

    overlayFlags = newFlags;
    // Both values are stored because resized needs them to compute the border again for a new
    // size.
    overlayCoversAll = coversAll;
    applyOverlayBorder (overlayManager, newFlags, coversAll);
    quelmar::OverlayManager::show (overlayManager, this, true);

    auto* content = quelmar::OverlayManager::getContent (overlayManager);
    // Without content to hold it, the section is destroyed on return and the caller gets null.
    auto* shown = content != nullptr && section != nullptr ? content->addChild (std::move (section)) : nullptr;
    // The section was added after the overlay was shown, so it needs a layout of its own.
    overlayManager.getRootSection().relayout();
    return shown;
}

void VelorinMainComponent::hideOverlay()
{
    JUCE_ASSERT_MESSAGE_THREAD
    quelmar::OverlayManager::hide (overlayManager, true);
}

int VelorinMainComponent::showModalDialog (juce::Component* component, bool owned, bool dimAll, int dialogFlags)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (component == nullptr)
        return 0;

    // Has to live through the modal loop. The result is taken before this object is destroyed, so
    // an owned component may be deleted on the way out.
    const PlacedDialog placed (*this, *component, owned, dimAll, dialogFlags);
    return component->runModalLoop();
}

VelorinMainComponent::PlacedDialog::PlacedDialog (VelorinMainComponent& main, juce::Component& component, bool ownedComponent,
                                                  bool dimAll, int dialogFlags)
    : owned (ownedComponent)
{
    quelmar::OverlayManager::reset (dialogRoot);
    // Uses the current overlay's coversAll setting, so the dialog's dimming has the same kind of
    // extent as the overlay's.
    main.applyOverlayBorder (dialogRoot, dialogFlags, main.overlayCoversAll);

    // The overlay counts as shown while its layout component is a child of the main component.
    const bool overlayShown = main.overlayManager.getLayoutComponent().getParentComponent() == &main;
    quelmar::OverlayManager::setBackgroundColour (dialogRoot, overlayShown && ! dimAll ? juce::Colours::transparentBlack
                                                                                       : juce::Colour (modalDialogBackground));

    auto* content = quelmar::OverlayManager::getContent (dialogRoot);
    // The unique_ptr hands the component to the section; the other branch passes a reference, and
    // the component stays with its caller.
    if (owned)
        content->addChild (std::make_unique<quelmar::Layout::Section> ("Dialog", std::unique_ptr<juce::Component> (&component)));
    else
        content->addChild (std::make_unique<quelmar::Layout::Section> ("Dialog", component));

    quelmar::OverlayManager::show (dialogRoot, &main, false);
    dialogRoot.getRootSection().relayout();
}

VelorinMainComponent::PlacedDialog::~PlacedDialog()
{
    if (owned)
        quelmar::OverlayManager::reset (dialogRoot); // deletes the component

    dialogRoot.attachTo (nullptr);
}

void VelorinMainComponent::showIntro (bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (on)
    {
        // Calling this again while the tutorial is shown replaces it with a fresh one. Its bounds
        // come from the resized call at the end.
        tutorialOverlay = std::make_unique<TutorialOverlay>();
        addAndMakeVisible (*tutorialOverlay);
        tutorialOverlay->toFront (false);
    }
    else
    {
        tutorialOverlay = nullptr;
    }

    resized();
}

//==============================================================================
juce::Component* VelorinMainComponent::findWindowToConstrain()
{
    // A standalone build can size its own top-level window. In a plug-in the search stops at the
    // editor, and the result is null while the component is not inside one.
    if (engine->isStandaloneBuild())
        return getTopLevelComponent();

    return findParentComponentOfClass<juce::AudioProcessorEditor>();
}

void VelorinMainComponent::updateBoundsConstrainer()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (boundsConstrainer == nullptr)
        return;

    const int preferredWidth = settings().guiWidthOnStartup.get();
    boundsConstrainer->allowedWidths = VelorinBoundsConstrainer::getSizeStepWidths();
    boundsConstrainer->setMaximumWidth (2 * preferredWidth);
    boundsConstrainer->setFixedAspectRatio (VelorinBoundsConstrainer::aspectRatio);

    if (auto* window = findWindowToConstrain())
    {
        auto bounds = window->getBounds();
        // The same rectangle serves as old and new bounds and no edge is marked as dragged: this
        // applies the limits to the present size and is not a user's resize.
        boundsConstrainer->checkBounds (bounds, window->getBounds(), {}, false, false, false, false);
        window->setBounds (bounds);
    }

    // Done after the window's bounds are set, so a height changed by that step is already counted.
    // A height of 912 gives about 18.2.
    if (auto* velorinLookAndFeel = dynamic_cast<VelorinLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        velorinLookAndFeel->menuFontHeight = (float) (getHeight() * lookAndFeelSizePerPixel);
}

//==============================================================================
void VelorinMainComponent::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& preferences = settings();
    auto& slot = *tooltipSlot;

    if (parameter == nullptr)
        return;

    if (parameter == browserOnlyMode.def)
    {
        setScreenMode (0, ! browserOnlyMode.get());
    }
    else if (parameter == preferences.tooltipDelayMs.def)
    {
        if (auto* window = dynamic_cast<SharedTooltipWindow*> (slot.get()))
            window->setDelay (preferences.tooltipDelayMs.get());
    }
    else if (parameter == preferences.m_bEnableTooltips.def)
    {
        if (! preferences.m_bEnableTooltips.get())
        {
            // Empties the shared slot, so tooltips end for every main component at once.
            slot = nullptr;
        }
        else if (slot == nullptr)
        {
            slot = std::make_unique<SharedTooltipWindow>();
            // A new window starts with the default delay; informing the delay's listeners brings
            // the stored value to it through the branch above.
            preferences.tooltipDelayMs.def->informListeners (0, true);
        }
    }
    else if (parameter == preferences.preferredView.def)
    {
        // View 0 means browser alone. The mode bits are not touched here; they follow when the
        // parameter's own change is heard.
        browserOnlyMode.set (preferences.preferredView.get() == 0);
    }

    // Reached after every non-null parameter. The startup width has no branch of its own because
    // this call is all it needs.
    updateBoundsConstrainer();
}

juce::TooltipWindow* VelorinMainComponent::getSharedTooltipWindow()
{
    // The lock covers only the lookup. The pointer returned stays valid only while a main
    // component holds the slot and tooltips remain on.
    const SlotLockGuard guard;
    const auto slot = processSlot.lock();
    return slot != nullptr ? slot->get() : nullptr;
}

int VelorinMainComponent::getSharedTooltipDelay()
{
    auto* window = dynamic_cast<SharedTooltipWindow*> (getSharedTooltipWindow());
    return window != nullptr ? window->delayMs : -1;
}

//==============================================================================
void VelorinMainComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (backgroundColour));
    g.fillRect (g.getClipBounds());
}

void VelorinMainComponent::resized()
{
    const int width = getWidth(), height = getHeight();

    // The top bar and key area are rounded and the middle gets what is left, so the three heights
    // add up exactly. At 503 they are 20, 106 and 377.
    const int topBarHeight = juce::jmin (height, juce::roundToInt (height * topBarProportion));
    topBar->setBounds (0, 0, width, topBarHeight);

    const int keyAreaHeight = juce::jmin (height - topBarHeight, juce::roundToInt (height * keyAreaProportion));
    const int middle = height - topBarHeight - keyAreaHeight;
    keyAssignmentArea->setBounds (0, topBarHeight + middle, width, keyAreaHeight);

    const int margin = juce::roundToInt (middle * marginProportion);
    const bool editorShown = screenModes[0];
    const int left = juce::jmin (width, juce::roundToInt (width * (editorShown ? 0.5 : 1.0)));
    // Taken as the remainder, so rounding the left half leaves no gap or overlap.
    const int right = width - left;

    // Beside the editor the browser gives up only its left margin and reaches the middle; alone it
    // also keeps a right margin. With width 672 and margin 2 that is 334 or 668.
    const int browserWidth = editorShown ? juce::jmax (0, left - margin) : juce::jmax (0, juce::jmax (0, left - margin) - margin);
    browserScreen->setBounds (margin, topBarHeight + margin, browserWidth, juce::jmax (0, juce::jmax (0, middle - margin) - margin));

    if (right > 0 && middle > 0)
    {
        wavelensScreen->setBounds (left, topBarHeight, right, middle);
        wavelensScreen->setVisible (true);
    }
    else
    {
        // The bounds are left as they were, which is why getOverlayBorder checks visibility before
        // using them.
        wavelensScreen->setVisible (false);
    }

    const auto bar = topBar->getBounds();
    const int logoWidth = juce::jmin (bar.getWidth(), logoMaxWidthInBarHeights * bar.getHeight());
    // For a bar of 1216 by 37 the logo area is 185 wide and starts at x 1017 and y 42; both
    // offsets are cut to whole pixels.
    const juce::Rectangle<int> logoArea (bar.getRight() - (int) (logoRightInset * bar.getHeight()) - logoWidth,
                                         bar.getY() + (int) (logoDrop * bar.getHeight()), logoWidth, bar.getHeight());

    if (logoWidth > 0 && bar.getHeight() > 0)
        logo.setTransformToFit (logoArea.toFloat(), juce::RectanglePlacement::centred);

    if (tutorialOverlay != nullptr)
        tutorialOverlay->setBounds (getLocalBounds());

    // The regions have just moved, so the overlay's border is worked out again from the stored
    // flags.
    applyOverlayBorder (overlayManager, overlayFlags, overlayCoversAll);
}

//==============================================================================
VelorinLibraryDatabase* VelorinMainComponent::getLibraryDatabase() const
{
    return engine->getDatabase();
}

VelorinPlayerInstanceBase& VelorinMainComponent::getPlayerInstance()
{
    // setPlayerInstance must have been called first; the constructor leaves this pointer null.
    jassert (playerInstance != nullptr);
    return *playerInstance;
}

void VelorinMainComponent::resetAllParameterEditors()
{
    wavelensScreen->getComponent().resetAllParameterEditors();
}

std::unique_ptr<juce::Component> VelorinMainComponent::createLoopCursor (int loopIndex)
{
    auto loopCursor = std::make_unique<WavelensCursor> (loopIndex);
    // Connected before it is handed over, so the caller receives a cursor already tied to the
    // engine.
    loopCursor->connect (nullptr, *engine);
    return loopCursor;
}

// The address is not used. Setting bit 1 leaves bit 0 alone, so a visible loop editor stays beside
// the browser.
void VelorinMainComponent::showItemInBrowser (const juce::String&)
{
    // The browser has no folder view to reveal an item in yet: bring the browser on screen.
    setScreenMode (1, true);
}

LoopsViewComponent* VelorinMainComponent::getLoopsView()
{
    return keyAssignmentArea->getLoopsViewComponent();
}

kvoxControllableAPI::Parameter* VelorinMainComponent::getActiveSnapModeParameter()
{
    // Works in browser-only mode too, since the loop editor is only hidden then and not destroyed.
    return wavelensScreen->getComponent().getActiveSnapModeParameter();
}

void VelorinMainComponent::applyParameterToLinkedLoops (kvoxControllableAPI::Parameter* parameter)
{
    wavelensScreen->getComponent().applyParameterToLinkedLoops (parameter);
}
