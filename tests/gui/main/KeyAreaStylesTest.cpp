/*
 * Draws combo boxes and image buttons with the key area's styles into in-memory images and
 * compares the pixels and label bounds with positions worked out by hand. StyledBox supplies a 160
 * x 30 combo box that has its style, size and two items; canvas gives a blank image, and
 * boundsOfOtherPixels finds what was painted on a flat background. The remaining tests cover the
 * version text, a component that scales a drawable to its own size, and the player GUI's
 * replaceable maker of main components. That maker is static state, so the test that installs one
 * also clears it.
 */
#include "tests/common/TestSupport.h"
#include "audio/engine/VelorinEngine.h"
#include "gui/main/KeyAreaStyles.h"
#include "gui/main/VelorinPlayerGUI.h"
#include "gui/main/VersionText.h"
#include "ui/assets/VelorinFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::Image canvas (int w, int h)
{
    // The image is cleared to transparent, so a pixel that a style leaves unpainted also counts as
    // different from an opaque background colour.
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

/** The bounds of the pixels that differ from the colour (empty when none). */
juce::Rectangle<int> boundsOfOtherPixels (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> within)
{
    juce::Rectangle<int> found;
    bool any = false;

    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight(); ++x)
            if (image.getPixelAt (x, y) != colour)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first differing pixel starts the rectangle and later ones widen it, so stray
                // marks far apart give one large rectangle that fails a position check.
                found = any ? found.getUnion (pixel) : pixel;
                any = true;
            }

    return found;
}

// boxBackground is opaque and has to match the fill that the style paints, because the chevron
// test treats each pixel of another colour as a mark.
constexpr juce::uint32 boxBackground = 0xFF222324, stone = 0xFFBFBBB0;

/** A combo box with the area's style, sized and holding items. */
struct StyledBox
{
    explicit StyledBox (const juce::String& title, bool upperCase, int w = 160, int h = 30)
    {
        // Without upperCase the modifier is null, which gives the plain box that the modified one
        // is compared with.
        ComboBoxStyle::applyTo (box, juce::Colour (stone), title,
                                upperCase ? std::make_unique<ComboBoxStyle::ToUpperCaseModifier>() : nullptr);
        // The size is set after the style, so the resize places the label by the style's own
        // rules. The items take the ids 1 and 2, since JUCE reserves 0 for "nothing selected".
        box.setBounds (0, 0, w, h);
        box.addItem ("bar", 1);
        box.addItem ("1/16 note", 2);
    }

    // The cast is to a reference, so a box that lost its style throws std::bad_cast and fails the
    // test instead of handing back a null pointer.
    ComboBoxStyle& style() { return dynamic_cast<ComboBoxStyle&> (box.getLookAndFeel()); }

    // ComboBox keeps its label private, so it is looked up among the child components.
    juce::Label& label()
    {
        for (auto* child : box.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                return *l;

        throw std::runtime_error ("no label");
    }

    juce::ComboBox box;
};
} // namespace

TEST (KeyAreaStyles, VersionTextNamesTheReleaseAndArchitecture)
{
    // The expected text is a literal, so a change of the version or of the architecture suffix has
    // to be repeated here.
    EXPECT_EQ (getVersionText(), "3.7.0-x64");
}

TEST (ComboBoxStyle, SelectedTextFollowsTheTitleAndStopsBeforeTheChevron)
{
    // Declared first and therefore destroyed last: the boxes and their styles need JUCE's GUI
    // running until they are gone.
    juce::ScopedJuceInitialiser_GUI gui;

    // The empty title gives a title width of 0, and "snap" shows both the shift of the text and
    // the change to capitals.
    for (const auto* title : { "", "snap" })
    {
        StyledBox styled (title, false);
        auto& style = styled.style();
        EXPECT_EQ (style.getTitle(), juce::String (title).toUpperCase());
        EXPECT_EQ (styled.box.getJustificationType().getFlags(), juce::Justification::centred);

        // The title's width is rounded up to whole pixels, as the label can only start on one.
        const int t = (int) std::ceil (style.getComboBoxFont (styled.box).getStringWidthFloat (style.getTitle()));
        const auto bounds = styled.label().getBounds();
        // For a title t pixels wide the label starts at 16 + t and is 128 - 7 - t wide, where 7 is
        // 0.4 of the 18 px text height, cut to an integer. Its right edge is thus at 137 whatever
        // the title, which leaves 7 px of the text area for the chevron.
        EXPECT_EQ (bounds.getX(), t + juce::roundToInt (0.1 * 160)) << title;
        EXPECT_EQ (bounds.getY(), juce::roundToInt (0.2 * 30));
        EXPECT_EQ (bounds.getHeight(), juce::roundToInt (0.6 * 30));
        EXPECT_EQ (bounds.getWidth(), juce::roundToInt (0.8 * 160) - (int) (0.4 * 18) - t);
        EXPECT_EQ (styled.label().getBorderSize(), juce::BorderSize<int> (0));
    }
}

TEST (ComboBoxStyle, ChevronOnlyWhereTheButtonMeetsTheTextArea)
{
    juce::ScopedJuceInitialiser_GUI gui;
    StyledBox styled ("", false);
    constexpr int w = 160, h = 30;
    // The box less 10 % of its width and 20 % of its height on each side: x from 16 to 144, y from
    // 6 to 24.
    const juce::Rectangle<int> textArea (16, 6, 128, 18);

    const auto draw = [&] (juce::Rectangle<int> button) {
        auto image = canvas (w, h);
        juce::Graphics g (image);
        styled.style().drawComboBox (g, w, h, false, button.getX(), button.getY(), button.getWidth(), button.getHeight(),
                                     styled.box);
        return image;
    };

    // The box's own button area: the chevron lies inside the text area, at its right edge.
    const auto withChevron = draw ({ styled.label().getRight(), 0, w - styled.label().getRight(), h });
    const auto marks = boundsOfOtherPixels (withChevron, juce::Colour (boxBackground), withChevron.getBounds());
    ASSERT_FALSE (marks.isEmpty());
    // The extra pixel on each side allows for antialiased edges of the chevron.
    EXPECT_TRUE (textArea.expanded (1).contains (marks)) << marks.toString();
    EXPECT_GE (marks.getX(), textArea.getRight() - 8);

    // A button area beside the text area gives no chevron at all.
    const auto without = draw ({ w - 4, 0, 4, h });
    // This button starts at 156, beyond the text area's end at 144. An empty result also shows
    // that the whole box was filled with the background.
    EXPECT_TRUE (boundsOfOtherPixels (without, juce::Colour (boxBackground), without.getBounds()).isEmpty());
}

TEST (ComboBoxStyle, UpperCaseModifierChangesWhatIsShownNotTheItems)
{
    juce::ScopedJuceInitialiser_GUI gui;
    StyledBox modified ("", true), plain ("", false);
    // The item with the letters in "1/16 note" is selected in both boxes, as digits alone would
    // look the same in either case.
    modified.box.setSelectedId (2, juce::dontSendNotification);
    plain.box.setSelectedId (2, juce::dontSendNotification);

    EXPECT_EQ (modified.box.getText(), "1/16 note");
    EXPECT_EQ (modified.box.getItemText (0), "bar");

    // The box's label draws "1/16 NOTE", exactly as a plain box whose label holds that text.
    plain.label().setText ("1/16 NOTE", juce::dontSendNotification);
    const auto drawLabel = [] (StyledBox& styled) {
        auto image = canvas (styled.label().getWidth(), styled.label().getHeight());
        juce::Graphics g (image);
        // The label is drawn through the style directly, without the rest of the box. Both boxes
        // have the same size and no title, so the two images can differ in the text alone.
        styled.style().drawLabel (g, styled.label());
        return image;
    };
    EXPECT_TRUE (velorin::test::samePixels (drawLabel (modified), drawLabel (plain)));

    // The popup rows as well.
    const auto drawRow = [] (StyledBox& styled, const juce::String& text) {
        auto image = canvas (160, 24);
        juce::Graphics g (image);
        // The flags describe an ordinary row: no separator, active, not highlighted, not ticked
        // and without a submenu.
        styled.style().drawPopupMenuItem (g, { 0, 0, 160, 24 }, false, true, false, false, false, text, {}, nullptr, nullptr);
        return image;
    };
    EXPECT_TRUE (velorin::test::samePixels (drawRow (modified, "bar"), drawRow (plain, "BAR")));
    // The counter-check: two blank or case-blind drawings would pass the comparison above, but not
    // this one.
    EXPECT_FALSE (velorin::test::samePixels (drawRow (plain, "bar"), drawRow (plain, "BAR")));
}

TEST (ImageButtonStyle, ScalesImagesDownOnlyAndCentresThem)
{
    juce::ScopedJuceInitialiser_GUI gui;
    constexpr juce::uint32 off = 0xFF222324, on = 0xFF404040;
    const juce::Colour red (0xFFFF0000);

    // Where a picture should land in the 80 x 44 space. The 160 x 44 one needs the scale 80 / 160
    // = 0.5, becomes 80 x 22 and starts at y = 8 + (44 - 22) / 2 = 19. The 20 x 10 one is not
    // enlarged and starts at x = 10 + (80 - 20) / 2 = 40, y = 8 + (44 - 10) / 2 = 25.
    struct Case
    {
        int imageW, imageH;
        juce::Rectangle<int> expected;
    };

    // Button 100 x 60, border top 8, left 10, bottom 8, right 10: the space is (10, 8, 80, 44).
    const Case cases[] = {
        { 160, 44, { 10, 19, 80, 22 } }, // too wide: halved, centred vertically
        { 40, 88, { 40, 8, 20, 44 } },   // too tall: halved (20 x 44), centred horizontally
        { 20, 10, { 40, 25, 20, 10 } },  // smaller: own size, centred
    };

    for (const auto& c : cases)
    {
        juce::Image picture (juce::Image::ARGB, c.imageW, c.imageH, true);
        picture.clear (picture.getBounds(), red);

        juce::ImageButton button;
        auto* style = new ImageButtonStyle (juce::Colour (on), juce::Colour (off), juce::BorderSize<int> (8, 10, 8, 10),
                                            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        std::unique_ptr<juce::LookAndFeel> owner (style);
        button.setLookAndFeel (style);
        // The first two flags keep the button from taking the picture's size or rescaling it by
        // itself, so the placement seen is the style's. The picture serves as both the normal and
        // the pressed image.
        button.setImages (false, false, true, picture, 1.0f, {}, {}, 1.0f, {}, picture, 1.0f, {});
        button.setBounds (0, 0, 100, 60);

        auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        // The point (1, 1) lies in the border, outside the space for the picture, so it shows the
        // background of the current toggle state.
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (off));
        const auto marks = boundsOfOtherPixels (image, juce::Colour (off), image.getBounds());
        // One pixel of tolerance covers the rounding at the edges of a scaled picture.
        EXPECT_LE (std::abs (marks.getX() - c.expected.getX()), 1) << marks.toString();
        EXPECT_LE (std::abs (marks.getY() - c.expected.getY()), 1) << marks.toString();
        EXPECT_LE (std::abs (marks.getWidth() - c.expected.getWidth()), 1) << marks.toString();
        EXPECT_LE (std::abs (marks.getHeight() - c.expected.getHeight()), 1) << marks.toString();

        button.setToggleState (true, juce::dontSendNotification);
        image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (on));
        // The style's owner is declared after the button and is destroyed before it, so the button
        // has to let go of the style first.
        button.setLookAndFeel (nullptr);
    }
}

TEST (DrawableResizeHelperComponent, FitsItsDrawableAndKeepsItAtZeroSize)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto path = std::make_unique<juce::DrawablePath>();
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 20.0f);
    path->setPath (square);

    VelorinPlayerGUI::Components::DrawableResizeHelperComponent<juce::DrawablePath> holder (std::move (path));
    // The holder took over the path, so this pointer is valid only as long as the holder lives.
    auto* drawable = holder.getDrawable();
    EXPECT_TRUE (drawable->isVisible());
    EXPECT_EQ (drawable->getParentComponent(), &holder);
    EXPECT_FALSE (holder.isOpaque());

    holder.setSize (100, 100);
    // The 10 x 20 shape fits into 100 x 100 at the scale min (100 / 10, 100 / 20) = 5. It becomes
    // 50 x 100 and is centred at x = (100 - 50) / 2 = 25.
    const auto fitted = drawable->getDrawableBounds().transformedBy (drawable->getTransform());
    EXPECT_NEAR (fitted.getX(), 25.0f, 0.01f);
    EXPECT_NEAR (fitted.getWidth(), 50.0f, 0.01f);
    EXPECT_NEAR (fitted.getHeight(), 100.0f, 0.01f);

    const auto before = drawable->getTransform();
    // A width of 0 would give a scale of 0, a transform that cannot be inverted, so the last
    // usable one has to stay.
    holder.setSize (0, 40);
    EXPECT_TRUE (drawable->getTransform() == before);
}

TEST (VelorinPlayerGUI, MakesTheMainComponentWithTheInstalledMaker)
{
    juce::ScopedJuceInitialiser_GUI gui;
    VelorinEngine* seen = nullptr;
    // The maker holds a reference to the local variable seen, so it must not stay installed after
    // this test.
    VelorinPlayerGUI::setMainComponentFactory ([&seen] (VelorinEngine& engine) -> VelorinMainComponentBase* {
        seen = &engine;
        return nullptr;
    });

    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));
    VelorinPlayerGUI::Ptr holder (new VelorinPlayerGUI (*engine));
    EXPECT_EQ (seen, engine.get());
    EXPECT_EQ (holder->mainComponent, nullptr);

    // An empty function removes the maker. A player made afterwards leaves seen null, which shows
    // that the old maker is no longer called.
    VelorinPlayerGUI::setMainComponentFactory ({});
    seen = nullptr;
    VelorinPlayerGUI::Ptr without (new VelorinPlayerGUI (*engine));
    EXPECT_EQ (seen, nullptr);
    engine = nullptr;
    // Callbacks posted during the test get 20 ms to run while the message manager still exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
