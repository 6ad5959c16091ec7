// Gallery pages of the player's main component at its medium size step: the browser beside the
// loop editor and the browser alone, each with an overlay over one side, built by a real player
// instance and wired by the player's component connector.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/shell/VelorinMainComponent.h"
#include "settings/VelorinColours.h"
#include "ui/toolkit/layout/Section.h"

namespace
{
constexpr int pageWidth = 1176, pageHeight = 785; // the size step of the default preferred width

/** A card standing for what an overlay shows. */
class OverlayCard : public juce::Component
{
public:
    explicit OverlayCard (juce::String textToShow) : text (std::move (textToShow)) {}

    void paint (juce::Graphics& g) override
    {
        const auto card = getLocalBounds().withSizeKeepingCentre (juce::jmin (360, getWidth()), juce::jmin (120, getHeight()));
        g.setColour (juce::Colour (VelorinColours::darkerGrey));
        g.fillRect (card);
        g.setColour (juce::Colour (VelorinColours::orange));
        g.drawRect (card, 1);
        drawCaption (g, text, card.reduced (16), 15.0f, juce::Justification::centred, 2);
    }

private:
    juce::String text;
};

juce::Image paintMainComponent (float scale, bool browserOnly)
{
    const auto sine = writeSwellingSine ("velorin-gallery-main-component.wav", 88200, 110.0f, 0.2f, 0.75f);
    juce::Image page;
    {
        GalleryPlayerScene scene;
        auto& engine = scene.getEngine();
        auto& main = *scene.main;

        for (int i = 0; i < 4; ++i)
            engine.getControllable()->getParameter ("loop" + juce::String (i) + ".fileName")->getValue()->setString (sine.getFullPathName());

        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (engine.getLoops()[3]->getSampleLength() <= 0 && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        scene.connect (pageWidth, pageHeight);
        main.setScreenMode (0, ! browserOnly);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        const int flags = browserOnly ? VelorinMainComponent::skipEditorSide : VelorinMainComponent::skipBrowserSide;
        main.showOverlay (std::make_unique<quelmar::Layout::Section> (
                              "GalleryOverlay", std::make_unique<OverlayCard> (browserOnly ? "Overlay over the browser and the keys below it"
                                                                                           : "Overlay over the loop editor and the keys below it")),
                          flags, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);

        page = paintComponentImage (main, scale);
        main.hideOverlay();
    }

    sine.deleteFile();
    return page;
}

const GalleryPageRegistration mainComponentPage { "main component", [] (float scale) { return paintMainComponent (scale, false); } };
const GalleryPageRegistration browserOnlyPage { "main component browser only", [] (float scale) { return paintMainComponent (scale, true); } };
} // namespace
