// The tutorial overlay over the main component: paging through its hot spots, the cursor over
// them, and closing it, which deletes the overlay inside its own mouse press.

#include "tests/gui/GuiTestFixture.h"

#include "gui/main/MenuAreaComponent.h"
#include "tests/common/TestSupport.h"

using velorin::test::GuiTest;
using velorin::test::TestMainComponent;

namespace
{
// Each test gets an overlay that the constructor has just opened on its first page and that the
// host owns through intro. The helpers call the overlay's mouse handlers directly with events
// built here, so no real pointer movement is needed.
class Tutorial : public GuiTest
{
protected:
    Tutorial()
    {
        // Exactly half of the 3024 by 1974 pages, so a fitted page fills the component without
        // bars. The hot spot positions expected in the first test are worked out from this size.
        host().setSize (1512, 987); // about the pages' aspect ratio
        host().showIntro (true);
    }

    ~Tutorial() override { host().showIntro (false); }

    TestMainComponent& host() { return player->getTestMainComponent(); }
    // Looks the overlay up afresh on every call, because closing or showing the intro changes the
    // object behind it. Gives null when there is no intro or it has another type.
    TutorialOverlay* overlay() { return dynamic_cast<TutorialOverlay*> (host().intro.get()); }

    // A press on the close spot destroys target before mouseDown returns, so nothing after that
    // call may touch it. The assertion leaves only this helper, not the calling test.
    void pressAt (juce::Point<int> at)
    {
        auto* target = overlay();
        ASSERT_NE (target, nullptr);
        const auto now = juce::Time::getCurrentTime();
        const auto position = at.toFloat();
        target->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                             0.0f, target, target, now, position, now, 1, false));
    }

    // Needs an open overlay: the pointer is used unchecked.
    void moveTo (juce::Point<int> at)
    {
        auto* target = overlay();
        const auto now = juce::Time::getCurrentTime();
        const auto position = at.toFloat();
        target->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f,
                                             0.0f, 0.0f, target, target, now, position, now, 0, false));
    }
};
} // namespace

TEST_F (Tutorial, CoversTheMainComponentWithThreeEmbeddedPagesAndHotSpotsAtTheirFractions)
{
    auto* shown = overlay();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getBounds(), host().getLocalBounds());
    ASSERT_EQ (shown->getNumPages(), 3);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (shown->getPage (i).getWidth(), 3024) << i;
        EXPECT_EQ (shown->getPage (i).getHeight(), 1974) << i;
    }

    // Each spot is a 30 pixel square centred on a fraction of the size. Here 987 * 0.02 rounds to
    // 20, so y is 5, and the left edges come to 706, 771 and 815.
    const int y = juce::roundToInt (987 * 0.02) - 15;
    EXPECT_EQ (shown->getPreviousHotSpot(), juce::Rectangle<int> (juce::roundToInt (1512 * 0.477) - 15, y, 30, 30));
    EXPECT_EQ (shown->getNextHotSpot(), juce::Rectangle<int> (juce::roundToInt (1512 * 0.52) - 15, y, 30, 30));
    EXPECT_EQ (shown->getCloseHotSpot(), juce::Rectangle<int> (juce::roundToInt (1512 * 0.5488) - 15, y, 30, 30));

    moveTo (shown->getNextHotSpot().getCentre());
    EXPECT_EQ (shown->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    moveTo ({ 700, 400 });
    EXPECT_EQ (shown->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::ParentCursor));

    // The page is drawn fitted on black: the bar at the top of a letterboxed window stays black.
    host().setSize (1512, 1400);
    // At 1512 wide the fitted page is 987 high, which leaves 413 of the 1400 rows uncovered. Row
    // 10 lies in the part above the page.
    const auto picture = shown->createComponentSnapshot ({ 0, 0, 1512, 40 }, true, 1.0f);
    EXPECT_EQ (picture.getPixelAt (700, 10).getARGB(), 0xff000000u);
}

TEST_F (Tutorial, PagesWrapAroundAndPressesBetweenTheSpotsDoNothing)
{
    auto* shown = overlay();
    ASSERT_NE (shown, nullptr);
    const auto next = shown->getNextHotSpot().getCentre(), previous = shown->getPreviousHotSpot().getCentre();

    pressAt (previous);
    EXPECT_EQ (shown->getCurrentPage(), 2) << "previous from the first page shows the third";
    pressAt (next);
    EXPECT_EQ (shown->getCurrentPage(), 0) << "next from the third shows the first";
    pressAt (next);
    EXPECT_EQ (shown->getCurrentPage(), 1);

    // The centres are at x 721 and 786, so this point is at 753, in the gap from 736 to 771. The
    // last point of the loop is at y 60, below the spots, which end at 35.
    const auto between = juce::Point<int> ((previous.x + next.x) / 2, previous.y);
    for (const auto at : { between, juce::Point<int> (5, 5), juce::Point<int> (next.x, next.y + 40) })
    {
        pressAt (at);
        EXPECT_EQ (shown->getCurrentPage(), 1);
    }

    // The single true is the constructor's call, so no press has asked the host to close or reopen
    // the intro.
    EXPECT_TRUE (host().introCalls == std::vector<bool> ({ true }));
}

TEST_F (Tutorial, CloseAsksTheHostToDeleteTheOverlayAndANewIntroStartsOnTheFirstPage)
{
    auto* shown = overlay();
    ASSERT_NE (shown, nullptr);
    pressAt (shown->getNextHotSpot().getCentre());
    pressAt (shown->getNextHotSpot().getCentre());
    ASSERT_EQ (shown->getCurrentPage(), 2);

    // The host deletes the overlay at once, inside its mouseDown (the address sanitizer watches).
    pressAt (shown->getCloseHotSpot().getCentre());
    // From here on shown dangles, so the checks go through host() and overlay().
    EXPECT_TRUE (host().introCalls == std::vector<bool> ({ true, false }));
    EXPECT_EQ (host().intro.get(), nullptr);

    host().showIntro (true);
    ASSERT_NE (overlay(), nullptr);
    EXPECT_EQ (overlay()->getCurrentPage(), 0);

    // Showing it again replaces the overlay by a new one on the first page.
    pressAt (overlay()->getNextHotSpot().getCentre());
    // The press before this has moved on to page 1, so finding page 0 afterwards proves that the
    // page was reset.
    host().showIntro (true);
    EXPECT_EQ (overlay()->getCurrentPage(), 0);
}
