#pragma once

#include "library/model/VelorinLibraryItem.h"
#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FolderContainer;
class HoverEffectListBox;
class VelorinLibraryDatabase;

/**
    The list model of one column of the folder container: the children of one library item as
    rows (each drawn by a LibraryItemRowComponent), the selection hand-over to the container,
    the width the rows' texts need and the right-click menu.

    Message thread only.
*/
class LibraryItemListBoxModel : public juce::ListBoxModel
{
public:
    LibraryItemListBoxModel (VelorinLibraryItem::Ptr folder, FolderContainer& owner);
    ~LibraryItemListBoxModel() override;

    /** Called by the column's list box when it is built. */
    void setListBox (juce::ListBox* newListBox) noexcept { listBox = newListBox; }

    int getNumRows() override;
    /** Rows are components: nothing is drawn here. */
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existingComponentToUpdate) override;
    void selectedRowsChanged (int lastRowSelected) override;

    /** The child at the row, or null outside 0 … count - 1. */
    virtual VelorinLibraryItem::Ptr getItem (int row);

    /** The pixel width the row text of the item needs at the row height; with maximumLength
        above 0 the text is measured cut at that many characters. */
    int getRowWidth (VelorinLibraryItem* item, int rowHeight, int maximumLength = 0);

    /** The text a row's width is measured on: the alias name of a sample with alias names on,
        else the item's name up to its first ".wav"; cut at maximumLength characters when above 0. */
    juce::String getMeasuredText (VelorinLibraryItem* item, int maximumLength = 0);

    /** The widest row text at the row height, and whether any row is a sound bank's top folder;
        measured once and kept until the row height, the alias switch or the row count changes. */
    struct ContentWidth
    {
        int widest = 0;
        /** The width of the widest row, its text cut at FolderContainer::legibleNameLength
            characters, that shows the text whole beside its icon. */
        int legible = 0;
        bool hasSoundbankTopFolder = false;
    };
    ContentWidth getContentWidth (int rowHeight);
    /** Forgets the kept widths. */
    void invalidateContentWidth() noexcept { widthValid = false; }

    /** The right-click menu for the row (-1: the background). Returns whether it ran. */
    bool showContextMenu (int row, const juce::MouseEvent& e);

    VelorinLibraryItem::Ptr getFolderItem() const { return folderItem; }
    void setFolderItem (VelorinLibraryItem::Ptr newFolderItem);
    juce::ListBox* getListBox() const noexcept { return listBox; }
    FolderContainer* getContainer() const noexcept { return container; }
    /** True when the folder item is a user bank or a user-bank folder. */
    bool isUserbankColumn() const;
    bool isMenuShowing() const noexcept { return menuShowing; }

    /** The text a row shows for the item with the alias switch as given. */
    static juce::String getRowText (VelorinLibraryItem* item, bool aliasNamesOn);

protected:
    bool areAliasNamesOn() const;

    bool menuShowing = false;
    FolderContainer* container;
    VelorinLibraryItem::Ptr folderItem;
    kvoxControllableAPI::ParameterPtr showAliasNamesParameter;
    juce::ListBox* listBox = nullptr;

private:
    bool widthValid = false;
    int widthRowHeight = 0, widthNumRows = 0;
    bool widthAlias = false;
    ContentWidth width;

    JUCE_DECLARE_NON_COPYABLE (LibraryItemListBoxModel)
};

/**
    The model of the ordinary columns (the library root, sound banks, their folders and samples):
    a click in a sample row's icon zone switches prelistening, a right-click on a sample opens its
    rating and tags menu, dragged rows carry sample addresses, and a glow lies under the row of
    the selected sample while the audition chain has a sample.

    Message thread only ("prelisten.sampleUrl" is heard on the message thread).
*/
class FolderListBoxModel : public LibraryItemListBoxModel, public kvoxControllableAPI::ParameterChangeListener
{
public:
    FolderListBoxModel (VelorinLibraryItem::Ptr folder, FolderContainer& owner);
    ~FolderListBoxModel() override;

    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Shows, moves or removes the glow under the played row. */
    void updateUnderlay();

    /** The glow under the row of the auditioned sample: a band 3.5 rows high that fades out above
        and below the row, which is filled in the selection colour. It takes no clicks. */
    class PlayedSampleEffectUnderlay : public juce::Component
    {
    public:
        explicit PlayedSampleEffectUnderlay (juce::ListBox& list);

        /** Places the band centred on the row (in the row holder's coordinates) and repaints. */
        void placeAtRow (int row);
        void paint (juce::Graphics& g) override;

        juce::Rectangle<int> getRowArea() const noexcept { return rowArea; }

        static constexpr juce::uint32 glowColour = 0xff191919;
        static constexpr juce::uint32 rowColour = 0xffb9b9a4;

    private:
        juce::Rectangle<int> rowArea;
        juce::ListBox* listBox;
        juce::ColourGradient gradient;
    };

    PlayedSampleEffectUnderlay* getUnderlay() const noexcept { return underlay.get(); }
    int getPlayedRow() const noexcept { return playedRow; }

    /** How many children a dragged folder row hands over at most. */
    static constexpr int maxDraggedFolderSamples = 73;

private:
    juce::String getCurrentSampleUrl() const;

    std::unique_ptr<PlayedSampleEffectUnderlay> underlay;
    int playedRow = -1;
    kvoxControllableAPI::ParameterPtr sampleUrlParameter;
    bool selectionJustChanged = false;
};

/**
    The model of user-bank columns: every click opens the context menu (rows and background), and
    dragged rows carry the addresses of user banks and user-bank samples.

    Message thread only.
*/
class UserbankListBoxModel : public LibraryItemListBoxModel
{
public:
    using LibraryItemListBoxModel::LibraryItemListBoxModel;

    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void backgroundClicked (const juce::MouseEvent& e) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;
};

/** True for a sound-bank sample whose bank is available and whose archive exists. */
bool isAvailableSample (VelorinLibraryItem* item, VelorinLibraryDatabase* library);

/** True for a sound-bank folder right below the library root. */
bool isSoundbankTopFolder (VelorinLibraryItem* item);
