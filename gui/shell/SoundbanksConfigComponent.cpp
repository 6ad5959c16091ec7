#include "gui/shell/SoundbanksConfigComponent.h"

#include "gui/main/VelorinPlayerInstanceBase.h"
#include "library/frontend/VelorinLibraryDatabase.h"

SoundbankTableModel::SoundbankTableModel (VelorinLibraryDatabase& databaseToShow, SoundbanksConfigComponent& pageToUpdate,
                                          juce::TableListBox& tableShowingIt)
    : database (databaseToShow), page (pageToUpdate), table (tableShowingIt)
{
}

int SoundbankTableModel::getNumRows() { return 0; }
void SoundbankTableModel::paintRowBackground (juce::Graphics&, int, int, int, bool) {}
void SoundbankTableModel::paintCell (juce::Graphics&, int, int, int, int, bool) {}
void SoundbankTableModel::cellClicked (int, int, const juce::MouseEvent&) {}
int SoundbankTableModel::getColumnAutoSizeWidth (int) { return 0; }
juce::String SoundbankTableModel::getCellTooltip (int, int) { return {}; }
void SoundbankTableModel::selectedRowsChanged (int) {}

SoundbanksConfigComponent::SoundbanksConfigComponent()
    : layout (std::make_unique<quelmar::Layout::LayoutRoot> (this))
{
    setSize (600, 400);
}

SoundbanksConfigComponent::~SoundbanksConfigComponent()
{
    tableModel.reset();
    layout.reset();
}

void SoundbanksConfigComponent::setPlayerInstance (VelorinPlayerInstanceBase& player)
{
    database = player.getLibraryDatabase();
}

void SoundbanksConfigComponent::buttonClicked (juce::Button*) {}
bool SoundbanksConfigComponent::isInterestedInFileDrag (const juce::StringArray&) { return false; }
void SoundbanksConfigComponent::fileDragEnter (const juce::StringArray&, int, int) {}
void SoundbanksConfigComponent::fileDragExit (const juce::StringArray&) {}
void SoundbanksConfigComponent::filesDropped (const juce::StringArray&, int, int) {}
