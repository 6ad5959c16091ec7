#pragma once

namespace juce { template <typename> class BorderSize; }

namespace quelmar::Layout
{
/** The size limits of a layout section: the limits in force, the limits as the setters
    declared them, and limits relative to the area the parent's arranger lays out.
    999999 stands for unlimited. A plain value; message thread only like the sections. */
struct SizeLimits
{
    static constexpr int unlimited = 999999;

    /** Dimension indices of the setters below. */
    enum Dimension { width = 0, height = 1 };

    int minWidth = 0, maxWidth = unlimited, minHeight = 0, maxHeight = unlimited;
    int declaredMinWidth = 0, declaredMaxWidth = unlimited, declaredMinHeight = 0, declaredMaxHeight = unlimited;
    float minRelativeWidth = -1.0f, maxRelativeWidth = -1.0f, minRelativeHeight = -1.0f, maxRelativeHeight = -1.0f;

    /** All limits 0, no fractions: a collapsed section, and the start of every accumulation. */
    static SizeLimits zero();

    /** Sets the minimum of a dimension in both groups (at least 0), raising the maximum to it. */
    void setMinimum (Dimension dimension, int value);

    /** Sets the maximum of a dimension in both groups (at most 999999), lowering the minimum to it. */
    void setMaximum (Dimension dimension, int value);

    /** Grows the in-force limits by a border (padding or margin) and writes the result to both groups. */
    void grow (const juce::BorderSize<int>& border);

    /** Applies the relative limits against an area of w x h (only when both are above 0);
        changes the in-force group only. */
    void applyRelative (int areaWidth, int areaHeight);

    /** Restores the in-force limits from the declared ones for every dimension that has a fraction. */
    void restoreDeclared();

    bool operator== (const SizeLimits&) const;
    bool operator!= (const SizeLimits& other) const { return ! operator== (other); }
};

/** Visibility of a section: hidden keeps its space, collapsed takes none. */
enum class Visibility
{
    visible = 0,
    hidden = 1,
    collapsed = 2
};
} // namespace quelmar::Layout
