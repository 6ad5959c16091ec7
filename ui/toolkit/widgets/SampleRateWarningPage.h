#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar
{
/** A see-through page asking the user to choose a sampling frequency above a minimum.
    Message thread only. */
class SampleRateWarningPage : public juce::Component
{
public:
    explicit SampleRateWarningPage (float minimumSampleRateHz);

    /** Shows or hides the page; a shown page takes the size (its position stays). */
    void setShown (bool visible, int width, int height);

    /** The text the page shows. */
    juce::String getText() const;

    void paint (juce::Graphics&) override;

private:
    float minimumSampleRate;
};
} // namespace quelmar
