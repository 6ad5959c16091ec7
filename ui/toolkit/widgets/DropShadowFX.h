#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelmar
{
/** Draws a drop shadow around an owner component: a companion component "Shadow" covering the
    owner's bounds grown by 40 px on every side, kept directly behind the owner in its parent
    (or, for an owner on the desktop, a temporary desktop window that ignores the mouse and
    keys), following the owner's moves, visibility and parent. Deletes the companion when
    destroyed or when the owner goes. Message thread only. */
class DropShadowFX : public juce::ComponentListener
{
public:
    /** Space the companion adds around the owner on every side. */
    static constexpr int margin = 40;

    explicit DropShadowFX (const juce::DropShadow& shadowToDraw);
    ~DropShadowFX() override;

    /** Follows the owner (null detaches). */
    void setOwner (juce::Component* newOwner);
    juce::Component* getOwner() const noexcept { return owner.get(); }

    /** The companion, while there is one. */
    juce::Component* getShadowComponent() const noexcept;

    const juce::DropShadow& getShadow() const noexcept { return shadow; }

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBroughtToFront (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void componentChildrenChanged (juce::Component&) override;

private:
    class Companion;

    void update();
    void dropCompanion();
    void watchParent (juce::Component* parent);

    juce::DropShadow shadow;
    juce::WeakReference<juce::Component> owner;
    juce::WeakReference<juce::Component> watchedParent; // told of z-order changes among the owner's siblings
    std::unique_ptr<Companion> companion;
    bool updating = false;
};
} // namespace quelmar
