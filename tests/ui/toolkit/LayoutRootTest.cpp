/*
 * Checks how a layout root ties a tree of sections to a target component through an intermediate
 * layout component. The sections' components become children of that intermediate component, so
 * attaching or detaching moves a single child of the target. Size changes of the target travel
 * down to the content section and its layout callbacks, while pure moves stop before them. The
 * tests count callback runs to tell the two apart, and let targets and roots die in both orders.
 */
#include "ui/toolkit/layout/LayoutRoot.h"

#include <gtest/gtest.h>

using quelmar::Layout::LayoutRoot;
using quelmar::Layout::Section;

TEST (LayoutRoot, AResizeLaysOutAMoveDoesNot)
{
    juce::Component target ("Screen");
    LayoutRoot layout (&target);
    EXPECT_EQ (layout.getLayoutComponent().getName(), "Screen::LayoutComponent");
    EXPECT_EQ (layout.getLayoutComponent().getParentComponent(), &target);
    EXPECT_EQ (layout.getContentRoot()->getName(), "contentRoot");

    auto* content = layout.getContentRoot();
    auto* widget = content->addChildNamed ("w")->setComponent (std::make_unique<juce::Component>());
    int passes = 0;
    content->addLayoutCallback ([&] (Section&) { ++passes; });

    target.setBounds (0, 0, 300, 200);
    EXPECT_EQ (widget->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_EQ (widget->getParentComponent(), &layout.getLayoutComponent());
    // The count is saved rather than compared with a fixed number, because what matters is that
    // the resize ran a pass and that the move below adds none.
    const int afterResize = passes;
    EXPECT_GT (afterResize, 0);

    target.setTopLeftPosition (50, 50);
    EXPECT_EQ (passes, afterResize);

    // Attaching the same target again keeps a single listener: one pass per resize.
    layout.attachTo (&target);
    passes = 0;
    target.setSize (310, 200);
    EXPECT_EQ (passes, 1);

    // Detaching removes the layout component from the target, but the widget stays inside the
    // layout component, so a later attach would bring the whole content along.
    layout.attachTo (nullptr);
    EXPECT_EQ (layout.getLayoutComponent().getParentComponent(), nullptr);
    EXPECT_EQ (widget->getParentComponent(), &layout.getLayoutComponent());
}

TEST (LayoutRoot, NullTargetPlacesNothingAndADeletedTargetDetaches)
{
    LayoutRoot layout (nullptr);
    EXPECT_EQ (layout.getLayoutComponent().getParentComponent(), nullptr);
    EXPECT_NE (layout.getContentRoot(), nullptr);

    {
        // The target dies at the closing brace while the layout is still attached to it, so the
        // check after the block sees what its deletion alone does.
        juce::Component unnamed;
        layout.attachTo (&unnamed);
        EXPECT_EQ (layout.getLayoutComponent().getName(), "::LayoutComponent");
    }
    EXPECT_EQ (layout.getLayoutComponent().getParentComponent(), nullptr);

    // Owned components die with the layout root; a target that outlives it is left clean.
    juce::Component target;
    juce::WeakReference<juce::Component> owned;
    {
        LayoutRoot scoped (&target);
        owned = scoped.getContentRoot()->setComponent (std::make_unique<juce::Component>());
    }
    EXPECT_EQ (owned.get(), nullptr);
    EXPECT_EQ (target.getNumChildComponents(), 0);
}
