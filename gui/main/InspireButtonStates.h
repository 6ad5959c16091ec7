#pragma once

#include "ui/toolkit/widgets/MultiStateButton.h"

/** The INSPIRE pictures, drawn by the asset generator: width x height pixels, a ring left of the
    word, and the word in the bold face with capitals capHeight high from textLeft on, standing on
    the picture's middle. The button tells the drawn-text recorder where the word shows. */
namespace InspirePicture
{
constexpr int width = 500, height = 72;
constexpr float textLeft = 72.0f, capHeight = 60.0f;
} // namespace InspirePicture

/**
    The still states of the INSPIRE button: a graphite fill and one frame of the INSPIRE pictures,
    fitted and centred into the left part of the button (the picture rectangle). Message thread.
*/
class InspireImageState : public quelmar::MultiStateButton::State
{
public:
    /** The share of the button's width the picture takes, from its left edge. */
    static constexpr float pictureWidthShare = 0.68f;

    /** frames: the button's pictures (shared, not copied); frame: the one this state shows. */
    InspireImageState (const juce::Array<juce::Image>& frames, int frame);

    void paint (juce::Graphics&, juce::Rectangle<float> area, bool isMouseButtonDown, bool isMouseOver) override;

    /** The picture rectangle inside the area the button gives. */
    static juce::Rectangle<float> getPictureArea (juce::Rectangle<float> area);

private:
    juce::Image image;
};

/**
    The INSPIRE button's working state: the animation frames (the pictures from the third on) play
    their intro once, then loop frames 15 … N − 20; asked to finish, they play on to the last frame,
    where the button switches away. The frame advances with the button's timer (25 per second),
    so a hidden or unpainted button reaches its last frame all the same; painting only draws.
    Message thread.
*/
class InspireAnimationState : public quelmar::MultiStateButton::State
{
public:
    static constexpr int framesPerSecond = 25, loopStartFrame = 15, tailLength = 20;

    explicit InspireAnimationState (const juce::Array<juce::Image>& allFrames);

    void paint (juce::Graphics&, juce::Rectangle<float> area, bool isMouseButtonDown, bool isMouseOver) override;
    int getFrameRate() override { return framesPerSecond; }
    float getAnimationPosition() override;
    void finishAnimation() override { finishing = true; }
    void stateEntered() override {}
    void stateLeft() override;

    /** One step of the animation: called by the button's timer. */
    void advanceAnimation() override;

    int getCurrentFrame() const noexcept { return currentFrame; }
    int getNumFrames() const noexcept { return frames.size(); }
    bool isFinishing() const noexcept { return finishing; }

private:
    juce::Array<juce::Image> frames;
    int currentFrame = 0;
    bool intro = true, finishing = false;
};
