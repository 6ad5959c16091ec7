#include "app/standalone/VelorinStandaloneWindow.h"

#include "app/standalone/QuitRequest.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"

VelorinStandaloneWindow::VelorinStandaloneWindow (const juce::String& name, VelorinPlayerInstance* player,
                                                  juce::AudioDeviceManager* deviceManagerToUse)
    : juce::DocumentWindow (name, juce::Colour (backgroundColour),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
      MainApplicationCommandTarget (deviceManagerToUse, player),
      playerInstance (player),
      playerGui (player->gui),
      engine (player->engine),
      mainComponent (player->getVelorinMainComponent())
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    setTitleBarHeight (0);
    setUsingNativeTitleBar (true);
    setDropShadowEnabled (false);
    setResizable (false, false);
    addToDesktop (getDesktopWindowStyleFlags());

    juce::BorderSize<int> frame;

    if (auto* peer = getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;

    if (mainComponent != nullptr)
    {
        boundsConstrainer = makeWindowBoundsConstrainer (*mainComponent, frame);
        setConstrainer (boundsConstrainer.get());
        setContentOwned (mainComponent, true);
    }

    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                          ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                          : juce::Rectangle<int>();
    // Integer halving truncates toward zero, as the window's placement has always done.
    setTopLeftPosition (area.getX() + area.getWidth() / 2 - getWidth() / 2,
                        area.getY() + area.getHeight() / 2 - getHeight() / 2);
}

VelorinStandaloneWindow::~VelorinStandaloneWindow()
{
    if (mainComponent != nullptr)
    {
        // The main component's children go first, last child first, still owned by it.
        mainComponent->removeAllChildren();
        mainComponent->setBoundsConstrainer (nullptr);
    }

    setConstrainer (nullptr);
    boundsConstrainer = nullptr;
    engine = nullptr;
    playerGui = nullptr;
    // The command target unregisters next; the document window then deletes its content, the
    // main component.
}

void VelorinStandaloneWindow::closeButtonPressed()
{
    requestProgramQuit();
}

bool VelorinStandaloneWindow::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                                                    juce::StringArray& files, bool& canMoveFiles)
{
    const auto path = engine != nullptr ? engine->takePendingDragFile() : juce::String();

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return false;

    files.add (path);
    canMoveFiles = true;
    return true;
}
