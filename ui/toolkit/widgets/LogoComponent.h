#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelmar
{
/** Shows the maker's logo with its bubbles and lettering in the given fills, fitted and
    centred in the component. Message thread only. */
class LogoComponent : public juce::Component
{
public:
    LogoComponent (const juce::FillType& bubblesFill, const juce::FillType& letteringFill);
    ~LogoComponent() override;

    /** The logo drawable (null when the embedded picture could not be read). */
    juce::Drawable* getLogo() const noexcept { return logo.get(); }

    void resized() override;

private:
    std::unique_ptr<juce::Drawable> logo;
};
} // namespace quelmar
