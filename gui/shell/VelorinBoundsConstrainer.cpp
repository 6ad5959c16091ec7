/*
 * Picks the window's size from a short list of widths and corrects its position when its corner
 * lies off the display. The proposed size is ignored: checkBounds walks the widths, asks
 * fitsUserArea about each and derives the height from the ratio. The factory at the end attaches a
 * constrainer to the main component and then applies the preferred screen modes.
 */
#include "gui/shell/VelorinBoundsConstrainer.h"

#include "gui/shell/VelorinMainComponent.h"
#include "settings/VelorinSettings.h"

VelorinBoundsConstrainer::VelorinBoundsConstrainer (VelorinMainComponent* mainComponentToSize) : mainComponent (mainComponentToSize)
{
}

juce::Rectangle<int> VelorinBoundsConstrainer::getUserArea() const
{
    if (findUserArea != nullptr)
        return findUserArea();

    auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;

    if (mainComponent != nullptr)
        display = displays.getDisplayForRect (mainComponent->getTopLevelComponent()->getScreenBounds());

    // Reached without a main component, or when no display matches its window. If there is no
    // primary display either, the area is empty, no width fits and checkBounds leaves the bounds
    // alone.
    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::BorderSize<int> VelorinBoundsConstrainer::getFrame() const
{
    // A native frame whose borders are all zero counts as unknown, so the stored frameBorder is
    // used instead.
    if (mainComponent != nullptr)
        if (auto* peer = mainComponent->getTopLevelComponent()->getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent(); frame && ! (*frame).isEmpty())
                return *frame;

    return frameBorder;
}

bool VelorinBoundsConstrainer::fitsUserArea (double width) const
{
    const auto area = getUserArea().toDouble();
    const auto frame = getFrame();
    // Before the main component gave its ratio, the steps' own.
    const double ratio = getFixedAspectRatio() > 0.0 ? getFixedAspectRatio() : aspectRatio;

    // With a user area of 1440 by 900 and the default ratio, 1344 needs a height of about 896.9
    // and fits without a frame. A title bar of 30 raises that to 926.9, so the step is refused.
    return width + frame.getLeftAndRight() <= area.getWidth()
           && width / ratio + frame.getTopAndBottom() <= area.getHeight();
}

void VelorinBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&, const juce::Rectangle<int>&,
                                            bool, bool, bool, bool)
{
    const auto area = getUserArea().toDouble();

    if (allowedWidths.isEmpty())
        return;

    const double ratio = getFixedAspectRatio();
    double width = -1.0;

    // Until a ratio has been set there is no height to derive, and dividing by zero below must not
    // happen.
    if (ratio <= 0.0)
        return;

    // The first match wins, so allowedWidths has to stay sorted from largest to smallest;
    // otherwise a smaller step could hide a larger one that fits.
    for (auto allowed : allowedWidths)
    {
        const double w = allowed;

        if (w <= getMaximumWidth() && fitsUserArea (w))
        {
            width = w;
            break;
        }
    }

    if (width < 0.0)
        return;

    bounds = { bounds.getX(), bounds.getY(), juce::roundToInt (width), juce::roundToInt (width / ratio) };

    const auto x = (double) bounds.getX(), y = (double) bounds.getY();
    // Only the top-left corner is tested. A window that starts inside the area but runs past its
    // right or bottom edge keeps its place.
    if (x >= area.getX() && y >= area.getY() && x < area.getRight() && y < area.getBottom())
        return;

    if (! isStandaloneProgram())
        return;

    const int areaX = (int) area.getX(), areaY = (int) area.getY();
    const int newWidth = juce::jmin (bounds.getWidth(), (int) area.getWidth());
    const int newHeight = juce::jmin (bounds.getHeight(), (int) area.getHeight());
    // In an area from 0 to 1440, a window 1176 wide proposed at x = 1500 moves to 264, and one at
    // -20 moves to 0. The inner jmax keeps an oversized window at the area's left edge.
    const int newX = bounds.getX() < areaX ? areaX : juce::jmin (bounds.getX(), areaX + juce::jmax (0, (int) area.getWidth() - bounds.getWidth()));
    const int newY = bounds.getY() < areaY ? areaY : juce::jmin (bounds.getY(), areaY + juce::jmax (0, (int) area.getHeight() - bounds.getHeight()));
    bounds = { newX, newY, newWidth, newHeight };
}

std::unique_ptr<VelorinBoundsConstrainer> makeWindowBoundsConstrainer (VelorinMainComponent& mainComponent,
                                                                      juce::BorderSize<int> frameBorder)
{
    auto constrainer = std::make_unique<VelorinBoundsConstrainer> (&mainComponent);
    mainComponent.setBoundsConstrainer (constrainer.get());

    const int view = VelorinSettings::getInstance()->preferredView.get();
    // View 0 turns on mode 1 alone, view 1 both, view 2 mode 0 alone. The two tests overlap, so no
    // value turns both off.
    mainComponent.setScreenMode (1, view < 2);
    mainComponent.setScreenMode (0, view > 0);

    constrainer->frameBorder = frameBorder;
    return constrainer;
}
