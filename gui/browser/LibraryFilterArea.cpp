#include "gui/browser/LibraryFilterArea.h"

LibraryFilterArea::LibraryFilterArea() = default;

LibraryFilterArea::~LibraryFilterArea() = default;

void LibraryFilterArea::connectParameters (kvoxControllableToolbox::ControllableComponentConnector&, VelorinPlayerInstanceBase& player,
                                           LibraryFilterOptions* filterOptions)
{
    playerInstance = &player;
    options = filterOptions;
}
