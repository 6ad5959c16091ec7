/*
 * Keeps one shared maker and calls it once per holder, in the constructor; installing a maker
 * later leaves holders that already exist unchanged.
 */
#include "gui/main/VelorinPlayerGUI.h"

namespace
{
VelorinPlayerGUI::MainComponentFactory& installedFactory()
{
    static VelorinPlayerGUI::MainComponentFactory factory;
    return factory;
}
} // namespace

VelorinPlayerGUI::VelorinPlayerGUI (VelorinEngine& engine)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto& factory = installedFactory())
        mainComponent = factory (engine);
}

VelorinPlayerGUI::~VelorinPlayerGUI() = default;

void VelorinPlayerGUI::setMainComponentFactory (MainComponentFactory factory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    installedFactory() = std::move (factory);
}
