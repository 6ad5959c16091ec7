#include "gui/browser/BrowserListArea.h"

BrowserListArea::BrowserListArea() = default;

BrowserListArea::~BrowserListArea() = default;

void BrowserListArea::connectParameters (VelorinPlayerInstanceBase& player)
{
    playerInstance = &player;
}
