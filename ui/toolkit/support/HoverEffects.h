#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar
{
/** Draws a component with its opacity multiplied by a factor. A component keeps at most one,
    in its properties under "_Marivo_HoverImageEffect". Message thread only. */
class HoverImageEffect : public juce::ImageEffectFilter, public juce::ReferenceCountedObject
{
public:
    static constexpr const char* propertyKey = "_Marivo_HoverImageEffect";

    explicit HoverImageEffect (float factor) : alphaFactor (factor) {}

    /** Makes the component's effect its hover effect, created with the factor when it has none
        yet (an existing one keeps its own factor). */
    static void applyTo (juce::Component& component, float alphaFactor);

    void applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;

    float getAlphaFactor() const noexcept { return alphaFactor; }

private:
    float alphaFactor;
};

/** Switches a component's hover effect on while the pointer is over it (or a child) or while
    it is disabled, and off otherwise. Lives in the component's properties under
    "_Marivo_HoverAndDisableStateEffectSetter" and dies with it. Message thread only. */
class HoverAndDisableStateEffectSetter : public juce::MouseListener,
                                         public juce::ComponentListener,
                                         public juce::ReferenceCountedObject
{
public:
    static constexpr const char* propertyKey = "_Marivo_HoverAndDisableStateEffectSetter";

    /** Gives the component a setter with the factor unless it already has one. */
    static void attachTo (juce::Component& component, float alphaFactor);

    ~HoverAndDisableStateEffectSetter() override;

    void mouseEnter (const juce::MouseEvent&) override { update(); }
    void mouseExit (const juce::MouseEvent&) override { update(); }
    void componentEnablementChanged (juce::Component&) override { update(); }

    float getAlphaFactor() const noexcept { return alphaFactor; }

private:
    HoverAndDisableStateEffectSetter (juce::Component& component, float factor);
    void update();

    juce::WeakReference<juce::Component> component;
    bool applyOnHover = true, applyWhenDisabled = true;
    float alphaFactor;
};
} // namespace quelmar
