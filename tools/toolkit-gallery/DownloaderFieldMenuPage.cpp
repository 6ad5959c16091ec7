// Gallery page "downloader field menu": the sign-in form of the downloader's real window with a
// login name typed and selected, and the menu of editing commands a right click on that field opens.

#include "DownloaderScene.h"
#include "GalleryPages.h"
#include "GalleryWindows.h"

#include "downloader/app/ui/LoginView.h"

namespace
{
juce::Image paintFieldMenu (float scale)
{
    DownloaderScene scene;
    scene.window().showView (std::make_unique<LoginView> (scene.application()));
    auto* view = dynamic_cast<LoginView*> (scene.window().getView());
    if (view == nullptr)
        return {};

    auto& field = view->emailEditor;
    field.grabKeyboardFocus(); // a menu stays open while a window of the program has the focus
    field.setText ("someone@example.com");
    field.selectAll();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::Image picture;
    whileWindowsOpen ([&] { clickThroughPeer (field, field.getLocalBounds().getCentre(), true); },
                      [&] (const std::vector<juce::Component*>& windows) { picture = paintWithWindows (scene.window(), windows, scale); });
    return picture;
}

const GalleryPageRegistration fieldMenuPage { "downloader field menu", paintFieldMenu };
} // namespace
