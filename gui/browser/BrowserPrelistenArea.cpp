#include "gui/browser/BrowserPrelistenArea.h"

BrowserPrelistenArea::BrowserPrelistenArea() = default;

BrowserPrelistenArea::~BrowserPrelistenArea() = default;

void BrowserPrelistenArea::connectParameters (kvoxControllableToolbox::ControllableComponentConnector&, VelorinPlayerInstanceBase& player)
{
    playerInstance = &player;
}
