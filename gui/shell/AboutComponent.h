#pragma once

#include "gui/shell/TabbedComponentLookAndFeel.h"

#include <memory>

class VelorinPlayerInstanceBase;

/** The about overlay's tab bar: the setup dialog's, except that no tab gets a background. */
class AboutLookAndFeel : public TabbedComponentLookAndFeel
{
public:
    AboutLookAndFeel() : TabbedComponentLookAndFeel (false) {}
};

/**
    The about page's text: the product title, the version with the build identifier, the credits
    and the framework's version, centred, in sizes that follow the component's height (title
    3.75 units, the rest 1 unit, a unit being 0.025 of the height). Rebuilt at every resize.
    Message thread only.
*/
class AboutBoxContent : public juce::Component
{
public:
    AboutBoxContent();

    const juce::AttributedString& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr juce::uint32 backgroundColour = 0xff353838;
    static constexpr juce::uint32 textColour = 0xffb9b9a3;

private:
    void rebuildText (float height);

    juce::AttributedString text;
};

/**
    The about overlay: one tab "About" holding the page's text, and a close button at the tab
    bar's top-right corner that sends "Hide Overlay" (50001) through the player's command manager,
    after the click has returned, so the overlay may delete this component.
    Message thread only.
*/
class AboutComponent : public juce::Component
{
public:
    /** The player's command manager must outlive the component. */
    explicit AboutComponent (VelorinPlayerInstanceBase& player);
    ~AboutComponent() override;

    juce::TabbedComponent& getTabbedComponent() noexcept { return *tabbedComponent; }
    juce::Button& getCloseButton() noexcept { return *closeButton; }

    void resized() override;

    static constexpr juce::uint32 backgroundColour = 0xff292a2b;
    static constexpr int tabDepth = 30;

private:
    AboutLookAndFeel lookAndFeel; // outlives the tabbed component that draws with it
    std::unique_ptr<juce::TabbedComponent> tabbedComponent;
    std::unique_ptr<juce::Button> closeButton;

    JUCE_DECLARE_NON_COPYABLE (AboutComponent)
};
