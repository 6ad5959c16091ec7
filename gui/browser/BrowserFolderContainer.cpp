#include "gui/browser/BrowserFolderContainer.h"

#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/BrowserSyncArea.h"
#include "gui/browser/LibraryItemListBoxModel.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/Userbank.h"
#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/dialogs/DialogBase.h"
#include "ui/toolkit/dialogs/TextEditDialog.h"

namespace
{
/** The empty-library text: the rows' own colour. */
constexpr juce::uint32 emptyTextColour = 0xffb9b9a4;

/** Pixels of container width per pixel of row height. */

/** The dialogs' confirming result, and the question's cancelling one. */
constexpr int confirmed = 1, cancelled = 2;

VelorinLibraryItem::Ptr findChildNamed (VelorinLibraryItem& folder, const juce::String& name)
{
    for (auto* child : folder.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}
} // namespace

BrowserFolderContainer::BrowserFolderContainer()
{
    setOpaque (false);
}

BrowserFolderContainer::~BrowserFolderContainer() = default;

VelorinLibraryItem::Ptr BrowserFolderContainer::getRootItem()
{
    return library != nullptr ? library->getRootItem() : nullptr;
}

int BrowserFolderContainer::getRowHeight (int, int)
{
    // Rows keep their full height at every width (one pixel per 35 of width, halved in browser-only
    // mode, gave 14-pixel rows in the smallest window: too low for legible names).
    return maxRowHeight;
}

int BrowserFolderContainer::getHeaderHeight (int, int, int)
{
    return 0;
}

std::unique_ptr<LibraryItemListBoxModel> BrowserFolderContainer::createListBoxModel (VelorinLibraryItem::Ptr item, FolderContainer& owner)
{
    if (isUserbankItem (item))
        return std::make_unique<UserbankListBoxModel> (item, owner);

    return std::make_unique<FolderListBoxModel> (item, owner);
}

void BrowserFolderContainer::openFolder (VelorinLibraryItem::Ptr root)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    if (root == nullptr)
        return;

    updatesSuppressed = true;
    bool reopened = false;

    if (! selectedItemUrls.isEmpty() && library != nullptr)
    {
        const auto url = selectedItemUrls[0];
        const juce::int64 id = selectedSampleIds.isEmpty() ? 0 : selectedSampleIds[0];

        if (auto folder = library->findItemToReveal (url, id))
        {
            VelorinLibraryItem::Ptr child;

            if (! selectedSampleIds.isEmpty())
            {
                for (auto* candidate : folder->getChildren())
                {
                    if (candidate->isSample() && candidate->getId() == id)
                    {
                        child = candidate;
                        break;
                    }
                }
            }

            // A sample that is no longer in the tree leaves only the root to show.
            if (child != nullptr || selectedSampleIds.isEmpty())
            {
                openPath (folder, child);
                reopened = true;
            }
        }
    }

    if (! reopened)
        openColumn (root, nullptr);

    // A column that was kept rather than rebuilt keeps its selected rows by number: in the new
    // tree a folder selected in the last column stands for something nothing right of it shows.
    if (auto* last = getListBox (getNumColumns() - 1))
        for (int i = last->getNumSelectedRows(); --i >= 0;)
            if (auto item = getModel (getNumColumns() - 1)->getItem (last->getSelectedRow (i)); item != nullptr && ! item->isSample())
                last->deselectRow (last->getSelectedRow (i));

    if (isShowing() && juce::Component::getCurrentlyModalComponent() == nullptr)
        if (auto* last = getListBox (getNumColumns() - 1))
            last->grabKeyboardFocus();

    updatesSuppressed = false;
    repaint(); // the empty-library text follows the root's rows

    if (auto* first = getListBox (0))
    {
        const int visibleRows = first->getRowHeight() > 0 ? first->getViewport()->getHeight() / first->getRowHeight() : 0;
        if (visibleRows >= getModel (0)->getNumRows())
            first->scrollToEnsureRowIsOnscreen (0);
    }
}

juce::String BrowserFolderContainer::getEmptyLibraryText()
{
    auto* model = getModel (0);
    if (model == nullptr || library == nullptr)
        return {};

    for (int row = 0; row < model->getNumRows(); ++row)
        if (auto item = model->getItem (row);
            item != nullptr && ! isUserbankItem (item) && item->getItemType() != VelorinLibraryItem::emptyItemType)
            return {};

    return library->getFilterOptions().getActiveFilters().isEmpty() ? noBanksText : noResultsText;
}

void BrowserFolderContainer::paintOverChildren (juce::Graphics& g)
{
    FolderContainer::paintOverChildren (g);

    const auto text = getEmptyLibraryText();
    auto* first = getListBox (0);
    if (text.isEmpty() || first == nullptr)
        return;

    const int rowsBottom = first->getY() + getModel (0)->getNumRows() * first->getRowHeight();
    const auto area = juce::Rectangle<int> (first->getX(), rowsBottom, getListBox (getNumColumns() - 1)->getRight() - first->getX(),
                                            juce::jmax (0, first->getBottom() - rowsBottom))
                          .reduced (8);
    g.setColour (juce::Colour (emptyTextColour));
    g.setFont (getRegularFont2 (legibleHeight (juce::jlimit (12.0f, 18.0f, (float) first->getRowHeight() * 0.85f))));
    drawFittedTextLines (g, text, area.withHeight (juce::jmin (area.getHeight(), 80)), juce::Justification::centredTop, 3);
}

void BrowserFolderContainer::forwardSelection (const juce::StringArray& urls, const juce::Array<juce::int64>& ids)
{
    if (auto* screen = BrowserScreen::findParentBrowserScreen (this))
    {
        screen->getPrelistenArea().setSelectedSamples (urls, ids);
        screen->getSyncArea().setSelectedSamples (urls, ids);
    }
}

void BrowserFolderContainer::itemClicked (VelorinLibraryItem::Ptr item, LibraryItemListBoxModel* model, juce::SparseSet<int> selectedRows)
{
    if (item == nullptr)
        return;

    if (item->isSample())
    {
        openColumn (item, nullptr);

        juce::StringArray urls;
        juce::Array<juce::int64> ids;

        for (int i = 0; i < selectedRows.size(); ++i)
        {
            auto rowItem = model != nullptr ? model->getItem (selectedRows[i]) : nullptr;
            if (rowItem == nullptr)
                continue;

            urls.add (rowItem->getPath());
            ids.add (rowItem->getId());
        }

        selectedItemUrls = urls;
        selectedSampleIds = ids;

        if (! updatesSuppressed)
            forwardSelection (urls, ids);
        return;
    }

    if (! updatesSuppressed)
        forwardSelection ({}, {});

    openColumn (item, nullptr);

    selectedItemUrls.clear();
    selectedSampleIds.clear();

    for (int i = 0; i < selectedRows.size(); ++i)
        if (auto rowItem = model != nullptr ? model->getItem (selectedRows[i]) : nullptr)
            selectedItemUrls.add (rowItem->getPath());
}

void BrowserFolderContainer::fillContextMenu (juce::Array<int>& ids, juce::StringArray& texts, VelorinLibraryItem::Ptr folderItem,
                                              VelorinLibraryItem::Ptr clickedItem)
{
    if (! isUserbankItem (folderItem) || engine == nullptr)
        return;

    const int folderType = folderItem->getItemType();
    const int clickedType = clickedItem != nullptr ? clickedItem->getItemType() : 0;
    const int loaded = engine->getNumLoopsWithSample();

    auto add = [&] (int id, const char* text) {
        ids.add (id);
        texts.add (text);
    };

    if (clickedType == VelorinLibraryItem::userbankFolderType)
    {
        add (renameFolderCommand, "Rename Folder");
        if (clickedItem->getChildren().isEmpty())
            add (deleteFolderCommand, "Delete Folder");
    }

    if (loaded > 0)
    {
        if (clickedType == VelorinLibraryItem::userbankType)
        {
            add (updateUserbankCommand, "Update Userbank");
            add (deleteUserbankCommand, "Delete Userbank");
        }

        if (folderType == VelorinLibraryItem::userbankFolderType)
        {
            add (createUserbankCommand, "Create Userbank");
            add (createFolderCommand, "Create Folder");
        }
    }
    else
    {
        if (clickedType == VelorinLibraryItem::userbankType)
            add (deleteUserbankCommand, "Delete Userbank");

        if (folderType == VelorinLibraryItem::userbankFolderType)
            add (createFolderCommand, "Create Folder");
    }

    if (clickedType == VelorinLibraryItem::userbankSampleType)
        add (showInBrowserCommand, "Show in Browser");
}

int BrowserFolderContainer::runDialog (juce::Component& dialog)
{
    if (auto* mainComponent = findParentMainComponent (this))
        return mainComponent->showModalDialog (dialog);

    return dialog.runModalLoop();
}

bool BrowserFolderContainer::askForName (const juce::String& headline, const juce::String& message, const juce::String& initial,
                                         juce::String& name)
{
    quelmar::TextEditDialog dialog (headline, message);
    dialog.setText (initial);
    quelmar::ChoiceDialog::addButton (&dialog, "CANCEL", 0);

    const bool ok = runDialog (dialog) == confirmed;
    name = dialog.getText();
    return ok;
}

bool BrowserFolderContainer::askQuestion (const juce::String& title, const juce::String& message)
{
    auto dialog = quelmar::ChoiceDialog::createTwoButtonDialog (title, message, "OK", "CANCEL");
    const int result = runDialog (*dialog);
    jassert (result == confirmed || result == cancelled || result == 0);
    return result == confirmed;
}

bool BrowserFolderContainer::showError (const juce::String& title, const juce::String& error)
{
    if (error.isEmpty())
        return false;

    auto dialog = quelmar::ChoiceDialog::createMessageDialog (title, error);
    runDialog (*dialog);
    return true;
}

void BrowserFolderContainer::repaintColumnOf (VelorinLibraryItem* folderItem)
{
    const int index = openFolders.indexOf (folderItem);
    if (auto* list = getListBox (index))
    {
        list->updateContent();
        list->repaint();
    }
}

void BrowserFolderContainer::handleContextMenuResult (int commandId, VelorinLibraryItem::Ptr folderItem, VelorinLibraryItem::Ptr clickedItem, int)
{
    if (! isUserbankItem (folderItem))
        return;

    auto* folder = dynamic_cast<UserbankFolder*> (folderItem.get());
    auto* clickedFolder = dynamic_cast<UserbankFolder*> (clickedItem.get());
    auto* clickedBank = dynamic_cast<Userbank*> (clickedItem.get());
    auto* dispatcher = engine != nullptr ? engine->getDispatcher() : nullptr;

    auto saveSamplesToCache = [this] {
        if (engine != nullptr)
            if (auto* samples = engine->getSampleManager())
                samples->saveAllSamplesToDiskCache();
    };

    switch (commandId)
    {
        case createFolderCommand:
        {
            juce::String name;
            if (folder != nullptr && askForName ("Create Folder", "Please enter a name for your new folder.", {}, name)
                && ! showError ("Create Folder", folder->createFolder (name)))
                openColumn (folderItem, findChildNamed (*folder, name));
            break;
        }

        case renameFolderCommand:
        {
            if (clickedFolder == nullptr)
                break;

            juce::String name;
            if (askForName ("Rename Folder", {}, clickedFolder->getName(), name) && showError ("Rename Folder", clickedFolder->renameFolder (name)))
                break;

            repaintColumnOf (folderItem.get());
            break;
        }

        case deleteFolderCommand:
        {
            if (clickedFolder == nullptr)
                break;

            if (askQuestion ("Delete Folder", "Do you really want to delete the folder '" + clickedFolder->getName() + "'?\nThis can not be undone.")
                && showError ("Delete Folder", clickedFolder->deleteFolder()))
                break;

            repaintColumnOf (folderItem.get());
            openColumn (folderItem, nullptr);
            break;
        }

        case createUserbankCommand:
        {
            juce::String name;
            if (folder != nullptr
                && askForName ("Save As Userbank",
                               "Please enter the name for the new userbank that will contain the current content of the keyboard.", {}, name)
                && ! showError ("Save As Userbank", folder->createUserbank (name, dispatcher)))
            {
                saveSamplesToCache();
                openColumn (folderItem, findChildNamed (*folder, name));
            }
            break;
        }

        case updateUserbankCommand:
        {
            if (clickedBank != nullptr
                && askQuestion ("Update Userbank", "Do you really want to overwrite the userbank '" + clickedBank->getName()
                                                       + "' with the current content of they keyboard?")
                && ! showError ("Update Userbank", clickedBank->updateUserbank (dispatcher)))
                saveSamplesToCache();
            break;
        }

        case deleteUserbankCommand:
        {
            if (clickedBank != nullptr
                && askQuestion ("Delete Userbank", "Do you really want to permanently delete the userbank '" + clickedBank->getName() + "'?")
                && ! showError ("Delete Userbank", clickedBank->deleteUserbank()))
                openColumn (folderItem, nullptr);
            break;
        }

        case showInBrowserCommand:
        {
            if (auto* sample = dynamic_cast<UserbankSample*> (clickedItem.get()))
                showItem (sample->getSampleUrl());
            break;
        }

        default:
            break;
    }

    for (int i = 0; i < getNumColumns(); ++i)
        getListBox (i)->updateContent();
}
