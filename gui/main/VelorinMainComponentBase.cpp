#include "gui/main/VelorinMainComponentBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

VelorinMainComponentBase* findParentMainComponent (const juce::Component* component)
{
    return component != nullptr ? component->findParentComponentOfClass<VelorinMainComponentBase>() : nullptr;
}
