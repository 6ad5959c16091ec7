/*
 * Keeps a minimum and a maximum per dimension in two parallel groups: the limits in force and the
 * declared ones. The setters and grow write both groups, while applyRelative and restoreDeclared
 * change only the limits in force. applyRelative clamps against whatever is in force, so
 * restoreDeclared has to run before it is applied to a new area, or the results for the old area
 * would limit the new ones.
 */
#include "ui/toolkit/layout/SizeLimits.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace quelmar::Layout
{
namespace
{
// The newest value wins and drags the other limit along: 300 on a range of 0..200 gives 300..300.
void raiseMinimum (int& min, int& max, int value)
{
    min = value;
    if (max < value)
        max = value;
}

void lowerMaximum (int& min, int& max, int value)
{
    max = value;
    if (min > value)
        min = value;
}

// Products are formed in single precision and rounded half to even.
int scaled (int length, float fraction)
{
    return (int) std::nearbyint ((float) length * fraction);
}
} // namespace

SizeLimits SizeLimits::zero()
{
    SizeLimits limits;
    limits.maxWidth = limits.maxHeight = 0;
    limits.declaredMaxWidth = limits.declaredMaxHeight = 0;
    return limits;
}

void SizeLimits::setMinimum (Dimension dimension, int value)
{
    value = std::max (value, 0);

    if (dimension == width)
    {
        raiseMinimum (minWidth, maxWidth, value);
        raiseMinimum (declaredMinWidth, declaredMaxWidth, value);
    }
    else
    {
        raiseMinimum (minHeight, maxHeight, value);
        raiseMinimum (declaredMinHeight, declaredMaxHeight, value);
    }
}

void SizeLimits::setMaximum (Dimension dimension, int value)
{
    // The cast passes a temporary, because std::min takes references and would otherwise need the
    // constant to have an address.
    value = std::min (value, (int) unlimited);

    if (dimension == width)
    {
        lowerMaximum (minWidth, maxWidth, value);
        lowerMaximum (declaredMinWidth, declaredMaxWidth, value);
    }
    else
    {
        lowerMaximum (minHeight, maxHeight, value);
        lowerMaximum (declaredMinHeight, declaredMaxHeight, value);
    }
}

void SizeLimits::grow (const juce::BorderSize<int>& border)
{
    // The maximum has to move first. With 100..100 and 20 extra it gives 100..120, then 120..120;
    // raising the minimum first would push the maximum to 120 and then add the 20 again.
    auto growRange = [] (int& min, int& max, int extra)
    {
        // 64-bit sums: limits of hand-set sections can be anywhere in the int range.
        lowerMaximum (min, max, (int) std::min ((long long) max + extra, (long long) unlimited));
        raiseMinimum (min, max, (int) std::max (0LL, std::min ((long long) min + extra, (long long) unlimited)));
    };

    growRange (minWidth, maxWidth, border.getLeftAndRight());
    growRange (minHeight, maxHeight, border.getTopAndBottom());

    declaredMinWidth = minWidth;
    declaredMaxWidth = maxWidth;
    declaredMinHeight = minHeight;
    declaredMaxHeight = maxHeight;
}

void SizeLimits::applyRelative (int areaWidth, int areaHeight)
{
    if (areaWidth <= 0 || areaHeight <= 0)
        return;

    // A negative fraction means none is set. The minimum is capped by the maximum still in force:
    // 0.25 of 1000 under a maximum of 200 gives 200, not 250.
    if (minRelativeWidth >= 0.0f)
        minWidth = std::min (scaled (areaWidth, minRelativeWidth), maxWidth);
    if (maxRelativeWidth >= 0.0f)
        maxWidth = std::max (scaled (areaWidth, maxRelativeWidth), minWidth);
    if (minRelativeHeight >= 0.0f)
        minHeight = std::min (scaled (areaHeight, minRelativeHeight), maxHeight);
    if (maxRelativeHeight >= 0.0f)
        maxHeight = std::max (scaled (areaHeight, maxRelativeHeight), minHeight);
}

void SizeLimits::restoreDeclared()
{
    // Maximum before minimum: with both fractions set, 400..500 over a declared 50..300 becomes
    // 300..300, then 50..300.
    if (maxRelativeWidth >= 0.0f)
        lowerMaximum (minWidth, maxWidth, declaredMaxWidth);
    if (minRelativeWidth >= 0.0f)
        raiseMinimum (minWidth, maxWidth, declaredMinWidth);
    if (maxRelativeHeight >= 0.0f)
        lowerMaximum (minHeight, maxHeight, declaredMaxHeight);
    if (minRelativeHeight >= 0.0f)
        raiseMinimum (minHeight, maxHeight, declaredMinHeight);
}

bool SizeLimits::operator== (const SizeLimits& o) const
{
    return minWidth == o.minWidth && maxWidth == o.maxWidth && minHeight == o.minHeight && maxHeight == o.maxHeight
        && declaredMinWidth == o.declaredMinWidth && declaredMaxWidth == o.declaredMaxWidth
        && declaredMinHeight == o.declaredMinHeight && declaredMaxHeight == o.declaredMaxHeight
        && minRelativeWidth == o.minRelativeWidth && maxRelativeWidth == o.maxRelativeWidth
        && minRelativeHeight == o.minRelativeHeight && maxRelativeHeight == o.maxRelativeHeight;
}
} // namespace quelmar::Layout
