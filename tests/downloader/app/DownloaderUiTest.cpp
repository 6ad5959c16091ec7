/*
 * These tests drive the downloader's user interface through real JUCE components, checking its
 * geometry, colours, text fit and reactions to clicks against exact numbers. The look-and-feel
 * tests and the panel placement test build single components and draw them into images, so they
 * need no window. The tests on the Window fixture start the whole application, pin the main
 * component to a known size where coordinates matter, and send presses and releases through the
 * window's native peer, pumping messages after each click. The desktop scale factor and the
 * database path are process-wide, so the fixture resets both once the application is gone.
 */
#include "downloader/app/App.h"
#include "downloader/app/controllers/SoundbankFolderController.h"
#include "downloader/app/ui/AboutOverlay.h"
#include "downloader/app/ui/LicenseAgreementOverlay.h"
#include "downloader/app/ui/MainWindow.h"
#include "library/database/SQLiteDatabase.h"
#include "library/frontend/ProgressTask.h"
#include "tests/common/TestSupport.h"
#include "tests/common/TextFit.h"
#include "tests/downloader/app/AppTestSupport.h"

#include <gtest/gtest.h>

using namespace velorin::test;

namespace
{
/** The real application in a home of its own, with its window open. */
struct Window : ::testing::Test
{
    // Members are destroyed in reverse order, so the home and the task runner outlive the
    // application that works with them, and scopedRunner ends before the runner it refers to.
    ScopedAppHome home;
    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };
    // Held by pointer so that the destructor can delete the application at a chosen moment, before
    // the global state is reset and before the other members go.
    std::unique_ptr<App> app = std::make_unique<App>();

    // The lookup leaves a typeface in JUCE's font machinery before the application sets its own
    // look. The opening test then looks up the same 14-point font and expects the new face.
    Window()
    {
        juce::Font (14.0f).getTypefacePtr(); // a face looked up before the window opens
        app->initialise ({});
    }

    // Order matters here: the application shuts down and is deleted first, and only then are the
    // globals put back. A resize test leaves the desktop at a scale of 2, which would otherwise
    // carry over into the tests that follow in the same process.
    ~Window() override
    {
        app->shutdown();
        app.reset();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        SQLiteDatabase::setDatabasePath ({});
    }

    // Valid only between initialise and shutdown, because the window pointer is dereferenced
    // unchecked.
    MainWindow& window() { return *app->getMainWindow(); }
    MainWindow::MainComponent& main() { return window().getMainComponent(); }

    /** A press and release of the left button at a point of the main component, through the
        window's peer as the system delivers it. */
    void click (juce::Point<int> inMain)
    {
        // A missing peer ends only this helper, since a fatal assertion returns from the function
        // it stands in and the calling test goes on.
        auto* peer = window().getPeer();
        ASSERT_NE (peer, nullptr);
        // The peer expects positions relative to its own component, so callers can give points of
        // the main component without knowing where it sits inside the window.
        const auto position = peer->getComponent().getLocalPoint (&main(), inMain).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, time);
        // Empty modifiers mean that no button is down any more, which is what makes this second
        // event the release.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(), 0.0f, 0.0f, time + 10);
        pumpMessagesFor (50);
    }
};

// Draws a component with its children into a fresh image of its own size, without a window. Over a
// solid background, untouched pixels keep that colour; over transparent black, only what the
// component drew has any alpha.
juce::Image render (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, false);
    return image;
}

// Finds the highest alpha of all pixels, from 0 for an empty image to 1. On a transparent
// background this tells how opaque text is, wherever its glyphs fall and despite their softer
// edges.
float strongestAlpha (const juce::Image& image)
{
    float strongest = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            strongest = juce::jmax (strongest, image.getPixelAt (x, y).getFloatAlpha());
    return strongest;
}

struct Panel : OverlayContainer::Content
{
    juce::Rectangle<int> preferred;
    explicit Panel (juce::Rectangle<int> wanted) : preferred (wanted) {}
    juce::Rectangle<int> getPreferredBounds() override { return preferred; }
};
} // namespace

//==============================================================================
TEST (DownloaderLookAndFeel, DrawsWithOneFaceAndFlatButtons)
{
    const auto lookAndFeel = getSharedLookAndFeel();
    EXPECT_EQ (getSharedLookAndFeel(), lookAndFeel);

    // The two fonts ask for another family, for bold and for italic; each request must still end
    // at the same regular face.
    for (const auto& font : { juce::Font ("Serif", 14.0f, juce::Font::bold), juce::Font (30.0f, juce::Font::italic) })
    {
        const auto typeface = lookAndFeel->getTypefaceForFont (font);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Roboto Mono");
        EXPECT_EQ (typeface->getStyle(), "Regular");
    }

    // 0.6 of the height, at most 16, and popup-menu items at 17 or the item's height / 1.3, but
    // never below legible capitals: which, for this face, is always more than 17.
    const auto legible = OrvaneDownloaderLookAndFeel::legibleFontHeight();
    // At 40 the button rule gives 24, capped at 16, and the popup rule 30.8, capped at 17; at 10
    // they give 6 and 7.7. All of these lie below the legible height, so it is the answer for
    // every height in the list.
    for (const int height : { 40, 30, 20, 10 })
    {
        EXPECT_FLOAT_EQ (OrvaneDownloaderLookAndFeel::buttonFontHeight (height), legible) << height;
        EXPECT_FLOAT_EQ (OrvaneDownloaderLookAndFeel::popupItemFontHeight (height), legible) << height;
    }
    // The loop above depends on this: with a legible height of 17 or less, the capped values could
    // show through at the larger heights.
    EXPECT_GT (legible, 17.0f);
    EXPECT_FLOAT_EQ (lookAndFeel->getPopupMenuFont().getHeight(), legible);

    juce::ScrollBar bar (true);
    EXPECT_EQ (lookAndFeel->getMinimumScrollbarThumbSize (bar), 50);

    juce::TextButton button ("Download");
    // No window has installed a default look in this test, so the button is given the look
    // directly.
    button.setLookAndFeel (lookAndFeel.get());
    button.setSize (120, 30);
    const auto grey = juce::Colours::grey;

    // No background and no border; connected on the right: one 3-pixel dark bar there.
    auto plain = render (button, grey);
    // The corner would show a background or a border, and x = 118 would show a bar drawn without
    // any connected edge.
    EXPECT_EQ (plain.getPixelAt (1, 1), grey);
    EXPECT_EQ (plain.getPixelAt (118, 15), grey);
    button.setConnectedEdges (juce::Button::ConnectedOnRight);
    auto connected = render (button, grey);
    // The button is 120 wide, so a 3-pixel bar covers x from 117 to 119. The pixel at 116 is the
    // first one outside it, and the one at y = 1 shows that the bar starts near the top rather
    // than only beside the text.
    EXPECT_EQ (connected.getPixelAt (117, 15).getARGB(), 0xff191919);
    EXPECT_EQ (connected.getPixelAt (119, 1).getARGB(), 0xff191919);
    EXPECT_EQ (connected.getPixelAt (116, 15), grey);
    EXPECT_EQ (connected.getPixelAt (1, 15), grey);

    // Hover and press change nothing; disabled text is drawn at half alpha.
    button.setConnectedEdges (0);
    // The reference image for the states below. It has a transparent background, so the comparison
    // covers nothing but the button's own drawing.
    const auto normal = render (button, juce::Colours::transparentBlack);
    button.setState (juce::Button::buttonOver);
    EXPECT_TRUE (sameImage (render (button, juce::Colours::transparentBlack), normal));
    button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (sameImage (render (button, juce::Colours::transparentBlack), normal));
    button.setState (juce::Button::buttonNormal);
    button.setEnabled (false);
    // The tolerance leaves room for rounding, as the image stores alpha in 8 bits.
    EXPECT_NEAR (strongestAlpha (render (button, juce::Colours::transparentBlack)), strongestAlpha (normal) * 0.5f, 0.02f);
    // Detaches the look while both objects exist; JUCE requires that no component still uses a
    // look and feel when that is deleted.
    button.setLookAndFeel (nullptr);
}

TEST (DownloaderLookAndFeel, ProgressBarsAndShortLabels)
{
    const auto lookAndFeel = getSharedLookAndFeel();
    const auto track = juce::Colour (0xff191919), fill = juce::Colour (0xff8c3b0c);

    // Each case holds the progress, then the colour expected near the start and near the end. A
    // progress of -1, which JUCE uses for an unknown amount, draws an empty track, and 0.5 fills x
    // = 20 but not x = 190.
    const std::tuple<double, juce::Colour, juce::Colour> cases[] = {
        { 0.0, track, track }, { 1.0, fill, fill }, { -1.0, track, track }, { 0.5, fill, track } };
    for (const auto& [progress, nearStart, nearEnd] : cases)
    {
        // The bar keeps a reference to this double, so it must be a variable of its own that
        // outlives the bar.
        double value = progress;
        juce::ProgressBar bar (value);
        bar.setLookAndFeel (lookAndFeel.get());
        bar.setSize (200, 20);
        bar.setPercentageDisplay (false);
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        // Calling the drawing method directly hands it the exact progress; a painted bar would go
        // through the displayed value that the component animates for itself.
        lookAndFeel->drawProgressBar (g, bar, 200, 20, progress, {});
        EXPECT_EQ (image.getPixelAt (20, 10), nearStart) << progress;
        EXPECT_EQ (image.getPixelAt (190, 10), nearEnd) << progress;
        EXPECT_EQ (image.getPixelAt (198, 10), track) << progress; // the fill stops 3 short of the end
        bar.setLookAndFeel (nullptr);
    }

    // A label less than 20 high has no room for text inside its 10-pixel margin.
    CustomLabel label;
    label.setLookAndFeel (lookAndFeel.get());
    label.setText ("Hidden", juce::dontSendNotification);
    // With the outline invisible, any alpha found below comes from the text.
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // A margin of 10 above and below takes 20, which is more than these 18 pixels; at a height of
    // 40 there are 20 left for the text.
    label.setSize (200, 18);
    EXPECT_EQ (strongestAlpha (render (label, juce::Colours::transparentBlack)), 0.0f);
    label.setSize (200, 40);
    EXPECT_GT (strongestAlpha (render (label, juce::Colours::transparentBlack)), 0.5f);
    label.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (Window, OpensCentredAtTheDesignSizeWithHeaderViewAndFooter)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (window().getBounds(), MainWindow::initialBounds (area));
    // The design size of 1067 x 600 is centred: (1920 − 1067) / 2 is 426.5, rounded up to 427, and
    // (1080 − 600) / 2 is 240. An area smaller than the design size is taken whole, and its origin
    // is kept.
    EXPECT_EQ (MainWindow::initialBounds ({ 0, 0, 1920, 1080 }), juce::Rectangle<int> (427, 240, 1067, 600));
    EXPECT_EQ (MainWindow::initialBounds ({ 0, 0, 800, 500 }), juce::Rectangle<int> (0, 0, 800, 500));
    EXPECT_EQ (MainWindow::initialBounds ({ 100, 50, 800, 500 }), juce::Rectangle<int> (100, 50, 800, 500));
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), getSharedLookAndFeel().get());
    // Every text of the window is drawn in the one face, also where a face was looked up before.
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr()->getName(), "Roboto Mono");
    EXPECT_EQ (main().footer.versionLabel.getFont().getTypefacePtr()->getName(), "Roboto Mono");

    // Fixes the size, because the first window depends on the display the test runs on.
    main().setSize (1067, 600);
    EXPECT_EQ (main().header.getBounds(), juce::Rectangle<int> (0, 0, 1067, 35));
    EXPECT_EQ (main().footer.getBounds(), juce::Rectangle<int> (0, 580, 1067, 20));
    EXPECT_EQ (main().footer.makerLabel.getText(), "orvane");
    EXPECT_FLOAT_EQ (main().footer.makerLabel.getFont().getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (main().footer.makerLabel.getFont().getExtraKerningFactor(), 0.2f);
    EXPECT_EQ (main().footer.versionLabel.getText(), "v1.0.8 | developed by quelmar");
    EXPECT_FLOAT_EQ (main().footer.versionLabel.getFont().getHeight(), 12.3f);
    EXPECT_NEAR (main().footer.makerLabel.getWidth(), main().footer.versionLabel.getWidth(), 1); // halves of 1067

    auto view = std::make_unique<juce::Component>();
    auto* first = view.get();
    window().showView (std::move (view));
    // The view gets what the header and footer leave: from 35 down to 580, which is 545 high.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 35, 1067, 545));

    // The same view again stays; a new view goes behind an open overlay.
    window().showView (std::unique_ptr<juce::Component> (first));
    // The call above wraps a component the window already owns in a second unique_ptr. showView
    // must notice this and delete nothing, or this pointer would dangle.
    EXPECT_EQ (window().getView(), first);
    EXPECT_TRUE (first->isShowing());

    window().showMessage ("Wait", "Working", false, {});
    auto second = std::make_unique<juce::Component>();
    auto* secondView = second.get();
    window().showView (std::move (second));
    EXPECT_EQ (window().getView(), secondView);
    // In JUCE a higher child index lies nearer the front, so the overlay stays above the view that
    // was added later. It also has to keep the keyboard focus, in itself or in one of its
    // children.
    EXPECT_GT (main().getIndexOfChildComponent (main().getOverlayContainer()), main().getIndexOfChildComponent (secondView));
    EXPECT_TRUE (main().getOverlayContainer()->hasKeyboardFocus (true));
}

TEST_F (Window, EveryTextFitsTheWindowAndItsOverlays)
{
    // The layout's sizes: the design size, at which every resized window is laid out (the scale
    // follows the window), and the first window on a display smaller than that.
    for (const auto& size : { juce::Point<int> (1067, 600), juce::Point<int> (800, 500) })
    {
        main().setSize (size.x, size.y);
        pumpMessagesFor (50);
        const auto at = " at " + size.toString();
        expectTextsFit (main(), "window" + at);

        // The table stores functions rather than finished overlays, because showOverlay takes
        // ownership of each one and the whole list is needed again for the second size.
        const std::pair<const char*, std::function<std::unique_ptr<OverlayContainer::Content>()>> overlays[] = {
            { "wait", [] { return std::make_unique<MessageOverlay> ("Uninstall", "Uninstalling soundbank. Please wait...", MessageOverlay::Kind::wait, juce::String(), nullptr); } },
            { "error", [] { return std::make_unique<MessageOverlay> ("Failed to login", "Email or password is incorrect!", MessageOverlay::Kind::error, juce::String(), nullptr); } },
            { "question", [] { return std::make_unique<ConfirmOverlay> ("Move soundbanks", "Move the soundbanks to the new folder?", [] (bool) {}); } },
            // The longest question the program asks: every line, the question last, must show.
            { "move question", [] {
                 // 64-bit sizes are needed: 3.4 times this value is about 3.65 billion, beyond the
                 // range of a 32-bit int.
                 const juce::int64 gb = 1024 * 1024 * 1024;
                 return std::make_unique<ConfirmOverlay> ("Move soundbanks", SoundbankFolderController::Impl::composeMoveConfirmationText (
                                                                                 juce::File ("/media/backup/Soundbanks"), true, true, gb, (juce::int64) (3.4 * (double) gb)),
                                                          [] (bool) {});
             } },
            { "about", [] { return std::make_unique<AboutOverlay>(); } },
            { "agreement", [] { return std::make_unique<LicenseAgreementOverlay> (nullptr); } },
            { "agreement asking", [] { return std::make_unique<LicenseAgreementOverlay> ([] (bool) {}); } },
        };
        for (const auto& [name, make] : overlays)
        {
            window().showOverlay (make());
            pumpMessagesFor (20);
            expectTextsFit (main(), juce::String (name) + at);
        }
        // Removes the last overlay, so that the next size begins with the texts of the bare
        // window.
        window().showOverlay (nullptr);
    }
}

TEST_F (Window, KeepsItsRatioAndScalesAfterAResize)
{
    auto& constrainer = window().getConstrainer();
    // 400 x 225 is below the minimum, so the width stops at half the design width, 533.5 truncated
    // to 533. The ratio can only be approximate in whole pixels: 533 / 300 is 1.777 against 1.778.
    constrainer.setBoundsForComponent (&window(), { 0, 0, 400, 225 }, false, false, true, true);
    EXPECT_EQ (window().getWidth(), 533);
    EXPECT_NEAR ((double) window().getWidth() / window().getHeight(), 1067.0 / 600.0, 0.01);

    // Starts a drag as the window's resizing would: the constrainer takes a snapshot of the window
    // and installs its filter as the window's effect until resizeEnd.
    constrainer.resizeStart();
    EXPECT_TRUE (constrainer.filter.snapshot.isValid());
    EXPECT_EQ (window().getComponentEffect(), &constrainer.filter);

    // While dragging, the snapshot is drawn stretched over the whole window, whatever was rendered.
    {
        auto& filter = constrainer.filter;
        const auto taken = filter.snapshot;
        // A tiny red image stands in for the snapshot while the rendered image stays transparent,
        // so red on the screen can only come from the snapshot. Assigning replaces the reference
        // and leaves the pixels held by taken alone.
        filter.snapshot = juce::Image (juce::Image::ARGB, 4, 4, true);
        filter.snapshot.clear (filter.snapshot.getBounds(), juce::Colours::red);
        juce::Image rendered (juce::Image::ARGB, window().getWidth(), window().getHeight(), true);
        juce::Image screen (juce::Image::ARGB, window().getWidth(), window().getHeight(), true);
        {
            juce::Graphics g (screen);
            filter.applyEffect (rendered, g, 1.0f, 1.0f);
        }
        EXPECT_EQ (screen.getPixelAt (0, 0), juce::Colours::red);
        // A 4 x 4 image drawn at its own size would never reach this far corner, so red here
        // proves the stretching.
        EXPECT_EQ (screen.getPixelAt (screen.getWidth() - 3, screen.getHeight() - 3), juce::Colours::red);
        filter.snapshot = taken;
    }
    window().setSize (1067, 600);
    constrainer.resizeEnd();
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    EXPECT_EQ (window().getComponentEffect(), nullptr);

    constrainer.resizeStart();
    // The scale is the new width over the design width, 2134 / 1067 = 2, and the size set before,
    // 1067, gave 1.
    window().setSize (2134, 1200);
    constrainer.resizeEnd();
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 2.0f);
    // The main component's size is read after messages have run. It counts in scaled units, so at
    // a scale of 2 the doubled window is laid out at the design width again.
    pumpMessagesFor (200);
    EXPECT_EQ (main().getWidth(), 1067);
}

TEST_F (Window, PopupsOpenTowardsTheRoomAndCloseOnTheNextClick)
{
    main().setSize (1067, 600);
    juce::Component anchor;
    main().addAndMakeVisible (anchor);

    struct Case { juce::Rectangle<int> anchor; juce::Rectangle<int> expected; };
    // A popup starts at the anchor's centre: 100 + 10 and 100 + 5 give (110, 105). From y = 565 a
    // height of 75 would end at 640, past 600, so the popup ends there instead, at 565 − 75 = 490.
    // From x = 1010 a width of 150 would pass 1067, so it starts at 1010 − 150 = 860.
    const Case cases[] = {
        { { 100, 100, 20, 10 }, { 110, 105, 150, 75 } },  // down and right
        { { 100, 560, 20, 10 }, { 110, 490, 150, 75 } },  // upwards near the bottom
        { { 1000, 100, 20, 10 }, { 860, 105, 150, 75 } }, // left near the right edge
        { { 1000, 560, 20, 10 }, { 860, 490, 150, 75 } } // upwards and to the left at the corner, inside the window
    };
    for (const auto& c : cases)
    {
        anchor.setBounds (c.anchor);
        main().showPopup (std::make_unique<PopupWindow>(), 150, 75, &anchor);
        EXPECT_EQ (main().getPopup()->getBounds(), c.expected) << c.anchor.toString();
    }
    // Without this, the first click below would meet a popup that is still open.
    main().closePopup();

    // A button opens the popup; that click does not close it, the next one does, after the
    // popup button's own action.
    juce::TextButton opener ("Menu");
    main().addAndMakeVisible (opener);
    opener.setBounds (300, 200, 100, 30);
    bool chosen = false;
    // Builds a new popup for each click, since showPopup takes ownership. The item's handler
    // writes to chosen by reference, which stays valid because the test's locals outlive both
    // clicks.
    opener.onClick = [&] {
        auto popup = std::make_unique<PopupWindow>();
        auto item = std::make_unique<juce::TextButton> ("Choose");
        item->onClick = [&] { chosen = true; };
        popup->addButton (std::move (item));
        popup->addButton (std::make_unique<juce::TextButton> ("Other"));
        EXPECT_EQ (popup->getNumButtons(), 2);
        main().showPopup (std::move (popup), 150, PopupWindow::heightForButtons (2), &opener);
    };

    click ({ 320, 210 });
    ASSERT_NE (main().getPopup(), nullptr);
    EXPECT_EQ (main().getPopup()->getHeight(), 75);
    EXPECT_EQ (PopupWindow::heightForButtons (3), 112); // 37.5 per button, truncated
    // The popup opens at the button's centre and covers x 350 to 500 and y 215 to 290, so this
    // point lies well outside it.
    click ({ 700, 400 });
    EXPECT_EQ (main().getPopup(), nullptr);

    click ({ 320, 210 });
    ASSERT_NE (main().getPopup(), nullptr);
    // 15 pixels below the top falls inside the first row of 37.5, the "Choose" button; the
    // vertical centre would lie on the border between the two rows.
    click (main().getPopup()->getBounds().getCentre().withY (main().getPopup()->getY() + 15));
    EXPECT_TRUE (chosen);
    EXPECT_EQ (main().getPopup(), nullptr);
}

TEST_F (Window, ClosingTheWindowEndsTheMessageLoop)
{
    useFreshChildProcesses();
    // The window is closed in a child process, because a message loop that was told to stop cannot
    // serve the tests that follow. The child leaves through _Exit, which skips static destructors,
    // so its exit code carries nothing but the result.
    EXPECT_EXIT (
        {
            window().closeButtonPressed();
            std::_Exit (juce::MessageManager::getInstance()->hasStopMessageBeenSent() ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

//==============================================================================
TEST (Overlays, PanelsAreSizedAndCentredInTheContainer)
{
    // Each pair is the preferred and the placed rectangle in a container of 1067 x 600. The width
    // is limited to 1067 − 60 = 1007. In the third case the factor is about 1.149, giving a height
    // of 229 and a top of (600 − 229) / 2 = 185; in the last, 574 is cut to 540. Halves are
    // truncated, so 308.5 becomes 308.
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> placements[] = {
        { { 0, 0, 450, 150 }, { 308, 225, 450, 150 } },
        { { 0, 0, 450, 700 }, { 308, -50, 450, 700 } }, // fits in width: the height is not capped
        { { 0, 0, 2000, 200 }, { 30, 185, 1007, 229 } }, // narrowed: (1 + 0.3 × (1 − 1007 / 2000)) × 200
        { { 0, 0, 2000, 500 }, { 30, 30, 1007, 540 } },  // narrowed and capped at the height − 60
    };
    for (const auto& [preferred, expected] : placements)
        EXPECT_EQ (OverlayContainer::placePanel (preferred, 1067, 600), expected) << preferred.toString();

    const auto lookAndFeel = getSharedLookAndFeel();
    // An empty text leaves only the fixed parts: 30 + 60 + 3 + 30 = 123, and the label's border
    // adds 2 to reach 125.
    ConfirmOverlay emptyQuestion ("", "", [] (bool) {});
    // Title 30, gaps 2 × 30, the line 3 and the buttons 30 around the text label's border.
    EXPECT_EQ (emptyQuestion.getPreferredBounds(), juce::Rectangle<int> (0, 0, 450, 125));
    // A question of one line: its label holds the line's height inside its border, in the
    // window's own size and where the panel is narrowed.
    for (const int width : { 1067, 400 })
    {
        // At a width of 400 the panel shrinks from 450 to 340, and its height grows by 1 + 0.3 ×
        // (1 − 340 / 450), about 1.07, to make up for it.
        ConfirmOverlay question ("Move", "Move the soundbanks to the new folder?", [] (bool) {});
        question.setBounds (OverlayContainer::placePanel (question.getPreferredBounds(), width, 600));
        const auto area = question.textLabel.getBorderSize().subtractedFrom (question.textLabel.getLocalBounds());
        EXPECT_GE ((float) area.getHeight(), question.textLabel.getFont().getHeight()) << width;
    }
    MessageOverlay emptyMessage ("", "", MessageOverlay::Kind::info, {}, nullptr);
    EXPECT_EQ (emptyMessage.getPreferredBounds(), juce::Rectangle<int> (0, 0, 450, 150));

    MessageOverlay threeLines ("Title", "one\ntwo\nthree", MessageOverlay::Kind::error, {}, nullptr);
    // Taken from the label's font and truncated to whole pixels, so the expected height follows a
    // change of font size.
    const auto lineHeight = (int) (threeLines.textLabel.getFont().getHeight() * 1.1f);
    // 150 is the smallest height of a message. Three lines exceed it once a line is 21 high, as 3
    // × 21 + 88 = 151.
    EXPECT_EQ (threeLines.getPreferredBounds().getHeight(), juce::jmax (150, 3 * lineHeight + 88));
    EXPECT_EQ (threeLines.textLabel.findColour (juce::Label::textColourId).getARGB(), 0xffdf1379u);

    // Only the text loses its surrounding spaces and line breaks; the title is shown as given.
    ConfirmOverlay trimmed ("  Title  ", "\n  Move them?  \n", [] (bool) {});
    EXPECT_EQ (trimmed.titleLabel.getText(), "  Title  ");
    EXPECT_EQ (trimmed.textLabel.getText(), "Move them?");

    // The dimmed layer, and the progress panel with its bar at 25..425.
    OverlayContainer container (std::make_unique<ProgressOverlay> ("Move soundbanks"), {});
    // Setting the bounds lays out the panel, so the positions below can be read without a window.
    // The container owns the panel, and the pointer from getContent is only borrowed.
    container.setBounds (0, 0, 1067, 600);
    auto* progress = dynamic_cast<ProgressOverlay*> (container.getContent());
    ASSERT_NE (progress, nullptr);
    EXPECT_EQ (progress->getBounds().getWidth(), 450);
    EXPECT_EQ (progress->getBounds().getHeight(), 150);
    EXPECT_EQ (progress->progressBar.getX(), 25);
    EXPECT_EQ (progress->progressBar.getRight(), 425);
    // 0.25 is exact in binary, so it survives the step from float to double. No messages are
    // pumped before the checks, so the value and the text must be set at once.
    progress->setProgress (0.25f, "Bank.velorin");
    EXPECT_DOUBLE_EQ (progress->progressValue, 0.25);
    EXPECT_EQ (progress->statusLabel.getText(), "Bank.velorin");

    juce::Image image (juce::Image::ARGB, 1067, 600, true);
    juce::Graphics g (image);
    // Paints the container alone, without its children, so the pixel holds only the dim layer:
    // black at half alpha.
    container.paint (g);
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0x80000000u);
}

TEST_F (Window, OverlayButtonsAnswerAndCloseAsTheUserExpects)
{
    main().setSize (1067, 600);

    // A waiting message has no buttons.
    window().showMessage ("Uninstall", "Uninstalling soundbank. Please wait...", false, {});
    auto* wait = dynamic_cast<MessageOverlay*> (main().getOverlayContainer()->getContent());
    ASSERT_NE (wait, nullptr);
    EXPECT_FALSE (wait->okButton.isShowing());
    EXPECT_FALSE (wait->closeButton.isShowing());
    EXPECT_TRUE (wait->textLabel.isShowing());

    // A confirmation answers after it closed; its callback may show an overlay that stays.
    std::vector<juce::String> events;
    window().showOverlay (std::make_unique<ConfirmOverlay> ("Move soundbanks", "Move?", [&] (bool ok) {
        // Records whether the container was still visible at the moment of the answer. If the
        // confirmation closed after its callback instead, it would take the progress panel shown
        // below down with it.
        events.push_back (main().getOverlayContainer()->isShowing() ? "answered while shown" : "answered after close");
        if (ok)
            window().showOverlay (std::make_unique<ProgressOverlay> ("Move soundbanks"));
    }));
    auto* question = dynamic_cast<ConfirmOverlay*> (main().getOverlayContainer()->getContent());
    ASSERT_NE (question, nullptr);
    // The button's bounds are relative to its panel, so the panel's position is added to get a
    // point of the main component, which the container fills from its origin.
    click (question->okButton.getBounds().getCentre() + question->getPosition());
    ASSERT_EQ (events, std::vector<juce::String> { "answered after close" });
    EXPECT_NE (dynamic_cast<ProgressOverlay*> (main().getOverlayContainer()->getContent()), nullptr);
    EXPECT_TRUE (main().getOverlayContainer()->isShowing());

    // A message's callback runs before it closes; the closed container lives until the next one.
    window().showOverlay (std::make_unique<MessageOverlay> ("Done", "Moved", MessageOverlay::Kind::success, "details",
                                                            [&] (bool ok) {
                                                                events.push_back (main().getOverlayContainer()->isShowing() ? "message shown" : "message gone");
                                                                events.push_back (ok ? "ok" : "x");
                                                            }));
    auto* message = dynamic_cast<MessageOverlay*> (main().getOverlayContainer()->getContent());
    ASSERT_NE (message, nullptr);
    EXPECT_TRUE (message->detailLabel.isShowing());
    EXPECT_EQ (message->textLabel.getHeight(), message->detailLabel.getHeight());
    // Kept to show after the click that closing only hides the container and does not replace it.
    auto* container = main().getOverlayContainer();
    click (message->closeButton.getBounds().getCentre() + message->getPosition());
    // The confirmation has already left an entry in the list, so the two new ones are read from
    // its end.
    ASSERT_GE (events.size(), 2u);
    EXPECT_EQ (events.back(), "x");
    EXPECT_EQ (events[events.size() - 2], "message shown");
    EXPECT_EQ (main().getOverlayContainer(), container);
    EXPECT_FALSE (container->isShowing());

    // A message whose "OK" shows the next overlay: that one stays (the answered panel is gone).
    window().showOverlay (std::make_unique<MessageOverlay> ("Error", "Failed", MessageOverlay::Kind::error, juce::String(),
                                                            [&] (bool) { window().showMessage ("Retry", "Trying again", false, {}); }));
    auto* failed = dynamic_cast<MessageOverlay*> (main().getOverlayContainer()->getContent());
    ASSERT_NE (failed, nullptr);
    // The callback replaces the overlay while this click is being handled, so failed must not be
    // used afterwards and the content is fetched again.
    click (failed->okButton.getBounds().getCentre() + failed->getPosition());
    auto* retry = dynamic_cast<MessageOverlay*> (main().getOverlayContainer()->getContent());
    ASSERT_NE (retry, nullptr);
    EXPECT_EQ (retry->titleLabel.getText(), "Retry");
    EXPECT_TRUE (retry->isShowing());

    // About: half the width, 20 less than the height, centred; its dim area takes clicks and
    // does nothing; its text scrolls and can be selected but not changed.
    window().showOverlay (std::make_unique<AboutOverlay>());
    auto* about = dynamic_cast<AboutOverlay*> (main().getOverlayContainer()->getContent());
    ASSERT_NE (about, nullptr);
    // Half of 1067 is 533 and 600 − 20 is 580; centring gives x = (1067 − 533) / 2 = 267 and y =
    // 10.
    EXPECT_EQ (about->getBounds(), juce::Rectangle<int> (267, 10, 533, 580));
    EXPECT_TRUE (about->creditsEditor.isReadOnly());
    EXPECT_TRUE (about->creditsEditor.isMultiLine());
    EXPECT_GT (about->creditsEditor.getTextHeight(), about->creditsEditor.getHeight());
    EXPECT_TRUE (about->creditsEditor.getText().contains ("libarchive"));
    // x = 100 lies left of the panel, which begins at 267, so this click reaches only the dim
    // area.
    click ({ 100, 300 });
    EXPECT_TRUE (about->isShowing());

    // The role lines stay centred on one line of the editor in the legible font, also narrower.
    const auto expectRolesCentred = [about] (const char* when) {
        const auto columns = about->creditsColumns();
        // Every character of a monospaced face is as wide as "M", so the column count times that
        // width is the length of a full line.
        EXPECT_LE ((float) columns * about->creditsEditor.getFont().getStringWidthFloat ("M"), (float) about->creditsEditor.getWidth()) << when;
        for (const auto& line : juce::StringArray::fromLines (about->creditsEditor.getText()))
            if (line.trim() == "Concept & Idea" || line.trim() == "Software Development")
            {
                EXPECT_LE (line.length(), columns) << when;
                // Counts the leading spaces, which must match the columns left over behind the
                // text. With 40 columns, "Concept & Idea" has 14 characters and 13 spaces on each
                // side; with 41 columns the sides are 13 and 14, hence the tolerance of 1.
                const auto before = line.length() - line.trimStart().length();
                EXPECT_NEAR (before, columns - line.length(), 1) << when << ": " << line;
            }
    };
    // The licence is broken for the editor's line, which therefore wraps none of its lines: each
    // line after three spaces, each as full as the next line's first word allows, every word kept.
    const auto expectLicenceFilled = [about] (const char* when) {
        const auto columns = about->creditsColumns();
        const auto text = about->creditsEditor.getText();
        // Reduces a text to its words with single spaces between them, so two versions that differ
        // only in line breaks and indents compare equal. The reference below is the same text made
        // for 1000 columns.
        const auto words = [] (const juce::String& t) {
            auto tokens = juce::StringArray::fromTokens (t, " \n", "");
            tokens.removeEmptyStrings();
            return tokens.joinIntoString (" ");
        };
        EXPECT_EQ (words (text), words (AboutOverlay::creditsText (1000))) << when;
        auto lines = juce::StringArray::fromLines (text.fromFirstOccurrenceOf ("All rights reserved.\n\n", false, false));
        // If the heading were not found, the text after it would be empty and the loop would check
        // nothing; this stops the lambda first.
        ASSERT_GT (lines.size(), 10) << when;
        for (int i = 0; i < lines.size(); ++i)
        {
            const auto& line = lines[i];
            EXPECT_LE (line.length(), columns) << when << ": " << line;
            if (line.isEmpty())
                continue;
            EXPECT_TRUE (line.startsWith ("   ")) << when << ": " << line;
            const auto next = i + 1 < lines.size() ? lines[i + 1].trim() : juce::String();
            // A line may end early before a blank line, at the end of the text, or before a line
            // whose first word ends in a full stop, such as the number of a list item.
            const auto startsParagraph = next.isEmpty() || next.upToFirstOccurrenceOf (" ", false, false).endsWith (".");
            // Otherwise the next word must not have fitted. With 40 columns, a line of 35 before
            // an 8-letter word is full, as 35 + 1 + 8 = 44; before a 2-letter word it would fail,
            // as 38 still fits.
            if (! startsParagraph)
                EXPECT_GT (line.length() + 1 + next.upToFirstOccurrenceOf (" ", false, false).length(), columns) << when << ": " << line;
        }
    };
    expectRolesCentred ("1067 x 600");
    expectLicenceFilled ("1067 x 600");
    // Resizes with the panel open: the same overlay must lay itself out again and break its text
    // for the narrower editor, so about stays valid throughout.
    main().setSize (800, 450);
    EXPECT_EQ (about->getBounds(), juce::Rectangle<int> (200, 10, 400, 430));
    expectRolesCentred ("800 x 450");
    expectLicenceFilled ("800 x 450");
    main().setSize (1067, 600);

    // The snapshot uses the panel's own coordinates. Row 29 is the last of the title strip and row
    // 30 the first in the other colour, so the strip is 30 high.
    const auto image = about->createComponentSnapshot (about->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (300, 29).getARGB(), 0xff363739u);
    EXPECT_EQ (image.getPixelAt (300, 30).getARGB(), 0xff292a2bu);
    EXPECT_EQ (image.getPixelAt (300, 59).getARGB(), 0xff292a2bu);

    // Reading about after the click relies on the closed container staying alive until another
    // overlay is shown.
    click (about->closeButton.getBounds().getCentre() + about->getPosition());
    EXPECT_FALSE (about->isShowing());
}
