#pragma once

#include "ui/toolkit/layout/LayoutRoot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SoundbanksConfigComponent;
class VelorinLibraryDatabase;
class VelorinPlayerInstanceBase;

/**
    The table of the sound-bank page: one row per sound bank of the library database, in the
    database's order (by title), with its status ("missing" when the archive is gone), title and
    archive path. Selection enables the page's REMOVE and EXPORT WAV buttons; a right click offers
    to reveal the archive's folder. Holds the database, the page and the table without owning them.
    Message thread only.
*/
class SoundbankTableModel : public juce::TableListBoxModel
{
public:
    SoundbankTableModel (VelorinLibraryDatabase& databaseToShow, SoundbanksConfigComponent& pageToUpdate,
                         juce::TableListBox& tableShowingIt);

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent& event) override;
    int getColumnAutoSizeWidth (int columnId) override;
    juce::String getCellTooltip (int rowNumber, int columnId) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    VelorinLibraryDatabase& database;
    SoundbanksConfigComponent& page;
    juce::TableListBox& table;

    JUCE_DECLARE_NON_COPYABLE (SoundbankTableModel)
};

/** Shows the licence agreement in agreement mode inside the page's main component and, after OK,
    asks the user to confirm; when both are answered yes, appends every file to accepted. Without
    a main component among the page's parents nothing is shown and nothing accepted. */
void confirmSoundbankLicenseAgreement (juce::Component& page, const juce::Array<juce::File>& files, juce::Array<juce::File>& accepted);

/**
    The sound-bank page of the setup dialog (and the content of the "Manage Soundbanks" dialog):
    the library's sound banks in a table and the buttons ADD, REMOVE and EXPORT WAV. Archives are
    also added by dropping ".velorin" files on it; every addition passes the licence-agreement
    prompt first and is followed by a database optimisation. The long operations run as progress
    tasks that the handlers wait for, so the page never reads the bank list while a task changes it.
    Message thread only.
*/
class SoundbanksConfigComponent : public juce::Component,
                                  public juce::FileDragAndDropTarget,
                                  public juce::Button::Listener
{
public:
    /** Builds the layout and its buttons; 600 x 400. */
    SoundbanksConfigComponent();
    ~SoundbanksConfigComponent() override;

    /** Binds the page to the instance's library database, which must outlive the page. Call once,
        right after construction. */
    void setPlayerInstance (VelorinPlayerInstanceBase& player);

    void buttonClicked (juce::Button* button) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Over an empty table: what to do to fill it. */
    void paintOverChildren (juce::Graphics& g) override;
    static constexpr const char* emptyTableText = "No sound banks in the library yet.\nClick ADD or drop .velorin files here.";

    juce::TableListBox* getTable() const noexcept { return table; }
    quelmar::Layout::LayoutRoot& getLayout() noexcept { return *layout; }
    juce::TextButton* getAddButton() const noexcept { return addButton; }
    juce::TextButton* getRemoveButton() const noexcept { return removeButton; }
    juce::TextButton* getExportButton() const noexcept { return exportButton; }
    VelorinLibraryDatabase* getDatabase() const noexcept { return database; }

    static constexpr juce::uint32 separatorColour = 0xFF292A2B;
    static constexpr juce::uint32 buttonTextColour = 0xFFB9B9A4;

private:
    void addChosenSoundbanks();
    void removeSelectedSoundbanks();
    void exportSelectedSoundbank();
    /** The dialog's result through the nearest main component (owned, dimmed, flags 36); 0 without one. */
    int askInMainComponent (std::unique_ptr<juce::Component> dialog);
    void refreshTable();

    std::unique_ptr<quelmar::Layout::LayoutRoot> layout;
    VelorinLibraryDatabase* database = nullptr;
    std::unique_ptr<SoundbankTableModel> tableModel;
    juce::TableListBox* table = nullptr;
    juce::TextButton* addButton = nullptr;
    juce::TextButton* removeButton = nullptr;
    juce::TextButton* exportButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundbanksConfigComponent)
};
