// Gallery pages of the loop editor's pitch-correction page over a real engine: the pitch matrix
// with the identity map, with "minor" and glowing from a chroma, the settings tab, the page
// switched off, and the notice shown when every pitch-correction instance is in use.

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/CorvelMaxInstancesOverlay.h"
#include "gui/editors/CorvelTabView.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

namespace
{
constexpr int pageWidth = 300, pageHeight = 450;
constexpr std::uint32_t screenBackground = 0xff191919;

struct Setup
{
    std::vector<int> mapPoints;
    bool enabled = true;
    bool glowing = false;
    int tab = 0;
    bool notice = false;
};

juce::Image paintCorvelPage (const Setup& setup, float scale)
{
    useGalleryHome();

    EnginePlayer player;
    auto* controllable = player.getEngine().getControllable();
    player.getEngine().getEditLoopIndexParameter()->getValue()->setInt (0);

    for (int i = 0; i < (int) setup.mapPoints.size(); ++i)
        controllable->getParameter ("loop0.corvel.mapPoint" + juce::String (i))->getValue()->setInt (setup.mapPoints[(size_t) i]);

    controllable->getParameter ("loop0.corvel.isEnabled")->getValue()->setBool (setup.enabled);
    controllable->getParameter ("loop0.corvel.rootPitch")->getValue()->setInt (9);

    juce::Component frame;
    frame.setSize (pageWidth, pageHeight);
    CorvelComponents::CorvelTabView page (std::make_shared<juce::Font> (getRegularFont (14.0f)));
    frame.addAndMakeVisible (page);
    page.setBounds (frame.getLocalBounds());

    CorvelMaxInstancesOverlay overlay;
    if (setup.notice)
    {
        frame.addAndMakeVisible (overlay);
        overlay.setBounds (page.getTabs().getContentComponent()->getBounds());
    }

    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector (new kvoxControllableToolbox::ControllableComponentConnector());
    page.connectParameters (*connector, player);
    page.getTabs().getTabButton (setup.tab)->setToggleState (true, juce::sendNotification);

    if (setup.glowing)
    {
        // A chroma as the engine publishes it while the loop plays: strong on A, E and C#.
        auto* chroma = controllable->getParameter ("loop0.corvel.chroma")->getValueList();
        const float levels[] { 0.35f, 0.8f, 0.1f, 0.05f, 0.9f, 0.15f, 0.05f, 0.2f, 0.1f, 1.0f, 0.3f, 0.1f };
        for (int k = 0; k < 12; ++k)
            chroma->getValue (k)->setFloat (levels[k]);
        controllable->getParameter ("loop0.playing")->getValue()->setBool (true);
    }

    // Parameter changes arrive through the message loop; the glow's timer ticks every 100 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (setup.glowing ? 250 : 50);

    juce::Image image (juce::Image::ARGB, juce::roundToInt (pageWidth * scale), juce::roundToInt (pageHeight * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.fillAll (juce::Colour (screenBackground));
        frame.paintEntireComponent (g, true);
    }

    connector->disconnectAll();
    controllable->getParameter ("loop0.playing")->getValue()->setBool (false);
    return image;
}

std::vector<int> identity()
{
    std::vector<int> points;
    for (int i = 0; i < 12; ++i)
        points.push_back (i);
    return points;
}

const std::vector<int> minor { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10 };

GalleryPageRegistration identityPage { "corvel matrix identity",
                                       std::function<juce::Image (float)> ([] (float s) { return paintCorvelPage ({ identity() }, s); }) };
GalleryPageRegistration minorPage { "corvel matrix minor",
                                    std::function<juce::Image (float)> ([] (float s) { return paintCorvelPage ({ minor }, s); }) };
GalleryPageRegistration glowingPage { "corvel matrix glowing", std::function<juce::Image (float)> ([] (float s) {
                                          return paintCorvelPage ({ minor, true, true }, s);
                                      }) };
GalleryPageRegistration settingsPage { "corvel settings", std::function<juce::Image (float)> ([] (float s) {
                                           return paintCorvelPage ({ minor, true, false, 1 }, s);
                                       }) };
GalleryPageRegistration offPage { "corvel off", std::function<juce::Image (float)> ([] (float s) {
                                      return paintCorvelPage ({ minor, false }, s);
                                  }) };
GalleryPageRegistration noticePage { "corvel notice", std::function<juce::Image (float)> ([] (float s) {
                                         return paintCorvelPage ({ minor, false, false, 0, true }, s);
                                     }) };
} // namespace
