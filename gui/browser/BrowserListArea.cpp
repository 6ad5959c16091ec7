/*
 * Connects the column browser to the library and to the prelisten area, which both report through
 * change messages. A library message re-opens the columns from the root, while a prelisten message
 * only refreshes the last column. connectParameters takes effect once, and the destructor leaves
 * both broadcasters before the columns are destroyed.
 */
#include "gui/browser/BrowserListArea.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "library/frontend/VelorinLibraryDatabase.h"

BrowserListArea::BrowserListArea() : container (std::make_unique<BrowserFolderContainer>())
{
    container->setOpaque (false);
    addAndMakeVisible (*container);
    container->toBack();
    container->setBounds (getLocalBounds());
}

BrowserListArea::~BrowserListArea()
{
    // A broadcaster keeps a plain pointer to its listener, so this area has to leave each one it
    // joined. Both pointers are still null if connectParameters never ran.
    if (library != nullptr)
        library->removeChangeListener (this);
    if (prelistenArea != nullptr)
        prelistenArea->removeChangeListener (this);

    container.reset();
}

void BrowserListArea::connectParameters (VelorinPlayerInstanceBase& player)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    if (playerInstance != nullptr)
        return;

    auto* database = player.getLibraryDatabase();
    library = database;
    if (library != nullptr)
        library->addChangeListener (this);

    playerInstance = &player;
    container->connectParameters (player);

    if (auto* dispatcher = player.getEngine().getDispatcher())
        container->setBrowserOnlyModeParameter (dispatcher->getParameter ("BrowserOnlyMode"));
    container->setLibrary (database);

    // The area must already sit inside a browser screen at this point. Without one prelistenArea
    // stays null, and switching prelistening does not redraw the last column.
    if (auto* screen = BrowserScreen::findParentBrowserScreen (this))
    {
        prelistenArea = &screen->getPrelistenArea();
        prelistenArea->addChangeListener (this);
    }
}

void BrowserListArea::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == library && library != nullptr)
    {
        container->openFolder (container->getRootItem());
    }
    else if (source == prelistenArea && prelistenArea != nullptr)
    {
        if (auto* last = container->getListBox (container->getNumColumns() - 1))
        {
            last->updateContent();
            last->repaint();
        }
    }
}

void BrowserListArea::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void BrowserListArea::resized()
{
    container->setBounds (getLocalBounds());
}
