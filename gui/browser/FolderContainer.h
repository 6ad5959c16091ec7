#pragma once

#include "library/model/VelorinLibraryItem.h"
#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class FolderContainer;
class LibraryItemListBoxModel;
class VelorinEngine;
class VelorinLibraryDatabase;
class VelorinPlayerInstanceBase;
class UserbankHintComponent;

/**
    A column of the folder container: a list box over one folder's children that draws a thin
    line along its left edge (and its right edge when it is the last column) and hands keys to
    its ListBoxKeyListener.

    Message thread only.
*/
class HoverEffectListBox : public juce::ListBox
{
public:
    /** Registers itself with the model and sets the column colours. */
    HoverEffectListBox (FolderContainer& owner, LibraryItemListBoxModel& columnModel);
    ~HoverEffectListBox() override;

    void paintOverChildren (juce::Graphics& g) override;

    FolderContainer& getContainer() const noexcept { return container; }
    LibraryItemListBoxModel& getLibraryModel() const noexcept { return libraryModel; }
    juce::KeyListener& getKeyListener() noexcept { return *keyListener; }

    /** Puts the empty user-bank hint over the list unless it has one. */
    void addHint();
    UserbankHintComponent* getHint() const noexcept { return hint.get(); }

    /** The colour of the column edges and of the scroll bar's track. */
    static constexpr juce::uint32 edgeColour = 0xff292a2b;
    static constexpr juce::uint32 thumbColour = 0xff363739;

private:
    FolderContainer& container;
    LibraryItemListBoxModel& libraryModel;
    std::unique_ptr<juce::KeyListener> keyListener;
    std::unique_ptr<UserbankHintComponent> hint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverEffectListBox)
};

/**
    The keys of a column: Left goes back to the column before, Right steps into the column after,
    a letter or digit selects the first row whose text starts with it. Owned by its list box.
*/
class ListBoxKeyListener : public juce::KeyListener
{
public:
    ListBoxKeyListener (FolderContainer& owner, HoverEffectListBox& list);

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    FolderContainer& container;
    HoverEffectListBox& listBox;
};

/**
    The hint over an empty user-bank column ("CREATE USERBANK", "Right Click here"): it lets every
    click through and follows the size of its list box.
*/
class UserbankHintComponent : public juce::Component, private juce::ComponentListener
{
public:
    explicit UserbankHintComponent (juce::Component& listToCover);
    ~UserbankHintComponent() override;

    void paint (juce::Graphics& g) override;

    const juce::AttributedString& getText() const noexcept { return text; }

    static constexpr juce::uint32 textColour = 0xffbfbbb0;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    juce::Component::SafePointer<juce::Component> list;
    juce::AttributedString text;
};

/**
    The drill-down column browser over the library tree: one list per opened folder, side by
    side, each listing the children of the folder selected in the column before it, until a
    column lists samples. Columns are sized to their content, columns that move are animated,
    each column offers the context menu its concrete container fills, Left and Right move between
    columns, and any library item can be revealed by its address.

    Columns are never deleted inside one of their own callbacks: a closed column leaves the
    container at once and is deleted (list box first, then its model) after the event returns.

    Message thread only, including the parameter callbacks.
*/
class FolderContainer : public juce::Component,
                        public kvoxControllableAPI::ParameterChangeListener,
                        private juce::AsyncUpdater
{
public:
    FolderContainer();
    ~FolderContainer() override;

    //==============================================================================
    // What the concrete container supplies.

    /** Shows the folder as the tree to browse. */
    virtual void openFolder (VelorinLibraryItem::Ptr item) = 0;

    /** A row of a column became the selection: the item of the changed row, the column's model
        and a copy of its selected rows. */
    virtual void itemClicked (VelorinLibraryItem::Ptr item, LibraryItemListBoxModel* model, juce::SparseSet<int> selectedRows) = 0;

    /** The item whose children make up the first column. */
    virtual VelorinLibraryItem::Ptr getRootItem() = 0;

    /** Appends the context-menu entries for a right-click in the column of the folder item on
        the clicked item (null for the background); nothing here. */
    virtual void fillContextMenu (juce::Array<int>& commandIds, juce::StringArray& texts, VelorinLibraryItem::Ptr folderItem,
                                  VelorinLibraryItem::Ptr clickedItem);

    /** Runs a chosen context-menu entry; nothing here. */
    virtual void handleContextMenuResult (int commandId, VelorinLibraryItem::Ptr folderItem, VelorinLibraryItem::Ptr clickedItem, int row);

    /** The row height of every column for the available height and the width. */
    virtual int getRowHeight (int availableHeight, int width) = 0;

    /** The height of a strip above the columns. */
    virtual int getHeaderHeight (int height, int width, int rowHeight) = 0;

    /** A new list model for a column over the item's children. */
    virtual std::unique_ptr<LibraryItemListBoxModel> createListBoxModel (VelorinLibraryItem::Ptr item, FolderContainer& container) = 0;

    //==============================================================================
    /** Keeps the player, its library and engine, and follows "InspireSelectionOnOff" and
        "ShowAliasNamesOnOff"; called once by the component connector. */
    virtual void connectParameters (VelorinPlayerInstanceBase& player);

    /** Either switch changed: the columns are laid out again at once. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Closes the columns right of the item's nearest open ancestor, opens a column for the item
        unless it is a sample, and selects the item to select in the last column. */
    void openColumn (VelorinLibraryItem::Ptr item, VelorinLibraryItem::Ptr itemToSelect);

    /** openColumn for every ancestor of the item first, each selecting the next one down. */
    void openPath (VelorinLibraryItem::Ptr item, VelorinLibraryItem::Ptr itemToSelect);

    /** Reveals the item with the address: a sample is selected in its folder (filters that hide
        it are reset), a folder is opened; an unknown address shows the root. */
    void showItem (const juce::String& url);

    /** In the last column, selects the row after / before the first selected row, wrapping. */
    void selectNextRow();
    void selectPreviousRow();

    /** Sizes and places the columns; without immediate, columns that move are animated. */
    void layoutColumns (bool immediate);

    /** The width column i wants for its rows' texts (0 without rows). */
    int preferredColumnWidth (int columnIndex);

    /** Goes back from column c (> 0): the column's folder is opened again with an empty
        selection and the column before takes the focus. */
    void goBackFromColumn (int columnIndex);

    /** Steps into the column after c: its first row is selected and it takes the focus. When no
        column follows, the folder selected in c is opened first (a rebuilt column may show its
        selection with nothing opened right of it). */
    void stepIntoColumnAfter (int columnIndex);

    /** Opens the folder of the single row selected in column c when the column after it does not
        show that folder yet. Returns whether it opened one. */
    bool openSelectedFolder (int columnIndex);

    /** The width column i needs so that its names stay legible: its widest row, the text cut at
        legibleNameLength characters, shown whole beside its icon (and tick box) (0 without rows). */
    int legibleColumnWidth (int columnIndex);

    /** How many characters of a name a column keeps legible however narrow the screen. */
    static constexpr int legibleNameLength = 24;

    /** Runs the right-click menu of a column (the models call it). Returns whether a menu was
        shown. */
    bool runContextMenu (LibraryItemListBoxModel& model, VelorinLibraryItem::Ptr clickedItem, int row);

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    int getNumColumns() const noexcept { return listBoxes.size(); }
    HoverEffectListBox* getListBox (int index) const noexcept { return listBoxes[index]; }
    LibraryItemListBoxModel* getModel (int index) const noexcept { return models[index]; }
    VelorinLibraryItem::Ptr getOpenFolder (int index) const noexcept { return openFolders[index]; }
    /** The column index of the list box or model, or -1 when it is not (or no longer) a column. */
    int indexOfListBox (const juce::Component* listBox) const;
    int indexOfModel (const LibraryItemListBoxModel* model) const;
    /** Where the column at the index was last sent (it may still be moving there). */
    juce::Rectangle<int> getColumnTarget (int index) const { return columnBounds[index]; }
    /** The hint over the column's list, or null. */
    UserbankHintComponent* getHint (int columnIndex) const;

    VelorinEngine* getEngine() const noexcept { return engine; }
    VelorinLibraryDatabase* getLibrary() const noexcept { return library; }
    VelorinPlayerInstanceBase* getPlayerInstance() const noexcept { return playerInstance; }
    int getCurrentRowHeight() const noexcept { return rowHeight; }
    const juce::StringArray& getSelectedItemUrls() const noexcept { return selectedItemUrls; }
    const juce::Array<juce::int64>& getSelectedSampleIds() const noexcept { return selectedSampleIds; }
    bool isInspireSelectionOn() const;
    bool areAliasNamesOn() const;
    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

    static constexpr juce::uint32 backgroundColour = 0xff191919;
    /** How long a moving column takes to its new place. */
    static constexpr int columnMoveMs = 150;

protected:
    /** Closes the columns from the last one down to index first (first ≥ 0). */
    void closeColumnsFrom (int first);

    VelorinPlayerInstanceBase* playerInstance = nullptr;
    VelorinLibraryDatabase* library = nullptr;
    VelorinEngine* engine = nullptr;
    int rowHeight = 0;
    int headerHeight = 0;
    juce::Array<juce::int64> selectedSampleIds;
    juce::StringArray selectedItemUrls;
    bool updatesSuppressed = false;
    int lastScrolledRow = -1;
    VelorinLibraryItem::List openFolders;
    juce::OwnedArray<HoverEffectListBox> listBoxes;
    juce::OwnedArray<LibraryItemListBoxModel> models;
    juce::ComponentAnimator animator;
    juce::Array<juce::Rectangle<int>> columnBounds;
    kvoxControllableAPI::ParameterPtr inspireSelectionParameter;
    kvoxControllableAPI::ParameterPtr showAliasNamesParameter;

private:
    struct ClosedColumn;

    /** Deletes the closed columns, lists before their models. */
    void handleAsyncUpdate() override;
    void resetFilters();
    bool isSelectedInLastColumn (const juce::String& url) const;

    /** Columns closed inside an event, deleted once it has returned (or with the container). */
    std::vector<std::unique_ptr<ClosedColumn>> closedColumns;


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderContainer)
};
