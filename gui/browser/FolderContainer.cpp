/*
 * Runs a column browser in which each open folder has a list box, a model and an entry in
 * openFolders, all at the same index. Selections and the Left and Right keys end in itemClicked of
 * the concrete container, and openColumn then trims and extends the columns and has layoutColumns
 * place them. showItem takes the other way in: it looks an address up in the library and rebuilds
 * the path to it. Closed columns wait in closedColumns until an asynchronous update deletes them.
 * The code belongs on the message thread, and connectParameters has to run before showItem can
 * find anything, since it supplies the library.
 */
#include "gui/browser/FolderContainer.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/BrowserSyncArea.h"
#include "gui/browser/LibraryItemListBoxModel.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "ui/assets/VelorinFonts.h"

#include <cmath>

namespace
{
/** The share of the container's height that the rows are sized from. */
constexpr float rowHeightShare = 0.96f;

/** Room a column keeps beside its widest legible row (the list's edge lines). */
constexpr int legiblePadding = 2;
/** The lines the user-bank hint may take: its two, each wrapped once in a narrow column. */
constexpr int hintLines = 4;
/** Horizontal scroll step of a column, in pixels. */
constexpr int horizontalScrollStep = 20;

/** Extra room after the widest row text, in pixels. */
constexpr int columnPadding = 10;

/** Room for an Inspire tick box, in rows. */
constexpr double tickBoxRows = 1.5;

/** The screen-mode bit of the browser, as a value of getScreenMode. */
constexpr int browserModeBit = 1;

// Tells layoutColumns which columns deserve room and a hint even without rows. A null item counts
// as neither type.
bool isUserbankFolderOrBank (const VelorinLibraryItem* item)
{
    if (item == nullptr)
        return false;

    const int type = item->getItemType();
    return type == VelorinLibraryItem::userbankType || type == VelorinLibraryItem::userbankFolderType;
}
} // namespace

//==============================================================================
HoverEffectListBox::HoverEffectListBox (FolderContainer& owner, LibraryItemListBoxModel& columnModel)
    : juce::ListBox ("folder", &columnModel), container (owner), libraryModel (columnModel)
{
    columnModel.setListBox (this);
    keyListener = std::make_unique<ListBoxKeyListener> (owner, *this);
    addKeyListener (keyListener.get());

    setColour (juce::ListBox::outlineColourId, juce::Colour (0x00000000));
    getVerticalScrollBar().setColour (juce::ScrollBar::backgroundColourId, juce::Colour (edgeColour));
    getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (thumbColour));
}

HoverEffectListBox::~HoverEffectListBox()
{
    // The hint listens to this list, so it goes while the list is still whole.
    hint.reset();
    // The component keeps only a raw pointer to the listener, so it is unregistered before the
    // unique_ptr frees it.
    removeKeyListener (keyListener.get());
}

void HoverEffectListBox::paintOverChildren (juce::Graphics& g)
{
    if (getHeight() <= 0)
        return;

    g.setColour (juce::Colour (edgeColour));
    g.fillRect (0, 0, 1, getHeight());

    // A list that has already left the container gets -1. The check for index >= 0 matters with no
    // columns left, where getNumColumns() - 1 is -1 as well and would match.
    const int index = container.indexOfListBox (this);
    if (index >= 0 && index == container.getNumColumns() - 1)
        g.fillRect (getWidth() - 1, 0, 1, getHeight());
}

void HoverEffectListBox::addHint()
{
    // layoutColumns asks for the hint on every pass over an empty user-bank column, so repeated
    // calls must keep the existing one.
    if (hint != nullptr)
        return;

    hint = std::make_unique<UserbankHintComponent> (*this);
    addAndMakeVisible (*hint);
}

//==============================================================================
ListBoxKeyListener::ListBoxKeyListener (FolderContainer& owner, HoverEffectListBox& list) : container (owner), listBox (list) {}

// Returning true consumes the key; returning false leaves it to the list box's own handling, for
// example Up and Down.
bool ListBoxKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
    const int column = container.indexOfListBox (&listBox);

    if (key.getKeyCode() == juce::KeyPress::leftKey && plain)
    {
        // In the first column Left has nowhere to go, but it is still consumed.
        if (column > 0)
        {
            // Deselecting comes first because goBackFromColumn passes on whatever is selected at
            // that moment, and going back means an empty selection.
            listBox.deselectAllRows();
            container.goBackFromColumn (column);
        }
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::rightKey && plain)
    {
        if (column >= 0)
            container.stepIntoColumnAfter (column);
        return true;
    }

    // Shortcuts with Ctrl or Command are passed on before the letter search, so that Ctrl+A, for
    // instance, does not jump to a row starting with "a".
    if (mods.isCtrlDown() || mods.isCommandDown())
        return false;

    // A key press without a text character falls back to its key code. The case of that code does
    // not matter, since the rows are compared ignoring case.
    auto typed = key.getTextCharacter();
    if (typed == 0)
        typed = (juce::juce_wchar) key.getKeyCode();

    const bool letterOrDigit = (typed >= 'a' && typed <= 'z') || (typed >= 'A' && typed <= 'Z') || (typed >= '0' && typed <= '9');
    if (! letterOrDigit)
        return false;

    // The first row whose text starts with the character (ignoring case) becomes the selection,
    // through the list's own selection so the container hears of it as of a click.
    const juce::String start = juce::String::charToString (typed);
    auto& model = listBox.getLibraryModel();
    const bool alias = container.areAliasNamesOn();

    // The search starts at row 0 each time, so pressing the same letter again stays on the first
    // match instead of moving to the next one.
    for (int row = 0, n = model.getNumRows(); row < n; ++row)
    {
        if (LibraryItemListBoxModel::getRowText (model.getItem (row).get(), alias).startsWithIgnoreCase (start))
        {
            // A row that is already the sole selection is left alone; a row that is one of several
            // selected becomes the only one.
            if (! listBox.isRowSelected (row) || listBox.getNumSelectedRows() != 1)
                listBox.selectRow (row);
            break;
        }
    }
    // A letter or digit is consumed even when no row matches.
    return true;
}

//==============================================================================
UserbankHintComponent::UserbankHintComponent (juce::Component& listToCover) : list (&listToCover)
{
    const auto font = getRegularFont2 (legibleHeight (14.0f));
    text.append ("CREATE USERBANK\n", font, juce::Colour (textColour));
    text.append ("Right Click here", font, juce::Colour (textColour));
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (0.0f);

    // With both flags false the right click that the text asks for reaches the list underneath.
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    listToCover.addComponentListener (this);
    // The listener only reports later changes, so the starting size is taken here.
    setBounds (0, 0, listToCover.getWidth(), listToCover.getHeight());
}

UserbankHintComponent::~UserbankHintComponent()
{
    // The safe pointer is null when the list was destroyed first, and then there is nothing to
    // unregister from.
    if (list != nullptr)
        list->removeComponentListener (this);
}

void UserbankHintComponent::paint (juce::Graphics& g)
{
    // The text keeps 5 pixels free on either side: a list 100 wide leaves 90 for it. The lower
    // limit of 0 covers lists narrower than 10 pixels.
    drawAttributedText (g, text, juce::Rectangle<int> (5, 0, juce::jmax (0, getWidth() - 10), juce::jmax (0, getHeight())).toFloat(), hintLines);
}

void UserbankHintComponent::componentMovedOrResized (juce::Component& component, bool, bool)
{
    // The hint is a child of the list, so its origin stays at 0, 0 and only the size is taken
    // over.
    setBounds (0, 0, component.getWidth(), component.getHeight());
}

//==============================================================================
/** A closed column on its way out: the list goes first, then the model it used. */
struct FolderContainer::ClosedColumn
{
    std::unique_ptr<LibraryItemListBoxModel> model;
    std::unique_ptr<HoverEffectListBox> list;

    ~ClosedColumn()
    {
        list.reset();
        model.reset();
    }
};

FolderContainer::FolderContainer() = default;

FolderContainer::~FolderContainer()
{
    // Both parameters can outlive this container, so it must leave their listener lists before it
    // goes.
    if (inspireSelectionParameter != nullptr)
        inspireSelectionParameter->removeListener (this, false);
    if (showAliasNamesParameter != nullptr)
        showAliasNamesParameter->removeListener (this, false);

    // Cancels the pending deletion and does its work here, so no update arrives for a
    // half-destroyed container.
    cancelPendingUpdate();
    closedColumns.clear();

    // The lists use their models until they are gone.
    listBoxes.clear();
    models.clear();
}

// Several columns closed in one event share a single call, which empties the whole vector.
void FolderContainer::handleAsyncUpdate()
{
    closedColumns.clear();
}

// Adding no ids makes runContextMenu return false without showing a menu, which is the behaviour
// of a container that does not override this.
void FolderContainer::fillContextMenu (juce::Array<int>&, juce::StringArray&, VelorinLibraryItem::Ptr, VelorinLibraryItem::Ptr) {}

void FolderContainer::handleContextMenuResult (int, VelorinLibraryItem::Ptr, VelorinLibraryItem::Ptr, int) {}

void FolderContainer::connectParameters (VelorinPlayerInstanceBase& player)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    playerInstance = &player;
    library = player.getLibraryDatabase();
    engine = &player.getEngine();

    // Without a dispatcher, or when a parameter is not found, the pointers stay null and both
    // switches read as off. The null checks below also keep a second call from registering this
    // listener twice.
    if (auto* dispatcher = engine->getDispatcher())
    {
        if (inspireSelectionParameter == nullptr)
        {
            inspireSelectionParameter = dispatcher->getParameter ("InspireSelectionOnOff");
            if (inspireSelectionParameter != nullptr)
                inspireSelectionParameter->addListener (this, false);
        }

        if (showAliasNamesParameter == nullptr)
        {
            showAliasNamesParameter = dispatcher->getParameter ("ShowAliasNamesOnOff");
            if (showAliasNamesParameter != nullptr)
                showAliasNamesParameter->addListener (this, false);
        }
    }
}

// Goes through resized(), so the columns jump to their new places without animation. The Inspire
// switch, for one, changes the widths by the room for its tick box.
void FolderContainer::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    resized();
}

bool FolderContainer::isInspireSelectionOn() const
{
    return inspireSelectionParameter != nullptr && inspireSelectionParameter->getValue() != nullptr
           && inspireSelectionParameter->getValue()->getBool();
}

bool FolderContainer::areAliasNamesOn() const
{
    return showAliasNamesParameter != nullptr && showAliasNamesParameter->getValue() != nullptr
           && showAliasNamesParameter->getValue()->getBool();
}

// Compares addresses only and never follows the pointer. Callers rely on the -1 to notice that a
// list has stopped being a column.
int FolderContainer::indexOfListBox (const juce::Component* listBox) const
{
    for (int i = 0; i < listBoxes.size(); ++i)
        if (listBoxes.getUnchecked (i) == listBox)
            return i;
    return -1;
}

int FolderContainer::indexOfModel (const LibraryItemListBoxModel* model) const
{
    return models.indexOf (model);
}

UserbankHintComponent* FolderContainer::getHint (int columnIndex) const
{
    // An OwnedArray returns null for an index out of range, so no separate range check is needed;
    // the other methods that index with [] count on this too.
    auto* list = listBoxes[columnIndex];
    return list != nullptr ? list->getHint() : nullptr;
}

// Removes the entry from openFolders, listBoxes and models together, which keeps their indices in
// step. columnBounds is not shortened, so a column opened later at the same index starts from the
// old target.
void FolderContainer::closeColumnsFrom (int first)
{
    // Works from right to left so that the remaining indices stay valid. With four columns and
    // first = 1 it closes 3, 2 and 1.
    for (int i = listBoxes.size(); --i >= juce::jmax (0, first);)
    {
        auto* list = listBoxes.getUnchecked (i);
        // Stops the movement where it is, so the animator no longer moves a list that is leaving.
        animator.cancelAnimation (list, false);
        removeChildComponent (list);
        openFolders.remove (i);

        // The column may be the one whose callback is running: it leaves now and is deleted
        // once the event has returned.
        auto closed = std::make_unique<ClosedColumn>();
        // removeAndReturn hands over ownership without deleting, which is what allows the deletion
        // to wait.
        closed->list.reset (listBoxes.removeAndReturn (i));
        closed->model.reset (models.removeAndReturn (i));
        closed->list->setVisible (false);
        closedColumns.push_back (std::move (closed));
        triggerAsyncUpdate();
    }
}

void FolderContainer::openColumn (VelorinLibraryItem::Ptr item, VelorinLibraryItem::Ptr itemToSelect)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    if (item == nullptr)
        return;

    // Index of the column that stays as the rightmost one; -1 means that no open folder is related
    // to the item and every column closes.
    int n = -1;

    if (auto parent = item->getParent())
    {
        // Starts at the parent, not at the item, so an item that is already open is closed and
        // built anew. With root, A, B, C open, openColumn (B) finds A at index 1, closes from 2
        // and adds a fresh B at 2.
        for (auto ancestor = parent; ancestor != nullptr; ancestor = ancestor->getParent())
        {
            n = openFolders.indexOf (ancestor.get());
            if (n >= 0)
                break;
        }
    }
    else
    {
        n = openFolders.indexOf (item.get());

        // A root column that stays shows whatever its folder holds now.
        if (n >= 0)
            models.getUnchecked (n)->invalidateContentWidth();
    }

    closeColumnsFrom (n + 1);

    // The first test holds back a second column for a root that stayed open. A sample gets no
    // column: its folder's column, if open, becomes the last one and can take the selection.
    if (! openFolders.contains (item.get()) && ! item->isSample())
    {
        auto model = createListBoxModel (item, *this);
        if (model == nullptr)
            return;

        // The list refers to the model, so the model must live at least as long. Both are held by
        // unique_ptr until the arrays take them over.
        auto list = std::make_unique<HoverEffectListBox> (*this, *model);
        item->getChildren(); // some folders learn that they hold samples only once they are read
        list->setMultipleSelectionEnabled (item->containsSamples());
        list->setColour (juce::ListBox::backgroundColourId, juce::Colour (backgroundColour));

        // The three additions belong together: the folder, the list and the model of a column are
        // found by one shared index.
        openFolders.add (item);
        auto* added = listBoxes.add (list.release());
        models.add (model.release());

        // A new slot starts as an empty rectangle at x = 0, which makes layoutColumns place the
        // column directly instead of animating it.
        if (columnBounds.size() < listBoxes.size())
            columnBounds.add ({});

        addAndMakeVisible (added);
        added->updateContent();
    }

    if (auto* last = listBoxes.getLast())
    {
        // The newest column lies behind its siblings, so they cover it wherever they overlap
        // during a move.
        last->toBack();

        if (itemToSelect != nullptr)
        {
            // Compared by path rather than by pointer, so another object for the same item still
            // matches. The child's index is used as the row number, so a model must list the
            // children in the folder's order.
            const auto wanted = itemToSelect->getPath();
            auto& children = openFolders.getLast()->getChildren();

            for (int i = 0; i < children.size(); ++i)
            {
                if (children.getUnchecked (i)->getPath() == wanted)
                {
                    last->selectRow (i);
                    // Selecting a row notifies the model at once, and that may reach back into the
                    // container, so the search does not go on afterwards.
                    break;
                }
            }
        }
    }

    layoutColumns (false);
}

void FolderContainer::openPath (VelorinLibraryItem::Ptr item, VelorinLibraryItem::Ptr itemToSelect)
{
    if (item == nullptr)
        return;

    // Recurses up to the item without a parent and opens on the way back down. For root/A/B the
    // calls are openColumn (root, A), openColumn (A, B) and openColumn (B, itemToSelect).
    if (auto parent = item->getParent())
        openPath (parent, item);

    openColumn (item, itemToSelect);
}

void FolderContainer::showItem (const juce::String& url)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    // getScreenMode is a bit mask while setScreenMode takes the bit's number. With bit 1 the mask
    // is 2: mode 5 lacks it and the browser is switched on, mode 3 has it and nothing changes.
    if (auto* mainComponent = findParentMainComponent (this))
        if ((mainComponent->getScreenMode() & (1 << browserModeBit)) == 0)
            mainComponent->setScreenMode (browserModeBit, true);

    if (library == nullptr)
        return;

    auto item = library->findItemForUrl (url);

    // The item may be missing only because of the filters, so they are reset and the tree rebuilt
    // before a second lookup.
    if (item == nullptr)
    {
        resetFilters();
        openFolder (getRootItem());
        item = library->findItemForUrl (url);
    }

    if (item == nullptr)
    {
        selectedItemUrls.clear();
        selectedSampleIds.clear();
        openFolder (getRootItem());
        return;
    }

    if (item->isSample())
    {
        // Both lists are filled before openFolder runs. Nothing in this branch selects a row
        // itself; the concrete openFolder is relied on to do so, and the check below looks at the
        // result.
        selectedItemUrls = juce::StringArray (item->getPath());
        selectedSampleIds = juce::Array<juce::int64> (item->getId());
        openFolder (getRootItem());

        // The library finds items that the active filters hide; they are shown unfiltered.
        if (! isSelectedInLastColumn (selectedItemUrls[0]) && ! library->getFilterOptions().getActiveFilters().isEmpty())
        {
            resetFilters();
            openFolder (getRootItem());
        }

        if (auto* screen = BrowserScreen::findParentBrowserScreen (this))
        {
            // Both areas are told after the columns are settled, and with the same lists, so they
            // show the same sample.
            screen->getPrelistenArea().setSelectedSamples (selectedItemUrls, selectedSampleIds);
            screen->getSyncArea().setSelectedSamples (selectedItemUrls, selectedSampleIds);
        }
        return;
    }

    // A folder is revealed without any sample selection, so the remembered one is dropped before
    // its path is opened.
    selectedItemUrls.clear();
    selectedSampleIds.clear();
    openPath (item, nullptr);
}

void FolderContainer::resetFilters()
{
    // Needs a library; showItem returns early without one, before either of its calls to this
    // method.
    library->getFilterOptions().resetAll();
    // The tree follows the filters at once, not with the coalesced change message.
    library->rebuildLibrary();
}

bool FolderContainer::isSelectedInLastColumn (const juce::String& url) const
{
    auto* list = listBoxes.getLast();
    auto* model = models.getLast();

    if (list == nullptr || model == nullptr)
        return false;

    // Goes through all selected rows, because a column that holds samples allows more than one.
    for (int i = 0; i < list->getNumSelectedRows(); ++i)
        if (auto item = model->getItem (list->getSelectedRow (i)))
            if (item->getPath() == url)
                return true;

    return false;
}

void FolderContainer::selectNextRow()
{
    if (auto* list = listBoxes.getLast())
    {
        const int n = list->getLibraryModel().getNumRows();
        // With nothing selected getSelectedRow (0) is -1, so the first row is chosen. Of 5 rows,
        // row 4 is followed by (4 + 1) % 5 = 0.
        if (n > 0)
            list->selectRow ((list->getSelectedRow (0) + 1) % n);
    }
}

void FolderContainer::selectPreviousRow()
{
    if (auto* list = listBoxes.getLast())
    {
        const int n = list->getLibraryModel().getNumRows();
        // Adding n - 1 steps back without going below zero: of 5 rows, row 3 leads to 7 % 5 = 2
        // and row 0 to 4.
        if (n > 0)
            list->selectRow (((list->getSelectedRow (0) + n - 1) % n + n) % n);
    }
}

void FolderContainer::goBackFromColumn (int columnIndex)
{
    if (columnIndex <= 0 || columnIndex >= listBoxes.size())
        return;

    // Holds its own reference, since itemClicked may close this column and drop its entry from
    // openFolders.
    VelorinLibraryItem::Ptr folder = openFolders[columnIndex];
    auto* model = models.getUnchecked (columnIndex);
    itemClicked (folder, model, listBoxes.getUnchecked (columnIndex)->getSelectedRows());

    // Looked up only after itemClicked, which may have changed the columns; a column that is gone
    // gives null.
    if (auto* before = listBoxes[columnIndex - 1])
    {
        before->grabKeyboardFocus();
        before->repaint();
    }
}

bool FolderContainer::openSelectedFolder (int columnIndex)
{
    auto* list = listBoxes[columnIndex];
    auto* model = models[columnIndex];

    // Only a single selected row names one folder to open.
    if (list == nullptr || model == nullptr || list->getNumSelectedRows() != 1)
        return false;

    auto item = model->getItem (list->getSelectedRow (0));
    if (item == nullptr || item->isSample() || item->getItemType() == VelorinLibraryItem::emptyItemType)
        return false;

    // The column to the right already shows this folder, so opening it again would only rebuild
    // it.
    if (auto next = openFolders[columnIndex + 1]; next != nullptr && next->getPath() == item->getPath())
        return false;

    itemClicked (item, model, list->getSelectedRows());
    return true;
}

void FolderContainer::stepIntoColumnAfter (int columnIndex)
{
    if (listBoxes[columnIndex + 1] == nullptr)
        openSelectedFolder (columnIndex);

    // Looked up again, because openSelectedFolder may just have created it. It is still null when
    // the selection was not a folder that can be opened.
    auto* next = listBoxes[columnIndex + 1];
    if (next == nullptr)
        return;

    // Taking the focus and selecting a row both run callbacks that may remove the column, so it is
    // checked before the repaint.
    juce::Component::SafePointer<HoverEffectListBox> safe (next);
    next->grabKeyboardFocus();
    next->selectRow (0);

    if (safe != nullptr)
        safe->repaint();
}

bool FolderContainer::runContextMenu (LibraryItemListBoxModel& model, VelorinLibraryItem::Ptr clickedItem, int row)
{
    // ids and texts run in parallel: fillContextMenu has to append one text for each id, and the
    // ids must be above 0 because only a positive result counts as a choice.
    juce::Array<int> ids;
    juce::StringArray texts;
    auto folder = model.getFolderItem();
    fillContextMenu (ids, texts, folder, clickedItem);

    if (ids.isEmpty())
        return false;

    juce::PopupMenu menu;
    for (int i = 0; i < ids.size(); ++i)
        menu.addItem (ids[i], texts[i], true, false);

    const int result = UserInteraction::getCurrent().showMenu (menu);

    if (result > 0)
        handleContextMenuResult (result, folder, clickedItem, row);

    // True even when the menu was dismissed without a choice, as it was still shown.
    return true;
}

void FolderContainer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void FolderContainer::resized()
{
    layoutColumns (true);
}

int FolderContainer::preferredColumnWidth (int columnIndex)
{
    auto* list = listBoxes[columnIndex];
    auto* model = models[columnIndex];

    if (list == nullptr || model == nullptr || model->getNumRows() == 0)
        return 0;

    // The row height is at least 1 because a container without height can yield 0.
    if (list->getRowHeight() != juce::jmax (1, rowHeight))
        list->setRowHeight (juce::jmax (1, rowHeight));

    const auto content = model->getContentWidth (rowHeight);
    double width = content.widest + columnPadding;

    // Example: a widest text of 120 and rows of 20 give 120 + 10, plus 20 * 1.5 = 30 for the tick
    // box, so 160 pixels.
    if (content.hasSoundbankTopFolder && isInspireSelectionOn())
        width += rowHeight * tickBoxRows;

    return (int) width;
}

int FolderContainer::legibleColumnWidth (int columnIndex)
{
    auto* model = models[columnIndex];

    if (model == nullptr || model->getNumRows() == 0)
        return 0;

    const auto content = model->getContentWidth (rowHeight);
    // Same sum as in preferredColumnWidth, but from the shortened names and with the smaller
    // padding: a legible width of 90 gives 92 without a tick box.
    double width = content.legible + legiblePadding;

    if (content.hasSoundbankTopFolder && isInspireSelectionOn())
        width += rowHeight * tickBoxRows;

    return (int) width;
}

void FolderContainer::layoutColumns (bool immediate)
{
    const int numColumns = listBoxes.size();
    if (numColumns == 0)
        return;

    const int w = getWidth(), h = getHeight();
    // The row height comes first because the header height and all column widths depend on it. A
    // height of 500 offers 480 to getRowHeight.
    rowHeight = getRowHeight ((int) std::nearbyint ((float) h * rowHeightShare), w);
    headerHeight = getHeaderHeight (h, w, rowHeight);

    juce::Array<double> widths;
    widths.insertMultiple (0, 0.0, numColumns);

    if (numColumns == 1)
    {
        widths.set (0, w);
    }
    else
    {
        // sel ends up as the rightmost column with a selection, last as the rightmost one with
        // something to show, either rows or a user bank's hint.
        int sel = 0, last = 0;

        for (int i = 0; i < numColumns; ++i)
        {
            if (listBoxes.getUnchecked (i)->getNumSelectedRows() > 0)
                sel = i;

            const bool hasRows = models.getUnchecked (i)->getNumRows() > 0;
            const bool userbankColumn = isUserbankFolderOrBank (openFolders[i].get());

            if (hasRows || userbankColumn)
            {
                last = i;
                // Never narrower than what shows its names (up to legibleNameLength characters) whole.
                widths.set (i, juce::jmax (preferredColumnWidth (i), legibleColumnWidth (i)));
            }

            if (userbankColumn && ! hasRows)
                listBoxes.getUnchecked (i)->addHint();
        }

        // The first column and the selected one keep their own widths, and the others share what
        // remains.
        double fixed = widths[0];
        if (last + 1 > 2 && sel != 0)
            fixed += widths[sel];

        const int rest = (int) (w - fixed);

        if (last + 1 <= 2)
        {
            widths.set (last, rest);
        }
        else
        {
            // last is at least 2 here, so the divisor is never 0. Example: w = 900, four columns,
            // the first 200 and the third selected with 250, leave 450, so the second and fourth
            // get 450 / 2 = 225 each.
            const int share = rest / (last - 1);
            for (int i = 1; i < numColumns; ++i)
                if (i != sel)
                    widths.set (i, share);
        }
    }

    // However the width is shared, no column with rows gets narrower than its names need (up to
    // legibleNameLength characters). When that is more than the container holds, whole columns
    // are scrolled out to the left until the rest fit, so no name is seen cut at its start, and
    // the newest column takes the room they leave.
    juce::Array<int> placed;
    int total = 0;

    for (int i = 0; i < numColumns; ++i)
    {
        if (numColumns > 1)
            widths.set (i, juce::jmax (widths[i], (double) legibleColumnWidth (i)));
        // Rounded before adding, so that total matches the pixels the columns really take.
        placed.add ((int) std::nearbyint (widths[i]));
        total += placed.getLast();
    }

    int x = 0;

    if (total > w)
    {
        int first = 0;

        // Example: w = 600 with columns of 200, 250 and 300 makes 750. Dropping the first leaves
        // 550 and x = -200, and the last one grows to 300 + 600 - 550 = 350. The newest column is
        // never scrolled out; if it alone is too wide, it is cut to w.
        while (first < numColumns - 1 && total > w)
        {
            total -= placed[first];
            x -= placed[first++];
        }

        placed.set (numColumns - 1, juce::jmax (0, placed.getLast() + w - total));
    }

    for (int i = 0; i < numColumns; ++i)
    {
        auto* list = listBoxes.getUnchecked (i);
        const int columnWidth = placed[i];
        const juce::Rectangle<int> target (x, headerHeight, columnWidth, h - headerHeight);
        x += columnWidth;

        if (columnBounds[i].getX() <= 0 || target.getX() < 0 || updatesSuppressed || immediate)
        {
            // A running animation would go on to overwrite the bounds set next, so it is stopped
            // first.
            animator.cancelAnimation (list, false);
            list->setBounds (target);
        }
        else if (target != columnBounds[i] || (! animator.isAnimating (list) && list->getBounds() != target))
        {
            // Reached only when the target changed or the list rests somewhere else, so another
            // layout with the same target lets a running move finish. The last two values make the
            // move slow down to a stop.
            animator.animateComponent (list, target, 1.0f, columnMoveMs, false, 1.0, 0.0);
        }

        // Remembers the target, not the current position, since the list may still be on its way
        // there.
        columnBounds.set (i, target);

        if (list->getRowHeight() != juce::jmax (1, rowHeight))
            list->setRowHeight (juce::jmax (1, rowHeight));

        list->getViewport()->setSingleStepSizes (horizontalScrollStep, juce::jmax (1, rowHeight));
        list->updateContent();

        const int r = list->getSelectedRow (0);
        // Repeating a layout with an unchanged row does not scroll to it again. lastScrolledRow is
        // one value for all columns, and with nothing selected r is -1 and the scroll position is
        // left as it is.
        if (r >= 0 && r != lastScrolledRow)
        {
            lastScrolledRow = r;
            list->scrollToEnsureRowIsOnscreen (r);
        }
    }
}
