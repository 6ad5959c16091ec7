/*
 * Presents the children of one library item as list rows and turns clicks, selections and drags on
 * them into calls on the column container. A base model holds the folder item, the row lookup and
 * a kept width measurement; two derived models add the behaviour of ordinary and of user-bank
 * columns. A selection reaches the container once setListBox has supplied a list box. In ordinary
 * columns the list box reports a changed selection before it reports the click, and a flag passed
 * between the two callbacks tells a fresh selection from a click on a row already selected. The
 * glow is brought up to date from selection changes and from changes of the sampleUrl parameter.
 */
#include "gui/browser/LibraryItemListBoxModel.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/FolderContainer.h"
#include "gui/browser/LibraryItemRowComponent.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/SoundbankSample.h"
#include "library/model/Userbank.h"
#include "ui/assets/VelorinFonts.h"

namespace
{
/** The glow band's height, in rows. */
constexpr double glowRows = 3.5;

/** Where the glow's opaque part starts and ends, as shares of its height. */
constexpr double glowOpaqueStart = 5.0 / 14.0, glowOpaqueEnd = 9.0 / 14.0;

/** How far the played row's fill reaches above and below the row, as a share of its height. */
constexpr double rowFillGrowth = 0.2;

// Gives null when the container has no engine or the engine no dispatcher, so the caller has to
// test the result before it reads a value.
kvoxControllableAPI::ParameterPtr findDispatcherParameter (FolderContainer& container, const char* name)
{
    if (auto* engine = container.getEngine())
        if (auto* dispatcher = engine->getDispatcher())
            return dispatcher->getParameter (name);
    return nullptr;
}

// Looked up at each use instead of being stored; with no browser screen found the callers skip
// their prelisten step.
BrowserPrelistenArea* findPrelistenArea (FolderContainer* container)
{
    if (auto* screen = BrowserScreen::findParentBrowserScreen (container))
        return &screen->getPrelistenArea();
    return nullptr;
}

// isPopupMenu also covers the platform's own menu gesture, such as ctrl-click on macOS, which the
// right-button flag misses.
bool isRightClick (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isPopupMenu();
}
} // namespace

//==============================================================================
bool isAvailableSample (VelorinLibraryItem* item, VelorinLibraryDatabase* library)
{
    // A dynamic_cast of null gives null, so a missing item and an item of another type both leave
    // here as false.
    auto* sample = dynamic_cast<SoundbankSample*> (item);
    if (sample == nullptr)
        return false;

    // The sample's own bank pointer comes first and the library is asked by id only when that is
    // null, so a null library still works for samples that carry their bank.
    auto* bank = sample->getSoundbank();
    if (bank == nullptr && library != nullptr)
        bank = library->getSoundbankById (sample->getSoundbankId());

    return bank != nullptr && bank->isAvailable() && bank->fileExists();
}

bool isSoundbankTopFolder (VelorinLibraryItem* item)
{
    if (item == nullptr || item->getItemType() != VelorinLibraryItem::soundbankFolderType)
        return false;

    // The level is judged by the parent's type: a sound-bank folder inside another folder, or one
    // without a parent, is not a top folder.
    auto parent = item->getParent();
    return parent != nullptr && parent->getItemType() == VelorinLibraryItem::rootItemType;
}

//==============================================================================
LibraryItemListBoxModel::LibraryItemListBoxModel (VelorinLibraryItem::Ptr folder, FolderContainer& owner)
    : container (&owner), folderItem (std::move (folder))
{
    // Looked up once, while its value is read at each areAliasNamesOn call, so a flipped switch is
    // noticed without a listener.
    showAliasNamesParameter = findDispatcherParameter (owner, "ShowAliasNamesOnOff");
}

LibraryItemListBoxModel::~LibraryItemListBoxModel() = default;

int LibraryItemListBoxModel::getNumRows()
{
    return folderItem != nullptr ? folderItem->getChildren().size() : 0;
}

void LibraryItemListBoxModel::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}

juce::Component* LibraryItemListBoxModel::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    // JUCE hands over ownership of the existing component here. One of the right class is reused;
    // anything else is deleted and replaced, and for null the delete does nothing.
    auto* rowComponent = dynamic_cast<LibraryItemRowComponent*> (existing);

    if (rowComponent == nullptr)
    {
        delete existing;
        rowComponent = new LibraryItemRowComponent (*this, *container);
    }

    // Needed for reused components too, because the list box passes the same component back for
    // other rows as it scrolls.
    rowComponent->update (row, isRowSelected);
    return rowComponent;
}

void LibraryItemListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    // With nothing selected the row is -1, getItem gives null and the container hears nothing.
    auto item = getItem (lastRowSelected);

    if (item != nullptr && item->getItemType() != VelorinLibraryItem::emptyItemType && listBox != nullptr)
        container->itemClicked (item, this, listBox->getSelectedRows());
}

VelorinLibraryItem::Ptr LibraryItemListBoxModel::getItem (int row)
{
    if (folderItem == nullptr)
        return nullptr;

    auto& children = folderItem->getChildren();
    // getUnchecked does no range test for release builds, so this one keeps -1 (no row, or the
    // background) and rows past the last child from reading outside the array.
    return juce::isPositiveAndBelow (row, children.size()) ? VelorinLibraryItem::Ptr (children.getUnchecked (row)) : nullptr;
}

bool LibraryItemListBoxModel::areAliasNamesOn() const
{
    return showAliasNamesParameter != nullptr && showAliasNamesParameter->getValue() != nullptr
           && showAliasNamesParameter->getValue()->getBool();
}

juce::String LibraryItemListBoxModel::getRowText (VelorinLibraryItem* item, bool aliasNamesOn)
{
    if (item == nullptr)
        return {};

    // Only samples lose their extension; a folder called "Vol. 2" keeps its dot.
    if (! item->isSample())
        return item->getName();

    if (aliasNamesOn)
    {
        if (auto* sample = dynamic_cast<SoundbankSample*> (item))
            return sample->getDescription();
        // A user-bank sample shows its name uncut when alias names are on; a sample of neither
        // class gets an empty text.
        if (dynamic_cast<UserbankSample*> (item) != nullptr)
            return item->getName();
        return {};
    }

    const auto name = item->getName();
    // Cuts at the last dot: in "kick.01.wav" that is index 7, which leaves "kick.01". A name
    // without a dot stays whole.
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}

int LibraryItemListBoxModel::getRowWidth (VelorinLibraryItem* item, int rowHeight, int maximumLength)
{
    if (item == nullptr)
        return 0;

    const auto font = LibraryItemRowComponent::getTextFont ((float) rowHeight);
    // Half a font height is added as slack: a text 100 pixels wide in a font 20 high gives 110.
    // The font here lacks the tighter kerning that rows are painted with.
    return juce::roundToInt (font.getStringWidthFloat (getMeasuredText (item, maximumLength)) + font.getHeight() * 0.5f);
}

// The item must not be null; getRowWidth and getContentWidth both test it before they call.
juce::String LibraryItemListBoxModel::getMeasuredText (VelorinLibraryItem* item, int maximumLength)
{
    juce::String text;

    if (item->isSample() && areAliasNamesOn())
    {
        text = getRowText (item, true);
    }
    else
    {
        // Measured without the extension, cut at its first occurrence.
        text = item->getName();
        // Folders and banks come through this branch as well, whether alias names are on or off.
        // The search is case sensitive.
        const int wav = text.indexOf (".wav");
        if (wav >= 0)
            text = text.substring (0, wav);
    }

    // The limit applies after the extension is gone: with a limit of 3, "kick.wav" becomes "kick"
    // and then "kic". Zero means no limit.
    if (maximumLength > 0 && text.length() > maximumLength)
        text = text.substring (0, maximumLength);

    return text;
}

LibraryItemListBoxModel::ContentWidth LibraryItemListBoxModel::getContentWidth (int rowHeight)
{
    const int numRows = getNumRows();
    const bool alias = areAliasNamesOn();

    // The kept result is matched on row height, row count and alias switch alone. A child renamed
    // in place changes none of them, so whoever does that must call invalidateContentWidth.
    if (widthValid && widthRowHeight == rowHeight && widthNumRows == numRows && widthAlias == alias)
        return width;

    // Cleared first because the loop takes maxima; an older, larger width would otherwise survive.
    width = {};
    auto& children = folderItem->getChildren();

    for (auto* child : children)
    {
        // getRowWidth answers 0 for a null child, so it can stand before the null test, while
        // getMeasuredText has to stand behind it.
        width.widest = juce::jmax (width.widest, getRowWidth (child, rowHeight));
        if (child != nullptr)
            width.legible = juce::jmax (width.legible,
                                        LibraryItemRowComponent::getWidthShowing (getMeasuredText (child, FolderContainer::legibleNameLength), rowHeight));
        width.hasSoundbankTopFolder = width.hasSoundbankTopFolder || isSoundbankTopFolder (child);
    }

    widthValid = true;
    widthRowHeight = rowHeight;
    widthNumRows = numRows;
    widthAlias = alias;
    return width;
}

bool LibraryItemListBoxModel::showContextMenu (int row, const juce::MouseEvent& e)
{
    // The flag stays set while runContextMenu runs, so a right-click that arrives in the meantime
    // is refused.
    if (! isRightClick (e) || menuShowing)
        return false;

    // For the background (-1) the container gets a null item together with the row, and decides
    // what to show.
    auto item = row >= 0 ? getItem (row) : nullptr;

    menuShowing = true;
    const bool shown = container->runContextMenu (*this, item, row);
    // This writes to a member after the call, so the model has to outlive runContextMenu.
    menuShowing = false;
    return shown;
}

void LibraryItemListBoxModel::setFolderItem (VelorinLibraryItem::Ptr newFolderItem)
{
    folderItem = std::move (newFolderItem);
    // A new folder with as many rows as the old one would pass the test in getContentWidth, so the
    // kept widths are dropped by hand. The list box is not told about the new rows here.
    widthValid = false;
}

bool LibraryItemListBoxModel::isUserbankColumn() const
{
    if (folderItem == nullptr)
        return false;

    const int type = folderItem->getItemType();
    return type == VelorinLibraryItem::userbankType || type == VelorinLibraryItem::userbankFolderType;
}

//==============================================================================
FolderListBoxModel::FolderListBoxModel (VelorinLibraryItem::Ptr folder, FolderContainer& owner)
    : LibraryItemListBoxModel (std::move (folder), owner)
{
    if (auto* engine = owner.getEngine())
        if (auto* prelisten = engine->getPrelistenControllable())
            sampleUrlParameter = prelisten->getParameter ("sampleUrl");

    if (sampleUrlParameter != nullptr)
        sampleUrlParameter->addListener (this, false);
}

FolderListBoxModel::~FolderListBoxModel()
{
    // The listener goes first, so that no parameter change can build the glow again once it is
    // torn down. Deleting the glow also takes it out of its parent component.
    if (sampleUrlParameter != nullptr)
        sampleUrlParameter->removeListener (this, false);

    underlay.reset();
}

juce::String FolderListBoxModel::getCurrentSampleUrl() const
{
    // Without the parameter or a value the address is empty, which updateUnderlay reads as nothing
    // being auditioned.
    if (sampleUrlParameter == nullptr || sampleUrlParameter->getValue() == nullptr)
        return {};

    return sampleUrlParameter->getValue()->getString();
}

void FolderListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    auto item = getItem (row);

    if (isRightClick (e) || e.source.getCurrentModifiers().isRightButtonDown())
    {
        if (item != nullptr && item->getItemType() == VelorinLibraryItem::soundbankSampleType)
        {
            if (auto* prelisten = findPrelistenArea (container))
                prelisten->showRatingAndTagsMenu (item.get(), e);
        }
        else if (isUserbankItem (item))
        {
            showContextMenu (row, e);
        }

        // The right press may itself have changed the selection. Left set, the flag would swallow
        // the next left click on that row.
        selectionJustChanged = false;
        return;
    }

    if (item == nullptr || item->getItemType() == VelorinLibraryItem::emptyItemType || listBox == nullptr)
        return;

    if (item->isSample())
    {
        // The icon zone is measured from the list's right edge. With rows 20 high in a list 200
        // wide, positions beyond 160 count when all rows fit; when they do not, the zone doubles
        // and positions beyond 120 count.
        int zone = listBox->getRowHeight();
        if (listBox->getNumRowsOnScreen() < getNumRows())
            zone *= 2;

        if (listBox->getWidth() - e.getMouseDownX() < 2 * zone)
        {
            if (auto* prelisten = findPrelistenArea (container))
            {
                // Switches off only when this very sample is current and prelistening is on. A
                // click on another sample's icon leaves it on.
                const bool playingThis = item->getPath() == getCurrentSampleUrl();
                prelisten->setPrelistenEnabled (! (prelisten->isPrelistenEnabled() && playingThis));
            }
            listBox->repaint();
        }
    }

    // selectedRowsChanged has already passed this row to the container, so the click that caused
    // it must not do so again. The flag is used up here.
    if (selectionJustChanged)
    {
        selectionJustChanged = false;
        return;
    }

    // A click on the row that was already selected opens it when the column after it shows
    // something else (a rebuilt column may keep the selection with nothing opened), and
    // otherwise starts the next column afresh.
    const int n = container->indexOfModel (this);
    if (n < 0)
        return;

    // If the list box is deleted during the calls below, this pointer turns null and the focus
    // step is skipped, where the member would keep the old address.
    juce::Component::SafePointer<juce::ListBox> list (listBox);

    if (! container->openSelectedFolder (n))
    {
        if (n + 1 >= container->getNumColumns())
            return;

        auto* nextModel = container->getModel (n + 1);
        if (nextModel->getNumRows() == 0)
            return;

        // For n = 1 there must be at least 3 columns, and column 2 must have rows, to get here.
        // Its open folder is then passed on with an empty row selection.
        container->itemClicked (container->getOpenFolder (n + 1), nextModel, {});
    }

    if (list != nullptr)
    {
        list->grabKeyboardFocus();
        list->repaint();
    }
}

void FolderListBoxModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The first click of the two selected the row (and opened a folder); a double click on a
    // folder left selected but closed opens it.
    const int n = container->indexOfModel (this);
    if (n >= 0 && listBox != nullptr && listBox->isRowSelected (row))
        container->openSelectedFolder (n);
}

void FolderListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    // Set before anything else, for empty and missing rows too, because the click callback that
    // follows must learn that the press changed the selection.
    selectionJustChanged = true;

    auto item = getItem (lastRowSelected);
    if (item != nullptr && item->getItemType() != VelorinLibraryItem::emptyItemType && listBox != nullptr)
        container->itemClicked (item, this, listBox->getSelectedRows());

    // The played row follows single selections and a cleared one (-1). Extending a selection from
    // row 4 to rows 4 to 7 leaves it at 4.
    if (listBox != nullptr && listBox->getNumSelectedRows() <= 1)
        playedRow = lastRowSelected;

    updateUnderlay();
}

void FolderListBoxModel::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    updateUnderlay();
}

void FolderListBoxModel::updateUnderlay()
{
    auto item = getItem (playedRow);
    // The address is tested for being non-empty, not compared with the row's path.
    const bool wanted = playedRow != -1 && getCurrentSampleUrl().isNotEmpty() && item != nullptr && item->isSample();

    if (! wanted || listBox == nullptr)
    {
        underlay.reset();
        return;
    }

    // A row scrolled out of view has no component. No glow is created then, but one that exists is
    // still moved below.
    if (auto* rowComponent = listBox->getComponentForRowNumber (playedRow))
    {
        if (auto* rowHolder = rowComponent->getParentComponent())
        {
            if (auto* holderParent = rowHolder->getParentComponent())
            {
                if (underlay == nullptr)
                {
                    underlay = std::make_unique<PlayedSampleEffectUnderlay> (*listBox);
                    underlay->setVisible (true);
                    holderParent->addChildComponent (*underlay, -1);
                }

                // Stacking works among siblings, hence the glow's place in the holder's parent.
                // The row goes to the front and the glow directly behind it, so the band covers
                // the neighbouring rows but not the played one. False leaves the keyboard focus
                // alone.
                rowHolder->toFront (false);
                underlay->toBehind (rowHolder);
            }
        }
    }

    if (underlay != nullptr)
        underlay->placeAtRow (playedRow);
}

juce::var FolderListBoxModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    auto* library = container->getLibrary();
    juce::StringArray urls;

    // JUCE starts no drag for an empty string, which is how an unavailable sample or a folder
    // without samples refuses to be dragged.
    if (rows.size() == 1)
    {
        auto item = getItem (rows[0]);

        if (item == nullptr)
            return juce::String();

        if (item->isSample())
            return isAvailableSample (item.get(), library) ? item->getPath() : juce::String();

        if (! item->containsSamples())
            return juce::String();

        auto& children = item->getChildren();
        // The limit counts the children looked at, not the addresses found: with 10 of the first
        // 73 unavailable, 63 are handed over. Subfolders fail the test and are not searched.
        for (int i = 0; i < juce::jmin (children.size(), maxDraggedFolderSamples); ++i)
            if (isAvailableSample (children.getUnchecked (i).get(), library))
                urls.add (children.getUnchecked (i)->getPath());

        return urls.joinIntoString ("|");
    }

    // With several rows selected, folders add nothing, since isAvailableSample is false for them.
    for (int i = 0; i < rows.size(); ++i)
    {
        auto item = getItem (rows[i]);
        if (item != nullptr && isAvailableSample (item.get(), library))
            urls.add (item->getPath());
    }

    return urls.joinIntoString ("|");
}

//==============================================================================
FolderListBoxModel::PlayedSampleEffectUnderlay::PlayedSampleEffectUnderlay (juce::ListBox& list) : listBox (&list)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

void FolderListBoxModel::PlayedSampleEffectUnderlay::placeAtRow (int row)
{
    const int h = listBox->getRowHeight();
    auto* viewport = listBox->getViewport();
    const int vx = viewport->getX(), vy = viewport->getY();
    auto* viewed = viewport->getViewedComponent();
    const int w = viewed != nullptr ? viewed->getWidth() : viewport->getWidth();
    // With rows 20 high the band is 70 high and starts (20 - 70) / 2 = -25 from the row's top, so
    // it reaches 25 pixels beyond the row on both sides.
    const int e = (int) (glowRows * h);

    const juce::Rectangle<int> band (vx - listBox->getOutlineThickness(), row * h + vy + (h - e) / 2, w, e);
    setBounds (band);

    // The row as it lies in the row holder, so the fill stays on the row however far the list
    // has been scrolled.
    rowArea = juce::Rectangle<int> (vx, row * h + vy, w, h) - band.getPosition();

    const auto glow = juce::Colour (glowColour);
    // Both ends use the glow colour at zero alpha, so only the opacity fades. At least 1 pixel of
    // length keeps the two end points apart for a row height of 0.
    gradient = juce::ColourGradient (glow.withAlpha (0.0f), 0.0f, 0.0f, glow.withAlpha (0.0f), 0.0f, (float) juce::jmax (1, e), false);
    // In a band 70 high the opaque part runs from 25 to 45, exactly the row's own 20 pixels.
    gradient.addColour (glowOpaqueStart, glow);
    gradient.addColour (glowOpaqueEnd, glow);
    repaint();
}

void FolderListBoxModel::PlayedSampleEffectUnderlay::paint (juce::Graphics& g)
{
    g.setGradientFill (gradient);
    g.fillAll();

    // A row 20 high grows by 4 pixels above and below, to 28. The fill is painted after the
    // gradient and so covers its middle.
    const int grow = (int) (rowFillGrowth * rowArea.getHeight());
    auto fill = rowArea.expanded (0, grow);
    fill.setSize (juce::jmax (0, fill.getWidth()), juce::jmax (0, fill.getHeight()));
    g.setColour (juce::Colour (rowColour));
    g.fillRect (fill);
}

//==============================================================================
void UserbankListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // showContextMenu turns away everything but right-clicks, so a left click does nothing more
    // than the selection the list box has made.
    showContextMenu (row, e);
}

void UserbankListBoxModel::backgroundClicked (const juce::MouseEvent& e)
{
    showContextMenu (-1, e);
}

juce::var UserbankListBoxModel::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    juce::StringArray urls;

    for (int i = 0; i < rows.size(); ++i)
    {
        auto item = getItem (rows[i]);
        // User banks and their samples go in without the availability test of the ordinary
        // columns; folders are left out, so dragging folders alone gives an empty string and no
        // drag.
        if (item != nullptr && item->getItemType() != VelorinLibraryItem::userbankFolderType)
            urls.add (item->getPath());
    }

    return urls.joinIntoString ("|");
}
