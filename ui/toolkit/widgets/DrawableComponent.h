#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelmar
{
/** Shows a drawable, fitted into the component's bounds, centred, keeping its proportions. */
class DrawableComponent : public juce::Component
{
public:
    explicit DrawableComponent (std::unique_ptr<juce::Drawable> drawable);

    juce::Drawable* getDrawable() const noexcept { return drawable.get(); }

    void resized() override;

private:
    std::unique_ptr<juce::Drawable> drawable;
};
} // namespace quelmar
