/*
 * Sets up a browser screen inside the test host and takes it down again. The constructor leaves
 * the screen unbound, so a test calls connect() before it relies on parameters reaching the areas.
 * importGeneratedBank() stores the title and folder size that generatedUrl() later reads, so the
 * import has to come first.
 */
#include "tests/gui/browser/BrowserTestFixture.h"

#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/LibraryFilterArea.h"
#include "params/ParameterTypes.h"
#include "tests/common/TestSupport.h"
#include "tools/engine-player/LibraryGenerator.h"

namespace velorin::test
{
BrowserTest::BrowserTest() : browserOnlyMode (kvoxControllableLib::sharedBoolType->createParameter ("BrowserOnlyMode"))
{
    // Registered before the screen is built on the same engine, so the dispatcher already holds
    // the parameter during the screen's construction.
    engine().getDispatcher()->addParameter (browserOnlyMode.def, false);

    host().setSize (1000, 700);
    screen = std::make_unique<BrowserScreen> (engine());
    host().addAndMakeVisible (*screen);
    screen->setBounds (0, 0, 500, 600);
}

BrowserTest::~BrowserTest()
{
    // Bindings are dropped while the screen's components still exist; the host, which does not own
    // the screen, then lets go of it before it is deleted.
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

::testing::AssertionResult BrowserTest::importGeneratedBank (int numSamples, int samplesPerFolder)
{
    generatedTitle = "Generated Bank";
    generatedPerFolder = samplesPerFolder;
    const auto archive = LibraryGenerator::cachedBank (juce::File (VELORIN_GENERATED_BANKS_DIR), generatedTitle, numSamples, samplesPerFolder);

    if (! archive.existsAsFile())
        return ::testing::AssertionFailure() << "the bank could not be written";

    const auto result = library().addSoundbankWithProgress (archive.getFullPathName());

    // The result is a variant: only the int64 alternative counts as success.
    if (std::get_if<juce::int64> (&result) == nullptr)
        return ::testing::AssertionFailure() << "the bank did not import";

    return ::testing::AssertionSuccess();
}

juce::String BrowserTest::generatedUrl (int index) const
{
    // The folder size must be the one the bank was written with, or the paths would not match its
    // samples.
    return "velorin:" + generatedTitle + "/" + LibraryGenerator::samplePath (index, generatedPerFolder);
}

juce::Image BrowserTest::snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}
} // namespace velorin::test
