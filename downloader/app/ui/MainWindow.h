#pragma once

#include "downloader/app/ui/Header.h"
#include "downloader/app/ui/Overlays.h"

class App;

/**
    Keeps the main window at the design aspect ratio (1067 ∶ 600, at least 533 wide). While the user
    drags a border the window shows a stretched snapshot taken when the drag began; when the drag
    ends the desktop's scale becomes window width / 1067, so the content is always laid out 1067
    wide and drawn bigger or smaller.
*/
class Constrainer : public juce::ComponentBoundsConstrainer
{
public:
    /** Draws the stored snapshot stretched over the window instead of what was rendered. */
    class Filter : public juce::ImageEffectFilter
    {
    public:
        void applyEffect (juce::Image& sourceImage, juce::Graphics& destContext, float scaleFactor, float alpha) override;

        /** The window as it looked when the drag began; empty otherwise. */
        juce::Image snapshot;
        /** The window being resized; null otherwise. */
        juce::Component* window = nullptr;
    };

    /** The layout width every size of the interface is given in. */
    static constexpr int designWidth = 1067;
    static constexpr int designHeight = 600;
    static constexpr int minimumWidth = 533;

    explicit Constrainer (juce::Component& window);

    void resizeStart() override;
    void resizeEnd() override;

    Filter filter;

private:
    juce::Component& window;
};

/**
    The downloader's one window: a fixed header strip (35 high), one exchangeable view, a footer
    (15 high), and above them at most one overlay and one popup panel. Its look-and-feel is the
    desktop's default while it lives. Closing it ends the message loop. Message thread only.
*/
class MainWindow : public juce::DocumentWindow
{
public:
    class MainComponent;

    /** Builds the window 1067 × 600 centred on the primary display's user area (kept inside it)
        and shows it. */
    explicit MainWindow (App& app);
    ~MainWindow() override;

    /** The first bounds in a display's user area: 1067 × 600 centred, kept inside the area. */
    static juce::Rectangle<int> initialBounds (juce::Rectangle<int> userArea);

    void showView (std::unique_ptr<juce::Component> view);
    /** The current view (null when none). */
    juce::Component* getView() const;
    /** Shows the panel over everything (null hides the overlay). */
    void showOverlay (std::unique_ptr<OverlayContainer::Content> content);
    /** Shows the popup width × height next to the anchor's centre: down-right; up when it would
        pass the bottom; left when it would pass the right edge. */
    void showPopup (std::unique_ptr<juce::Component> popup, int width, int height, juce::Component* anchor);
    void closePopup();

    void showErrorMessage (const juce::String& title, const juce::String& message);
    void showSuccessMessage (const juce::String& title, const juce::String& message, const juce::String& details);
    /** An `info` message, or a `wait` message (no buttons; it cannot be dismissed) without buttons. */
    void showMessage (const juce::String& title, const juce::String& message, bool withButtons, const juce::String& details);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void closeButtonPressed() override;

    MainComponent& getMainComponent() const noexcept { return *mainComponent; }
    Constrainer& getConstrainer() const noexcept { return *constrainer; }

private:
    App& app;
    std::unique_ptr<MainComponent> mainComponent;
    std::shared_ptr<OrvaneDownloaderLookAndFeel> lookAndFeel;
    std::unique_ptr<Constrainer> constrainer;
};

/** The window's content: header, view, footer, overlay and popup. */
class MainWindow::MainComponent : public juce::Component
{
public:
    explicit MainComponent (App& app);
    ~MainComponent() override;

    /** Replaces the view (the same object again keeps it); an open overlay stays in front with
        the focus. */
    void showView (std::unique_ptr<juce::Component> view);
    juce::Component* getView() const noexcept { return view.get(); }

    /** A new container for the panel replaces (and deletes) the previous one; null takes the
        overlay off screen but keeps its container until the next overlay, because closing runs
        inside one of its own buttons. */
    void showOverlay (std::unique_ptr<OverlayContainer::Content> content);
    /** The current overlay container, on screen or not (null before the first overlay). */
    OverlayContainer* getOverlayContainer() const noexcept { return overlay.get(); }

    void showPopup (std::unique_ptr<juce::Component> popup, int width, int height, juce::Component* anchor);
    void closePopup();
    juce::Component* getPopup() const noexcept { return popup.get(); }
    /** Where the popup goes for the anchor (see MainWindow::showPopup). */
    juce::Rectangle<int> computePopupBounds (juce::Component* anchor) const;

    void resized() override;
    /** Closes the popup, unless the press was on the popup itself (not one of its buttons). */
    void mouseUp (const juce::MouseEvent&) override;

    /** The 35-high title header at the top. */
    Header header;
    Footer footer;

    int popupWidth = 0, popupHeight = 0;

private:
    std::unique_ptr<juce::Component> view;
    std::unique_ptr<OverlayContainer> overlay;
    std::unique_ptr<juce::Component> popup;
};
