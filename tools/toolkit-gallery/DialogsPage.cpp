// Gallery pages of the menus and dialogs the browser opens over the main screen, reached as a user
// reaches them in a connected player over the gallery's bank: USERBANKS opened by a click, the
// menus of a right click in its empty column and on a folder, the name dialog "Create Userbank"
// opens ("Save As Userbank", a name typed) and the question of "Delete Folder"; the menu of a right
// click on a sample and the tags dialog its "Tags" opens over the sample's tags.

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
    // In the empty space below the middle, where the empty column's hint stays in view.
    clickThroughPeer (list, row >= 0 ? area.getCentre() : area.getRelativePoint (0.5f, 0.7f), right);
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

/** Where the pictures' right click lands: the user banks' column opened by a click on USERBANKS
    (with a folder in it or not), or the samples' column with the first loop's sample selected. */
enum class Column
{
    userbanks,
    userbanksWithFolder,
    samples
};

/** A connected player over the gallery's bank, its main component on the desktop with the column
    the pictures click in opened as a user opens it. */
struct BrowserScene
{
    explicit BrowserScene (Column shown)
    {
        auto& library = *scene.player->libraryDatabase;
        if (shown == Column::userbanksWithFolder)
            if (auto root = library.getUserbankRoot())
                root->createFolder (folderName);

        openOnDesktop (scene);

        auto& columns = this->columns();
        if (shown != Column::samples)
        {
            if (auto* rootList = columns.getListBox (0))
                for (int row = 0; row < columns.getModel (0)->getNumRows(); ++row)
                    if (columns.getModel (0)->getItem (row)->getItemType() == VelorinLibraryItem::userbankFolderType)
                        clickRow (*rootList, row, false);
        }
        else if (auto* list = lastColumn(); list != nullptr && list->getSelectedRow() >= 0)
        {
            // Tagged before, as a user's sample is: the dialog shows the tags to edit.
            if (auto item = columns.getModel (columns.getNumColumns() - 1)->getItem (list->getSelectedRow()))
                library.setTags ({ item->getId() }, "\"dark pad\", drum, loop");
        }
        scene.settle();
    }

    ~BrowserScene()
    {
        if (auto root = scene.player->libraryDatabase->getUserbankRoot())
            for (auto child : root->getChildren())
                if (auto* folder = dynamic_cast<UserbankFolder*> (child); folder != nullptr && folder->getName() == folderName)
                    folder->deleteFolder();
        main().removeFromDesktop();
    }

    VelorinMainComponent& main() { return *scene.main; }
    BrowserFolderContainer& columns() { return main().getBrowserScreen()->getListArea().getContainer(); }
    juce::ListBox* lastColumn() { return columns().getListBox (columns().getNumColumns() - 1); }

    /** The row the right click lands on: the row, the selected one for -2, none (the column's empty
        space) for -1. */
    int rowToClick (int row)
    {
        auto* list = lastColumn();
        return row == -2 && list != nullptr ? list->getSelectedRow() : row;
    }

    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };
    GalleryPlayerScene scene;
};

/** The menu a right click in the column opens, on the row (as rowToClick takes it). */
juce::Image paintColumnMenu (float scale, Column shown, int row)
{
    BrowserScene browser (shown);
    juce::Image picture;
    if (auto* column = browser.lastColumn())
        whileWindowsOpen ([&] { clickRow (*column, browser.rowToClick (row), true); },
                          [&] (const std::vector<juce::Component*>& windows) { picture = paintWithWindows (browser.main(), windows, scale); });
    return picture;
}

/** The dialog the menu's item at the index opens, pictured over the main screen while it runs
    modally (`prepare` fills it in first), then cancelled. */
juce::Image paintMenuDialog (float scale, Column shown, int row, int item, const std::function<void (juce::Component&)>& prepare)
{
    BrowserScene browser (shown);
    auto& main = browser.main();
    auto* column = browser.lastColumn();
    juce::Image picture;

    if (column == nullptr)
        return picture;

    const auto dialogShown = [] {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->isShowing() && dynamic_cast<quelmar::ChoiceDialog*> (modal) != nullptr;
    };

    actWhenShown ([&] {
                      const DesktopWindows before;
                      actWhenShown ([&] { clickRow (*column, browser.rowToClick (row), true); }, [&] { return ! before.added().empty(); },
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

const GalleryPageRegistration menuPage { "browser userbank menu", [] (float scale) { return paintColumnMenu (scale, Column::userbanks, -1); } };
const GalleryPageRegistration folderMenuPage { "browser userbank folder menu",
                                               [] (float scale) { return paintColumnMenu (scale, Column::userbanksWithFolder, 0); } };
const GalleryPageRegistration saveAsPage { "browser save as userbank dialog", [] (float scale) {
                                              return paintMenuDialog (scale, Column::userbanks, -1, 0, [] (juce::Component& dialog) {
                                                  if (auto* named = dynamic_cast<quelmar::TextEditDialog*> (&dialog))
                                                      named->setText ("Evening set");
                                              });
                                          } };
const GalleryPageRegistration deleteFolderPage { "browser delete folder question",
                                                 [] (float scale) { return paintMenuDialog (scale, Column::userbanksWithFolder, 0, 1, {}); } };
const GalleryPageRegistration sampleMenuPage { "browser sample menu", [] (float scale) { return paintColumnMenu (scale, Column::samples, -2); } };
const GalleryPageRegistration tagsPage { "browser tags dialog", [] (float scale) { return paintMenuDialog (scale, Column::samples, -2, 0, {}); } };
} // namespace
