#include "app/plugin/VelorinPluginEditor.h"

#include "app/plugin/VelorinPluginProcessor.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/BrowserSyncArea.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "gui/shell/VelorinMainComponent.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

namespace
{
/**
    Brings the editor to the main component's size whenever the main component changes size (a
    larger screen mode, for instance). Outlives the editor briefly (it is deleted through the
    message loop), so it holds both ends weakly and does nothing once the editor is gone.
*/
class MainComponentResizeListener : public juce::ComponentListener
{
public:
    MainComponentResizeListener (juce::Component& editorToResize, juce::Component* main)
        : editor (&editorToResize), mainComponent (main)
    {
        if (main != nullptr)
            main->addComponentListener (this);
    }

    ~MainComponentResizeListener() override
    {
        if (auto* main = mainComponent.getComponent())
            main->removeComponentListener (this);
    }

    void componentMovedOrResized (juce::Component& component, bool, bool) override
    {
        auto* target = editor.getComponent();

        if (target == nullptr || (component.getWidth() == target->getWidth() && component.getHeight() == target->getHeight()))
            return;

        target->setBounds (target->getX(), target->getY(), component.getWidth(), component.getHeight());
    }

private:
    juce::Component::SafePointer<juce::Component> editor;
    juce::Component::SafePointer<juce::Component> mainComponent;
};
} // namespace

VelorinPluginEditor::VelorinPluginEditor (VelorinPluginProcessor& owner, VelorinPlayerGUI::Ptr gui)
    : juce::AudioProcessorEditor (owner),
      MainApplicationCommandTarget (nullptr, owner.playerInstance.get()),
      playerGui (std::move (gui)),
      engine (owner.playerInstance->engine),
      mainComponent (owner.playerInstance->getVelorinMainComponent())
{
    auto* main = getMainComponent();

    if (main != nullptr)
    {
        main->setVisible (true);
        addChildComponent (main);
    }

    quelmar::ComponentOwnedObjectDeleteHelper<juce::ComponentListener>::attach (
        *this, std::make_unique<MainComponentResizeListener> (*this, main), true);

    if (main != nullptr)
    {
        juce::BorderSize<int> frame;

        if (auto* peer = getPeer())
            if (const auto frameSize = peer->getFrameSizeIfPresent())
                frame = *frameSize;

        boundsConstrainer = makeWindowBoundsConstrainer (*main, frame);
        setConstrainer (boundsConstrainer.get());

        // The player decides its size (the size step of the preferences, the screen modes) and the
        // host follows: a host resize could only clip the screens or leave margins around them.
        setResizable (false, false);

        // The main component may already have its size from an earlier editor: no resize to follow.
        setSize (main->getWidth(), main->getHeight());
    }

    setWantsKeyboardFocus (true);
    startTimer (focusPollMs);
}

VelorinPluginEditor::~VelorinPluginEditor()
{
    stopTimer();

    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    if (auto* main = getMainComponent())
    {
        if (auto* browser = main->getBrowserScreen())
        {
            browser->getPrelistenArea().setPrelistenEnabled (false);
            browser->getSyncArea().setPrelistenActive (false);
        }

        main->setBoundsConstrainer (nullptr);
    }

    setConstrainer (nullptr);
    engine = nullptr;
    playerGui = nullptr;
    boundsConstrainer.reset();
}

VelorinMainComponent* VelorinPluginEditor::getMainComponent() const
{
    return mainComponent.getComponent();
}

void VelorinPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void VelorinPluginEditor::resized()
{
    // A host may size the view without asking the constrainer's size steps (the VST3 client only
    // applies its limits and aspect ratio): such a size goes to the step that fits.
    if (boundsConstrainer != nullptr)
    {
        auto stepped = getBounds();
        boundsConstrainer->checkBounds (stepped, getBounds(), {}, false, false, false, false);

        if (stepped.getWidth() != getWidth() || stepped.getHeight() != getHeight())
        {
            setSize (stepped.getWidth(), stepped.getHeight());
            tellHostOfSizeLater();
            return;
        }
    }

    if (auto* main = getMainComponent())
        main->setBounds (0, 0, getWidth(), getHeight());
}

void VelorinPluginEditor::tellHostOfSizeLater()
{
    // A host's window sizes the editor from inside its own resize, where the framework's client
    // takes no size back from the editor; once that is over, the window hears the editor's size.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<juce::Component> (this)] {
        if (editor == nullptr)
            return;

        if (auto* window = editor->getParentComponent())
            if (window->getWidth() != editor->getWidth() || window->getHeight() != editor->getHeight())
                window->childBoundsChanged (editor.getComponent());
    });
}

void VelorinPluginEditor::timerCallback()
{
    auto* main = getMainComponent();

    if (isVisible() && main != nullptr && main->isVisible())
    {
        stopTimer();
        grabKeyboardFocus();
    }
}
