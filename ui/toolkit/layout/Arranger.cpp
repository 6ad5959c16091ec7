/*
 * Stacks a section's children along one axis and sizes them within their limits. Each of the three
 * operations builds a temporary item list in which spacer sections stand among the children, so
 * that spacers take part in the sums and the sharing like a child. arrange asks getSizeLimits for
 * the group's range, spreads the area's length over the items and sets the children's bounds. It
 * works on the children's limits in place and restores them before it returns.
 */
#include "ui/toolkit/layout/Arranger.h"

#include "ui/toolkit/layout/Section.h"

#include <vector>

namespace quelmar::Layout
{
/** The children of one call with the spacers the placement flags ask for. The spacers
    live as long as the call. */
struct BasicArranger::Items
{
    // The order of insertion matters. Positions between children are indexes into the original
    // list, so they are filled from the back, and the leading spacer, which shifts everything by
    // one, comes last. With children A, B (collapsed) and C and all three flags, the list becomes
    // spacer, A, B, spacer, C, spacer.
    Items (const BasicArranger& owner, const juce::Array<Section*>& children)
    {
        const auto placement = owner.childSpacerPlacement;
        const auto spacerSize = owner.childSpacerSize;
        const bool column = owner.isVertical();

        auto makeSpacer = [&]
        {
            spacers.emplace_back (new Section (Section::SpacerTag(), spacerSize.getStart(), spacerSize.getEnd(), column));
            return spacers.back().get();
        };

        list.reserve ((size_t) children.size() * 2 + 2);
        for (auto* child : children)
            list.push_back (child);

        if ((placement & after) != 0)
            list.push_back (makeSpacer());

        if ((placement & inBetween) != 0)
            for (int i = children.size(); --i >= 1;)
                if (children.getUnchecked (i)->getEffectiveVisibility() != Visibility::collapsed)
                    list.insert (list.begin() + i, makeSpacer());

        if ((placement & before) != 0)
            list.insert (list.begin(), makeSpacer());
    }

    bool isSpacer (const Section* s) const
    {
        for (auto& spacer : spacers)
            if (spacer.get() == s)
                return true;
        return false;
    }

    std::vector<Section*> list;
    std::vector<std::unique_ptr<Section>> spacers;
};

BasicArranger::BasicArranger (int newOrientation, juce::Range<int> spacerSize, int placement)
    : orientation (newOrientation), childSpacerPlacement (placement)
{
    setChildSpacerSize (spacerSize.getStart(), spacerSize.getEnd());
}

void BasicArranger::setChildSpacerSize (int start, int end)
{
    childSpacerSize = { start, std::max (start, end) };
}

// Along the axis the limits add up; across it the largest minimum and the largest maximum count.
// In a column without spacers, children of height 20 to 50 and 30 to 60 and of width 80 to 100 and
// 90 to 95 need a height of 50 to 110 and a width of 90 to 100.
SizeLimits BasicArranger::getSizeLimits (juce::Array<Section*> children)
{
    Items items (*this, children);
    const bool column = isVertical();

    long long mainMin = 0, mainMax = 0;
    int crossMin = 0, crossMax = 0;

    for (auto* item : items.list)
    {
        const auto l = item->getSizeLimits();
        const int itemMainMin = column ? l.minHeight : l.minWidth;
        const int itemMainMax = column ? l.maxHeight : l.maxWidth;
        const int itemCrossMin = column ? l.minWidth : l.minHeight;
        const int itemCrossMax = column ? l.maxWidth : l.maxHeight;

        mainMin += itemMainMin;
        mainMax = std::min (mainMax + itemMainMax, (long long) SizeLimits::unlimited);
        crossMin = std::max (crossMin, itemCrossMin);
        crossMax = std::max (crossMax, itemCrossMax);
    }

    // A sum of minima beyond the int range only comes from absurd limits; it saturates.
    const int mainMinimum = (int) std::min (mainMin, (long long) std::numeric_limits<int>::max() / 2);
    const int mainMaximum = std::max (mainMinimum, (int) mainMax);
    crossMax = std::max (crossMin, crossMax);

    auto result = SizeLimits::zero();
    result.declaredMaxWidth = result.declaredMaxHeight = 0;
    (column ? result.minHeight : result.minWidth) = mainMinimum;
    (column ? result.maxHeight : result.maxWidth) = mainMaximum;
    (column ? result.minWidth : result.minHeight) = crossMin;
    (column ? result.maxWidth : result.maxHeight) = crossMax;
    return result;
}

void BasicArranger::arrange (juce::Array<Section*> children, juce::Rectangle<int> area)
{
    if (children.isEmpty())
        return;

    Items items (*this, children);
    const auto n = items.list.size();
    const bool column = isVertical();

    // This has to come before any limits are read, since the group's range and the items' own
    // limits below both depend on it.
    for (auto* item : items.list)
        item->limits.applyRelative (area.getWidth(), area.getHeight());

    const auto group = getSizeLimits (children);
    // A minimum wins over the area, so children may reach past its end: with a group range of 120
    // to 200, a length of 100 gives 120 and one of 300 gives 200.
    auto target = [] (int length, int min, int max) { return length < min ? min : std::min (length, max); };
    const int targetWidth = target (area.getWidth(), group.minWidth, group.maxWidth);
    const int targetHeight = target (area.getHeight(), group.minHeight, group.maxHeight);
    const int mainTarget = column ? targetHeight : targetWidth;
    const int crossTarget = column ? targetWidth : targetHeight;

    std::vector<SizeLimits> itemLimits (n);
    std::vector<int> size (n), floor (n), ceiling (n);
    std::vector<char> candidate (n, 1);
    long long sum = 0;

    for (size_t i = 0; i < n; ++i)
    {
        itemLimits[i] = items.list[i]->getSizeLimits();
        floor[i] = column ? itemLimits[i].minHeight : itemLimits[i].minWidth;
        ceiling[i] = column ? itemLimits[i].maxHeight : itemLimits[i].maxWidth;
        size[i] = floor[i];
        sum += floor[i];
    }

    // Free pixels go out one at a time in turn, starting after item 0. An item that has
    // not grown yet and has a positive minimum waits while it is strictly the largest,
    // so that smaller items catch up first; items leave the sharing at their maximum.
    // The largest size and how many items have it are kept up to date, so each step is O(1).
    int largest = 0, numLargest = 0;
    for (auto s : size)
    {
        if (s > largest || numLargest == 0)
        {
            largest = s;
            numLargest = 1;
        }
        else if (s == largest)
        {
            ++numLargest;
        }
    }

    size_t numCandidates = n;
    size_t cursor = n;

    while (sum < mainTarget && numCandidates > 0)
    {
        cursor = (cursor + 1) % n;

        if (! candidate[cursor])
            continue;

        const int s = size[cursor];

        // Take minima of 50 and 10, wide maxima and a target of 100: item 0 waits while item 1
        // grows from 10 to 50, which gives 50 and 50. A target of 110 goes on in turns to 55 and
        // 55. Asking for two candidates keeps the loop moving, as a lone item would otherwise wait
        // forever.
        if (floor[cursor] > 0 && s <= floor[cursor] && numCandidates >= 2 && s == largest && numLargest == 1)
            continue;

        if (s < ceiling[cursor])
        {
            size[cursor] = s + 1;
            ++sum;

            // Sizes only grow, so the count never has to be lowered: an item that leaves the
            // largest size becomes the new largest.
            if (s + 1 > largest)
            {
                largest = s + 1;
                numLargest = 1;
            }
            else if (s + 1 == largest)
            {
                ++numLargest;
            }
        }
        else
        {
            candidate[cursor] = 0;
            --numCandidates;
        }
    }

    int offset = 0;
    for (size_t i = 0; i < n; ++i)
    {
        auto* item = items.list[i];
        const auto& l = itemLimits[i];
        // The lower cross limit needs no check here, because the cross target is at least the
        // largest minimum of the children.
        const int crossSize = std::min (column ? l.maxWidth : l.maxHeight, crossTarget);

        juce::Rectangle<int> cell;
        if (column)
            cell = { area.getX(), area.getY() + offset, crossSize, size[i] };
        else
            cell = { area.getX() + offset, area.getY(), size[i], crossSize };

        const int flags = item->getJustification();
        // On the stacking axis the available length is the cell's own, so justification shifts a
        // cell only across it. In a column 200 wide, a centred cell of width 120 moves right by
        // 40.
        const int availableWidth = column ? area.getWidth() : cell.getWidth();
        const int availableHeight = column ? cell.getHeight() : area.getHeight();

        if ((flags & juce::Justification::horizontallyCentred) != 0)
            cell.setX (cell.getX() + (availableWidth - cell.getWidth()) / 2);
        else if ((flags & juce::Justification::right) != 0)
            cell.setX (cell.getX() + availableWidth - cell.getWidth());

        if ((flags & juce::Justification::verticallyCentred) != 0)
            cell.setY (cell.getY() + (availableHeight - cell.getHeight()) / 2);
        else if ((flags & juce::Justification::bottom) != 0)
            cell.setY (cell.getY() + availableHeight - cell.getHeight());

        offset += size[i];

        if (! items.isSpacer (item))
            item->setBounds (cell);
    }

    for (auto* child : children)
        child->limits.restoreDeclared();
}

// Stacks the items' current sizes again from the origin, so the result tells a size and not a
// place in the parent. A column without spacers holding children of 100 by 20 and 80 by 30 gives
// 100 by 50. Collapsed and empty items add nothing.
juce::Rectangle<int> BasicArranger::getContentBounds (juce::Array<Section*> children)
{
    Items items (*this, children);
    const bool column = isVertical();
    juce::Rectangle<int> result;

    for (auto* item : items.list)
    {
        if (item->getEffectiveVisibility() == Visibility::collapsed)
            continue;

        auto r = item->getCurrentBounds();
        r.setPosition (column ? 0 : result.getWidth(), column ? result.getHeight() : 0);

        if (r.getWidth() <= 0 || r.getHeight() <= 0)
            continue;

        result = (result.getWidth() <= 0 || result.getHeight() <= 0) ? r : result.getUnion (r);
    }

    return result;
}
} // namespace quelmar::Layout
