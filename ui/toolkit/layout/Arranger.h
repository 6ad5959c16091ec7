#pragma once

#include "ui/toolkit/layout/SizeLimits.h"

#include <juce_graphics/juce_graphics.h>

namespace quelmar::Layout
{
class Section;

/** Places the children of a section. The section passes a copy of its children in order;
    an arranger never changes the section's list and keeps no state between calls.
    Message thread only. */
class ArrangerBase
{
public:
    virtual ~ArrangerBase() = default;

    /** The limits the children need together. */
    virtual SizeLimits getSizeLimits (juce::Array<Section*> children) = 0;

    /** Sets the bounds of the children inside the area. */
    virtual void arrange (juce::Array<Section*> children, juce::Rectangle<int> area) = 0;

    /** The rectangle the children take now. */
    virtual juce::Rectangle<int> getContentBounds (juce::Array<Section*> children) = 0;
};

/** Stacks the children in a column or a row, optionally with spacers between, before and
    after them; shares the length out pixel by pixel within their limits so that sizes end
    as equal as the limits allow, and places each child across the axis by its own
    justification. */
class BasicArranger : public ArrangerBase
{
public:
    enum Orientation { horizontal = 0, vertical = 1 };
    enum Placement { inBetween = 1, before = 2, after = 4, beforeAndAfter = 6, all = 7 };

    BasicArranger (int orientation, juce::Range<int> childSpacerSize, int childSpacerPlacement);

    void setOrientation (int newOrientation) { orientation = newOrientation; }
    int getOrientation() const noexcept { return orientation; }

    /** Spacers take start to max (start, end) along the axis. */
    void setChildSpacerSize (int start, int end);
    void setChildSpacerSize (int size) { setChildSpacerSize (size, size); }
    juce::Range<int> getChildSpacerSize() const noexcept { return childSpacerSize; }

    int getChildSpacerPlacement() const noexcept { return childSpacerPlacement; }
    void setChildSpacerPlacement (int flags) { childSpacerPlacement = flags; }

    SizeLimits getSizeLimits (juce::Array<Section*> children) override;
    void arrange (juce::Array<Section*> children, juce::Rectangle<int> area) override;
    juce::Rectangle<int> getContentBounds (juce::Array<Section*> children) override;

private:
    struct Items;
    bool isVertical() const noexcept { return orientation != horizontal; }

    int orientation;
    juce::Range<int> childSpacerSize;
    int childSpacerPlacement;
};
} // namespace quelmar::Layout
