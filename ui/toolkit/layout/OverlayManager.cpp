/*
 * Puts a dimmed layer over other components and takes it away again, keeping all state in the
 * layout root the caller passes in. Showing and hiding can both begin with a reset, which deletes
 * the old content and restores an empty section and the default dimming box. The hide button takes
 * the same path from inside its own click, so it has to survive the reset it starts.
 */
#include "ui/toolkit/layout/OverlayManager.h"

#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"
#include "ui/toolkit/widgets/ColoredBox.h"

namespace quelmar
{
std::unique_ptr<Layout::LayoutRoot> OverlayManager::create()
{
    auto overlay = std::make_unique<Layout::LayoutRoot> (nullptr);
    reset (*overlay);
    return overlay;
}

// Frees the old "Content" section and the components it owns, so a pointer from an earlier
// getContent is invalid afterwards.
void OverlayManager::reset (Layout::LayoutRoot& overlay)
{
    auto* content = overlay.getContentRoot();
    content->deleteAllChildren();
    content->setSizeFromContent (false);
    content->addChildNamed ("Content");
    setBackgroundColour (overlay, juce::Colour (defaultBackground));
}

Layout::Section* OverlayManager::getContent (Layout::LayoutRoot& overlay)
{
    return overlay.getContentRoot()->getSection ("Content");
}

// Whatever component the content root held is deleted when previous leaves scope, whether the
// section owned it or not.
void OverlayManager::setBackgroundColour (Layout::LayoutRoot& overlay, juce::Colour colour)
{
    auto* content = overlay.getContentRoot();
    std::unique_ptr<juce::Component> previous (content->releaseComponent());

    if (colour.getAlpha() != 0)
        content->setComponent (std::make_unique<ColoredBox> (colour));
}

void OverlayManager::show (Layout::LayoutRoot& overlay, juce::Component* target, bool resetFirst)
{
    if (resetFirst)
        reset (overlay);

    overlay.attachTo (target);
    if (target != nullptr)
        overlay.getLayoutComponent().setBounds (0, 0, target->getWidth(), target->getHeight());
}

void OverlayManager::showOnDesktopComponent (Layout::LayoutRoot& overlay, int index, bool resetFirst)
{
    auto& desktop = juce::Desktop::getInstance();
    auto* target = index >= 0 && index < desktop.getNumComponents() ? desktop.getComponent (index) : nullptr;
    show (overlay, target, resetFirst);
}

void OverlayManager::hide (Layout::LayoutRoot& overlay, bool resetFirst)
{
    if (resetFirst)
        reset (overlay);
    overlay.attachTo (nullptr);
}

OverlayManager::HideButton::HideButton (Layout::LayoutRoot& overlayToHide, const juce::String& buttonName)
    : juce::TextButton (buttonName), overlay (overlayToHide)
{
}

void OverlayManager::HideButton::clicked()
{
    // A button placed in its own overlay would be deleted by the reset while its click is
    // still running: it is taken out and deleted through the posted deletion instead.
    if (resetOnHide)
    {
        if (auto* section = overlay.getRootSection().findSectionForComponent (this);
            section != nullptr && section->isComponentOwned())
        {
            // Releasing ends the section's ownership, so the reset inside hide cannot delete this
            // button, and its members stay readable for that call.
            section->releaseComponent();
            deleteComponentAsync (this);
        }
    }

    hide (overlay, resetOnHide);
}
} // namespace quelmar
