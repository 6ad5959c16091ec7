#pragma once

#include "audio/engine/VelorinEngine.h"
#include "gui/main/VelorinPlayerGUI.h"
#include "gui/shell/MainApplicationCommandTarget.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VelorinBoundsConstrainer;
class VelorinMainComponent;
class VelorinPlayerInstance;

/**
    The standalone program's one top-level window: the player's main component on an opaque
    0x0D0D0D background under the native title bar, at one of the main component's fixed sizes
    (not resizable by the user), centred on the primary display when made. Closing it quits the
    program. A loop dragged out of it becomes a file drag when a bounce is pending. It carries the
    menu commands (MainApplicationCommandTarget) while it lives.

    The window owns the main component as its content, although the player's GUI holder made it.
    The player instance must outlive the window. Message thread only.
*/
class VelorinStandaloneWindow : public juce::DocumentWindow,
                                public juce::DragAndDropContainer,
                                public MainApplicationCommandTarget
{
public:
    /** Builds the window around the player's main component, on the desktop but hidden, and
        registers the menu commands (on the device manager, which may be null). */
    VelorinStandaloneWindow (const juce::String& name, VelorinPlayerInstance* player, juce::AudioDeviceManager* deviceManager);
    ~VelorinStandaloneWindow() override;

    /** Asks the framework to quit, as the "Quit" command does. */
    void closeButtonPressed() override;

    /** Takes and clears the engine's pending bounce; offers it as the only file of an outside
        drag (which may move it) when it names an existing file, else keeps the drag inside. */
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& sourceDetails,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    VelorinPlayerInstance* playerInstance;
    VelorinPlayerGUI::Ptr playerGui;
    VelorinEnginePtr engine;
    std::unique_ptr<VelorinBoundsConstrainer> boundsConstrainer;

    /** The opaque background behind the main component. */
    static constexpr juce::uint32 backgroundColour = 0xFF0D0D0D;

private:
    VelorinMainComponent* mainComponent = nullptr;

    JUCE_DECLARE_NON_COPYABLE (VelorinStandaloneWindow)
};
