#pragma once

class VelorinPlayerInstanceBase;

namespace juce
{
class Component;
}

/**
    The main component as the screens inside it see it: the shell's main component implements
    this next to being a juce::Component, and a screen finds it among its parents with
    findParentMainComponent. Message thread only.
*/
class VelorinMainComponentBase
{
public:
    virtual ~VelorinMainComponentBase() = default;

    /** The player instance this main component shows. */
    virtual VelorinPlayerInstanceBase& getPlayerInstance() = 0;
};

/** The first main component among the component's parents (not the component itself), or null;
    null for a null component. */
VelorinMainComponentBase* findParentMainComponent (const juce::Component* component);
