// Gallery pages of the dialogs the browser opens over the main screen, reached as a user reaches
// them in a connected player over the gallery's bank: USERBANKS opened by a click, the menu of a
// right click in its empty column, the name dialog its "Create Userbank" opens ("Save As
// Userbank", a name typed), and the question of "Delete Folder" on a folder of the user banks.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"
#include "GalleryWindows.h"

#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/LibraryItemListBoxModel.h"
#include "gui/shell/VelorinMainComponent.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/Userbank.h"
#include "ui/toolkit/dialogs/TextEditDialog.h"

namespace
{
constexpr int pageWidth = 1176, pageHeight = 785; // the main component's default size step
constexpr const char* folderName = "Drum Loops";

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A click of the mouse on a row of a list (its right button when `right`), or on the list's
    empty space under its rows for row -1. */
void clickRow (juce::ListBox& list, int row, bool right)
{
    const int rows = list.getModel() != nullptr ? list.getModel()->getNumRows() : 0;
    const auto area = row >= 0 ? list.getRowPosition (row, true) : list.getLocalBounds().withTrimmedTop (rows * list.getRowHeight());
    clickThroughPeer (list, area.getCentre(), right);
}

/** Chooses the menu's item at the index (items in their order from the top) as a user does: the
    pointer onto it, then Return. (The framework's menu takes a click only from the mouse buttons
    the screen really holds down, which a gallery without a user has none of.) */
void chooseMenuItem (juce::Component& menu, int index)
{
    std::vector<juce::Component*> items;
    for (auto* child : menu.getChildren())
        if (child->isVisible() && child->getHeight() > 8) // the separators are thinner
            items.push_back (child);
    std::sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });

    auto* peer = menu.getPeer();
    if (peer == nullptr || index >= (int) items.size())
        return;

    auto& item = *items[(size_t) index];
    moveMouseThroughPeer (item, item.getLocalBounds().getCentre());
    pump (200); // the menu follows the pointer on its timer
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
}

/** A connected player over the gallery's bank, its main component on the desktop with USERBANKS
    opened by a click on its row, and a folder in the user banks when asked for. */
struct UserbankScene
{
    explicit UserbankScene (bool withFolder)
    {
        scene.fillWithBank (4);
        scene.connect (pageWidth, pageHeight);
        scene.revealFirstLoopInBrowser();

        if (withFolder)
            if (auto root = scene.player->libraryDatabase->getUserbankRoot())
                root->createFolder (folderName);

        showOnDesktop (main());

        auto& columns = this->columns();
        if (auto* rootList = columns.getListBox (0))
            for (int row = 0; row < columns.getModel (0)->getNumRows(); ++row)
                if (columns.getModel (0)->getItem (row)->getItemType() == VelorinLibraryItem::userbankFolderType)
                    clickRow (*rootList, row, false);
        scene.settle();
    }

    ~UserbankScene()
    {
        if (auto root = scene.player->libraryDatabase->getUserbankRoot())
            for (auto child : root->getChildren())
                if (auto* folder = dynamic_cast<UserbankFolder*> (child); folder != nullptr && folder->getName() == folderName)
                    folder->deleteFolder();
        main().removeFromDesktop();
    }

    VelorinMainComponent& main() { return *scene.main; }
    BrowserFolderContainer& columns() { return main().getBrowserScreen()->getListArea().getContainer(); }
    juce::ListBox* userbankColumn() { return columns().getListBox (columns().getNumColumns() - 1); }

    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };
    GalleryPlayerScene scene;
};

/** The menu a right click in the user banks' column opens, on the row or, for -1, its empty space. */
juce::Image paintUserbankMenu (float scale, bool withFolder, int row)
{
    UserbankScene userbanks (withFolder);
    juce::Image picture;
    if (auto* column = userbanks.userbankColumn())
        whileWindowsOpen ([&] { clickRow (*column, row, true); },
                          [&] (const std::vector<juce::Component*>& windows) { picture = paintWithWindows (userbanks.main(), windows, scale); });
    return picture;
}

/** The dialog the menu's item at the index opens, pictured over the main screen while it runs
    modally (`prepare` fills it in first), then cancelled. */
juce::Image paintMenuDialog (float scale, bool withFolder, int row, int item, const std::function<void (juce::Component&)>& prepare)
{
    UserbankScene userbanks (withFolder);
    auto& main = userbanks.main();
    auto* column = userbanks.userbankColumn();
    juce::Image picture;

    if (column == nullptr)
        return picture;

    const auto dialogShown = [] {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->isShowing() && dynamic_cast<quelmar::ChoiceDialog*> (modal) != nullptr;
    };

    actWhenShown ([&] {
                      const DesktopWindows before;
                      actWhenShown ([&] { clickRow (*column, row, true); }, [&] { return ! before.added().empty(); },
                                    [&] { chooseMenuItem (*before.added().front(), item); });
                  },
                  dialogShown,
                  [&] {
                      auto& dialog = *juce::Component::getCurrentlyModalComponent();
                      if (prepare)
                          prepare (dialog);
                      pump (60);
                      picture = paintComponentImage (main, scale);
                      dialog.exitModalState (0);
                  });
    return picture;
}

const GalleryPageRegistration menuPage { "browser userbank menu", [] (float scale) { return paintUserbankMenu (scale, false, -1); } };
const GalleryPageRegistration folderMenuPage { "browser userbank folder menu",
                                               [] (float scale) { return paintUserbankMenu (scale, true, 0); } };
const GalleryPageRegistration saveAsPage { "browser save as userbank dialog", [] (float scale) {
                                              return paintMenuDialog (scale, false, -1, 0, [] (juce::Component& dialog) {
                                                  if (auto* named = dynamic_cast<quelmar::TextEditDialog*> (&dialog))
                                                      named->setText ("Evening set");
                                              });
                                          } };
const GalleryPageRegistration deleteFolderPage { "browser delete folder question",
                                                 [] (float scale) { return paintMenuDialog (scale, true, 0, 1, {}); } };
} // namespace
