// Painting the loop editor's filter page (XyModeEditorCutoffResonance) at 2x while its handle is
// dragged: each step moves the handle (writing cutoff and Q) and paints the page into a 2x image
// as a high-density screen would. Goal: below 8 ms per paint. Run under a display
// (scripts/with-display).

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/XyModeEditors.h"
#include "tools/engine-player/EnginePlayer.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace
{
/** A player with a connected loop editor showing its filter page at the side given. */
struct FilterSetup
{
    explicit FilterSetup (int pageSide)
    {
        player.getEngine().getEditLoopIndexParameter()->getValue()->setInt (0);
        player.getEngine().getControllable()->getParameter ("editLoop.filterType")->getValue()->setString ("Low");

        // The editors take 0.84 of the component, which takes 0.935 of the screen.
        const int screenSide = juce::roundToInt ((float) pageSide / 0.84f / 0.935f);
        screen.setSize (screenSide, screenSide);
        screen.getComponent().connectToEngine (*connector, player);

        for (auto* editor : screen.getComponent().getXyEditors())
            if (auto* found = dynamic_cast<XyModeEditorCutoffResonance*> (editor))
                page = found;

        screen.getComponent().showEditors (page, nullptr);
    }

    EnginePlayer player;
    WavelensScreen screen;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    XyModeEditorCutoffResonance* page = nullptr;
};

std::map<int, std::unique_ptr<FilterSetup>> setups;

FilterSetup& setupFor (int side)
{
    auto& setup = setups[side];

    if (setup == nullptr)
        setup = std::make_unique<FilterSetup> (side);

    return *setup;
}

juce::MouseEvent dragEvent (juce::Component& page, juce::Point<float> down, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &page, &page, now, down, now, 1, true);
}

/** One drag step (excluded from the time) and the page's paint at 2x (timed). */
void paintFilterPageDuringDrag (benchmark::State& state)
{
    constexpr float scale = 2.0f;
    auto& setup = setupFor ((int) state.range (0));
    auto& page = *setup.page;
    const auto pad = page.computePadBounds();
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) page.getWidth() * scale),
                       juce::roundToInt ((float) page.getHeight() * scale), true);
    const auto down = pad.getCentre();
    page.mouseDown (dragEvent (page, down, down));
    int step = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        // Round and round the pad, so cutoff and Q change at every step.
        const float angle = (float) (step++ % 64) * juce::MathConstants<float>::twoPi / 64.0f;
        page.mouseDrag (dragEvent (page, down, down + juce::Point<float> (std::cos (angle), std::sin (angle)) * pad.getWidth() * 0.4f));
        image.clear (image.getBounds());
        state.ResumeTiming();

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        page.paintEntireComponent (g, true);
    }

    page.mouseUp (dragEvent (page, down, down));
    benchmark::DoNotOptimize (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));
}
} // namespace

/** Lets the players go while the framework still runs; called by the program's main. */
void releaseFilterPageSetups()
{
    setups.clear();
}

BENCHMARK (paintFilterPageDuringDrag)->ArgName ("page px")->Arg (400)->Arg (600)->Unit (benchmark::kMicrosecond);
