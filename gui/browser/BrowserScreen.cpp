/*
 * Stacks the browser's four areas and keeps the stack matched to the dispatcher's browser-only
 * setting. The constructor builds the children and registers two switches; a later
 * connectParameters call looks up the setting and subscribes to it. From then on a size change and
 * a parameter callback both end in resized, which alone computes the bounds. The destructor
 * unsubscribes before it deletes the children, so no callback can lay out areas that are gone.
 */
#include "gui/browser/BrowserScreen.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserSyncArea.h"
#include "gui/browser/LibraryFilterArea.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "params/ParameterTypes.h"

#include <cmath>

namespace
{
/** Each bar's share of the screen's height. */
constexpr float barShare = 0.0545f;

/** The keyboard-focus order of the prelisten area. */
constexpr int prelistenFocusOrder = 15;
} // namespace

BrowserScreen::BrowserScreen (VelorinEngine& engineToUse)
    : engine (&engineToUse),
      inspireSelectionOnOff (kvoxControllableLib::sharedBoolType->createParameter ("InspireSelectionOnOff")),
      showAliasNamesOnOff (kvoxControllableLib::sharedBoolType->createParameter ("ShowAliasNamesOnOff"))
{
    syncArea = std::make_unique<BrowserSyncArea>();
    prelistenArea = std::make_unique<BrowserPrelistenArea>();
    listArea = std::make_unique<BrowserListArea>();
    filterArea = std::make_unique<LibraryFilterArea>();

    addAndMakeVisible (*prelistenArea);
    prelistenArea->setExplicitFocusOrder (prelistenFocusOrder);
    addAndMakeVisible (*syncArea);
    addAndMakeVisible (*listArea);
    addAndMakeVisible (*filterArea);

    if (auto* dispatcher = engine->getDispatcher())
    {
        dispatcher->addParameter (inspireSelectionOnOff.def, false);
        dispatcher->addParameter (showAliasNamesOnOff.def, false);
    }
}

BrowserScreen::~BrowserScreen()
{
    if (browserOnlyMode != nullptr)
        browserOnlyMode->removeListener (this, false);

    filterArea.reset();
    listArea.reset();
    prelistenArea.reset();
    syncArea.reset();
}

void BrowserScreen::connectParameters()
{
    // Keeps the listener from being registered twice. While the dispatcher or the parameter is
    // absent the pointer stays null, so a later call tries the lookup again.
    if (browserOnlyMode != nullptr)
        return;

    if (auto* dispatcher = engine->getDispatcher())
        browserOnlyMode = dispatcher->getParameter ("BrowserOnlyMode");

    if (browserOnlyMode != nullptr)
        browserOnlyMode->addListener (this, false);
}

void BrowserScreen::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    resized();
}

int BrowserScreen::barHeightFor (int screenHeight)
{
    // Single precision and half to even, as the bars have always been sized.
    return (int) std::nearbyint ((float) screenHeight * barShare);
}

void BrowserScreen::resized()
{
    const int w = getWidth(), h = getHeight();
    const int r = barHeightFor (h);

    // Heights are handed out from the top, each capped by what is left, so none goes negative:
    // with h = 1 a bar rounds to 0 and the gap shrinks to 1. With h = 800 a bar is 43.6, rounded
    // to 44; the list starts at 90 and is 666 high, and the prelisten area covers 756 to 800.
    const int f = juce::jmin (h, r);
    const int g = juce::jmin (h - f, gapBelowFilterArea);
    const int s = juce::jmin (h - f - g, r);
    const int rest = h - f - g - s;
    const int p = juce::jmin (rest, r);

    filterArea->setBounds (0, 0, w, f);
    syncArea->setBounds (0, f + g, w, s);
    prelistenArea->setBounds (0, f + g + s + (rest - p), w, p);

    if (browserOnlyMode != nullptr)
    {
        // A parameter without a value counts as off. The list then leaves the rightmost pixel
        // column free, and jmax covers a width of 0.
        const bool alone = browserOnlyMode->getValue() != nullptr && browserOnlyMode->getValue()->getBool();
        listArea->setBounds (0, f + g + s, alone ? w : juce::jmax (0, w - 1), rest - p);
    }
}

void BrowserScreen::mouseDrag (const juce::MouseEvent& event)
{
    // The sign is dropped, so both directions count: 10 pixels do nothing, -11 pass.
    if (std::abs (juce::roundToInt (event.getDistanceFromDragStartX())) <= dragThreshold)
        return;

    if (auto* mainComponent = findParentMainComponent (this))
        mainComponent->setScreenMode (0, true);
}

BrowserScreen* BrowserScreen::findParentBrowserScreen (const juce::Component* component)
{
    return component != nullptr ? component->findParentComponentOfClass<BrowserScreen>() : nullptr;
}
