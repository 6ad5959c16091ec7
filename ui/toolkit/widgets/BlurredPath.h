#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar
{
/** A drawable that paints only the drop shadow of an outline (the outline itself is not
    filled). The shadow path is given relative to the outline's top-left corner. Message
    thread only, like every drawable. */
class BlurredPath : public juce::Drawable
{
public:
    BlurredPath (const juce::Path& outline, const juce::Path& shadowPath, const juce::DropShadow& shadow);

    /** The path is the outline; its shadow path is the path moved to start at the origin. */
    BlurredPath (const juce::Path& path, const juce::DropShadow& shadow);

    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::Drawable> createCopy() const override;
    juce::Rectangle<float> getDrawableBounds() const override { return outline.getBounds(); }
    juce::Path getOutlineAsPath() const override { return outline; }

    const juce::Path& getShadowPath() const noexcept { return shadowPath; }
    const juce::DropShadow& getShadow() const noexcept { return shadow; }

private:
    void updateBounds();

    juce::Path outline, shadowPath;
    juce::DropShadow shadow;
};

/** Puts a BlurredPath with the shadow of the drawable's outline behind the drawable's content
    (as its first child); nothing when the shadow's colour is fully transparent, or when the
    drawable is no composite (parsed SVG always is one). */
void addDropShadowToDrawable (juce::Drawable& drawable, const juce::DropShadow& shadow);
} // namespace quelmar
