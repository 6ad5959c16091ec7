/*
 * Builds the application's top-level window and manages what it shows. MainWindow passes views,
 * overlays and popups on to its MainComponent, which owns them and lays them out between header
 * and footer. Constrainer handles resizing: a drag starts with a snapshot and a desktop scale of
 * 1, and ends by turning the new width into the desktop's scale, so layout code works in design
 * units. Closing a popup from a click is put off to a later message, because the clicked component
 * may still be on the call stack.
 */
#include "downloader/app/ui/MainWindow.h"

#include "downloader/app/App.h"

namespace
{
constexpr int headerHeight = 35;
constexpr int footerHeight = 20; // room for the version line in legible capitals
constexpr juce::uint32 windowBackground = 0xff555555;
} // namespace

//==============================================================================
void Constrainer::Filter::applyEffect (juce::Image&, juce::Graphics& g, float scaleFactor, float)
{
    if (window == nullptr || ! snapshot.isValid() || g.getClipBounds().isEmpty())
        return;

    // The graphics context works in physical pixels here, so the window's size is multiplied by
    // the scale: 800 units at a scale of 2 fill 1600 pixels.
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) window->getWidth() * scaleFactor, (float) window->getHeight() * scaleFactor);
    g.drawImage (snapshot, area, juce::RectanglePlacement::stretchToFit);
}

Constrainer::Constrainer (juce::Component& newWindow) : window (newWindow)
{
    // Width is the leading dimension. The height has no minimum of its own because the aspect
    // ratio supplies it: 533 wide gives about 300 high.
    setMinimumWidth (minimumWidth);
    setMaximumWidth (0x3fffffff);
    setMaximumHeight (0x3fffffff);
    setMinimumHeight (0);
    // Zero amounts let the window be moved past any screen edge without being pushed back.
    setMinimumOnscreenAmounts (0, 0, 0, 0);
    setFixedAspectRatio ((double) designWidth / (double) designHeight);
}

void Constrainer::resizeStart()
{
    // Taken before the effect is installed; afterwards the filter would replace what the window
    // renders.
    filter.snapshot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    filter.window = &window;
    window.setComponentEffect (&filter);
    // At a scale of 1 the window's width is no longer divided by the previous scale, which
    // resizeEnd relies on when it computes the new one.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

void Constrainer::resizeEnd()
{
    // The filter is detached before its snapshot and window pointer are cleared, so no paint goes
    // through an emptied filter.
    window.setComponentEffect (nullptr);
    filter.window = nullptr;
    filter.snapshot = {};
    // A drag ending at 1600 wide gives 1600 / 1067, about 1.5; measured in the new scale the
    // window is 1067 wide again.
    juce::Desktop::getInstance().setGlobalScaleFactor ((float) window.getWidth() / (float) designWidth);
}

//==============================================================================
MainWindow::MainWindow (App& newApp)
    : juce::DocumentWindow ("Orvane Downloader", juce::Colour (windowBackground), juce::DocumentWindow::allButtons, true),
      app (newApp)
{
    mainComponent = std::make_unique<MainComponent> (app);
    lookAndFeel = getSharedLookAndFeel();
    setResizable (true, true);
    constrainer = std::make_unique<Constrainer> (*this);
    setConstrainer (constrainer.get());
    setUsingNativeTitleBar (true);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Without a display the fallback area has the design size, so the window lands at 0, 0.
    setBounds (initialBounds (display != nullptr ? display->userArea
                                                 : juce::Rectangle<int> (Constrainer::designWidth, Constrainer::designHeight)));
    setVisible (true);

    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    // Faces already looked up under the previous default would otherwise stay in use.
    juce::Typeface::clearTypefaceCache();
    // Windows that already exist are told about the new default. Counting down with a null check
    // tolerates a window that disappears during a callback.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* window = juce::Desktop::getInstance().getComponent (i))
            window->sendLookAndFeelChange();

    // The unique_ptr keeps ownership, and false makes the content take the window's size instead
    // of the reverse.
    setContentNonOwned (mainComponent.get(), false);
}

juce::Rectangle<int> MainWindow::initialBounds (juce::Rectangle<int> userArea)
{
    // In an area of 1920 × 1040 at 0, 0 this gives x = 960 - 533 = 427 and y = 520 - 300 = 220.
    const juce::Rectangle<int> centred (userArea.getX() + userArea.getWidth() / 2 - Constrainer::designWidth / 2,
                                        userArea.getY() + userArea.getHeight() / 2 - Constrainer::designHeight / 2,
                                        Constrainer::designWidth, Constrainer::designHeight);
    // A smaller area also shrinks the window: 1024 × 560 yields exactly that size.
    return centred.constrainedWithin (userArea);
}

MainWindow::~MainWindow()
{
    // The constrainer goes first, then this window's hold on the look-and-feel (the desktop stops
    // using it when it goes), then the content.
    setConstrainer (nullptr);
    constrainer.reset();
    // A count of 1 means this window is the last holder, so the default must be withdrawn before
    // the object is deleted. With another holder the default stays in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get() && lookAndFeel.use_count() == 1)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
    lookAndFeel.reset();
    // The window refers to the content without owning it, so it lets go before the content is
    // deleted.
    clearContentComponent();
    mainComponent.reset();
}

void MainWindow::showView (std::unique_ptr<juce::Component> view) { mainComponent->showView (std::move (view)); }
juce::Component* MainWindow::getView() const { return mainComponent->getView(); }
void MainWindow::showOverlay (std::unique_ptr<OverlayContainer::Content> content) { mainComponent->showOverlay (std::move (content)); }

void MainWindow::showPopup (std::unique_ptr<juce::Component> popup, int width, int height, juce::Component* anchor)
{
    mainComponent->showPopup (std::move (popup), width, height, anchor);
}

void MainWindow::closePopup() { mainComponent->closePopup(); }

void MainWindow::showErrorMessage (const juce::String& title, const juce::String& message)
{
    showOverlay (std::make_unique<MessageOverlay> (title, message, MessageOverlay::Kind::error, juce::String(), nullptr));
}

void MainWindow::showSuccessMessage (const juce::String& title, const juce::String& message, const juce::String& details)
{
    showOverlay (std::make_unique<MessageOverlay> (title, message, MessageOverlay::Kind::success, details, nullptr));
}

void MainWindow::showMessage (const juce::String& title, const juce::String& message, bool withButtons, const juce::String& details)
{
    showOverlay (std::make_unique<MessageOverlay> (title, message, withButtons ? MessageOverlay::Kind::info : MessageOverlay::Kind::wait,
                                                   details, nullptr));
}

void MainWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (DownloaderColours::backdrop));
}

void MainWindow::mouseUp (const juce::MouseEvent&)
{
    mainComponent->closePopup();
}

void MainWindow::closeButtonPressed()
{
    // Only asks the message loop to end; the window is not deleted inside its own callback.
    juce::JUCEApplicationBase::quit();
}

//==============================================================================
MainWindow::MainComponent::MainComponent (App& app) : header (app), footer (app.getApplicationVersion())
{
    addAndMakeVisible (header);
    addAndMakeVisible (footer);
    // With true, clicks on nested children arrive in mouseUp as well, so a click anywhere in the
    // content can close the popup.
    addMouseListener (this, true);
}

MainWindow::MainComponent::~MainComponent()
{
    removeMouseListener (this);
}

void MainWindow::MainComponent::showView (std::unique_ptr<juce::Component> newView)
{
    // The old view leaves the component tree while it is still alive. A null newView then deletes
    // it and leaves the middle area empty.
    if (view != nullptr)
        removeChildComponent (view.get());

    // Two unique_ptrs may hold the same object here; releasing one prevents a double delete.
    if (newView.get() != view.get())
        view = std::move (newView);
    else
        newView.release(); // the same object: it stays ours

    if (view != nullptr)
    {
        view->setVisible (true);
        addChildComponent (*view);
        resized();
    }

    // A child just added lies above the others, so an open overlay is raised again. The parent
    // check skips a dismissed container that is merely being kept.
    if (overlay != nullptr && overlay->getParentComponent() == this)
    {
        overlay->toFront (true);
        overlay->grabKeyboardFocus();
    }
}

void MainWindow::MainComponent::showOverlay (std::unique_ptr<OverlayContainer::Content> content)
{
    if (overlay != nullptr)
        removeChildComponent (overlay.get());

    if (content == nullptr)
        return; // the container stays until the next overlay: its own button may be closing it

    // Capturing this is sound because the container is a member and cannot outlive this component.
    // The callback only detaches the container that is running it.
    overlay = std::make_unique<OverlayContainer> (std::move (content), [this] { showOverlay (nullptr); });
    overlay->setVisible (true);
    addChildComponent (*overlay);
    // Set before toFront (true), which can give the focus only to a component that wants it.
    overlay->setWantsKeyboardFocus (true);
    overlay->toFront (true);
    resized();
}

void MainWindow::MainComponent::showPopup (std::unique_ptr<juce::Component> newPopup, int width, int height, juce::Component* anchor)
{
    // The click that opened the popup must end before a click closes it again.
    removeMouseListener (this);
    // Deletes any previous popup. The size is stored before computePopupBounds, which reads it.
    popup = std::move (newPopup);
    popupWidth = width;
    popupHeight = height;

    if (popup != nullptr)
    {
        popup->setVisible (true);
        addChildComponent (*popup);
        popup->setBounds (computePopupBounds (anchor));
    }
    resized();

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this)] {
        if (safe != nullptr)
            safe->addMouseListener (safe.getComponent(), true);
    });
}

void MainWindow::MainComponent::closePopup()
{
    // Deleting the component also takes it out of its parent. This happens at once, so mouseUp
    // reaches it through a later message.
    popup.reset();
}

juce::Rectangle<int> MainWindow::MainComponent::computePopupBounds (juce::Component* anchor) const
{
    if (anchor == nullptr)
        return { 0, 0, popupWidth, popupHeight };

    // The anchor may sit deep in another component, so its area is converted to this component's
    // coordinates.
    const auto area = getLocalArea (anchor, anchor->getLocalBounds());
    const auto cx = area.getX() + area.getWidth() / 2;
    const auto cy = area.getY() + area.getHeight() / 2;

    // Near the bottom it opens upwards; in the bottom-right corner also to the left, so it is
    // never cut by the window's right edge.
    if (getHeight() < cy + popupHeight)
        return { getWidth() < cx + popupWidth ? cx - popupWidth : cx, cy - popupHeight, popupWidth, popupHeight };
    // In a 1067 × 600 window a 150 × 75 popup anchored at 1000, 17 would end at 1150, so it goes
    // to 850, 17. An exact fit does not flip.
    if (getWidth() < cx + popupWidth)
        return { cx - popupWidth, cy, popupWidth, popupHeight };
    return { cx, cy, popupWidth, popupHeight };
}

void MainWindow::MainComponent::resized()
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // The order matters: the empty middle item is read back as items[1]. At 600 high it gets 600 -
    // 35 - 20 = 545.
    column.items = { juce::FlexItem (header).withHeight ((float) headerHeight), juce::FlexItem().withFlex (1.0f),
                     juce::FlexItem (footer).withHeight ((float) footerHeight) };
    column.performLayout (getLocalBounds());

    if (view != nullptr)
        view->setBounds (column.items[1].currentBounds.toNearestInt());
    // The overlay covers header and footer too. The popup is not touched here and keeps the bounds
    // it was opened with.
    if (overlay != nullptr)
        overlay->setBounds (getLocalBounds());
}

void MainWindow::MainComponent::mouseUp (const juce::MouseEvent& e)
{
    if (popup == nullptr)
        return;

    // On release the modifiers still name the button that was down. A click on one of the popup's
    // buttons has that button as originalComponent and so goes on to close the popup.
    if (e.mods.isAnyMouseButtonDown() && e.originalComponent == popup.get())
        return;

    // Deleted after the current event: the popup's button is still finishing its click.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this), closing = popup.get()] {
        // The captured pointer is only compared, never dereferenced, so a popup opened in the
        // meantime is left alone.
        if (safe != nullptr && safe->popup.get() == closing)
            safe->closePopup();
    });
}
