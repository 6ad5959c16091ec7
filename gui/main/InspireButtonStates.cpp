/*
 * Draws the INSPIRE button's states and steps its animation. Both states fill the whole button
 * first and then hand one frame to drawPicture, which fits it into the left part and records where
 * the word shows. The animation's frame moves only in advanceAnimation, while paint and
 * getAnimationPosition just read it. finishAnimation merely lifts the frame limit, and stateLeft
 * restores the flags for the next run.
 */
#include "gui/main/InspireButtonStates.h"

#include "ui/assets/VelorinFonts.h"

namespace
{
constexpr juce::uint32 buttonFill = 0xFF222324;

/** The INSPIRE pictures before the animation: idle and ready. */
constexpr int numStillFrames = 2;

void drawPicture (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    if (! image.isValid())
        return;

    const juce::RectanglePlacement placement (juce::RectanglePlacement::centred);
    const auto pictureArea = InspireImageState::getPictureArea (area);
    g.drawImage (image, pictureArea, placement);

    // The word as it shows: the picture's capitals at the picture's scale, in the bold face.
    const auto shown = placement.appliedTo (image.getBounds().toFloat(), pictureArea);
    // Measuring against the nominal width of 500 keeps this right for a picture of another pixel
    // size with the same proportions. Shown 250 wide, the scale is 0.5 and the capitals are 30
    // high.
    const float scale = shown.getWidth() / (float) InspirePicture::width;
    static const float capShare = [] {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (getBoldFont (100.0f), "H", 0.0f, 0.0f);
        juce::Path capital;
        glyphs.createPath (capital);
        return capital.getBounds().getHeight() / 100.0f;
    }();
    recordDrawnText (g, { "INSPIRE", getBoldFont (InspirePicture::capHeight * scale / capShare),
                          shown.withTrimmedLeft (InspirePicture::textLeft * scale), juce::Justification::centredLeft, 1 });
}
} // namespace

InspireImageState::InspireImageState (const juce::Array<juce::Image>& frames, int frame) : image (frames[frame])
{
}

juce::Rectangle<float> InspireImageState::getPictureArea (juce::Rectangle<float> area)
{
    return area.withWidth (area.getWidth() * pictureWidthShare);
}

void InspireImageState::paint (juce::Graphics& g, juce::Rectangle<float> area, bool, bool)
{
    g.setColour (juce::Colour (buttonFill));
    g.fillRect (area);
    drawPicture (g, image, area);
}

//==============================================================================
InspireAnimationState::InspireAnimationState (const juce::Array<juce::Image>& allFrames)
{
    for (int i = numStillFrames; i < allFrames.size(); ++i)
        frames.add (allFrames.getReference (i));
}

void InspireAnimationState::advanceAnimation()
{
    const int before = currentFrame;
    ++currentFrame;
    // With 100 frames the loop plays up to frame 80 and steps from there to 15; once finishing,
    // the limit is 99.
    const int limit = finishing ? frames.size() - 1 : frames.size() - tailLength;

    if (currentFrame > limit)
        currentFrame = intro ? 0 : loopStartFrame;

    // The wrap above still needs the previous step's answer, so this comes last.
    intro = before <= loopStartFrame;
}

void InspireAnimationState::paint (juce::Graphics& g, juce::Rectangle<float> area, bool, bool)
{
    g.setColour (juce::Colour (buttonFill));
    g.fillRect (area);

    if (juce::isPositiveAndBelow (currentFrame, frames.size()))
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        drawPicture (g, frames.getReference (currentFrame), area);
    }
}

float InspireAnimationState::getAnimationPosition()
{
    return frames.size() > 1 ? (float) currentFrame / (float) (frames.size() - 1) : 1.0f;
}

void InspireAnimationState::stateLeft()
{
    // currentFrame is kept: entered again on the last frame, the first step passes the limit and,
    // with intro set, starts at 0.
    intro = true;
    finishing = false;
}
