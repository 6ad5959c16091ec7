/*
 * Appends images while widening their common bounds, and copies a list by appending its frames
 * again.
 */
#include "ui/toolkit/widgets/ImageFrames.h"

namespace quelmar
{
ImageFrames& ImageFrames::operator= (const ImageFrames& other)
{
    if (this == &other)
        return *this;

    const auto copy = other.frames; // the other list may share our storage through aliasing
    frames.clear();
    // Cleared so that addFrame does not merge the old bounds into the new ones.
    bounds = {};
    currentIndex = other.currentIndex;
    for (const auto& image : copy)
        addFrame (image);
    return *this;
}

void ImageFrames::addFrame (juce::Image image)
{
    const juce::Rectangle<int> r (0, 0, image.isValid() ? image.getWidth() : 0, image.isValid() ? image.getHeight() : 0);

    // Frames of 10 by 40 and 30 by 20 give 30 by 40.
    if (r.getWidth() >= 1 && r.getHeight() >= 1)
        bounds = (bounds.getWidth() < 1 || bounds.getHeight() < 1) ? r : bounds.getUnion (r);

    frames.add (image);
}
} // namespace quelmar
