/*
 * Exercises the octave keyboard and the master gain's pop-up slider by calling their mouse and
 * timer methods directly and then reading parameters, bounds and pixels. The octave tests on the
 * fixture use the test player's engine, where a click writes the selected-octave parameter and a
 * loaded sample changes its key's colour. The slider tests need no engine: an overlay attached to
 * a label starts a timer on a press, shows the slider when it fires, passes drags on to it and
 * hides it on release.
 */
#include "tests/gui/MouseEvents.h"
#include "gui/main/LoopActions.h"
#include "gui/main/MasterGainControls.h"
#include "gui/main/OctaveSelector.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace velorin::test;

class OctaveSelectorTest : public GuiTest
{
protected:
    OctaveSelectorTest()
    {
        selector.setBounds (0, 0, 432, 40);
        selector.connectToEngine (*player);
    }

    juce::Image snapshot() { return selector.createComponentSnapshot (selector.getLocalBounds(), true, 1.0f); }

    // Reads the parameter rather than anything drawn, so a click has to reach the engine's value
    // to count.
    int octave() { return selector.getSelectedViewOctaveParameter()->getValue()->getInt(); }

    OctaveSelector selector;
};
} // namespace

TEST_F (OctaveSelectorTest, AClickOnAnyKeySelectsItsOctaveAndFramesIt)
{
    const auto& keys = selector.getKeyBounds();
    ASSERT_EQ (keys.size(), 72);

    // The octave is the key index divided by 12, rounded down: 61 / 12 gives 5, 30 / 12 gives 2,
    // and 12 and 23 are the two ends of octave 1.
    struct Case
    {
        int key, octave;
    };

    // White and black keys, the first and last key of an octave.
    for (const auto& c : { Case { 61, 5 }, Case { 12, 1 }, Case { 23, 1 }, Case { 30, 2 }, Case { 0, 0 }, Case { 71, 5 } })
    {
        const auto centre = keys[c.key].getCentre();
        selector.mouseUp (mouseAt (selector, centre));
        EXPECT_EQ (octave(), c.octave) << "key " << c.key;
    }

    // Octave 5: the frame runs around keys 60 … 71 in orange.
    selector.mouseUp (mouseAt (selector, keys[61].getCentre()));
    const auto frame = selector.getOctaveFrame (5);
    // Key bounds are fractional and the frame is in whole pixels, so the expected edges are
    // rounded the same way.
    EXPECT_EQ (frame.getX(), juce::roundToInt (keys[60].getX()));
    EXPECT_EQ (frame.getRight(), juce::roundToInt (keys[71].getRight()));
    const auto image = snapshot();
    EXPECT_EQ (image.getPixelAt (frame.getX(), frame.getCentreY()), juce::Colour (0xFFFF5C00));
    // getRight() is one past the last column, hence the - 1.
    EXPECT_EQ (image.getPixelAt (frame.getRight() - 1, frame.getCentreY()), juce::Colour (0xFFFF5C00));

    // Octave 0's frame touches the left edge.
    selector.getSelectedViewOctaveParameter()->getValue()->setInt (0);
    EXPECT_EQ (selector.getOctaveFrame (0).getX(), 0);
    EXPECT_EQ (snapshot().getPixelAt (0, 30), juce::Colour (0xFFFF5C00));

    // Outside every key nothing changes.
    selector.mouseUp (mouseAt (selector, { 431.5f, 20.0f }));
    EXPECT_EQ (octave(), 0);
}

TEST_F (OctaveSelectorTest, KeysAreLitByTheSlotsThatHoldSamples)
{
    const auto& keys = selector.getKeyBounds();
    // A white key (2, D1) and a black key (3, D#1), probed low in the white and high in the black.
    const auto whiteProbe = keys[2].getCentre().withY (keys[2].getBottom() - 6.0f).toInt();
    const auto blackProbe = keys[3].getCentre().withY (keys[3].getY() + 4.0f).toInt();

    // Taken before anything is loaded: both colours asserted here are those of empty slots and
    // have to differ from the ones after the load.
    auto image = snapshot();
    EXPECT_EQ (image.getPixelAt (whiteProbe.x, whiteProbe.y), juce::Colour (0xFF2A2B2D));
    EXPECT_EQ (image.getPixelAt (blackProbe.x, blackProbe.y), juce::Colour (0xFF363739));

    // The undo manager takes ownership of each action. Loop 2 fills the slot of key 2 and loop 3
    // that of key 3, one white and one black.
    for (const int loop : { 2, 3 })
        undoManager().perform (new LoadSampleFromFileAction (engine(), loop, engine().getEditLoopIndexParameter(),
                                                             TestBank::url (loop), nullptr));

    // The load finishes later than perform() returns, so the test waits for a positive length
    // before it looks at the keys.
    ASSERT_TRUE (awaitTotalLength (2, [] (int length) { return length > 0; }));
    ASSERT_TRUE (awaitTotalLength (3, [] (int length) { return length > 0; }));
    pumpMessagesFor (30); // the loop states hear "totalLength" on the message thread

    image = snapshot();
    EXPECT_EQ (image.getPixelAt (whiteProbe.x, whiteProbe.y), juce::Colour (0xFF414444));
    EXPECT_EQ (image.getPixelAt (blackProbe.x, blackProbe.y), juce::Colour (0xFFADABA2));
}

TEST (OctaveSelectorUnconnected, PaintsEmptyKeysAndTheFrame)
{
    // Declared first so that it is destroyed last: the selector needs JUCE's GUI to be up for its
    // whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    OctaveSelector selector;
    selector.setBounds (0, 0, 432, 40);
    const auto image = selector.createComponentSnapshot (selector.getLocalBounds(), true, 1.0f);
    const auto& keys = selector.getKeyBounds();
    EXPECT_EQ (image.getPixelAt ((int) keys[14].getCentreX(), 36), juce::Colour (0xFF2A2B2D));
    // With no engine to give an octave the frame still shows, at the left edge where octave 0 has
    // it.
    EXPECT_EQ (image.getPixelAt (0, 20), juce::Colour (0xFFFF5C00));
}

//==============================================================================
namespace
{
/** A window-less parent with a gain label at (40, 30), 60 x 20, with its pop-up slider. */
struct GainFixture
{
    GainFixture()
    {
        parent.setBounds (100, 50, 300, 200);
        parent.addAndMakeVisible (label);
        label.setBounds (40, 30, 60, 20);
        MasterGainLabel::applyTo (label);
        label.setText ("-3.00dB", juce::dontSendNotification);

        auto newSlider = std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        newSlider->setRange (-20.0, 10.0);
        newSlider->setValue (-3.0);
        slider = newSlider.get();
        // The overlay takes the slider over, so the fixture keeps plain pointers to both, which
        // stay valid only as long as the label lives.
        overlay = SliderOverlay::attach (label, std::move (newSlider), juce::Justification (juce::Justification::centredLeft), { 5, 0 });
    }

    // Runs before the members are destroyed, so the slider still exists here. A test that stops
    // halfway may leave it on the desktop, and it is taken off while the GUI is still initialised.
    ~GainFixture()
    {
        if (slider->isOnDesktop())
            slider->removeFromDesktop();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component parent;
    juce::Label label;
    juce::Slider* slider = nullptr;
    SliderOverlay* overlay = nullptr;
};
} // namespace

TEST (SliderOverlay, AHeldPressPopsTheSliderUpWhereThePlacementSaysAndADragMovesIt)
{
    GainFixture f;
    const auto textColour = f.label.findColour (juce::Label::textColourId);
    // Without snapping a press leaves the value alone and a drag moves it from where it was.
    EXPECT_FALSE (f.slider->getSliderSnapsToMousePosition());

    // The events are delivered by hand, so the label and the overlay each get the press, as they
    // would from a real one.
    f.label.mouseDown (mouseAt (f.label, { 30.0f, 10.0f }));
    f.overlay->mouseDown (mouseAt (f.label, { 30.0f, 10.0f }));
    EXPECT_TRUE (f.overlay->isTimerRunning());
    EXPECT_EQ (f.overlay->getTimerInterval(), 200);

    // 1.5 label widths wide, one width high; 5 px right of the label, centred on it vertically,
    // in the space the top-level parent is placed in.
    EXPECT_EQ (f.slider->getBounds(), juce::Rectangle<int> (100 + 40 + 5, 50 + 30 + (20 - 60) / 2, 90, 60));

    // Called directly so that the test need not wait out the 200 ms.
    f.overlay->timerCallback();
    EXPECT_FALSE (f.overlay->isTimerRunning());
    EXPECT_TRUE (f.slider->isOnDesktop());
    EXPECT_TRUE (f.slider->isVisible());
    // Text in the background's colour makes the label look empty while the slider is up; the
    // release has to bring the old colour back.
    EXPECT_EQ (f.label.findColour (juce::Label::textColourId), f.label.findColour (juce::Label::backgroundColourId));

    // Drag up by 50 px: the slider follows (not snapping to the mouse).
    const double before = f.slider->getValue();
    f.overlay->mouseDrag (mouseAt (f.label, { 30.0f, -40.0f }));
    EXPECT_GT (f.slider->getValue(), before + 1.0);

    f.overlay->mouseUp (mouseAt (f.label, { 30.0f, -40.0f }));
    EXPECT_FALSE (f.slider->isOnDesktop());
    EXPECT_EQ (f.label.findColour (juce::Label::textColourId), textColour);
}

TEST (SliderOverlay, AShortPressOrAPressWhileEditingShowsNothing)
{
    GainFixture f;
    const auto textColour = f.label.findColour (juce::Label::textColourId);
    const double value = f.slider->getValue();

    f.overlay->mouseDown (mouseAt (f.label, { 30.0f, 10.0f }));
    f.overlay->mouseUp (mouseAt (f.label, { 30.0f, 10.0f }));
    EXPECT_FALSE (f.overlay->isTimerRunning()); // the release stopped it: the slider never comes
    EXPECT_FALSE (f.slider->isVisible());
    EXPECT_EQ (f.label.findColour (juce::Label::textColourId), textColour);
    EXPECT_EQ (f.slider->getValue(), value);

    // A double-click edits; a press while editing starts no timer.
    EXPECT_TRUE (f.label.isEditableOnDoubleClick());
    EXPECT_FALSE (f.label.isEditableOnSingleClick());
    f.label.showEditor();
    ASSERT_TRUE (f.label.isBeingEdited());
    f.overlay->mouseDown (mouseAt (f.label, { 30.0f, 10.0f }));
    EXPECT_FALSE (f.overlay->isTimerRunning());
    // True discards the edited text, so the label leaves editing without reporting a change.
    f.label.hideEditor (true);
}

TEST (SliderOverlay, GoesWithItsLabel)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto label = std::make_unique<juce::Label>();
    auto slider = std::make_unique<juce::Slider>();
    // Taken before the slider is moved away; a SafePointer turns null once its component is
    // deleted, which shows who owned it.
    juce::Component::SafePointer<juce::Slider> watch (slider.get());
    SliderOverlay::attach (*label, std::move (slider), juce::Justification (juce::Justification::centred), {});
    label.reset();
    EXPECT_EQ (watch.getComponent(), nullptr); // deleted synchronously with the label
}

TEST (MasterGainSlider, DrawsTrackValueAndHandleInItsColumn)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MasterGainSlider look;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setTextValueSuffix ("dB");
    slider.setRange (-20.0, 10.0);
    slider.setValue (-3.5);

    struct Case
    {
        int w, h, radius;
        bool text;
    };

    // Radius min(w, h) × 0.15; the value text only beside a column wider than 2 r + 4.
    for (const auto& c : { Case { 90, 60, 9, true }, Case { 20, 60, 3, true }, Case { 10, 60, 1, true },
                           Case { 22, 100, 3, true }, Case { 10, 100, 1, true } })
    {
        slider.setSize (c.w, c.h);
        EXPECT_EQ (look.getSliderThumbRadius (slider), c.radius) << c.w << " x " << c.h;
    }

    slider.setSize (90, 60);
    juce::Image image (juce::Image::ARGB, 90, 60, true);
    {
        juce::Graphics g (image);
        look.drawLinearSlider (g, 0, 0, 90, 60, 30.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
    }

    // Track and handle in the 18-px column at the left, white text right of it.
    EXPECT_EQ (image.getPixelAt (9, 2).getARGB(), 0xFFB9B9A4u);
    bool white = false, orangeHandle = false;

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x)
        {
            const auto p = image.getPixelAt (x, y).getARGB();
            // The column is 2 × 9 = 18 pixels wide. Looking for white only past x = 20 keeps the
            // column itself out of the search for the text.
            white = white || (x > 20 && p == 0xFFFFFFFFu);
            orangeHandle = orangeHandle || (x < 18 && p == 0xFFFF5C00u);
        }

    EXPECT_TRUE (white);
    EXPECT_TRUE (orangeHandle);

    // A slider no wider than 2 r + 4 has no room for text beside its column.
    juce::Image narrow (juce::Image::ARGB, 4, 60, true);
    {
        juce::Graphics g (narrow);
        // By the radius rule 4 × 0.15 = 0.6 is cut to 0, which puts the limit at 2 × 0 + 4 = 4; a
        // width of 4 is not above it, so no white pixel may appear.
        slider.setSize (4, 60);
        look.drawLinearSlider (g, 0, 0, 4, 60, 30.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
    }

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_NE (narrow.getPixelAt (x, y).getARGB(), 0xFFFFFFFFu) << x << ", " << y;
}
