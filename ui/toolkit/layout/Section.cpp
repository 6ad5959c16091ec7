/*
 * Turns one rectangle into positions for the components of a section tree. A pass enters through
 * setBounds, which insets the rectangle, places the section's component and hands the remaining
 * area to the arranger for the children; getSizeLimits reports the room a section needs, from its
 * own limits and its content's. Components hang directly under the root section's component, so
 * visibility and stacking are worked out from the section tree. A section listens to its
 * component: a resize from outside starts a pass, and a deletion elsewhere clears the section's
 * hold on it.
 */
#include "ui/toolkit/layout/Section.h"

#include "ui/toolkit/layout/Arranger.h"

#include <algorithm>
#include <vector>

namespace quelmar::Layout
{
namespace
{
std::unique_ptr<ArrangerBase> makeDefaultArranger()
{
    return std::make_unique<BasicArranger> (BasicArranger::vertical, juce::Range<int> (0, SizeLimits::unlimited), 0);
}

// Inverse of shrunkBy for the same border: (10, 10, 180, 80) grown by 10 on all sides gives (0, 0,
// 200, 100).
juce::Rectangle<int> grownBy (juce::Rectangle<int> r, const juce::BorderSize<int>& border)
{
    return { r.getX() - border.getLeft(), r.getY() - border.getTop(),
             r.getWidth() + border.getLeftAndRight(), r.getHeight() + border.getTopAndBottom() };
}

juce::Rectangle<int> shrunkBy (juce::Rectangle<int> r, const juce::BorderSize<int>& border)
{
    return { r.getX() + border.getLeft(), r.getY() + border.getTop(),
             r.getWidth() - border.getLeftAndRight(), r.getHeight() - border.getTopAndBottom() };
}

// "/a/b/" and "a/b" become the same path, so a leading slash does not mean the root.
juce::String stripSlashes (const juce::String& path)
{
    int start = 0, end = path.length();
    while (start < end && path[start] == '/')
        ++start;
    while (end > start && path[end - 1] == '/')
        --end;
    return path.substring (start, end);
}

// Splits at every "/", keeping the empty tokens between two slashes.
juce::StringArray splitPath (const juce::String& path)
{
    juce::StringArray tokens;
    int start = 0;
    for (;;)
    {
        const int slash = path.indexOfChar (start, '/');
        if (slash < 0)
        {
            tokens.add (path.substring (start));
            return tokens;
        }
        tokens.add (path.substring (start, slash));
        start = slash + 1;
    }
}

juce::String joinFrom (const juce::StringArray& tokens, int first)
{
    return tokens.joinIntoString ("/", first, tokens.size() - first);
}

// Caps a fraction at the whole space: 1.5 becomes 1. Negative values pass through, like the -1 the
// absolute setters store to drop a relative limit.
float fraction (float f)
{
    return std::min (f, 1.0f);
}
} // namespace

Section::Section (const juce::String& sectionName)
    : name (sectionName), arranger (makeDefaultArranger())
{
}

Section::Section (const juce::String& sectionName, juce::Component* componentToOwn)
    : Section (sectionName)
{
    setComponent (componentToOwn, true);
}

Section::Section (const juce::String& sectionName, std::unique_ptr<juce::Component> componentToOwn)
    : Section (sectionName)
{
    setComponent (componentToOwn.release(), true);
}

Section::Section (const juce::String& sectionName, juce::Component& componentNotOwned)
    : Section (sectionName)
{
    setComponent (&componentNotOwned, false);
}

// Unlike the other constructors, this one leaves the arranger null, which getSizeLimits and
// setBounds allow for. The cross dimension's maximum of 0 has to be set after setMaximumSize,
// which would otherwise overwrite it with endSize.
Section::Section (SpacerTag, int startSize, int endSize, bool vertical)
    : name()
{
    setMinimumSize (startSize, startSize);
    setMaximumSize (endSize, endSize);
    if (vertical)
        setMaximumWidth (0);
    else
        setMaximumHeight (0);
    bounds = { 0, 0, startSize, startSize };
}

// Does not unlink the section from its parent, so a section still in a tree is to be deleted
// through removeChild or deleteAllChildren.
Section::~Section()
{
    if (auto* c = getComponent())
    {
        // Listening ends before the delete, so componentBeingDeleted is not called on a section
        // under destruction.
        stopListening();
        if (auto* p = c->getParentComponent())
            p->removeChildComponent (c);
        if (componentOwned)
            delete c;
    }
    else
    {
        stopListening();
    }

    layoutCallbacks.clear();

    for (int i = children.size(); --i >= 0;)
        children.remove (i, true);

    arranger.reset();
}

//==============================================================================
Section* Section::addChild (Section* child)
{
    if (child == nullptr)
        return nullptr;

    // Adding this section or an ancestor below itself would close a loop, and the walks up through
    // parent, as in getRoot, would never end.
    for (auto* s = this; s != nullptr; s = s->parent)
        if (s == child)
            return child;

    if (auto* former = child->parent)
        former->children.removeObject (child, false);

    // The parent link comes first because attachSubtreeComponents finds the root's component
    // through it. The child must be in the list before the pass below, or the arranger would not
    // see it.
    child->parent = this;
    child->attachSubtreeComponents();
    children.add (child);

    // An empty size means that no pass has given this section room yet, so the child waits for the
    // next one. The former parent is not laid out again here.
    if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
        setBounds (bounds);

    return child;
}

Section* Section::addChild (std::unique_ptr<Section> child)
{
    auto* raw = child.get();
    auto* result = addChild (child.release());

    // A refused section (this one or an ancestor) was never the unique pointer's to give.
    jassert (result == raw);
    juce::ignoreUnused (raw);
    return result;
}

Section* Section::addChildNamed (const juce::String& childName)
{
    return addChild (new Section (childName));
}

void Section::removeChild (Section* child, bool removeComponentFromParent, bool deleteChild)
{
    if (child == nullptr)
        return;

    // Detaches the child's own component and not those of sections below it, which stay under the
    // root's component unless the child is deleted.
    if (removeComponentFromParent)
        if (auto* c = child->getComponent())
            if (auto* p = c->getParentComponent())
                p->removeChildComponent (c);

    if (children.contains (child))
    {
        children.removeObject (child, false);
        child->parent = nullptr;

        if (deleteChild)
            delete child;
    }

    if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
        setBounds (bounds);
}

void Section::deleteAllChildren()
{
    for (int i = children.size(); --i >= 0;)
        children.remove (i, true);
}

juce::Array<Section*> Section::getChildren() const
{
    juce::Array<Section*> copy;
    copy.addArray (children.begin(), children.size());
    return copy;
}

Section* Section::getRoot()
{
    auto* s = this;
    while (s->parent != nullptr)
        s = s->parent;
    return s;
}

juce::String Section::getPath() const
{
    if (parent == nullptr)
        return {};

    // The root's name is left out: with root r, child a and grandchild b, b gives "a/b" and a
    // gives just "a", as the empty parent path adds no slash.
    const auto parentPath = parent->getPath();
    return parentPath.isEmpty() ? name : parentPath + "/" + name;
}

Section* Section::findSection (const juce::String& path)
{
    const auto stripped = stripSlashes (path);

    if (stripped.isEmpty())
        return this;

    return findSection (splitPath (stripped), 0);
}

Section* Section::findSection (const juce::StringArray& tokens, int first)
{
    const int remaining = tokens.size() - first;

    if (remaining <= 0)
        return this;

    if (remaining == 2 && tokens[first] == "*" && tokens[first + 1] == name)
        return this;

    // The rest goes back to the string form: "../a/b" continues at the parent with "a/b", and ".."
    // alone leaves an empty path, which is the parent itself. Going above the root gives null.
    if (tokens[first] == "..")
        return parent != nullptr ? parent->findSection (joinFrom (tokens, first + 1)) : nullptr;

    if (tokens[first] == "*")
    {
        const auto wanted = remaining > 1 ? tokens[first + 1] : juce::String();

        // Searches depth first in child order. A child with the wanted name is followed at once
        // and its result returned, even when null, without trying its later siblings. Other
        // children are searched with the same tokens, so the "*" spans any number of levels.
        for (auto* child : children)
        {
            if (child->name == wanted)
                return child->findSection (tokens, std::min (first + 2, tokens.size()));

            if (auto* found = child->findSection (tokens, first))
                return found;
        }
        return nullptr;
    }

    // Among children of the same name the first is taken, even when the rest of the path fails
    // below it.
    for (auto* child : children)
        if (child->name == tokens[first])
            return child->findSection (tokens, first + 1);

    return nullptr;
}

Section* Section::getSection (const juce::String& path)
{
    if (auto* found = findSection (path))
        return found;

    juce::String message = "quelmar::Layout::Section: path '" + path + "' could not be found";
    if (parent != nullptr)
        message << ", starting from '" << getPath() << "'";
    juce::Logger::outputDebugString (message + "!");
    return nullptr;
}

void Section::applyMarkup (const juce::String& markup, const std::map<std::string, std::string>& constants)
{
    applyMarkupText (markup.toStdString(), constants);
}

//==============================================================================
juce::Component* Section::setComponent (juce::Component* newComponent, bool owned)
{
    // Ownership is read before releaseComponent clears it, because the deletion at the end depends
    // on it.
    const bool previousOwned = componentOwned;
    auto* previous = releaseComponent();

    component = newComponent;

    if (newComponent != nullptr)
    {
        // Placed before the listener is added, so this resize does not start a pass through
        // componentMovedOrResized.
        newComponent->setBounds (shrunkBy (shrunkBy (bounds, margin), componentBorder));

        if (listenedComponent != newComponent)
        {
            // Listening has to start before attachSubtreeComponents, which makes the component
            // visible as it adds it; componentParentHierarchyChanged then restores the section's
            // effective visibility.
            newComponent->addComponentListener (this);
            listenedComponent = newComponent;
        }

        componentOwned = owned;
        attachSubtreeComponents();

        juce::Array<juce::Component*> yields;
        applyZOrder (yields);
    }

    // The old component goes last, already without parent or listener. Passing the current
    // component again does not delete it, so a caller can change its ownership that way.
    if (previousOwned && previous != newComponent)
        delete previous;

    return newComponent;
}

// The caller has to delete the component if the section owned it. Listening stops while the weak
// reference is still set, because stopListening compares against it.
juce::Component* Section::releaseComponent()
{
    auto* c = getComponent();
    stopListening();
    component = nullptr;
    componentOwned = false;

    if (c != nullptr)
        if (auto* p = c->getParentComponent())
            p->removeChildComponent (c);

    return c;
}

juce::Component* Section::getComponent() const noexcept
{
    return component.get();
}

Section* Section::findSectionForComponent (const juce::Component* componentToFind)
{
    if (componentToFind == nullptr)
        return nullptr;

    if (getComponent() == componentToFind)
        return this;

    for (auto* child : children)
        if (auto* found = child->findSectionForComponent (componentToFind))
            return found;

    return nullptr;
}

void Section::setComponentBorder (const juce::BorderSize<int>& border)
{
    componentBorder = border;
}

void Section::setComponentBorder (int allSides)
{
    componentBorder = juce::BorderSize<int> (allSides);
}

void Section::stopListening()
{
    if (listenedComponent != nullptr)
    {
        // The weak reference tells whether the component still exists.
        if (auto* c = getComponent(); c == listenedComponent)
            c->removeComponentListener (this);
        listenedComponent = nullptr;
    }
}

// The root's own component stays where it is. Below a root without a component nothing is
// attached; setComponent on the root later runs this again for the whole tree.
void Section::attachSubtreeComponents()
{
    if (parent != nullptr)
    {
        auto* c = getComponent();
        auto* rootComponent = parent->getRoot()->getComponent();

        if (c != nullptr && rootComponent != nullptr && c->getParentComponent() != rootComponent)
        {
            c->setVisible (true);
            rootComponent->addChildComponent (c);
        }
    }

    for (auto* child : children)
        child->attachSubtreeComponents();
}

// Works from the leaves up, putting a section's component behind those of its subtree. yields
// receives the section's own component or, when it has none, what its children yielded, so
// sections without a component do not interrupt the ordering.
void Section::applyZOrder (juce::Array<juce::Component*>& yields)
{
    juce::Array<juce::Component*> childYields;
    for (auto* child : children)
        child->applyZOrder (childYields);

    auto* c = getComponent();
    if (c == nullptr)
    {
        yields.addArray (childYields);
        return;
    }

    if (! childYields.isEmpty())
    {
        // A lower index under the parent is further back, so the first after sorting is the
        // rearmost. With child components at 2, 5 and 7, c goes just behind the one at 2 and is
        // thereby behind all three.
        std::stable_sort (childYields.begin(), childYields.end(), [] (juce::Component* a, juce::Component* b)
        {
            auto index = [] (juce::Component* x)
            {
                auto* p = x->getParentComponent();
                return p != nullptr ? p->getIndexOfChildComponent (x) : -1;
            };
            return index (a) < index (b);
        });
        c->toBehind (childYields.getFirst());
    }

    yields.add (c);
}

//==============================================================================
void Section::setVisibility (Visibility newVisibility)
{
    // Shows or hides the components at once but starts no layout: the room of a collapsed section
    // is given up or taken back at the next pass.
    if (newVisibility != visibility)
    {
        visibility = newVisibility;
        updateComponentVisibility();
    }
}

Visibility Section::getEffectiveVisibility() const
{
    // The nearest value wins: a visible section below a collapsed one reports collapsed, while a
    // section with a non-visible value of its own reports that, whatever its ancestors have.
    for (auto* s = this; s != nullptr; s = s->parent)
        if (s->visibility != Visibility::visible)
            return s->visibility;

    return Visibility::visible;
}

void Section::updateComponentVisibility()
{
    if (auto* c = getComponent())
        c->setVisible (isEffectivelyVisible());

    for (auto* child : children)
        child->updateComponentVisibility();
}

//==============================================================================
void Section::setMinimum (SizeLimits::Dimension d, int value) { limits.setMinimum (d, value); }
void Section::setMaximum (SizeLimits::Dimension d, int value) { limits.setMaximum (d, value); }

// With the content flags off, getSizeLimits uses these limits even when there are children. The
// relative limits go back to -1 so that no earlier fraction stays in force.
void Section::setSize (int w, int h)
{
    setMinimum (SizeLimits::width, w);
    setMaximum (SizeLimits::width, w);
    setMinimum (SizeLimits::height, h);
    setMaximum (SizeLimits::height, h);
    limits.minRelativeWidth = limits.maxRelativeWidth = limits.minRelativeHeight = limits.maxRelativeHeight = -1.0f;
    setContentFlags (false);
}

void Section::setMinimumSize (int w, int h)
{
    setMinimum (SizeLimits::width, w);
    setMinimum (SizeLimits::height, h);
    limits.minRelativeWidth = limits.minRelativeHeight = -1.0f;
    setContentFlags (false);
}

void Section::setMaximumSize (int w, int h)
{
    setMaximum (SizeLimits::width, w);
    setMaximum (SizeLimits::height, h);
    limits.maxRelativeWidth = limits.maxRelativeHeight = -1.0f;
    setContentFlags (false);
}

void Section::setRelativeSize (float fw, float fh)
{
    limits.minRelativeWidth = limits.maxRelativeWidth = fraction (fw);
    limits.minRelativeHeight = limits.maxRelativeHeight = fraction (fh);
    setContentFlags (false);
}

void Section::setMinimumRelativeSize (float fw, float fh)
{
    limits.minRelativeWidth = fraction (fw);
    limits.minRelativeHeight = fraction (fh);
    setContentFlags (false);
}

void Section::setMaximumRelativeSize (float fw, float fh)
{
    limits.maxRelativeWidth = fraction (fw);
    limits.maxRelativeHeight = fraction (fh);
    setContentFlags (false);
}

void Section::setHeight (int h)
{
    setMinimum (SizeLimits::height, h);
    setMaximum (SizeLimits::height, h);
    limits.minRelativeHeight = limits.maxRelativeHeight = -1.0f;
    setContentFlags (false);
}

void Section::setMinimumHeight (int h)
{
    setMinimum (SizeLimits::height, h);
    limits.minRelativeHeight = -1.0f;
    setContentFlags (false);
}

void Section::setMaximumHeight (int h)
{
    setMaximum (SizeLimits::height, h);
    limits.maxRelativeHeight = -1.0f;
    setContentFlags (false);
}

void Section::setRelativeHeight (float f)
{
    limits.minRelativeHeight = limits.maxRelativeHeight = fraction (f);
    setContentFlags (false);
}

void Section::setMinimumRelativeHeight (float f)
{
    limits.minRelativeHeight = fraction (f);
    setContentFlags (false);
}

void Section::setMaximumRelativeHeight (float f)
{
    limits.maxRelativeHeight = fraction (f);
    setContentFlags (false);
}

void Section::setWidth (int w)
{
    setMinimum (SizeLimits::width, w);
    setMaximum (SizeLimits::width, w);
    limits.minRelativeWidth = limits.maxRelativeWidth = -1.0f;
    setContentFlags (true);
}

void Section::setMinimumWidth (int w)
{
    setMinimum (SizeLimits::width, w);
    limits.minRelativeWidth = -1.0f;
    setContentFlags (true);
}

void Section::setMaximumWidth (int w)
{
    setMaximum (SizeLimits::width, w);
    limits.maxRelativeWidth = -1.0f;
    setContentFlags (true);
}

void Section::setRelativeWidth (float f)
{
    limits.minRelativeWidth = limits.maxRelativeWidth = fraction (f);
    setContentFlags (true);
}

void Section::setMinimumRelativeWidth (float f)
{
    limits.minRelativeWidth = fraction (f);
    setContentFlags (true);
}

void Section::setMaximumRelativeWidth (float f)
{
    limits.maxRelativeWidth = fraction (f);
    setContentFlags (true);
}

void Section::setSizeFromContent (bool enabled)
{
    setContentFlags (enabled);
}

void Section::setSizeFromContent (bool enabled, int dimension)
{
    if (dimension == 0)
        widthFromContent = enabled;
    else
        heightFromContent = enabled;
}

//==============================================================================
void Section::setArranger (std::unique_ptr<ArrangerBase> newArranger)
{
    arranger = std::move (newArranger);
}

void Section::arrangeVertically (int spacerSize, int placement)
{
    arranger = std::make_unique<BasicArranger> (BasicArranger::vertical, juce::Range<int> (spacerSize, spacerSize), placement);
}

void Section::arrangeHorizontally (int spacerSize, int placement)
{
    arranger = std::make_unique<BasicArranger> (BasicArranger::horizontal, juce::Range<int> (spacerSize, spacerSize), placement);
}

void Section::arrangeVerticallyWithPlacement (int placement)
{
    arranger = std::make_unique<BasicArranger> (BasicArranger::vertical, juce::Range<int> (0, SizeLimits::unlimited), placement);
}

void Section::arrangeHorizontallyWithPlacement (int placement)
{
    arranger = std::make_unique<BasicArranger> (BasicArranger::horizontal, juce::Range<int> (0, SizeLimits::unlimited), placement);
}

//==============================================================================
SizeLimits Section::getSizeLimits()
{
    // Returns before the margin is added, so a collapsed section does not claim room for its
    // margin either.
    if (getEffectiveVisibility() == Visibility::collapsed)
        return SizeLimits::zero();

    SizeLimits result = limits;

    // Without children or an arranger there is no content to measure, and the section's own limits
    // stand even with the flags on.
    if ((widthFromContent || heightFromContent) && arranger != nullptr && ! children.isEmpty())
    {
        auto content = arranger->getSizeLimits (getChildren());
        content.grow (padding);

        auto combine = [] (bool fromContent, int ownMin, int ownMax, int contentMin, int contentMax, int& min, int& max)
        {
            if (fromContent)
            {
                // An own minimum raises the content's and an own maximum caps it, with the smaller
                // maximum winning over the minimum. Own 100 to 200 with content 50 to 150 gives
                // 100 to 150; own 100 to 200 with content 40 to 60 gives 60 to 60.
                if (ownMin > contentMin || ownMax < contentMax)
                {
                    min = std::min (std::max (ownMin, contentMin), std::min (ownMax, contentMax));
                    max = std::min (ownMax, contentMax);
                }
                else
                {
                    min = contentMin;
                    max = contentMax;
                }
            }
            else
            {
                // The dimension not sized from content keeps its own limits, with the minimum held
                // between 0 and the maximum.
                max = std::min (ownMax, (int) SizeLimits::unlimited);
                min = std::min (std::max (ownMin, 0), max);
            }
        };

        combine (widthFromContent, limits.minWidth, limits.maxWidth, content.minWidth, content.maxWidth,
                 result.minWidth, result.maxWidth);
        combine (heightFromContent, limits.minHeight, limits.maxHeight, content.minHeight, content.maxHeight,
                 result.minHeight, result.maxHeight);
        result.minRelativeWidth = result.maxRelativeWidth = result.minRelativeHeight = result.maxRelativeHeight = -1.0f;
    }

    result.grow (margin);
    return result;
}

// Insets from the outside in: the margin first, then the component border for the component or the
// padding for the children. (0, 0, 200, 100) with margin 10, border 5 and padding 20 puts the
// component at (15, 15, 170, 70) and offers the children (30, 30, 140, 40).
void Section::setBounds (juce::Rectangle<int> newBounds)
{
    auto runCallbacks = [this]
    {
        // Ids first: a callback may add or remove callbacks of this section.
        std::vector<int> ids;
        ids.reserve (layoutCallbacks.size());
        for (auto& entry : layoutCallbacks)
            ids.push_back (entry.first);

        // A callback removed by an earlier one is skipped, and one added during the run waits for
        // the next pass.
        for (auto id : ids)
        {
            auto found = layoutCallbacks.find (id);
            if (found == layoutCallbacks.end() || ! found->second)
                continue;

            // The copy keeps the function alive when the callback removes itself.
            auto callback = found->second;
            callback (*this);
        }
    };

    // Keeps the position but records an empty size, so addChild and removeChild start no pass
    // here. The component and children keep their bounds, and the callbacks still run.
    if (getEffectiveVisibility() == Visibility::collapsed)
    {
        bounds = { newBounds.getX(), newBounds.getY(), 0, 0 };
        runCallbacks();
        return;
    }

    bounds = newBounds;
    const auto inner = shrunkBy (newBounds, margin);

    if (auto* c = getComponent())
    {
        c->setVisible (isEffectivelyVisible());
        const auto target = shrunkBy (inner, componentBorder);
        // A size change here comes back through componentMovedOrResized and runs a nested pass.
        // That pass finds the component already at its target, so the nesting ends there.
        if (c->getBounds() != target)
            c->setBounds (target);
    }

    if (arranger != nullptr)
    {
        const auto area = children.isEmpty() ? inner : shrunkBy (inner, padding);
        arranger->arrange (getChildren(), area);
    }

    runCallbacks();
}

juce::Rectangle<int> Section::getCurrentBounds()
{
    if (children.isEmpty())
        return { 0, 0, bounds.getWidth(), bounds.getHeight() };

    auto result = juce::Rectangle<int> (0, 0, bounds.getWidth(), bounds.getHeight());
    if (arranger != nullptr)
        result = grownBy (arranger->getContentBounds (getChildren()), margin);

    return grownBy (result, padding);
}

void Section::relayout()
{
    if (auto* c = getComponent())
    {
        setBounds (c->getBounds());
        return;
    }

    const auto current = getCurrentBounds();
    setBounds ({ bounds.getX(), bounds.getY(), current.getWidth(), current.getHeight() });
}

// Ids count up and are not reused, so removing by an old id cannot hit a newer callback. The map's
// key order makes callbacks run in the order they were added.
int Section::addLayoutCallback (LayoutCallback callback)
{
    layoutCallbacks[++nextCallbackId] = std::move (callback);
    return nextCallbackId;
}

void Section::removeLayoutCallback (int id)
{
    layoutCallbacks.erase (id);
}

//==============================================================================
void Section::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    // A plain move is ignored. Growing undoes the insets of setBounds: a component resized to 170
    // by 70, with border 5 and margin 10, gives a section of 200 by 100.
    if (wasResized && &c == getComponent())
        setBounds (grownBy (grownBy (c.getBounds(), componentBorder), margin));
}

void Section::componentParentHierarchyChanged (juce::Component& c)
{
    // Overrides the setVisible (true) of attachSubtreeComponents when the section is not
    // effectively visible. Losing the parent changes nothing.
    if (&c == getComponent() && c.getParentComponent() != nullptr)
        c.setVisible (isEffectivelyVisible());
}

// Handles deletion by something other than this section, which stops listening before its own
// deletes. Clearing the ownership keeps the destructor from deleting the component a second time.
void Section::componentBeingDeleted (juce::Component& c)
{
    if (&c == listenedComponent)
    {
        c.removeComponentListener (this);
        listenedComponent = nullptr;
        component = nullptr;
        componentOwned = false;
    }
}
} // namespace quelmar::Layout
