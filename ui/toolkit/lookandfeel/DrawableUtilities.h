#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>
#include <optional>

namespace quelmar
{
/**
    A drawable with value semantics: owns at most one drawable; copying clones it. Icon buttons and
    drawable components keep their icons in one so that they can be copied and tinted apart.
    Message thread only.
*/
class ClonedDrawable
{
public:
    ClonedDrawable() = default;
    explicit ClonedDrawable (std::unique_ptr<juce::Drawable> d) : drawable (std::move (d)) {}

    /** Clones the other's drawable (nothing when it is empty). */
    ClonedDrawable (const ClonedDrawable& other);

    /** Replaces the drawable by a clone of the other's; self-assignment changes nothing. */
    ClonedDrawable& operator= (const ClonedDrawable& other);

    ClonedDrawable (ClonedDrawable&&) noexcept = default;
    ClonedDrawable& operator= (ClonedDrawable&&) noexcept = default;

    bool isEmpty() const noexcept { return drawable == nullptr; }
    juce::Drawable* get() const noexcept { return drawable.get(); }
    juce::Drawable* operator->() const noexcept { return drawable.get(); }

private:
    std::unique_ptr<juce::Drawable> drawable;
};

/** The assignment of ClonedDrawable: the target gets a clone of the source's drawable. */
void assignClonedDrawable (ClonedDrawable& target, const ClonedDrawable& source);

/** The copy construction of ClonedDrawable. */
ClonedDrawable copyClonedDrawable (const ClonedDrawable& source);

/** Builds a drawable from SVG text; null for text that is no XML. With a colour, every visible
    fill and stroke takes it. */
std::unique_ptr<juce::Drawable> createDrawableFromSvg (const char* svgText, std::optional<juce::Colour> colour = {});

/** Recolours a drawable and its drawable children: visible shape fills take the fill colour,
    visible strokes the stroke colour, texts the fill colour. Invisible fills ("none") stay. */
void setDrawableColours (juce::Drawable& drawable, juce::Colour fill, juce::Colour stroke);

/** setDrawableColours on the holder's drawable; nothing for an empty holder. */
void setDrawableColours (ClonedDrawable& holder, juce::Colour fill, juce::Colour stroke);

/** setDrawableColours with one colour for fills and strokes. */
void setDrawableColours (ClonedDrawable& holder, juce::Colour colour);

/** Fits the holder's drawable into the area (an empty area keeps the last fit) and draws it at
    full opacity. The holder must not be empty. */
void drawDrawableWithin (ClonedDrawable& holder, juce::Graphics& g, juce::Rectangle<float> area,
                         juce::RectanglePlacement placement);

/** Gives every shape of the drawable (and of its drawable children) the fill. */
void setDrawableFill (juce::Drawable& drawable, const juce::FillType& fill);

/** The first of the colour ids that the component sets itself, or else that its look-and-feel
    (the default one once the component is gone) defines; the default when none does. */
juce::Colour findColourWithFallbacks (const juce::WeakReference<juce::Component>& component,
                                      std::initializer_list<int> colourIds, juce::Colour defaultColour);
} // namespace quelmar
