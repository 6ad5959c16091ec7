/*
 * Draws a shadow around an owner component by keeping a separate companion component directly
 * behind it. The companion is a sibling when the owner has a parent, and a window of its own when
 * the owner is on the desktop. Listener callbacks from the owner and its parent lead to update(),
 * which brings the companion's place, bounds, order and visibility in line with the owner.
 * Changing or losing the owner drops the companion.
 */
#include "ui/toolkit/widgets/DropShadowFX.h"

namespace quelmar
{
class DropShadowFX::Companion : public juce::Component
{
public:
    explicit Companion (DropShadowFX& fx) : juce::Component ("Shadow"), effect (fx)
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
    }

    void paint (juce::Graphics& g) override
    {
        // Undoes the expansion made in update(), so the shadow is cast by a rectangle of the
        // owner's size and the margin leaves room for the blur.
        effect.shadow.drawForRectangle (g, getLocalBounds().reduced (margin));
    }

private:
    DropShadowFX& effect;
};

juce::Component* DropShadowFX::getShadowComponent() const noexcept
{
    return companion.get();
}

DropShadowFX::DropShadowFX (const juce::DropShadow& shadowToDraw) : shadow (shadowToDraw) {}

DropShadowFX::~DropShadowFX()
{
    // Unregisters from owner and parent and removes the companion, so neither keeps a pointer to
    // this object.
    setOwner (nullptr);
}

void DropShadowFX::setOwner (juce::Component* newOwner)
{
    if (auto* old = owner.get())
        old->removeComponentListener (this);

    // Must come before dropCompanion(): deleting the companion changes the parent's children, and
    // a parent still watched would call update() and build a new companion for the old owner.
    watchParent (nullptr);

    dropCompanion();
    owner = newOwner;

    if (newOwner != nullptr)
    {
        newOwner->addComponentListener (this);
        update();
    }
}

void DropShadowFX::watchParent (juce::Component* parent)
{
    // update() calls this every time, so an unchanged parent must cost nothing.
    if (watchedParent.get() == parent)
        return;

    if (auto* old = watchedParent.get())
        old->removeComponentListener (this);

    watchedParent = parent;

    if (parent != nullptr)
        parent->addComponentListener (this);
}

void DropShadowFX::dropCompanion()
{
    if (companion == nullptr)
        return;

    if (companion->isOnDesktop())
        companion->removeFromDesktop();

    companion.reset();
}

void DropShadowFX::update()
{
    auto* o = owner.get();

    if (o == nullptr || updating)
        return;

    // Moving the companion behind the owner tells us again that the owner moved in z-order.
    const juce::ScopedValueSetter<bool> guard (updating, true);

    if (companion == nullptr)
        companion = std::make_unique<Companion> (*this);

    // The parent is watched because a change in sibling order is reported to its listeners, not to
    // the owner's.
    watchParent (o->getParentComponent());

    if (auto* parent = o->getParentComponent())
    {
        if (companion->isOnDesktop())
            companion->removeFromDesktop();

        // Added hidden, so it does not show before its bounds and order are set below.
        if (companion->getParentComponent() != parent)
            parent->addChildComponent (*companion);

        // With a margin of 10, an owner at (20, 30) sized 100 by 50 gives a companion at (10, 20)
        // sized 120 by 70.
        companion->setBounds (o->getBounds().expanded (margin));
        companion->toBehind (o);
        companion->setVisible (o->isVisible());
    }
    else if (o->isOnDesktop())
    {
        if (auto* oldParent = companion->getParentComponent())
            oldParent->removeChildComponent (companion.get());

        // A desktop window is placed in screen coordinates, unlike the sibling case above.
        companion->setBounds (o->getScreenBounds().expanded (margin));

        if (! companion->isOnDesktop())
            companion->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                                     | juce::ComponentPeer::windowIgnoresKeyPresses);

        companion->setVisible (o->isVisible());

        if (o->isVisible())
            companion->toBehind (o);
    }
    else
    {
        // The owner is neither in a parent nor on the desktop: the companion is detached and
        // hidden but kept for the next update().
        if (auto* oldParent = companion->getParentComponent())
            oldParent->removeChildComponent (companion.get());

        if (companion->isOnDesktop())
            companion->removeFromDesktop();

        companion->setVisible (false);
    }
}

void DropShadowFX::componentMovedOrResized (juce::Component& c, bool, bool)
{
    if (&c == owner.get())
        update();
}

void DropShadowFX::componentChildrenChanged (juce::Component& c)
{
    // The owner may have changed places among its siblings.
    if (&c == watchedParent.get())
        update();
}

void DropShadowFX::componentVisibilityChanged (juce::Component& c)
{
    if (&c == owner.get())
        update();
}

void DropShadowFX::componentParentHierarchyChanged (juce::Component& c)
{
    // Covers a move to another parent or to the desktop; update() then switches both the watched
    // parent and the companion's kind.
    if (&c == owner.get())
        update();
}

void DropShadowFX::componentBroughtToFront (juce::Component& c)
{
    if (&c == owner.get())
        update();
}

void DropShadowFX::componentBeingDeleted (juce::Component& c)
{
    c.removeComponentListener (this);

    if (&c == watchedParent.get())
    {
        // Only the pointer is cleared, since the listener is already off. The owner may live on,
        // and its loss of the parent triggers an update() of its own.
        watchedParent = nullptr;
        return;
    }

    // Cleared first, so that callbacks during the cleanup find no owner and update() returns at
    // once.
    owner = nullptr;
    watchParent (nullptr);
    dropCompanion();
}
} // namespace quelmar
