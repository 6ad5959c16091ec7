#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelmar
{
/** The frames of an image animation: images in order (sharing their pixel data), a current
    index and the common bounds (0, 0, widest, tallest) of the frames that are not empty. */
class ImageFrames
{
public:
    ImageFrames() = default;
    ImageFrames (const ImageFrames& other) { *this = other; }

    /** Rebuilds the frames and bounds from the other list; copies its current index. */
    ImageFrames& operator= (const ImageFrames& other);

    /** Appends the image (any image, also a null or empty one). */
    void addFrame (juce::Image image);

    int getNumFrames() const noexcept { return frames.size(); }
    juce::Image getFrame (int index) const { return frames[index]; }
    const juce::Array<juce::Image>& getFrames() const noexcept { return frames; }
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }
    int getCurrentIndex() const noexcept { return currentIndex; }
    void setCurrentIndex (int index) noexcept { currentIndex = index; }

private:
    juce::Array<juce::Image> frames;
    int currentIndex = 0;
    juce::Rectangle<int> bounds;
};
} // namespace quelmar
