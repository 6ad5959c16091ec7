#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VelorinMainComponent;

/**
    Keeps the standalone window or the plug-in editor at one of four fixed sizes with a fixed
    aspect ratio: the first of allowedWidths (largest first) that is at most the maximum width and,
    with the window's frame (title bar, borders) around it, fits the user area of the display
    showing the main component. A top-left corner outside that
    area is moved back in, in the standalone program only (a host's window keeps its place).

    The main component fills in the widths, the maximum and the ratio (updateBoundsConstrainer).
    Message thread only.
*/
class VelorinBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit VelorinBoundsConstrainer (VelorinMainComponent* mainComponentToSize);

    /** Replaces the proposed bounds by the size step that fits (see the class comment); the other
        arguments are not used. No allowed width, or none that fits: the bounds stay. */
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    /** Whether a size step of the width, with the window's frame around it, fits the user area
        of the display (see getFrame). */
    bool fitsUserArea (double width) const;

    /** The frame around the window: the native one its window has now when the window system
        tells it, else frameBorder. */
    juce::BorderSize<int> getFrame() const;

    /** The thickness of the native frame around the component, kept for the owner. */
    juce::BorderSize<int> frameBorder;
    VelorinMainComponent* mainComponent;
    /** The widths the component may take, largest first. */
    juce::Array<float> allowedWidths;

    /** The user area (without task bars) of the display the main component's window is on; a
        test may put a display of its own in. */
    std::function<juce::Rectangle<int>()> findUserArea;

    /** Whether an application object exists (the standalone program); replaceable for tests. */
    std::function<bool()> isStandaloneProgram = [] { return juce::JUCEApplicationBase::getInstance() != nullptr; };

    /** The four size steps, largest first. */
    static juce::Array<float> getSizeStepWidths() { return { 1512.0f, 1344.0f, 1176.0f, 1008.0f }; }
    /** Width over height of every size step (1512 / 1009). */
    static constexpr double aspectRatio = 1.4985133;

private:
    juce::Rectangle<int> getUserArea() const;

    JUCE_DECLARE_NON_COPYABLE (VelorinBoundsConstrainer)
};

/** A constrainer for the main component, stored in it (not owned): screen modes from the
    preference "preferredView" (browser for 0 and 1, loop editor for 1 and 2), which brings the
    main component's window to its size step; the frame border kept. The caller owns the result
    and clears it from the main component before deleting it. */
std::unique_ptr<VelorinBoundsConstrainer> makeWindowBoundsConstrainer (VelorinMainComponent& mainComponent,
                                                                      juce::BorderSize<int> frameBorder);
