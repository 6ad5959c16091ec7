/*
 * Finds the main component above a given component and supplies the default way of running a
 * dialog modally inside it.
 */
#include "gui/main/VelorinMainComponentBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

VelorinMainComponentBase* findParentMainComponent (const juce::Component* component)
{
    return component != nullptr ? component->findParentComponentOfClass<VelorinMainComponentBase>() : nullptr;
}

int VelorinMainComponentBase::showModalDialog (juce::Component& dialog)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // The interface does not derive from juce::Component, so the cast looks for the component side
    // of the implementing object.
    auto* self = dynamic_cast<juce::Component*> (this);

    if (self != nullptr)
    {
        self->addAndMakeVisible (dialog);
        dialog.setBounds (self->getLocalBounds());
    }

    dialog.toFront (true);
    const int result = dialog.runModalLoop();

    if (self != nullptr)
        self->removeChildComponent (&dialog);

    return result;
}
