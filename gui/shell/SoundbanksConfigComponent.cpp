/*
 * Shows the library's sound banks in a table and lets the user add, remove and export them.
 * setPlayerInstance must come first: it fetches the database and installs the table model, and
 * until then clicks and drops are ignored. The model reads the database by row number each time it
 * draws, so every change to the library has to end in refreshTable. Files to add come from a
 * chooser or a drop; both ways ask for the license agreement, add file by file up to the first
 * failure and then run an optimize task. Removing and exporting start from the table's selection,
 * whose changes also switch the two buttons through the model.
 */
#include "gui/shell/SoundbanksConfigComponent.h"

#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "gui/shell/ComponentFactory.h"
#include "gui/shell/DatabaseTasks.h"
#include "gui/shell/DesktopHooks.h"
#include "gui/shell/LicenseAgreementComponent.h"
#include "gui/shell/VelorinMainComponent.h"
#include "library/frontend/LibraryTasks.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "settings/LegibleText.h"
#include "settings/VelorinDocuments.h"
#include "settings/VelorinSettings.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/dialogs/DialogBase.h"
#include "ui/toolkit/layout/Section.h"

namespace
{
// JUCE reserves column id 0, so the ids start at 1. No column has id 3, which
// getColumnAutoSizeWidth uses as its limit.
enum ColumnIds
{
    statusColumn = 1,
    nameColumn = 2,
    locationColumn = 4
};

constexpr int pageWidth = 600, pageHeight = 400;
constexpr juce::uint32 selectedRowColour = 0xFFB9B9A4;
constexpr juce::uint8 selectedRowAlpha = 0x66;
constexpr juce::uint32 missingColour = 0xFFFF5C00;
/** How far a selected row's text moves from the row colour towards white. */
constexpr double selectedTextBrightening = 0.71428573;
constexpr float rowFontShare = 0.75f;
constexpr int textLeft = 2, textTop = 4;
/** What a cell's text keeps free before the next column, so a shortened text does not run into it. */
constexpr int cellGap = 6;
/** Dialogs over the main component: dimmed, in the region of these overlay flags. */
constexpr int questionFlags = 36, agreementFlags = 2;
// Must not be 0, which JUCE menus return when they are dismissed without a choice.
constexpr int revealLocationItem = 1;

constexpr float emptyTableFontHeight = 17.0f;

// The section names are the paths the constructor looks up. A name changed only here makes its
// lookup fail, and the constructor then leaves that part out without a message.
const char* const rootMarkup = "Table, ActionsSeparator height=5, "
                               "Actions arrange=horizontal childSpacerPlacement=inBetween "
                               "{ Left justification=bottom arrange=horizontal height=buttonHeight }";
// With the constants below, the buttons are 50, 75 and 125 wide and each separator 2, so the row
// takes 256 of the page's 600.
const char* const buttonsMarkup = "AddButton width=<buttonHeight * 2>, Separator1 width=separatorWidth, "
                                  "RemoveButton width=<buttonHeight * 3>, Separator2 width=separatorWidth, "
                                  "ExportButton width=<5*buttonHeight>, Separator3 width=separatorWidth";
const std::map<std::string, std::string> layoutConstants { { "buttonHeight", "25" }, { "separatorWidth", "2" } };

const char* const failedToAddTitle = "Failed to add Soundbank";

// Keeps about 71 percent of each channel's distance to white. Red B9 is 185, 70 away from 255; 70
// times the factor is cut to 50, giving 205. Blue A4 is 164, 91 away, which gives 190. The text is
// therefore (205, 205, 190).
juce::Colour selectedTextColour()
{
    const auto brighten = [] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((255 - c) * selectedTextBrightening)); };
    const juce::Colour row (selectedRowColour);
    return juce::Colour (brighten (row.getRed()), brighten (row.getGreen()), brighten (row.getBlue()), row.getAlpha());
}

// Alternative 1 of the result holds the failure message; the callers test for index 1 before they
// ask for the text.
juce::String failureText (const AddSoundbankResult& result)
{
    return result.index() == 1 ? std::get<1> (result) : juce::String();
}

// Walks up the parents, so it gives null while the page is not placed inside a main component.
// Callers treat that as having nowhere to ask.
VelorinMainComponent* findMainComponent (juce::Component& component)
{
    return component.findParentComponentOfClass<VelorinMainComponent>();
}
} // namespace

//==============================================================================
SoundbankTableModel::SoundbankTableModel (VelorinLibraryDatabase& databaseToShow, SoundbanksConfigComponent& pageToUpdate,
                                          juce::TableListBox& tableShowingIt)
    : database (databaseToShow), page (pageToUpdate), table (tableShowingIt)
{
}

int SoundbankTableModel::getNumRows()
{
    return database.getNumSoundbanks();
}

void SoundbankTableModel::paintRowBackground (juce::Graphics& g, int, int, int, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (juce::Colour (selectedRowColour).withAlpha (selectedRowAlpha));
}

void SoundbankTableModel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    // JUCE may ask for a row past the end, for instance before updateContent has run on a
    // shortened list. Such a cell stays empty.
    auto* bank = database.getSoundbank (rowNumber);

    if (bank == nullptr)
        return;

    juce::String text;
    g.setColour (rowIsSelected ? selectedTextColour() : juce::Colours::white);

    // Only missing banks get a status text; for the others the cell is blank. The warning colour
    // is set after the row's text colour, so it also wins in a selected row.
    if (columnId == statusColumn)
    {
        if (bank->getStatus() == soundbankMissing)
        {
            text = "missing";
            g.setColour (juce::Colour (missingColour));
        }
    }
    else if (columnId == nameColumn)
    {
        text = bank->getTitle();
    }
    else
    {
        text = bank->getFullPathName();
    }

    // A row height of 22 gives 16.5 before legibleHeight is applied.
    g.setFont (getMediumFont2 (legibleHeight (rowFontShare * (float) table.getRowHeight())));
    // Shortened with an ellipsis where too long: the cell's tooltip holds the whole text.
    const juce::Rectangle<int> area (textLeft, textTop, juce::jmax (0, width - textLeft - cellGap), height);
    // The record describes the same text, font and area as the drawText call below, so the two
    // must change together. A cell 80 wide leaves 80 - 2 - 6 = 72 for text, and one narrower than
    // 8 leaves 0 rather than a negative width.
    DrawnText drawn { text, g.getCurrentFont(), area.toFloat(), juce::Justification::topLeft };
    drawn.shortenedByDesign = true;
    recordDrawnText (g, drawn);
    g.drawText (text, area, juce::Justification::topLeft, true);
}

void SoundbankTableModel::cellClicked (int rowNumber, int, const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;
    menu.addItem (revealLocationItem, "Open soundbank location");

    // The call waits for the user's choice; any result other than the item's id, such as a
    // dismissed menu, ends here.
    if (UserInteraction::getCurrent().showMenu (menu) != revealLocationItem)
        return;

    // Asked again: the list may have changed while the menu was open.
    if (auto* bank = database.getSoundbank (rowNumber))
        DesktopHooks::revealToUser (juce::File (bank->getFullPathName()).getParentDirectory());
}

int SoundbankTableModel::getColumnAutoSizeWidth (int columnId)
{
    // Status and Name (ids 1 and 2) get 80. Location (id 4) gets 0, which tells JUCE to leave that
    // column's width alone.
    constexpr int autoWidth = 80, firstColumnWithoutAutoSize = 3;
    return columnId < firstColumnWithoutAutoSize ? autoWidth : 0;
}

// The column is ignored, so a blank status cell also tells which bank the row stands for.
juce::String SoundbankTableModel::getCellTooltip (int rowNumber, int)
{
    if (auto* bank = database.getSoundbank (rowNumber))
        return bank->getTitle() + ": " + bank->getFullPathName();

    return {};
}

void SoundbankTableModel::selectedRowsChanged (int)
{
    // Removing works on one row or more, exporting on exactly one bank that is available. With two
    // rows selected, REMOVE is enabled and EXPORT WAV is not.
    const int selected = table.getNumSelectedRows();

    if (auto* remove = page.getRemoveButton())
        remove->setEnabled (selected > 0);

    if (auto* exportButton = page.getExportButton())
    {
        auto* bank = selected == 1 ? database.getSoundbank (table.getSelectedRow()) : nullptr;
        exportButton->setEnabled (bank != nullptr && bank->isAvailable());
    }
}

//==============================================================================
void confirmSoundbankLicenseAgreement (juce::Component& page, const juce::Array<juce::File>& files, juce::Array<juce::File>& accepted)
{
    // Two modal steps, the agreement text and then an explicit yes or no, must both return 1. The
    // answer covers all files together: accepted gets the whole list or stays as it was, so
    // callers can simply loop over it.
    auto viewer = std::make_unique<LicenseAgreementComponent> (true);
    viewer->setAgreementText ("Please review the license agreement for the soundbanks being added", getLicenseAgreementText());

    auto window = std::make_unique<quelmar::DialogWindow> ("LICENSE AGREEMENT", true);
    window->setContent (viewer.release(), true);

    auto* main = findMainComponent (page);

    // Without a main component nothing can be asked, which counts as not agreed. The window has
    // not been released yet, so it is freed here.
    if (main == nullptr)
        return;

    if (main->showModalDialog (window.release(), true, false, agreementFlags) != 1)
        return;

    auto confirmation = quelmar::ChoiceDialog::createTwoButtonDialog ("LICENSE AGREEMENT", "I have read the terms and conditions and I agree to it",
                                                                      "YES", "NO");

    if (main->showModalDialog (confirmation.release(), true, true, questionFlags) == 1)
        accepted.addArray (files);
}

//==============================================================================
SoundbanksConfigComponent::SoundbanksConfigComponent()
    : layout (std::make_unique<quelmar::Layout::LayoutRoot> (this))
{
    auto& content = *layout->getContentRoot();
    content.applyMarkup (rootMarkup, layoutConstants);

    if (auto* left = content.getSection ("Actions/Left"))
        left->applyMarkup (buttonsMarkup, layoutConstants);

    if (auto* tableSection = content.getSection ("Table"))
    {
        // The section owns the table and the member only borrows it. The model stays null until
        // setPlayerInstance, because the database is not known yet.
        table = tableSection->setComponent (std::make_unique<juce::TableListBox> (juce::String(), nullptr));
        table->setMultipleSelectionEnabled (true);
        table->setAutoSizeMenuOptionShown (false);
    }

    for (auto* path : { "ActionsSeparator", "Actions/Left/Separator1", "Actions/Left/Separator2", "Actions/Left/Separator3" })
        if (auto* section = content.getSection (path))
            section->setComponent (std::make_unique<ComponentFactory::RectComponent> (juce::Colour (separatorColour)));

    const juce::Colour textColour (buttonTextColour);
    // The star stands for the section between Actions and the button. Passing this as listener
    // brings the clicks of all three buttons to buttonClicked, which tells them apart by pointer.
    addButton = ComponentFactory::createTextButton (content, "Actions/*/AddButton", "ADD", this, "Add Soundbank", textColour);
    removeButton = ComponentFactory::createTextButton (content, "Actions/*/RemoveButton", "REMOVE", this, "Remove Soundbank", textColour);
    exportButton = ComponentFactory::createTextButton (content, "Actions/*/ExportButton", "EXPORT WAV", this, {}, textColour);

    // No row is selected at the start; from then on selectedRowsChanged switches these two.
    for (auto* button : { removeButton, exportButton })
        if (button != nullptr)
            button->setEnabled (false);

    setSize (pageWidth, pageHeight);
}

SoundbanksConfigComponent::~SoundbanksConfigComponent()
{
    // The table lives in the layout and outlives the model by one step, so it has to let go of the
    // model first. The model in turn holds a reference to the table, so it goes before the layout.
    if (table != nullptr)
        table->setModel (nullptr);

    tableModel.reset();
    layout.reset();
}

void SoundbanksConfigComponent::setPlayerInstance (VelorinPlayerInstanceBase& player)
{
    JUCE_ASSERT_MESSAGE_THREAD
    database = player.getLibraryDatabase();

    if (database == nullptr || table == nullptr)
        return;

    auto& header = table->getHeader();
    // Calling this method again would otherwise add the same columns twice.
    header.removeAllColumns();
    constexpr int columnFlags = juce::TableHeaderComponent::visible;
    // The numbers are the start width, the least width and the greatest width, where -1 means no
    // limit. The only flag is visible, so users can neither resize, sort nor drag the columns.
    header.addColumn ("Status", statusColumn, 80, 80, -1, columnFlags);
    header.addColumn ("Name", nameColumn, 80, 80, -1, columnFlags);
    header.addColumn ("Location", locationColumn, 280, 80, -1, columnFlags);
    header.setStretchToFitActive (true);
    header.setPopupMenuActive (false);
    header.resizeAllColumnsToFit (table->getVisibleContentWidth()); // the table was sized before it had columns

    tableModel = std::make_unique<SoundbankTableModel> (*database, *this, *table);
    table->setModel (tableModel.get());
    table->setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
}

// The three actions use the database without testing it, so the null check has to stay ahead of
// them.
void SoundbanksConfigComponent::buttonClicked (juce::Button* button)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (database == nullptr || button == nullptr)
        return;

    if (button == addButton)
        addChosenSoundbanks();
    else if (button == removeButton)
        removeSelectedSoundbanks();
    else if (button == exportButton)
        exportSelectedSoundbank();
}

// Gives 0 when there is no main component. Callers go ahead only on 1, so a question that could
// not be shown counts as a no; the dialog is then freed here because it was never released.
int SoundbanksConfigComponent::askInMainComponent (std::unique_ptr<juce::Component> dialog)
{
    auto* main = findMainComponent (*this);
    return main != nullptr ? main->showModalDialog (dialog.release(), true, true, questionFlags) : 0;
}

void SoundbanksConfigComponent::refreshTable()
{
    if (table == nullptr)
        return;

    // updateContent reads the row count again. The repaint is still needed when the count is
    // unchanged but the rows now show other banks.
    table->updateContent();
    table->repaint();
    repaint(); // the empty-table text comes and goes with the rows
}

void SoundbanksConfigComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children because the table would cover anything painted below it. Without a
    // model the page has no list yet, and calling it empty would be wrong.
    if (table == nullptr || table->getModel() == nullptr || table->getModel()->getNumRows() > 0)
        return;

    auto area = table->getBounds();
    // Leaves out the column header, so the text is centred in the space of the rows.
    area.removeFromTop (table->getHeader().getHeight());
    g.setColour (juce::Colour (buttonTextColour));
    g.setFont (getMediumFont2 (legibleHeight (emptyTableFontHeight)));
    drawFittedTextLines (g, emptyTableText, area.reduced (10), juce::Justification::centred, 3);
}

void SoundbanksConfigComponent::addChosenSoundbanks()
{
    const auto startFolder = getSampleFolder();

    DesktopHooks::FileRequest request;
    request.title = "Add Soundbanks";
    request.startLocation = startFolder;
    request.wildcard = "*.velorin";
    request.allowMultiple = true;
    const auto chosen = DesktopHooks::chooseFiles (request);

    if (chosen.isEmpty())
        return;

    juce::Array<juce::File> accepted;
    confirmSoundbankLicenseAgreement (*this, chosen, accepted);

    for (const auto& file : accepted)
    {
        const auto result = database->addSoundbankWithProgress (file.getFullPathName());

        // The first failure ends the whole run. If the second of three files fails, the first
        // stays in the library, the third is not tried and the optimize task below does not run.
        if (result.index() == 1)
        {
            // The banks added before the failing one stay in the library: the table shows them.
            refreshTable();
            askInMainComponent (quelmar::ChoiceDialog::createMessageDialog (failedToAddTitle, failureText (result)));
            return;
        }
    }

    // Runs once after the loop instead of once per file.
    OptimizeTask optimize (*database);
    ProgressTaskRunner::runTask (optimize);

    refreshTable();
    setSampleFolder (startFolder);
}

void SoundbanksConfigComponent::removeSelectedSoundbanks()
{
    if (table == nullptr)
        return;

    // The selection is turned into ids and titles before any dialog opens. Row numbers could name
    // other banks by the time the user has answered; the ids still name the chosen ones.
    const auto rows = table->getSelectedRows();
    juce::Array<juce::int64> ids;
    juce::StringArray titles;

    for (int i = 0; i < rows.size(); ++i)
    {
        // A row without a bank is skipped, so there may be fewer ids than selected rows. The
        // question below therefore counts the ids.
        if (auto* bank = database->getSoundbank (rows[i]))
        {
            ids.add (bank->getId());
            titles.add (bank->getTitle());
        }
    }

    if (ids.isEmpty() || findMainComponent (*this) == nullptr)
        return;

    juce::String question ("Are you sure you want to remove ");

    // One bank is named by its title; three give "the 3 selected soundbanks".
    if (ids.size() == 1)
        question << "the soundbank '" << titles[0] << "'";
    else
        question << "the " << ids.size() << " selected soundbanks";

    question << " from your library? "
             << "This will permanently delete your tags and rating for the contained samples and can not be undone.\n";

    if (askInMainComponent (quelmar::ChoiceDialog::createTwoButtonDialog ("Remove Soundbanks", question, "Yes", "No")) == 1)
    {
        // Decides only about the files on disk. A no here still removes the banks from the
        // library, while a no to the first question leaves everything as it is.
        const bool deleteFiles = askInMainComponent (quelmar::ChoiceDialog::createTwoButtonDialog (
                                     "Delete Soundbank Files", "Do you also want to delete the soundbank files from your computer?",
                                     "Yes", "No"))
                                 == 1;

        RemoveSoundbanksTask removal (*database, ids, deleteFiles);
        ProgressTaskRunner::runTask (removal);

        // The rows now name other banks: nothing stays selected.
        table->deselectAllRows();
    }

    refreshTable();
}

void SoundbanksConfigComponent::exportSelectedSoundbank()
{
    // The same conditions that enable the button are tested again here, since a bank's
    // availability can change without a change of selection.
    if (table == nullptr || table->getNumSelectedRows() != 1)
        return;

    auto* bank = database->getSoundbank (table->getSelectedRow());

    if (bank == nullptr || ! bank->isAvailable())
        return;

    const auto folder = DesktopHooks::chooseFolder ("Select target location for exporting soundbank '" + bank->getTitle() + "'",
                                                    juce::File::getSpecialLocation (juce::File::userDesktopDirectory));

    // An empty file stands for a cancelled choice.
    if (folder == juce::File())
        return;

    ExportSoundbankTask exportTask (*bank, folder, *database);
    ProgressTaskRunner::runTask (exportTask);
}

//==============================================================================
bool SoundbanksConfigComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One file of another type refuses the whole drag: "a.VELORIN" alone is taken, but together
    // with "b.txt" it is not. The extension's case does not matter.
    for (const auto& path : files)
        if (! juce::File (path).getFileExtension().equalsIgnoreCase (".velorin"))
            return false;

    return true;
}

void SoundbanksConfigComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    juce::Desktop::getInstance().getMainMouseSource().showMouseCursor (juce::MouseCursor::CopyingCursor);
}

void SoundbanksConfigComponent::fileDragExit (const juce::StringArray&)
{
    // The copy cursor was forced on the mouse source on entry, so the cursor of the component now
    // under the mouse is put back, or the normal one when there is none.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = source.getComponentUnderMouse();
    source.showMouseCursor (under != nullptr ? under->getMouseCursor() : juce::MouseCursor::NormalCursor);
}

void SoundbanksConfigComponent::filesDropped (const juce::StringArray& files, int, int)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (database == nullptr)
        return;

    juce::Array<juce::File> dropped;

    // Files of other types are dropped from the list here too, so the method does not depend on
    // the drag check having run.
    for (const auto& path : files)
        if (juce::File (path).getFileExtension().equalsIgnoreCase (".velorin"))
            dropped.add (juce::File (path));

    if (dropped.isEmpty())
        return;

    juce::Array<juce::File> accepted;
    confirmSoundbankLicenseAgreement (*this, dropped, accepted);

    for (const auto& file : accepted)
    {
        const auto result = database->addSoundbankWithProgress (file.getFullPathName());

        // Stops at the first failure as the chooser does. Banks added before it stay, so the table
        // is refreshed before returning.
        if (result.index() == 1)
        {
            UserInteraction::getCurrent().showWarning (failedToAddTitle, failureText (result));
            refreshTable();
            return;
        }
    }

    // An empty list means the agreement was refused: nothing was added, so there is nothing to
    // optimize.
    if (! accepted.isEmpty())
    {
        OptimizeTask optimize (*database);
        ProgressTaskRunner::runTask (optimize);
    }

    refreshTable();
}
