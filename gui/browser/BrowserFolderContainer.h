#pragma once

#include "gui/browser/FolderContainer.h"

#include <memory>

/**
    The browser screen's column browser: the first column lists the library root's children (the
    sound banks and the user-bank tree). It keeps the selected sample across rebuilds of the tree,
    hands sample selections to the prelisten and sync areas, and offers the user-bank commands in
    the context menu of user-bank columns.

    Message thread only. Dialogs run modally through the main component.
*/
class BrowserFolderContainer : public FolderContainer
{
public:
    BrowserFolderContainer();
    ~BrowserFolderContainer() override;

    /** Rebuilds the columns for the root and re-opens the last selection without handing it on. */
    void openFolder (VelorinLibraryItem::Ptr root) override;
    void itemClicked (VelorinLibraryItem::Ptr item, LibraryItemListBoxModel* model, juce::SparseSet<int> selectedRows) override;
    VelorinLibraryItem::Ptr getRootItem() override;
    void fillContextMenu (juce::Array<int>& commandIds, juce::StringArray& texts, VelorinLibraryItem::Ptr folderItem,
                          VelorinLibraryItem::Ptr clickedItem) override;
    void handleContextMenuResult (int commandId, VelorinLibraryItem::Ptr folderItem, VelorinLibraryItem::Ptr clickedItem, int row) override;
    /** min (20, (width / 35) × f), f = 0.5 in browser-only mode, else 1. */
    int getRowHeight (int availableHeight, int width) override;
    int getHeaderHeight (int height, int width, int rowHeight) override;
    std::unique_ptr<LibraryItemListBoxModel> createListBoxModel (VelorinLibraryItem::Ptr item, FolderContainer& container) override;

    /** What the root column says below its rows when it lists no sound bank: how to add banks, or
        that the filters leave nothing; empty while a bank is listed. */
    juce::String getEmptyLibraryText();
    static constexpr const char* noBanksText = "No sound banks in the library yet.\nAdd them in Setup > Soundbanks.";
    static constexpr const char* noResultsText = "No results found in library.\nChange the search or the filters.";

    /** The empty-library text below the root column's rows. */
    void paintOverChildren (juce::Graphics& g) override;

    /** Set by the list area when it is connected. */
    void setLibrary (VelorinLibraryDatabase* newLibrary) noexcept { library = newLibrary; }
    void setBrowserOnlyModeParameter (kvoxControllableAPI::ParameterPtr parameter) { browserOnlyModeParameter = std::move (parameter); }

    /** The context-menu commands. */
    enum CommandIds
    {
        createFolderCommand = 100,
        renameFolderCommand = 101,
        deleteFolderCommand = 102,
        createUserbankCommand = 103,
        updateUserbankCommand = 104,
        deleteUserbankCommand = 105,
        showInBrowserCommand = 106
    };

    /** The largest row height, in pixels. */
    static constexpr int maxRowHeight = 20;

private:
    /** Runs the dialog modally in the main component (directly without one); its result. */
    int runDialog (juce::Component& dialog);
    /** Asks for a name; false when cancelled. */
    bool askForName (const juce::String& headline, const juce::String& message, const juce::String& initial, juce::String& name);
    /** Asks an OK / CANCEL question; true for OK. */
    bool askQuestion (const juce::String& title, const juce::String& message);
    /** Shows the error of a failed command; true when there was one. */
    bool showError (const juce::String& title, const juce::String& error);
    /** Repaints every row of the item's column. */
    void repaintColumnOf (VelorinLibraryItem* folderItem);
    /** Hands the selection to the prelisten and sync areas. */
    void forwardSelection (const juce::StringArray& urls, const juce::Array<juce::int64>& ids);

    kvoxControllableAPI::ParameterPtr browserOnlyModeParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserFolderContainer)
};
