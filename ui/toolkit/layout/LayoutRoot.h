#pragma once

#include "ui/toolkit/layout/Section.h"

namespace quelmar::Layout
{
/** Connects a section tree to a target component: the tree is laid out over the whole
    target and again whenever the target changes size. Owns the root section "root",
    whose only child is the content root "contentRoot", and a transparent layout
    component covering the target that becomes the parent of every placed component.
    Message thread only. */
class LayoutRoot : public juce::ComponentListener
{
public:
    /** Builds the tree and attaches it to the target (may be null). */
    explicit LayoutRoot (juce::Component* target);
    ~LayoutRoot() override;

    /** Moves the layout to another target, or detaches it with null. The layout component
        keeps its bounds: size it, or wait for the target's next resize. */
    void attachTo (juce::Component* newTarget);

    /** The section under which the owner puts its layout. */
    Section* getContentRoot();

    /** The component that covers the target and holds every placed component. */
    juce::Component& getLayoutComponent() noexcept { return layoutComponent; }

    /** The root section "root". */
    Section& getRootSection() noexcept { return root; }

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

private:
    juce::WeakReference<juce::Component> target;
    Section root { "root" };
    juce::Component layoutComponent;

    JUCE_DECLARE_NON_COPYABLE (LayoutRoot)
};
} // namespace quelmar::Layout
