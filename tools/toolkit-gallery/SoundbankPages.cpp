// Gallery pages of the licence viewer (viewer and agreement mode, in their dialog window) and of
// the setup dialog's sound-bank page over a library of three generated banks in the home's banks
// folder, one of them with its archive gone: the page with that bank selected by a click, and the
// question a click on REMOVE asks over the main component.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"
#include "GalleryWindows.h"

#include "audio/device/VelorinAudioDeviceManager.h"
#include "gui/main/MainCommandIds.h"
#include "gui/shell/MainApplicationCommandTarget.h"

#include "gui/shell/LicenseAgreementComponent.h"
#include "gui/shell/SoundbanksConfigComponent.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "settings/VelorinDocuments.h"
#include "tools/engine-player/LibraryGenerator.h"
#include "ui/toolkit/dialogs/DialogBase.h"

namespace
{
constexpr int viewerWidth = 900, viewerHeight = 640;
constexpr int mainWidth = 1176, mainHeight = 785; // the size step of the default preferred width

juce::Image paintViewer (float scale, bool agreementMode)
{
    auto viewer = std::make_unique<LicenseAgreementComponent> (agreementMode);
    viewer->setAgreementText (agreementMode ? "Please review the license agreement for the soundbanks being added" : "",
                              getLicenseAgreementText());
    quelmar::DialogWindow window ("LICENSE AGREEMENT", true);
    window.setContent (viewer.release(), true);
    window.setSize (viewerWidth, viewerHeight);
    return paintComponentImage (window, scale);
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The first component of the type in the tree below the root. */
template <typename Type>
Type* findChild (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findChild<Type> (*child))
            return found;
    }
    return nullptr;
}

/** A player over a fresh library of "Alpha Bank", "Bravo Bank" (archive deleted), "Charlie
    Bank" and the gallery's bank, all in the banks folder of the gallery's home, with loops loaded
    and its main component connected on the desktop, the setup dialog opened on its sound-bank page
    by the menu's command and Bravo selected by a click on its row, once the address line has
    stopped moving; the function gets them and returns the picture. The library is removed again
    afterwards, so the pages after this one find the gallery's own. */
juce::Image withSoundbankPage (const std::function<juce::Image (VelorinMainComponent&, SoundbanksConfigComponent&)>& paint)
{
    useGalleryHome();
    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner (runner);

    const auto libraryFolder = VelorinLibraryDatabase::getDatabaseFile().getParentDirectory();
    libraryFolder.deleteRecursively();
    const auto banks = GalleryPlayerScene::defaultBanksFolder();
    banks.createDirectory();
    juce::Array<juce::File> written;

    juce::Image page;
    {
        GalleryPlayerScene scene;
        auto& main = *scene.main;
        auto& library = *scene.player->libraryDatabase;

        for (auto* title : { "Alpha Bank", "Bravo Bank", "Charlie Bank" })
        {
            const auto archive = banks.getChildFile (juce::String (title) + ".velorin");
            LibraryGenerator::writeBank (archive, title, 3, 2);
            library.addSoundbankWithProgress (archive.getFullPathName());
            written.add (archive);
        }

        banks.getChildFile ("Bravo Bank.velorin").deleteFile();
        library.reloadSoundbanks();
        scene.fillWithBank (4);
        scene.connect (mainWidth, mainHeight);
        scene.revealFirstLoopInBrowser();
        showOnDesktop (main);

        VelorinAudioDeviceManager deviceManager;
        MainApplicationCommandTarget commands (&deviceManager, scene.player.get());
        scene.player->commandManager->invokeDirectly (MainCommandIds::setup, false);
        scene.settle();

        auto* soundbanks = findChild<SoundbanksConfigComponent> (main);
        if (soundbanks != nullptr)
        {
            auto& table = *soundbanks->getTable();
            for (int row = 0; row < table.getNumRows(); ++row)
                if (auto* bank = library.getSoundbank (row); bank != nullptr && bank->getTitle() == "Bravo Bank")
                    if (auto* rowComponent = table.getComponentForRowNumber (row))
                        clickThroughPeer (*rowComponent, { 20, rowComponent->getHeight() / 2 }, false);
            pump (40);
            page = paint (main, *soundbanks);
        }

        main.hideOverlay();
        main.removeFromDesktop();
    }
    pump (20);

    for (const auto& archive : written)
        archive.deleteFile();
    libraryFolder.deleteRecursively();
    return page;
}

juce::Image paintSoundbankPage (float scale)
{
    return withSoundbankPage ([scale] (VelorinMainComponent& main, SoundbanksConfigComponent&) { return paintComponentImage (main, scale); });
}

juce::Image paintRemoveQuestion (float scale)
{
    return withSoundbankPage ([scale] (VelorinMainComponent& main, SoundbanksConfigComponent& soundbanks) {
        // The question runs modally: picture it from inside its loop, then answer "No".
        juce::Image picture;
        auto* remove = soundbanks.getRemoveButton();
        if (remove == nullptr)
            return picture;
        actWhenShown ([&] { clickThroughPeer (*remove, remove->getLocalBounds().getCentre(), false); },
                      [] { return dynamic_cast<quelmar::ChoiceDialog*> (juce::Component::getCurrentlyModalComponent()) != nullptr; },
                      [&] {
                          pump (40);
                          picture = paintComponentImage (main, scale);
                          juce::Component::getCurrentlyModalComponent()->exitModalState (2);
                      });
        return picture;
    });
}

/** The visible text button of the text in the tree below the root, or null. */
juce::Button* buttonLabelled (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->isShowing() && button->getButtonText() == text)
            return button;
        if (auto* found = buttonLabelled (*child, text))
            return found;
    }
    return nullptr;
}

/** Answers the modal dialog that shows next by a click on its button of the text. */
std::function<void()> answering (const juce::String& text, std::function<void()> open)
{
    return [text, open] {
        juce::Component* dialog = nullptr;
        actWhenShown (open, [&] { return (dialog = juce::Component::getCurrentlyModalComponent()) != nullptr && buttonLabelled (*dialog, text) != nullptr; },
                      [&] {
                          if (auto* button = buttonLabelled (*dialog, text))
                              clickThroughPeer (*button, button->getLocalBounds().getCentre(), false);
                      });
    };
}

/** A file that is no sound-bank archive dropped on the page, the licence agreed to as a user agrees:
    the warning that the bank could not be added, in its own window over the main screen. */
juce::Image paintDropFailure (float scale)
{
    return withSoundbankPage ([scale] (VelorinMainComponent& main, SoundbanksConfigComponent& soundbanks) {
        const auto broken = GalleryPlayerScene::defaultBanksFolder().getChildFile ("Delta Bank.velorin");
        broken.replaceWithText ("this is no sound-bank archive");
        // The window where the player's stands on start, in the middle of the screen: the
        // framework centres the warning on the screen.
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            main.setCentrePosition (display->userArea.getCentre());
        juce::Image picture;
        const DesktopWindows before;
        actWhenShown (answering ("YES", answering ("OK", [&] { soundbanks.filesDropped ({ broken.getFullPathName() }, 40, 40); })),
                      [&] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; },
                      [&] {
                          pump (40);
                          picture = paintWithWindows (main, before.added(), scale);
                          juce::Component::getCurrentlyModalComponent()->exitModalState (0);
                      });
        broken.deleteFile();
        return picture;
    });
}

const GalleryPageRegistration viewerPage { "licence viewer", [] (float scale) { return paintViewer (scale, false); } };
const GalleryPageRegistration agreementPage { "licence agreement", [] (float scale) { return paintViewer (scale, true); } };
const GalleryPageRegistration soundbanksPage { "sound-bank page missing bank selected", paintSoundbankPage };
const GalleryPageRegistration removeQuestionPage { "sound-bank remove question", paintRemoveQuestion };
const GalleryPageRegistration dropFailurePage { "sound-bank drop failed warning", paintDropFailure };
} // namespace
