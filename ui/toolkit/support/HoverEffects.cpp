/*
 * Dims a component through its component effect while it is hovered over or disabled. The listener
 * callbacks end in update(), which reads the component's present state and either installs the
 * effect through applyTo() or clears it. Both objects are held by the component's property set, so
 * clearing the effect leaves it stored for the next hover.
 */
#include "ui/toolkit/support/HoverEffects.h"

namespace quelmar
{
void HoverImageEffect::applyTo (juce::Component& component, float factor)
{
    auto& properties = component.getProperties();
    auto* effect = dynamic_cast<HoverImageEffect*> (properties[propertyKey].getObject());

    if (effect == nullptr)
    {
        // The var takes a reference, so the property set owns the new object; the component itself
        // keeps only a raw pointer to its effect.
        effect = new HoverImageEffect (factor);
        properties.set (propertyKey, juce::var (effect));
    }

    component.setComponentEffect (effect);
}

void HoverImageEffect::applyEffect (juce::Image& image, juce::Graphics& g, float, float alpha)
{
    if (g.getClipBounds().isEmpty())
        return;

    // The two opacities multiply: an alpha of 0.5 with a factor of 0.5 draws the image at 0.25.
    image.multiplyAllAlphas (alpha * alphaFactor);
    g.drawImageAt (image, 0, 0);
}

//==============================================================================
void HoverAndDisableStateEffectSetter::attachTo (juce::Component& component, float factor)
{
    auto& properties = component.getProperties();

    if (dynamic_cast<HoverAndDisableStateEffectSetter*> (properties[propertyKey].getObject()) != nullptr)
        return;

    properties.set (propertyKey, juce::var (new HoverAndDisableStateEffectSetter (component, factor)));
}

HoverAndDisableStateEffectSetter::HoverAndDisableStateEffectSetter (juce::Component& c, float factor)
    : component (&c), alphaFactor (factor)
{
    // True also delivers the mouse events of nested children, which update() needs because it
    // counts a hovered child.
    c.addMouseListener (this, true);
    c.addComponentListener (this);
}

HoverAndDisableStateEffectSetter::~HoverAndDisableStateEffectSetter()
{
    if (auto* c = component.get())
    {
        c->removeMouseListener (this);
        c->removeComponentListener (this);
    }
}

void HoverAndDisableStateEffectSetter::update()
{
    auto* c = component.get();

    if (c == nullptr)
        return;

    if ((applyWhenDisabled && ! c->isEnabled()) || (applyOnHover && c->isMouseOver (true)))
        HoverImageEffect::applyTo (*c, alphaFactor);
    else
        c->setComponentEffect (nullptr);
}
} // namespace quelmar
