#pragma once

#include "ui/toolkit/layout/LayoutRoot.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

class VelorinPlayerInstance;

/**
    The preferences page of the setup dialog: four groups (global, library browser, performance,
    render cache), one row per preference, laid out from markup at 600 x 400. Built unbound;
    connectToSettings binds every widget to its preference so that it shows the current value and
    each edit changes the preference at once (the preferences write their file themselves). There
    is no save or cancel step.

    The multiple-outputs row takes no space in the standalone program; a plug-in shows it.
    Message thread only.
*/
class MiscSetupComponent : public juce::Component
{
public:
    /** Builds the page; standaloneProgram collapses the multiple-outputs row. */
    explicit MiscSetupComponent (bool standaloneProgram = juce::JUCEApplicationBase::isStandaloneApp());
    ~MiscSetupComponent() override;

    /** Binds each widget to its preference through the connector (the whole parameter), in the
        page's fixed order; keeps the player. The connector must be released (or disconnected)
        before the page goes. */
    void connectToSettings (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstance* player);

    /** Lists in the window-size box only the size steps the player's window fits on its screen
        (the smallest always), as the size menu does; done when connected and whenever the list
        opens. */
    void offerSizeStepsThatFit();

    /** The layout section at the path below the content root ("*" for any depth), or null. */
    quelmar::Layout::Section* findSection (const juce::String& path);

    /** The component placed at the path, as its type; null when missing or of another type. */
    template <typename ComponentType>
    ComponentType* findWidget (const juce::String& path)
    {
        auto* section = findSection (path);
        return section != nullptr ? dynamic_cast<ComponentType*> (section->getComponent()) : nullptr;
    }

    VelorinPlayerInstance* getPlayerInstance() const noexcept { return playerInstance; }

    /** The preference each bound widget shows, by the widget's path, in binding order. */
    struct Binding
    {
        const char* widgetPath;
        const char* preferenceName;
    };
    static const std::vector<Binding>& getBindings();

    static constexpr int pageWidth = 600, pageHeight = 400;

private:
    quelmar::Layout::LayoutRoot layout;
    VelorinPlayerInstance* playerInstance = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiscSetupComponent)
};
