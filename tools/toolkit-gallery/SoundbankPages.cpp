// Gallery pages of the licence viewer (viewer and agreement mode, in their dialog window) and of
// the sound-bank page over a library of three generated banks, one of them with its archive gone:
// the page with that bank selected, and the REMOVE question over the main component.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"

#include "gui/shell/LicenseAgreementComponent.h"
#include "gui/shell/SoundbanksConfigComponent.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "settings/VelorinDocuments.h"
#include "tools/engine-player/LibraryGenerator.h"
#include "ui/toolkit/dialogs/DialogBase.h"
#include "ui/toolkit/widgets/ColoredBox.h"

namespace
{
constexpr int viewerWidth = 900, viewerHeight = 640;
constexpr int mainWidth = 1176, mainHeight = 785; // the size step of the default preferred width
constexpr int pageWidth = 600, pageHeight = 400;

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

/** A player over a fresh library of "Alpha Bank", "Bravo Bank" (archive deleted), "Charlie
    Bank" and the gallery's bank, with loops loaded and its main component connected, and the
    sound-bank page inside it with Bravo selected, once the address line has stopped moving; the
    function gets them and returns the picture. The library is removed again afterwards, so the
    pages after this one find the gallery's own. */
juce::Image withSoundbankPage (const std::function<juce::Image (VelorinMainComponent&, SoundbanksConfigComponent&)>& paint)
{
    useGalleryHome();
    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner (runner);

    const auto libraryFolder = VelorinLibraryDatabase::getDatabaseFile().getParentDirectory();
    libraryFolder.deleteRecursively();
    const auto banks = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("soundbank-page-banks", "");
    banks.createDirectory();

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
        }

        banks.getChildFile ("Bravo Bank.velorin").deleteFile();
        library.reloadSoundbanks();
        scene.fillWithBank (4);
        scene.connect (mainWidth, mainHeight);
        scene.revealFirstLoopInBrowser();

        // The page draws no background of its own: it stands on the setup dialog's.
        quelmar::ColoredBox holder (juce::Colour (quelmar::DialogWindow::backgroundColour));
        holder.setBounds (juce::Rectangle<int> (pageWidth, pageHeight).withCentre (main.getLocalBounds().getCentre()));
        main.addAndMakeVisible (holder);
        SoundbanksConfigComponent soundbanks;
        soundbanks.setPlayerInstance (*scene.player);
        soundbanks.setBounds (holder.getLocalBounds());
        holder.addAndMakeVisible (soundbanks);
        soundbanks.getTable()->selectRow (1);
        pump (40);

        page = paint (main, soundbanks);

        main.removeChildComponent (&holder);
    }
    pump (20);

    banks.deleteRecursively();
    libraryFolder.deleteRecursively();
    return page;
}

juce::Image paintSoundbankPage (float scale)
{
    return withSoundbankPage ([scale] (VelorinMainComponent&, SoundbanksConfigComponent& soundbanks) {
        return paintComponentImage (*soundbanks.getParentComponent(), scale);
    });
}

juce::Image paintRemoveQuestion (float scale)
{
    return withSoundbankPage ([scale] (VelorinMainComponent& main, SoundbanksConfigComponent& soundbanks) {
        // The question runs modally: picture it from inside its loop, then answer "No".
        main.addToDesktop (0);
        main.setVisible (true);
        juce::Image picture;
        juce::MessageManager::callAsync ([&] {
            picture = paintComponentImage (main, scale);

            if (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState (2);
        });
        soundbanks.buttonClicked (soundbanks.getRemoveButton());
        main.removeFromDesktop();
        return picture;
    });
}

const GalleryPageRegistration viewerPage { "licence viewer", [] (float scale) { return paintViewer (scale, false); } };
const GalleryPageRegistration agreementPage { "licence agreement", [] (float scale) { return paintViewer (scale, true); } };
const GalleryPageRegistration soundbanksPage { "sound-bank page missing bank selected", paintSoundbankPage };
const GalleryPageRegistration removeQuestionPage { "sound-bank remove question", paintRemoveQuestion };
} // namespace
