// Gallery pages of the downloader's first-run and working views: the welcome view, the sound-bank
// view over a few products (with and without a picture) and over none, and the two overlays of a
// folder move, its confirmation (downloads running, a target on another volume with too little
// room) and its progress. Each is the real window of a real application object in a home of its own.

#include "DownloaderScene.h"
#include "GalleryPages.h"

#include "downloader/app/ui/SoundBankView.h"
#include "downloader/app/ui/WelcomeView.h"

namespace
{
/** Four products as the service lists them; the first two with a picture. */
std::vector<UserProduct> someProducts()
{
    return servedProducts ({ { 1, "Cinematic Strings", { 1250 } },
                             { 2, "Vintage Drum Machines", { 1650 } },
                             { 3, "Modular Textures", { 2050 }, false },
                             { 4, "Lo-Fi Keys", { 2450 }, false } });
}

/** The sound-bank view of a signed-in user over the products, with the folder in the home. */
void showSoundBanks (DownloaderScene& scene, std::vector<UserProduct> products = someProducts())
{
    auto& app = scene.application();
    app.getModel().userName = "someone@example.com";
    app.getModel().products = std::move (products);
    app.getModel().soundbankFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Soundbanks");
    scene.main().header.loggedIn();
    scene.window().showView (std::make_unique<SoundBankView> (app));
}

const GalleryPageRegistration pages[] = {
    { "downloader welcome", std::function<juce::Image (float)> ([] (float scale) {
          DownloaderScene scene; // a first run: the welcome view is what the window shows
          return scene.snapshot (scale);
      }) },
    { "downloader sound banks", std::function<juce::Image (float)> ([] (float scale) {
          DownloaderScene scene;
          showSoundBanks (scene);
          return scene.snapshot (scale);
      }) },
    { "downloader sound banks, none in the account", std::function<juce::Image (float)> ([] (float scale) {
          DownloaderScene scene;
          showSoundBanks (scene, {});
          return scene.snapshot (scale);
      }) },
    { "downloader move confirmation", std::function<juce::Image (float)> ([] (float scale) {
          DownloaderScene scene;
          showSoundBanks (scene);
          const auto gb = (juce::int64) 1024 * 1024 * 1024;
          scene.application().getViewController().showConfirmation (
              "Move soundbanks",
              SoundbankFolderController::Impl::composeMoveConfirmationText (juce::File ("/media/backup/Soundbanks"), true, true, gb,
                                                                            (juce::int64) (3.4 * (double) gb)),
              [] (bool) {});
          return scene.snapshot (scale);
      }) },
    { "downloader move progress", std::function<juce::Image (float)> ([] (float scale) {
          DownloaderScene scene;
          showSoundBanks (scene);
          auto& views = scene.application().getViewController();
          views.moveSoundbanksStarted();
          views.moveSoundbanksProgress (0.4f, "Cinematic Strings.velorin");
          // The bar moves towards a new value over a few of its timer ticks.
          juce::MessageManager::getInstance()->runDispatchLoopUntil (800);
          return scene.snapshot (scale);
      }) },
};
} // namespace
