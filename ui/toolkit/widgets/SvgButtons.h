#pragma once

#include "ui/toolkit/lookandfeel/DrawableUtilities.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar
{
/** A drawable button whose images come from SVG text, recoloured from colour ids (a negative id
    keeps the SVG's colours) and given a soft shadow. The second image is either the hover
    image or the toggled-on image. Images are rebuilt whenever their colours may have changed.
    Message thread only. */
class SvgButton : public juce::DrawableButton
{
public:
    struct Options
    {
        Options (const juce::String& name, const char* normalSvg, const char* secondSvg, int normalColourId,
                 int secondColourId, const juce::DropShadow& shadow, bool secondIsHoverImage, int justification);
        /** One image, centred, no second image. */
        Options (const juce::String& name, const char* normalSvg, int normalColourId, const juce::DropShadow& shadow);

        juce::String name;
        const char* normalSvg = nullptr;
        const char* secondSvg = nullptr;
        int normalColourId = -1;
        int secondColourId = -1;
        juce::DropShadow shadow;
        bool secondIsHoverImage = false;
        int justification = juce::Justification::centred;
    };

    explicit SvgButton (const Options& options);

    void setOptions (const Options& newOptions);
    const Options& getOptions() const noexcept { return options; }

    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    juce::Rectangle<float> getImageBounds() const override;

private:
    Options options;
};

/** Where a drawable of the given bounds goes inside a button of w x h with the edge indent,
    placed by the justification flags (9, 10, 17, 18, 33, 34 or 36; others leave it where it is). */
juce::Rectangle<float> placeImageBounds (juce::Rectangle<float> drawableBounds, int edgeIndent, int width, int height,
                                         int justification);

namespace Legacy
{
/** An SVG button as SvgButton, whose image is scaled about its centre, and which fades while
    hovered or disabled (factor 0.7). */
class IconButton : public juce::DrawableButton
{
public:
    struct Options : SvgButton::Options
    {
        using SvgButton::Options::Options;
        float scale = 1.0f;

        /** A copy with another scale. */
        Options withScale (float newScale) const;
    };

    explicit IconButton (const Options& options);

    void setOptions (const Options& newOptions);
    const Options& getOptions() const noexcept { return options; }

    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    juce::Rectangle<float> getImageBounds() const override;

private:
    Options options;
};
} // namespace Legacy

/** A button that paints one of two drawables itself (the on image while toggled on), at its own
    size and centred, recoloured from its colour ids when they are set anywhere (the button, a
    parent or the look-and-feel). Without images it paints nothing. Message thread only. */
class IconButton : public juce::Button
{
public:
    enum ColourIds
    {
        iconColourId = 0x4000100,
        iconOnColourId = 0x4000101,
        iconHoverColourId = 0x4000102,
        iconHoverOnColourId = 0x4000103
    };

    IconButton();

    /** Keeps a copy of the normal image, and as the on image a copy of the on image or else
        another copy of the normal one. */
    void setImages (const juce::Drawable* normal, const juce::Drawable* on = nullptr);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void colourChanged() override;

private:
    bool isColourSpecifiedAnywhere (int colourId) const;

    ClonedDrawable normalImage, onImage;
};
} // namespace quelmar
