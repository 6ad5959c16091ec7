#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

namespace quelmar
{
bool hasOwnLookAndFeel (const juce::Component& component)
{
    // Components do not tell whether their look-and-feel is their own; an inherited one is
    // the parent's (or the default one).
    const auto* parent = component.getParentComponent();
    const auto& inherited = parent != nullptr ? parent->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    return &component.getLookAndFeel() != &inherited;
}

void ComponentOwnedLookAndFeelDeleteHelper::objectWillBeDeleted (juce::Component& component, juce::LookAndFeel*)
{
    if (hasOwnLookAndFeel (component))
        component.setLookAndFeel (nullptr);
}

void setOwnedLookAndFeel (juce::Component& component, std::unique_ptr<juce::LookAndFeel> lookAndFeel)
{
    auto* laf = lookAndFeel.get();

    if (laf == nullptr)
    {
        if (hasOwnLookAndFeel (component))
            component.setLookAndFeel (nullptr);
    }
    else if (! hasOwnLookAndFeel (component) || &component.getLookAndFeel() != laf)
    {
        component.setLookAndFeel (laf);
    }

    ComponentOwnedObjectDeleteHelper<juce::LookAndFeel>::attach (component, std::move (lookAndFeel), true,
                                                                 std::make_unique<ComponentOwnedLookAndFeelDeleteHelper>());
}

namespace
{
struct DeferredComponentDeletion : juce::CallbackMessage
{
    explicit DeferredComponentDeletion (juce::Component* c) : component (c) {}
    void messageCallback() override { delete component.get(); }
    juce::WeakReference<juce::Component> component;
};
} // namespace

void deleteComponentAsync (juce::Component* component)
{
    if (component != nullptr)
        (new DeferredComponentDeletion (component))->post();
}
} // namespace quelmar
