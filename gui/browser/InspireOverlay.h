#pragma once

#include "ui/toolkit/layout/Section.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class InspirePoolUIComponentManager;
class VelorinLibraryDatabase;

/**
    The parts of the Inspire overlay: the guide to Inspire pools that the filter area shows over
    the loop editor's side of the window while the Inspire selection mode is on, with the pool box
    and the working pool's sample count.

    Message thread only.
*/

/** A dark box with a 1-pixel outline in the light text colour. */
class BackgroundBox : public juce::Component
{
public:
    BackgroundBox();
    void paint (juce::Graphics&) override;

    /** 0xff0d0d0d darkened: each channel divided by 1.4. */
    static constexpr juce::uint32 fillColour = 0xff090909;
    static constexpr juce::uint32 outlineColour = 0xffbfbbb0;
};

/** One 2-pixel line through the middle: horizontal for orientation 0, vertical otherwise. */
class LineComponent : public juce::Component
{
public:
    explicit LineComponent (int lineOrientation);
    void paint (juce::Graphics&) override;

    int orientation;

    static constexpr juce::uint32 lineColour = 0xffbfbbb0;
    static constexpr float thickness = 2.0f;
};

/** A picture of the pool switch: a ticked toggle button that cannot be clicked. */
class ToggleButtonIcon : public juce::ToggleButton
{
public:
    ToggleButtonIcon();

    static constexpr juce::uint32 tickColour = 0xffb9b9a4;
    /** The look's upper bound of the text height, in pixels. */
    static constexpr float maximumFontHeight = 30.0f;
};

/**
    "?": hides and shows the overlay's help rows. It starts on unless the user closed the help
    once before ("inpirePoolOverlayHelpWasClosedOnce"); switching it off remembers that.
*/
class InspireOverlayHelpButton : public juce::TextButton
{
public:
    /** The overlay section whose rows it shows and hides; it must outlive the button. */
    explicit InspireOverlayHelpButton (quelmar::Layout::Section& overlaySection);

    /** The paths of the help rows below the overlay section. */
    static const juce::StringArray& getHelpRowPaths();

protected:
    void clicked() override;

private:
    quelmar::Layout::Section& overlay;
};

/**
    Keeps a label showing the number of samples in the working pool: it follows the library's
    change messages while the label lives. The label owns it (deleted later, on the message
    thread); it stops listening to the library when the label goes, so the deferred deletion
    never touches a library that may be gone by then.
*/
class InspirePoolItemPresenter : public juce::ChangeListener
{
public:
    /** Listens to the library and asks it for a change message at once, so the label fills. */
    InspirePoolItemPresenter (juce::Label& labelToFill, VelorinLibraryDatabase& libraryToWatch);
    ~InspirePoolItemPresenter() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Stops listening to the library (the label is being deleted). */
    void detachFromLibrary();

    /** Makes a presenter for the label and hands it to the label. */
    static void attachTo (juce::Label& label, VelorinLibraryDatabase& library);

private:
    juce::Component::SafePointer<juce::Label> label;
    VelorinLibraryDatabase* library;

    JUCE_DECLARE_NON_COPYABLE (InspirePoolItemPresenter)
};

/** A label of the overlay: the text, the justification, borders of 6 (top, bottom) and 10 (left,
    right) pixels, in the warm grey. */
std::unique_ptr<juce::Label> makeInspireOverlayLabel (const juce::String& text, juce::Justification justification);

/** Builds the overlay section "Overlay" with its rows, its pool box (handed to the manager,
    which fills it) and its pool-size label (following the library when one is given). */
std::unique_ptr<quelmar::Layout::Section> buildInspireOverlay (InspirePoolUIComponentManager& poolManager, VelorinLibraryDatabase* library);
