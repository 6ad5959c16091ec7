/*
 * Keeps a layout component at the size of its target by listening to the target's resizes. The
 * constructor builds the section tree before attaching, attachTo leaves the old target before it
 * joins the new one, and the destructor detaches so that no target keeps this object as a
 * listener.
 */
#include "ui/toolkit/layout/LayoutRoot.h"

namespace quelmar::Layout
{
LayoutRoot::LayoutRoot (juce::Component* newTarget)
{
    layoutComponent.setInterceptsMouseClicks (false, true);
    root.setComponent (&layoutComponent, false);
    root.addChildNamed ("contentRoot");
    attachTo (newTarget);
}

LayoutRoot::~LayoutRoot()
{
    attachTo (nullptr);
}

void LayoutRoot::attachTo (juce::Component* newTarget)
{
    // The weak reference reads null once the target is deleted, so there is nothing left to detach
    // from.
    if (auto* old = target.get())
    {
        old->removeChildComponent (&layoutComponent);
        old->removeComponentListener (this);
    }
    target = nullptr;

    target = newTarget;

    if (newTarget != nullptr)
    {
        layoutComponent.setVisible (true);
        newTarget->addChildComponent (layoutComponent);
        newTarget->addComponentListener (this);
        layoutComponent.setName (newTarget->getName() + "::LayoutComponent");
    }
}

Section* LayoutRoot::getContentRoot()
{
    return root.getSection ("contentRoot");
}

void LayoutRoot::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    if (wasResized && &c == target.get())
        layoutComponent.setBounds (0, 0, c.getWidth(), c.getHeight());
}
} // namespace quelmar::Layout
