// Gallery pages of the browser's columns in a connected player's main screen over the gallery's
// bank, the browser alone: "browser columns auditioned" (INSPIRE and the alias names switched on by their buttons,
// a sample of the third folder revealed and started by a click on its play mark, its arc where
// the rendered output has taken it) and "browser columns userbank hint" (USERBANKS clicked, its
// empty column asking for a user bank).

#include "GalleryActions.h"
#include "GalleryPages.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/BrowserSyncArea.h"
#include "gui/browser/LibraryFilterArea.h"
#include "gui/browser/LibraryItemListBoxModel.h"
#include "gui/shell/VelorinMainComponent.h"
#include "library/model/VelorinLibraryItem.h"

namespace
{
constexpr int playedSample = 18;

GalleryPlayerScene& browserScene()
{
    return sharedScene ("browser columns", [] (GalleryPlayerScene& scene) {
        scene.fillWithBank (4);
        scene.connect (defaultWindowWidth, defaultWindowHeight);
        scene.main->setScreenMode (0, false); // the browser alone: every column shows
        scene.main->setVisible (true); // as in its window, so clicks reach it
        scene.revealFirstLoopInBrowser();
    });
}

BrowserScreen& browserOf (GalleryPlayerScene& scene)
{
    return *scene.main->getBrowserScreen();
}

juce::Image paintColumns (GalleryPlayerScene& scene, float scale)
{
    scene.settle();
    return paintComponentImage (browserOf (scene).getListArea(), scale);
}

/** Switches the button's parameter on (or off) by a click when it is not so yet. */
void switchTo (GalleryPlayerScene& scene, juce::Button& button, bool on)
{
    if (button.getToggleState() != on)
        clickOn (button);
    scene.settle();
}

juce::Image paintAuditionedColumns (float scale)
{
    auto& scene = browserScene();
    auto& browser = browserOf (scene);
    switchTo (scene, browser.getFilterArea().getInspireButton(), true);
    switchTo (scene, browser.getSyncArea().getAliasButton(), true);

    const auto url = GalleryPlayerScene::bankSampleUrl (playedSample);
    auto chain = scene.getEngine().getPrelistenChain();

    if (chain->getPrelistenSource()->getCurrentAddress() != url)
    {
        auto& columns = browser.getListArea().getContainer();
        columns.showItem (url);
        scene.settle();

        // The play mark at the right end of the sample's row.
        for (int column = columns.getNumColumns(); --column >= 0;)
            if (auto* list = columns.getListBox (column))
                for (int row = 0; row < columns.getModel (column)->getNumRows(); ++row)
                    if (auto item = columns.getModel (column)->getItem (row); item != nullptr && item->getPath() == url)
                    {
                        const auto bounds = list->getRowPosition (row, true);
                        clickAt (*list, { (float) bounds.getRight() - (float) bounds.getHeight() * 0.5f, (float) bounds.getCentreY() });
                    }

        for (int i = 0; i < 200 && chain->getPrelistenSource()->getCurrentAddress() != url; ++i)
            scene.renderAudio (4);

        scene.renderAudio (40); // a third of the way, so the arc shows
    }

    return paintColumns (scene, scale);
}

juce::Image paintEmptyUserbankHint (float scale)
{
    auto& scene = browserScene();
    auto& browser = browserOf (scene);
    switchTo (scene, browser.getFilterArea().getInspireButton(), false);
    switchTo (scene, browser.getSyncArea().getAliasButton(), false);

    // USERBANKS, the root column's first row.
    auto& columns = browser.getListArea().getContainer();
    if (auto* list = columns.getListBox (0))
        clickAt (*list, list->getRowPosition (0, true).getCentre().toFloat());

    return paintColumns (scene, scale);
}

GalleryPageRegistration auditionedPage { "browser columns auditioned", "browser columns", paintAuditionedColumns };
GalleryPageRegistration hintPage { "browser columns userbank hint", "browser columns", paintEmptyUserbankHint };
} // namespace
