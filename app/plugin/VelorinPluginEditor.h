#pragma once

#include "audio/engine/VelorinEngine.h"
#include "gui/main/VelorinPlayerGUI.h"
#include "gui/shell/MainApplicationCommandTarget.h"
#include "gui/shell/VelorinMainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VelorinBoundsConstrainer;
class VelorinMainComponent;
class VelorinPluginProcessor;

/**
    The window content a host shows for one plug-in instance: it shows the instance's own main
    component (the one the standalone window shows, owned by the player's GUI holder), so the
    screens keep their state while the host opens and closes the editor. Its size follows the main
    component, and the host follows it (the editor is not resizable by the host; a size a host
    forces on it anyway is stepped back and the host's window told); it offers the player's
    menu commands (those of a plug-in: no "Quit", no device setup), is the GUI's drag-and-drop
    container and takes the keyboard focus once it is on screen.

    Message thread only.
*/
class VelorinPluginEditor : public juce::AudioProcessorEditor,
                            public juce::DragAndDropContainer,
                            public MainApplicationCommandTarget,
                            private juce::Timer
{
public:
    VelorinPluginEditor (VelorinPluginProcessor& owner, VelorinPlayerGUI::Ptr gui);
    ~VelorinPluginEditor() override;

    /** Opaque black. */
    void paint (juce::Graphics& g) override;

    /** The main component fills the editor. */
    void resized() override;

    /** The main component shown (null when the player has none). */
    VelorinMainComponent* getMainComponent() const;

    /** How often the editor looks whether it can take the focus, in milliseconds. */
    static constexpr int focusPollMs = 200;

private:
    /** Tells the host's window, once the current resize is over, of a size the editor stepped to. */
    void tellHostOfSizeLater();

    /** Takes the focus once the editor and the main component are both visible. */
    void timerCallback() override;

    VelorinPlayerGUI::Ptr playerGui;
    VelorinEnginePtr engine;
    std::unique_ptr<VelorinBoundsConstrainer> boundsConstrainer;
    // The holder keeps a plain pointer that outlives the component; this one is cleared with it.
    juce::Component::SafePointer<VelorinMainComponent> mainComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelorinPluginEditor)
};
