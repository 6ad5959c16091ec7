// Gallery pages of the Orvane Downloader's window: the empty window, the sign-in form and the
// loading view, every overlay (confirmation, the four message kinds, progress, About, the licence
// agreement in both modes), the title header signed out and in with its two menus, and popups
// opened at the window's edges. Each picture
// is the real window of a real application object, which lives in a temporary home folder while
// the page is painted, so its settings, log and library never touch the user's own.

#include "DownloaderScene.h"
#include "GalleryPages.h"

#include "downloader/app/App.h"
#include "downloader/app/ui/AboutOverlay.h"
#include "downloader/app/ui/LicenseAgreementOverlay.h"
#include "downloader/app/ui/LoginView.h"
#include "downloader/app/ui/MainWindow.h"

namespace
{
constexpr int designWidth = 1067, designHeight = 600;

/** A page of the window with the overlay that `show` puts up. */
std::function<juce::Image (float)> windowPage (std::function<void (MainWindow&)> show)
{
    return [show] (float scale) {
        DownloaderScene scene;
        show (scene.window());
        return scene.snapshot (scale);
    };
}

/** A page of the whole scene after `prepare` has set it up. */
std::function<juce::Image (float)> scenePage (std::function<void (DownloaderScene&)> prepare)
{
    return [prepare] (float scale) {
        DownloaderScene scene;
        prepare (scene);
        return scene.snapshot (scale);
    };
}

/** The header as it is while someone is signed in. */
void signIn (DownloaderScene& scene)
{
    scene.application().getModel().userName = "someone@example.com";
    scene.main().header.loggedIn();
}

/** The sign-in form with a last login name and "Stay logged in" ticked. */
juce::Image paintLoginPage (float scale)
{
    DownloaderScene scene;
    scene.application().getModel().lastLoginName = "someone@example.com";
    auto view = std::make_unique<LoginView> (scene.application());
    view->passwordEditor.setText ("password");
    view->stayLoggedInButton->setToggleState (true, juce::dontSendNotification);
    scene.window().showView (std::move (view));
    return scene.snapshot (scale);
}

/** The loading view part-way through the product list. */
juce::Image paintLoadingPage (float scale)
{
    DownloaderScene scene;
    auto view = std::make_unique<LoginLoadingView>();
    view->progress = 0.55;
    scene.window().showView (std::move (view));
    // The bar moves towards a new value over a few of its timer ticks.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (800);
    return scene.snapshot (scale);
}

/** Four windows in a grid, each with a three-button popup opened from a "Menu" button and a
    caption above it: in the room (down and right), near the right edge (to the left), near the
    bottom (upwards) and in the bottom-right corner (upwards and to the left, inside the window). */
juce::Image paintPopupsPage (float scale)
{
    struct Tile
    {
        const char* caption;
        juce::Rectangle<int> anchor;
    };
    const Tile tiles[] = { { "down and right", { 150, 100, 80, 30 } },
                           { "near the right edge: to the left", { 960, 100, 80, 30 } },
                           { "near the bottom: upwards", { 150, 530, 80, 30 } },
                           { "in the corner: upwards and to the left", { 960, 530, 80, 30 } } };
    constexpr int captionHeight = 30, gutter = 20;
    constexpr int tileWidth = designWidth + gutter, tileHeight = captionHeight + designHeight + gutter;

    juce::Image page (juce::Image::ARGB, juce::roundToInt (2 * tileWidth * scale), juce::roundToInt (2 * tileHeight * scale), true);
    juce::Graphics g (page);
    g.fillAll (juce::Colour (0xff555555));
    DownloaderScene scene;
    juce::TextButton anchor ("Menu");
    scene.main().addAndMakeVisible (anchor);

    for (int i = 0; i < 4; ++i)
    {
        anchor.setBounds (tiles[i].anchor);
        auto popup = std::make_unique<PopupWindow>();
        for (const auto* text : { "First entry", "Second entry", "Third entry" })
            popup->addButton (std::make_unique<juce::TextButton> (text));
        const auto height = PopupWindow::heightForButtons (popup->getNumButtons());
        scene.window().showPopup (std::move (popup), 150, height, &anchor);

        const juce::Point<int> origin ((i % 2) * tileWidth, (i / 2) * tileHeight);
        {
            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setColour (juce::Colours::white);
            g.setFont (16.0f);
            g.drawText (tiles[i].caption, origin.x + 10, origin.y, designWidth - 20, captionHeight, juce::Justification::centredLeft);
        }
        g.drawImageAt (scene.snapshot (scale), juce::roundToInt ((float) origin.x * scale),
                       juce::roundToInt ((float) (origin.y + captionHeight) * scale));
    }

    scene.window().closePopup();
    return page;
}

const GalleryPageRegistration pages[] = {
    { "downloader window", windowPage ([] (MainWindow&) {}) },
    { "downloader login", std::function<juce::Image (float)> (paintLoginPage) },
    { "downloader loading", std::function<juce::Image (float)> (paintLoadingPage) },
    { "downloader confirmation", windowPage ([] (MainWindow& window) {
          window.showOverlay (std::make_unique<ConfirmOverlay> (
              "Move soundbanks", "Move all soundbanks to the new folder?\nThe old folder is removed afterwards.", [] (bool) {}));
      }) },
    { "downloader message info", windowPage ([] (MainWindow& window) {
          window.showMessage ("Soundbanks", "All soundbanks are installed.", true, "Details appear under the message.");
      }) },
    { "downloader message wait", windowPage ([] (MainWindow& window) {
          window.showMessage ("Uninstall", "Uninstalling soundbank. Please wait...", false, {});
      }) },
    { "downloader message success", windowPage ([] (MainWindow& window) {
          window.showSuccessMessage ("Uninstall", "Successfully uninstalled soundbank!", {});
      }) },
    { "downloader message error", windowPage ([] (MainWindow& window) {
          window.showErrorMessage ("Database is not writable", "The library database cannot be written.");
      }) },
    { "downloader progress", windowPage ([] (MainWindow& window) {
          auto progress = std::make_unique<ProgressOverlay> ("Move soundbanks");
          progress->setProgress (0.4f, "Strings.velorin");
          window.showOverlay (std::move (progress));
          // The bar moves towards a new value over a few of its timer ticks.
          juce::MessageManager::getInstance()->runDispatchLoopUntil (800);
      }) },
    { "downloader about", windowPage ([] (MainWindow& window) { window.showOverlay (std::make_unique<AboutOverlay>()); }) },
    { "downloader popups at the edges", std::function<juce::Image (float)> (paintPopupsPage) },
    { "downloader header signed out", scenePage ([] (DownloaderScene&) {}) },
    { "downloader header signed in", scenePage (signIn) },
    { "downloader options menu", scenePage ([] (DownloaderScene& scene) {
          signIn (scene);
          scene.main().header.showOptionsMenu();
      }) },
    { "downloader help menu", scenePage ([] (DownloaderScene& scene) {
          signIn (scene);
          scene.main().header.showHelpMenu();
      }) },
    { "downloader agreement question", windowPage ([] (MainWindow& window) {
          window.showOverlay (std::make_unique<LicenseAgreementOverlay> ([] (bool) {}));
      }) },
    { "downloader agreement view", windowPage ([] (MainWindow& window) {
          window.showOverlay (std::make_unique<LicenseAgreementOverlay> (nullptr));
      }) },
};
} // namespace
