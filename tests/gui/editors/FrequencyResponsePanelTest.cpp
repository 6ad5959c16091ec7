/*
 * Checks the frequency response panel through its pixels, its text and its repaint requests,
 * before and after it is connected to the engine. The fixture places the panel in the loop-editor
 * scene, and the tests connect it through the shared connector and then change engine parameters.
 * The last test destroys a connected panel and changes the parameters from another thread.
 */
#include "gui/editors/FrequencyResponsePanel.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/editors/CorvelTestSupport.h"
#include "tests/gui/editors/EditorTestFixture.h"

#include <memory>
#include <thread>

using namespace velorin::test;

namespace
{
class ResponsePanel : public EditorTest
{
protected:
    ResponsePanel()
    {
        host().addAndMakeVisible (panel);
        panel.setBounds (100, 50, 240, 40); // away from the parent's corner
    }

    // The panel is destroyed after this body but before the base destructor disconnects the
    // connector, so a connected panel goes first here too.
    ~ResponsePanel() override { host().removeChildComponent (&panel); }

    juce::Image image() { return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f); }

    FrequencyResponsePanel panel;
};

TEST_F (ResponsePanel, RedUntilConnectedThenWhiteWithTheEditLoopsFilterValues)
{
    auto before = image();

    for (const auto& [x, y] : { std::pair (0, 0), std::pair (120, 5), std::pair (239, 39) })
        EXPECT_EQ (before.getPixelAt (x, y).getARGB(), FrequencyResponsePanel::unconnectedColour) << x << ", " << y;

    EXPECT_TRUE (panel.getText().isEmpty());
    EXPECT_EQ (panel.getDisableButton().getButtonText(), "disable");
    EXPECT_EQ (panel.getDisableButton().getBounds(), juce::Rectangle<int> (180, 11, 45, 14));

    panel.connectToEngine (*connector, engine());
    EXPECT_TRUE (panel.isConnected());
    // The expectation is built from the parameters' own texts, so it holds whatever the default
    // values are.
    EXPECT_EQ (panel.getText(), "freq=" + text ("editLoop.filterFrequency") + " | q=" + text ("editLoop.filterQ")
                                    + " | gain=" + text ("editLoop.filterGain"));

    // The white fill covers the panel's own area, also its far corner (the panel is not at its
    // parent's origin); the text is black (its darkest pixel: glyphs 10 px high are mostly edges).
    auto after = image();
    EXPECT_EQ (after.getPixelAt (0, 0).getARGB(), FrequencyResponsePanel::backgroundColour);
    EXPECT_EQ (after.getPixelAt (239, 39).getARGB(), FrequencyResponsePanel::backgroundColour);
    juce::uint8 darkest = 0xff;

    for (int y = 1; y < 14; ++y)
        for (int x = 1; x < 120; ++x)
        {
            const auto pixel = after.getPixelAt (x, y);
            EXPECT_TRUE (pixel.getRed() == pixel.getGreen() && pixel.getGreen() == pixel.getBlue()) << "black on white only";
            // Red alone is enough to measure darkness, because the line above requires the pixel
            // to be grey.
            darkest = juce::jmin (darkest, pixel.getRed());
        }

    EXPECT_LT (darkest, 0x40);
}

TEST_F (ResponsePanel, AFilterTypeChangeRepaintsItAndTheTextFollowsTheEditLoop)
{
    panel.connectToEngine (*connector, engine());
    // Repaints that follow from connecting are worked off here, so they can't be counted as the
    // filter change's.
    pumpMessagesFor (20);
    auto* counter = new RepaintCounter (panel);
    // The component owns the counter from here on. Setting null at the end deletes it, so it must
    // not be read after that.
    panel.setCachedComponentImage (counter);
    // Installing the counter can itself request a repaint, so counting starts after it.
    counter->count = 0;

    parameter ("editLoop.filterType").getValue()->setString ("High");
    EXPECT_TRUE (await ([&] { return counter->count > 0; }));

    // The value is written to loop 3 but read through the panel's edit-loop text, which shows that
    // the two are linked.
    parameter ("loop3.filterQ").getValue()->setFloat (2.0);
    EXPECT_TRUE (panel.getText().contains ("q=" + text ("loop3.filterQ")));
    EXPECT_TRUE (text ("loop3.filterQ").startsWith ("2"));
    panel.setCachedComponentImage (nullptr);
}

TEST_F (ResponsePanel, ItStopsListeningWhenItGoesEvenBeforeTheConnectorLetsGo)
{
    auto gone = std::make_unique<FrequencyResponsePanel>();
    host().addAndMakeVisible (*gone);
    gone->connectToEngine (*connector, engine());
    gone.reset(); // the connector still holds its rows

    // A listener left behind would be called on this thread with the panel already destroyed.
    std::thread worker ([this] {
        for (const auto* path : { "loop3.filterFrequency", "loop3.filterQ", "loop3.filterGain" })
            engine().getControllable()->getParameter (path)->getValue()->setFloat (0.5);

        engine().getControllable()->getParameter ("loop3.filterType")->getValue()->setString ("Band");
    });
    // Joining first means that messages posted by the changes are queued before the pump runs.
    worker.join();
    pumpMessagesFor (60);
    connector->disconnectAll();
    SUCCEED();
}
} // namespace
