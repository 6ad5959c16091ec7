#include "tests/gui/browser/BrowserTestFixture.h"

#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/LibraryFilterArea.h"
#include "params/ParameterTypes.h"
#include "tests/common/TestSupport.h"

namespace velorin::test
{
BrowserTest::BrowserTest() : browserOnlyMode (kvoxControllableLib::sharedBoolType->createParameter ("BrowserOnlyMode"))
{
    engine().getDispatcher()->addParameter (browserOnlyMode.def, false);

    host().setSize (1000, 700);
    screen = std::make_unique<BrowserScreen> (engine());
    host().addAndMakeVisible (*screen);
    screen->setBounds (0, 0, 500, 600);
}

BrowserTest::~BrowserTest()
{
    connector->disconnectAll();

    if (screen != nullptr)
        host().removeChildComponent (screen.get());

    screen.reset();
}

void BrowserTest::connect()
{
    screen->connectParameters();
    syncArea().connectParameters (*connector, *player);
    screen->getPrelistenArea().connectParameters (*connector, *player);
    screen->getListArea().connectParameters (*player);
    screen->getFilterArea().connectParameters (*connector, *player, &library().getFilterOptions());
    pumpMessagesFor (20);
}

void BrowserTest::setBrowserOnly (bool on)
{
    browserOnlyMode.set (on);
    pumpMessagesFor (20);
}

juce::Image BrowserTest::snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}
} // namespace velorin::test
