// Gallery pages "filter xy page" (the CUTOFF page for every filter type at Q 0.5, 1 and 4, over
// the loop editor's dimmed waveform disc) and "filter response panel" (before and after it is
// connected), over a real engine with nothing loaded.

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/FrequencyResponsePanel.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/XyModeEditors.h"
#include "settings/VelorinColours.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

namespace
{
constexpr int margin = 16, captionHeight = 22;

/** A player and a connected loop editor whose CUTOFF page is shown. */
struct FilterScene
{
    explicit FilterScene (int side)
    {
        useGalleryHome();
        player.getEngine().getEditLoopIndexParameter()->getValue()->setInt (0);
        screen.setSize (side, side);
        screen.getComponent().connectToEngine (*connector, player);

        for (auto* editor : screen.getComponent().getXyEditors())
            if (auto* found = dynamic_cast<XyModeEditorCutoffResonance*> (editor))
                page = found;

        screen.getComponent().showEditors (page, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    ~FilterScene() { connector->disconnectAll(); }

    void set (const juce::String& type, double cutoff, double q)
    {
        auto* controllable = player.getEngine().getControllable();
        controllable->getParameter ("editLoop.filterType")->getValue()->setString (type);
        controllable->getParameter ("editLoop.filterSlope")->getValue()->setString ("24dB");
        controllable->getParameter ("editLoop.filterFrequency.xyMode")->getValue()->setFloat (cutoff);
        controllable->getParameter ("editLoop.filterQ.xyMode")->getValue()->setFloat (q);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // the page and its boxes hear it
    }

    EnginePlayer player;
    WavelensScreen screen;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    XyModeEditorCutoffResonance* page = nullptr;
};

juce::Image paintFilterPage (float scale)
{
    constexpr int side = 300;
    const juce::StringArray types { "Off", "Low", "High", "Band", "Notch" };
    const double qs[] { 0.5, 1.0, 4.0 };
    FilterScene scene (side);
    auto& editor = scene.screen.getComponent();
    const auto square = editor.getBounds().getIntersection (scene.screen.getLocalBounds());
    const int cell = square.getWidth();
    const int width = margin + 3 * (cell + margin), height = margin + types.size() * (captionHeight + cell + margin);

    juce::Image picture (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::nearBlack));

    for (int row = 0; row < types.size(); ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            scene.set (types[row], 2000.0, qs[column]);
            auto* q = scene.player.getEngine().getControllable()->getParameter ("editLoop.filterQ.xyMode");
            const double shown = q->getValue()->getFloat();
            const int x = margin + column * (cell + margin), y = margin + row * (captionHeight + cell + margin);
            drawCaption (g, types[row] + ", 2 kHz, q " + juce::String (qs[column], 1)
                                + (shown != qs[column] ? " (held at " + juce::String (shown, 1) + ")" : juce::String()),
                         { x, y, cell, captionHeight });
            paintComponentAt (g, editor, { x, y + captionHeight });
        }
    }

    return picture;
}

juce::Image paintResponsePanel (float scale)
{
    constexpr int panelWidth = 240, panelHeight = 40;
    const int width = margin + 2 * (panelWidth + margin), height = margin + captionHeight + panelHeight + margin;
    FilterScene scene (200);
    FrequencyResponsePanel unconnected, connected;

    for (auto* panel : { &unconnected, &connected })
        panel->setSize (panelWidth, panelHeight);

    scene.set ("Low", 1500.0, 0.7);
    connected.connectToEngine (*scene.connector, scene.player.getEngine());

    juce::Image picture (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::nearBlack));

    drawCaption (g, "before connection", { margin, margin, panelWidth, captionHeight });
    paintComponentAt (g, unconnected, { margin, margin + captionHeight });
    drawCaption (g, "connected: low, 1.5 kHz, q 0.7", { 2 * margin + panelWidth, margin, panelWidth, captionHeight });
    paintComponentAt (g, connected, { 2 * margin + panelWidth, margin + captionHeight });
    return picture;
}

GalleryPageRegistration filterPage { "filter xy page", std::function<juce::Image (float)> (paintFilterPage) };
GalleryPageRegistration responsePanelPage { "filter response panel", std::function<juce::Image (float)> (paintResponsePanel) };
} // namespace
