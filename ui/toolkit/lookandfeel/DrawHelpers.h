#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>

namespace quelmar
{
/** Decodes a PNG image held in memory; a null image when the bytes are no PNG. */
juce::Image loadPngFromMemory (const void* data, size_t numBytes);

/**
    The toolkit's small drawing library: widget boxes drawn from a stack of configurations, and
    free drawing functions (rounded boxes with an inner shadow, pixel-aligned outlines, edge
    gradients, arrows, fitted and tinted images, text paths, rectangles with four corner radii).

    Message thread only, inside paint calls; nothing is cached between calls.
*/
namespace DrawHelpers
{
/** One visual state of a widget box. Plain data, copied by value. */
struct Style
{
    juce::Colour fillColour;
    juce::Colour topShadingColour;
    juce::Colour sideShadingColour;
    juce::Colour outlineColour;
    juce::Colour highlightedOutlineColour;
    juce::Colour onOutlineColour;
    float cornerRadius = 0.0f;     // pixels
    float shadingWidth = 0.0f;     // depth of the edge gradients, pixels
    float outlineThickness = 1.0f; // pixels
};

/** The enabled and the disabled style of a family of widgets. The default one is the toolkit's
    dark look: transparent fill, dark top and side shading, grey outlines, 4-pixel corners. */
struct Configuration
{
    Configuration();
    Configuration (const Style& enabledStyle, const Style& disabledStyle) : enabled (enabledStyle), disabled (disabledStyle) {}

    Style enabled;
    Style disabled;
};

/** Connected-edge flags, the framework's button values: a connected edge has square corners and
    no shading. */
enum ConnectedEdge
{
    connectedLeft = 1,
    connectedRight = 2,
    connectedTop = 4,
    connectedBottom = 8
};

/** Edge values of shadeEdge and fillEdgeGradient. */
enum Edge
{
    leftEdge = 1,
    rightEdge = 2,
    topEdge = 8,
    bottomEdge = 16
};

/**
    A stack of configurations whose last element is the current one; never empty. A draw call
    pushes a copy to change colours for a moment and pops it again (see ScopedConfiguration).
*/
class ConfigurationStack
{
public:
    explicit ConfigurationStack (const Configuration& configuration = {});

    /** Appends a copy of the current configuration. */
    void pushCopy();

    /** Removes the current configuration unless it is the only one; returns the new count. */
    size_t pop();

    size_t size() const noexcept { return configurations.size(); }

    Configuration& getConfiguration() noexcept { return configurations.back(); }
    const Configuration& getConfiguration() const noexcept { return configurations.back(); }

    /** A copy of the current enabled or disabled style. */
    Style getStyle (bool enabled) const;

    /** onOutlineColour when on, else highlightedOutlineColour when highlighted, else outlineColour. */
    juce::Colour getOutlineColour (bool on, bool highlighted, bool enabled) const;

    /** A rounded rectangle over the area; only corners whose two edges are both free are rounded. */
    juce::Path createBoxPath (juce::Rectangle<float> area, int connectedEdgeFlags, bool enabled) const;

    /** Fills the path with the style's fill colour. */
    void fillWithStyle (juce::Graphics& g, const juce::Path& path, bool enabled) const;

    /** Fills the path with a gradient from the shading colour at the edge (leftEdge, rightEdge or
        topEdge) to transparent black shadingWidth inside; other edges draw nothing. */
    void shadeEdge (juce::Graphics& g, const juce::Path& path, int edge, bool enabled) const;

    /** The top, left and right edges, in that order. */
    void shadeEdges (juce::Graphics& g, const juce::Path& path, bool enabled) const;

    /** Strokes the path half a pixel inside in the outline colour of the state. */
    void strokeOutline (juce::Graphics& g, const juce::Path& path, bool on, bool highlighted, bool enabled) const;

    /** The widget box: fill, shading on the free top, left and right edges, outline. */
    void drawBox (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool highlighted, bool enabled,
                  int connectedEdgeFlags) const;

    /** drawBox with the enabled style. */
    void drawBox (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool highlighted, int connectedEdgeFlags) const;

private:
    std::deque<Configuration> configurations;
};

/** Pushes a copy of the stack's current configuration and pops it again when it goes. */
class ScopedConfiguration
{
public:
    explicit ScopedConfiguration (ConfigurationStack& s) : stack (s) { stack.pushCopy(); }
    ~ScopedConfiguration() { stack.pop(); }

    /** The pushed copy, free to change for the draw call. */
    Configuration& get() noexcept { return stack.getConfiguration(); }

    ScopedConfiguration (const ScopedConfiguration&) = delete;
    ScopedConfiguration& operator= (const ScopedConfiguration&) = delete;

private:
    ConfigurationStack& stack;
};

/** A rounded box: the fill (when visible), an inner shadow along the top and half as strong along
    the sides (when the width and the colour's alpha are above 0), and an outline half a pixel
    inside (when thicker than 0 and unlike the fill). An empty area draws nothing. */
void drawRoundedBox (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float outlineThickness,
                     const juce::FillType& fill, const juce::FillType& outline, float shadowWidth, juce::Colour shadowColour);

/** Strokes the path moved and shrunk so that its bounds run from half a pixel inside its old
    top-left corner to half a pixel inside the bottom-right one: a one-pixel stroke covers whole
    pixels. Mitred joints, butt ends. */
void strokePathInset (juce::Graphics& g, const juce::Path& path, const juce::FillType& fill, float thickness);

/** Draws the shadow that the region outside the path casts into it, clipped to the path. */
void drawPathInnerShadow (juce::Graphics& g, const juce::Path& path, const juce::DropShadow& shadow);

/** Fills the path with a gradient from the colour at the edge to its transparent version width
    pixels inside; edges leftEdge, rightEdge, topEdge and bottomEdge. */
void fillEdgeGradient (juce::Graphics& g, const juce::Path& path, int edge, float width, juce::Colour colour);

/** Fills a triangle (apex up, or down when flipped) of the height ratio, fitted into the area
    keeping its proportions and then scaled about its centre by the scale. */
void fillTriangle (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float scale, float heightRatio,
                   bool flip);

/** Draws the image centred in the area at its size halved as often as needed to fit, its alpha
    filled with the current colour. */
void drawImageShrunkToFit (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area);

/** Draws the image placed within the area, its alpha filled with the current colour. */
void drawTintedImageWithin (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                            juce::RectanglePlacement placement);

/** The outlines of the text on one line, shrunk (keeping proportions) when larger than the area
    and moved into it by the justification (left/right/centred, top/bottom/centred). */
juce::Path createLineTextPath (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                               int justificationFlags);

/** A closed rectangle with its own radius per corner (top-left, top-right, bottom-right,
    bottom-left); a radius of 0 or less gives a sharp corner. */
juce::Path createRoundedRectanglePath (juce::Rectangle<float> area, float topLeft, float topRight, float bottomRight,
                                       float bottomLeft);
} // namespace DrawHelpers
} // namespace quelmar
