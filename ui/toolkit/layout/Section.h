#pragma once

#include "ui/toolkit/layout/SizeLimits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quelmar::Layout
{
class ArrangerBase;
class Section;

/** Called after each layout pass of the section it was added to. */
using LayoutCallback = std::function<void (Section&)>;

/** One node of a layout tree: a name, size limits (absolute and relative to the space
    the parent offers), margin, padding, a justification inside the parent's cell, a
    visibility, an optional component it places, an arranger that places its children,
    and layout callbacks.

    All bounds are in the coordinates of the root section's component; every component of
    a tree becomes a direct child of that component. Setters never lay out again: a pass
    runs when the root's component is resized, on relayout, when a child is added to or
    removed from a laid-out section, and at the end of markup.

    Message thread only; nothing is locked. */
class Section : public juce::ComponentListener
{
public:
    /** Creates a section with default limits, a vertical arranger and no component. */
    explicit Section (const juce::String& name);

    /** Creates a section that takes the component over (deletes it). */
    Section (const juce::String& name, juce::Component* componentToOwn);

    /** Creates a section that takes the component over (deletes it). */
    Section (const juce::String& name, std::unique_ptr<juce::Component> componentToOwn);

    /** Creates a section that places a component which stays the caller's. */
    Section (const juce::String& name, juce::Component& componentNotOwned);

    ~Section() override;

    //==============================================================================
    /** Takes the section over, lays this section out again when it has a size, and returns
        it. A section that still has another parent is detached from it first; this section
        or one of its ancestors is returned unchanged and nothing is added. */
    Section* addChild (Section* child);

    /** Takes the section over as addChild does. */
    Section* addChild (std::unique_ptr<Section> child);

    /** Creates a child section with that name and adds it. */
    Section* addChildNamed (const juce::String& childName);

    /** Removes the child (and, when asked, its own component from its parent component),
        deletes it when asked, then lays this section out again when it has a size. A child
        removed without deletion is the caller's and has no parent any more. */
    void removeChild (Section* child, bool removeComponentFromParent, bool deleteChild = false);

    /** Removes and deletes every child, the last first; no new layout. */
    void deleteAllChildren();

    juce::Array<Section*> getChildren() const;
    int getNumChildren() const noexcept { return children.size(); }
    const juce::String& getName() const noexcept { return name; }
    Section* getParent() const noexcept { return parent; }

    /** The topmost ancestor, or this section. */
    Section* getRoot();

    /** Names from the root's child down to this section joined with "/"; empty for a root. */
    juce::String getPath() const;

    /** The section at a "/"-separated path ("" this, ".." the parent, "*" any depth), or null. */
    Section* findSection (const juce::String& path);

    /** As findSection, and writes a debug line when nothing is found. */
    Section* getSection (const juce::String& path);

    /** Builds child sections from layout markup; problems go to the debug output. */
    void applyMarkup (const juce::String& markup, const std::map<std::string, std::string>& constants);

    /** applyMarkup for UTF-8 text. */
    void applyMarkupText (const std::string& markup, const std::map<std::string, std::string>& constants);

    //==============================================================================
    /** Places the component (deleting it later when owned), releasing the previous one, and
        returns it. */
    juce::Component* setComponent (juce::Component* newComponent, bool owned = false);

    /** Takes the component over and returns it as its own type. */
    template <typename ComponentType>
    ComponentType* setComponent (std::unique_ptr<ComponentType> newComponent)
    {
        return static_cast<ComponentType*> (setComponent (newComponent.release(), true));
    }

    /** Whether the section deletes its component. */
    bool isComponentOwned() const noexcept { return componentOwned && getComponent() != nullptr; }

    /** Gives the component back to the caller: no longer placed, listened to or owned. */
    juce::Component* releaseComponent();

    /** The placed component; null when there is none or it was deleted elsewhere. */
    juce::Component* getComponent() const noexcept;

    /** This section when it holds the component, else the first section below that does. */
    Section* findSectionForComponent (const juce::Component* componentToFind);

    /** Inset of the component inside the margin; takes effect at the next pass. */
    void setComponentBorder (const juce::BorderSize<int>& border);
    void setComponentBorder (int allSides);
    const juce::BorderSize<int>& getComponentBorder() const noexcept { return componentBorder; }

    //==============================================================================
    void setVisibility (Visibility newVisibility);
    Visibility getVisibility() const noexcept { return visibility; }

    /** The first value other than visible from this section up through its ancestors. */
    Visibility getEffectiveVisibility() const;
    bool isEffectivelyVisible() const { return getEffectiveVisibility() == Visibility::visible; }

    /** Shows each component of the subtree exactly when its section is effectively visible. */
    void updateComponentVisibility();

    //==============================================================================
    void setSize (int w, int h);
    void setMinimumSize (int w, int h);
    void setMaximumSize (int w, int h);
    void setRelativeSize (float fw, float fh);
    void setMinimumRelativeSize (float fw, float fh);
    void setMaximumRelativeSize (float fw, float fh);
    void setHeight (int h);
    void setMinimumHeight (int h);
    void setMaximumHeight (int h);
    void setRelativeHeight (float f);
    void setMinimumRelativeHeight (float f);
    void setMaximumRelativeHeight (float f);
    void setWidth (int w);
    void setMinimumWidth (int w);
    void setMaximumWidth (int w);
    void setRelativeWidth (float f);
    void setMinimumRelativeWidth (float f);
    void setMaximumRelativeWidth (float f);

    /** Whether the width and height limits come from the children. */
    void setSizeFromContent (bool enabled);

    /** The same for one dimension: 0 width, 1 height. */
    void setSizeFromContent (bool enabled, int dimension);
    bool isWidthFromContent() const noexcept { return widthFromContent; }
    bool isHeightFromContent() const noexcept { return heightFromContent; }

    /** The section's own limits, margin excluded. */
    const SizeLimits& getLimits() const noexcept { return limits; }
    SizeLimits& getLimits() noexcept { return limits; }

    void setMargin (const juce::BorderSize<int>& newMargin) { margin = newMargin; }
    void setMargin (int allSides) { margin = juce::BorderSize<int> (allSides); }
    const juce::BorderSize<int>& getMargin() const noexcept { return margin; }

    void setPadding (const juce::BorderSize<int>& newPadding) { padding = newPadding; }
    void setPadding (int allSides) { padding = juce::BorderSize<int> (allSides); }
    const juce::BorderSize<int>& getPadding() const noexcept { return padding; }

    /** Flags of juce::Justification: where the parent's arranger puts the section in its cell. */
    void setJustification (int flags) { justification = flags; }
    int getJustification() const noexcept { return justification; }

    //==============================================================================
    /** Replaces (and deletes) the arranger; null leaves the children unplaced. */
    void setArranger (std::unique_ptr<ArrangerBase> newArranger);
    ArrangerBase* getArranger() const noexcept { return arranger.get(); }

    /** A column or row with spacers of a fixed size at the given placement flags. */
    void arrangeVertically (int spacerSize, int placement);
    void arrangeHorizontally (int spacerSize, int placement);

    /** A column or row whose spacers take free space like children. */
    void arrangeVerticallyWithPlacement (int placement);
    void arrangeHorizontallyWithPlacement (int placement);

    //==============================================================================
    /** The limits the section needs in its parent, margin included. */
    SizeLimits getSizeLimits();

    /** One layout pass of the section and its subtree. */
    void setBounds (juce::Rectangle<int> newBounds);

    /** The rectangle last given by setBounds. */
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }

    /** The size the section's content takes now (from the last pass, not the limits). */
    juce::Rectangle<int> getCurrentBounds();

    /** Lays the section out again: over its component's bounds, or at its position with
        its current content size. */
    void relayout();

    /** Adds a callback run after each pass of this section; returns its id (1, 2, ...). */
    int addLayoutCallback (LayoutCallback callback);

    /** Removes the callback with that id; nothing when there is none. */
    void removeLayoutCallback (int id);

    //==============================================================================
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

private:
    struct SpacerTag {};
    Section (SpacerTag, int startSize, int endSize, bool vertical);
    friend class BasicArranger;

    Section* findSection (const juce::StringArray& tokens, int first);
    void attachSubtreeComponents();
    void applyZOrder (juce::Array<juce::Component*>& yields);
    void stopListening();
    void setMinimum (SizeLimits::Dimension, int value);
    void setMaximum (SizeLimits::Dimension, int value);
    void setContentFlags (bool value) { widthFromContent = heightFromContent = value; }

    juce::String name;
    SizeLimits limits;
    juce::BorderSize<int> padding, margin;
    juce::Rectangle<int> bounds;
    std::unique_ptr<ArrangerBase> arranger;
    int justification = juce::Justification::centred;
    bool widthFromContent = true, heightFromContent = true;
    Visibility visibility = Visibility::visible;
    Section* parent = nullptr;
    juce::OwnedArray<Section> children;
    juce::WeakReference<juce::Component> component;
    juce::Component* listenedComponent = nullptr;
    juce::BorderSize<int> componentBorder;
    bool componentOwned = false;
    int nextCallbackId = 0;
    std::map<int, LayoutCallback> layoutCallbacks;

    JUCE_DECLARE_NON_COPYABLE (Section)
};
} // namespace quelmar::Layout
