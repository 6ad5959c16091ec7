/*
 * Pins down how a tree of sections shares out an area, finds its members by path and handles the
 * components attached to them. Most tests build a small tree, set limits or flags, give the top
 * section its bounds and compare the children's bounds with values worked out by hand. Setting
 * bounds on a section starts a pass: the arranger divides the space along its axis, children are
 * placed across it, and callbacks follow. The last test compares the arranger with a slow
 * reference on generated inputs.
 */
#include "tests/ui/toolkit/DebugOutput.h"
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/toolkit/layout/Arranger.h"
#include "ui/toolkit/layout/LayoutRoot.h"

#include <gtest/gtest.h>

#include <random>

using quelmar::Layout::BasicArranger;
using quelmar::Layout::Section;
using quelmar::Layout::SizeLimits;
using quelmar::Layout::Visibility;
using R = juce::Rectangle<int>;

namespace
{
/** Lays the parent out over the area and returns the bounds of its children. */
std::vector<R> layOut (Section& parent, R area)
{
    // Setting the bounds runs the pass at once, so the children's bounds can be read straight
    // afterwards, in the order the children were added.
    parent.setBounds (area);
    std::vector<R> result;
    for (auto* child : parent.getChildren())
        result.push_back (child->getBounds());
    return result;
}

// Reduces the rectangles to their extent along a column's axis, for tests where only the sharing
// of the height matters.
std::vector<int> heights (const std::vector<R>& rects)
{
    std::vector<int> result;
    for (auto& r : rects)
        result.push_back (r.getHeight());
    return result;
}
} // namespace

TEST (LayoutSection, WorkedExamplesGiveTheirExactBounds)
{
    {
        Section column ("column");
        auto* a = column.addChildNamed ("A");
        // A is fixed at 50 high and at most 100 wide, so it is centred in the 200 at x = (200 -
        // 100) / 2 = 50. B has no limits and takes the remaining 300 - 50 = 250.
        a->setHeight (50);
        a->setMaximumWidth (100);
        column.addChildNamed ("B");
        EXPECT_EQ (layOut (column, { 0, 0, 200, 300 }), (std::vector<R> { { 50, 0, 100, 50 }, { 0, 50, 200, 250 } }));
    }
    {
        Section row ("row");
        // The spacer between the two takes 10 of the 300, leaving 290. X stops at its maximum of
        // 100, so Y gets 190 and starts at 100 + 10 = 110.
        row.arrangeHorizontally (10, BasicArranger::inBetween);
        row.addChildNamed ("X")->setMaximumWidth (100);
        row.addChildNamed ("Y");
        EXPECT_EQ (layOut (row, { 0, 0, 300, 40 }), (std::vector<R> { { 0, 0, 100, 40 }, { 110, 0, 190, 40 } }));
    }
    {
        // Spacers before and after take 350 and 351: the odd pixel goes to the one after.
        Section column ("column");
        column.arrangeVerticallyWithPlacement (BasicArranger::beforeAndAfter);
        column.addChildNamed ("child")->setHeight (300);
        EXPECT_EQ (layOut (column, { 0, 0, 100, 1001 }), (std::vector<R> { { 0, 350, 100, 300 } }));
    }
    {
        Section two ("two"), three ("three");
        two.addChildNamed ("a");
        two.addChildNamed ("b");
        for (auto* name : { "a", "b", "c" })
            three.addChildNamed (name);
        // Pixels are dealt out one at a time beginning with the second child, so a remainder lands
        // there first: 101 gives 50 and 51, and 100 over three gives 33, 34, 33.
        EXPECT_EQ (heights (layOut (two, { 0, 0, 10, 101 })), (std::vector<int> { 50, 51 }));
        EXPECT_EQ (heights (layOut (three, { 0, 0, 10, 100 })), (std::vector<int> { 33, 34, 33 }));
    }
}

TEST (LayoutSection, SettersClampAndTheLastOneDecidesTheContentFlags)
{
    struct Case
    {
        // The text is printed with a failing check, since the loop below gives the same source
        // line for all cases.
        const char* what;
        std::function<void (Section&)> set;
        int minWidth, maxWidth;
        float minRelativeWidth;
        // One expected value serves both the width and the height flag, because each case leaves
        // the two equal.
        bool contentFlags;
    };

    // Setting a width leaves both content flags on and setting a height leaves both off, so the
    // order of the two calls matters. A maximum below the minimum pulls the minimum down with it:
    // 200 followed by 100 ends as 100 to 100. A relative width of -1 is the value found when no
    // fraction is set, and setting an absolute minimum returns to it.
    const Case cases[] = {
        { "defaults", [] (Section&) {}, 0, 999999, -1.0f, true },
        { "height then width", [] (Section& s) { s.setHeight (20); s.setWidth (50); }, 50, 50, -1.0f, true },
        { "width then height", [] (Section& s) { s.setWidth (50); s.setHeight (20); }, 50, 50, -1.0f, false },
        { "negative minimum", [] (Section& s) { s.setMinimumWidth (-5); }, 0, 999999, -1.0f, true },
        { "huge maximum", [] (Section& s) { s.setMaximumWidth (2000000); }, 0, 999999, -1.0f, true },
        { "maximum below minimum", [] (Section& s) { s.setMinimumWidth (200); s.setMaximumWidth (100); }, 100, 100, -1.0f, true },
        { "negative fixed width", [] (Section& s) { s.setWidth (-5); }, -5, -5, -1.0f, true },
        { "fraction above one", [] (Section& s) { s.setRelativeWidth (1.5f); }, 0, 999999, 1.0f, true },
        { "negative fraction", [] (Section& s) { s.setRelativeWidth (-0.5f); }, 0, 999999, -0.5f, true },
        { "minimum clears its fraction", [] (Section& s) { s.setRelativeWidth (0.5f); s.setMinimumWidth (10); }, 10, 999999, -1.0f, true },
        { "size clears the flags", [] (Section& s) { s.setSize (7, 8); }, 7, 7, -1.0f, false },
    };

    for (const auto& c : cases)
    {
        Section s ("s");
        c.set (s);
        const auto& l = s.getLimits();
        EXPECT_EQ (l.minWidth, c.minWidth) << c.what;
        EXPECT_EQ (l.maxWidth, c.maxWidth) << c.what;
        // With no pass run, the declared minimum equals the working one, so the same expected
        // value fits both.
        EXPECT_EQ (l.declaredMinWidth, c.minWidth) << c.what;
        EXPECT_EQ (l.minRelativeWidth, c.minRelativeWidth) << c.what;
        EXPECT_EQ (s.isWidthFromContent(), c.contentFlags) << c.what;
        EXPECT_EQ (s.isHeightFromContent(), c.contentFlags) << c.what;
    }

    Section fresh ("fresh");
    EXPECT_EQ (fresh.getJustification(), 36);
    EXPECT_EQ (fresh.getVisibility(), Visibility::visible);
    auto* arranger = dynamic_cast<BasicArranger*> (fresh.getArranger());
    // The cast result is dereferenced below, so a different arranger type has to end the test
    // here.
    ASSERT_NE (arranger, nullptr);
    EXPECT_EQ (arranger->getOrientation(), BasicArranger::vertical);
    EXPECT_EQ (arranger->getChildSpacerSize(), juce::Range<int> (0, 999999));
    EXPECT_EQ (arranger->getChildSpacerPlacement(), 0);
}

TEST (LayoutSection, FractionsHoldOnlyDuringAPass)
{
    Section column ("column");
    auto* half = column.addChildNamed ("half");
    half->setRelativeHeight (0.5f);
    column.addChildNamed ("rest");

    // Half of 300 is 150, and the unlimited sibling takes the other 150.
    EXPECT_EQ (heights (layOut (column, { 0, 0, 100, 300 })), (std::vector<int> { 150, 150 }));
    // After the pass the limits are back at their defaults. Had the 150 stayed behind as a limit,
    // the next pass over 400 could not give a clean 200.
    EXPECT_EQ (half->getLimits().minHeight, 0);
    EXPECT_EQ (half->getLimits().maxHeight, 999999);

    // A wider area than the group needs: the fraction holds, the rest takes what is left.
    EXPECT_EQ (heights (layOut (column, { 0, 0, 100, 400 })), (std::vector<int> { 200, 200 }));
    // The new fraction is taken from the area of the next pass: 0.25 of 400 is 100, leaving 300
    // for the sibling.
    half->setRelativeHeight (0.25f);
    EXPECT_EQ (heights (layOut (column, { 0, 0, 100, 400 })), (std::vector<int> { 100, 300 }));
}

TEST (LayoutSection, HiddenKeepsItsSpaceCollapsedTakesNone)
{
    // The components are declared before the root section, so they are destroyed after it and the
    // sections never hold pointers to dead components here.
    juce::Component host, a, b, c;
    Section root ("root", host);
    Section* sections[3];
    juce::Component* components[] = { &a, &b, &c };
    for (int i = 0; i < 3; ++i)
        sections[i] = root.addChildNamed (juce::String (i));
    for (int i = 0; i < 3; ++i)
        sections[i]->setComponent (components[i]);

    int callbacks = 0;
    sections[1]->addLayoutCallback ([&callbacks] (Section&) { ++callbacks; });
    // The inner section exists to show later whether a pass reaches below a collapsed section.
    sections[1]->addChildNamed ("inner");

    sections[1]->setVisibility (Visibility::hidden);
    host.setBounds (0, 0, 90, 300);
    // The hidden section still counts as one of three, so 300 is shared as 100 each; only its
    // component disappears.
    EXPECT_EQ (heights (layOut (root, { 0, 0, 90, 300 })), (std::vector<int> { 100, 100, 100 }));
    EXPECT_FALSE (b.isVisible());
    EXPECT_TRUE (a.isVisible());

    // The bounds and the counter are taken before collapsing, so the checks below cover the
    // visibility change and the pass together.
    const auto innerBefore = sections[1]->getChildren()[0]->getBounds();
    callbacks = 0;
    sections[1]->setVisibility (Visibility::collapsed);
    // The two remaining sections share 300 as 150 each. The collapsed one becomes an empty
    // rectangle at the point where it would start, y = 150, centred across the width at x = 90 / 2
    // = 45.
    EXPECT_EQ (layOut (root, { 0, 0, 90, 300 }), (std::vector<R> { { 0, 0, 90, 150 }, { 45, 150, 0, 0 }, { 0, 150, 90, 150 } }));
    // The collapsed section still runs its own callback, exactly once, although the pass does not
    // go on to its children, whose bounds stay as they were.
    EXPECT_EQ (callbacks, 1);
    EXPECT_EQ (sections[1]->getChildren()[0]->getBounds(), innerBefore);
    EXPECT_FALSE (b.isVisible());
    // Zero limits are what make the parent give the section no space; its own children and limits
    // no longer count while it is collapsed.
    EXPECT_EQ (sections[1]->getSizeLimits(), SizeLimits::zero());

    // The component is shown again by the visibility change itself, with no further layout call
    // from the test.
    sections[1]->setVisibility (Visibility::visible);
    EXPECT_TRUE (b.isVisible());
}

TEST (LayoutSection, JustificationPlacesAcrossTheAxisOnly)
{
    struct Case
    {
        int flags;
        bool horizontalRow;
        R expected;
    };

    // A child of at most 50 x 20 in a 200 x 100 area.
    const Case cases[] = {
        { juce::Justification::left, false, { 0, 0, 50, 20 } },
        { juce::Justification::right, false, { 150, 0, 50, 20 } },
        { juce::Justification::centred, false, { 75, 0, 50, 20 } },
        { juce::Justification::top, true, { 0, 0, 50, 20 } },
        { juce::Justification::bottom, true, { 0, 80, 50, 20 } },
        { juce::Justification::centred, true, { 0, 40, 50, 20 } },
    };

    for (const auto& c : cases)
    {
        Section parent ("parent");
        // A section arranges vertically unless told otherwise, so only the row cases need a call.
        if (c.horizontalRow)
            parent.arrangeHorizontally (0, 0);
        auto* child = parent.addChildNamed ("child");
        child->setMaximumSize (50, 20);
        child->setJustification (c.flags);
        EXPECT_EQ (layOut (parent, { 0, 0, 200, 100 }).front(), c.expected) << c.flags << (c.horizontalRow ? " row" : " column");
    }

    // An area narrower than the largest minimum: children as wide as that, shifted left.
    Section parent ("parent");
    parent.addChildNamed ("wide")->setMinimumWidth (300);
    parent.addChildNamed ("narrow")->setMaximumWidth (250);
    // The minimum of 300 wins over the 200 available. Centring then gives negative positions: (200
    // - 300) / 2 = -50 for the wide child, and (200 - 250) / 2 = -25 for the one that stops at its
    // maximum of 250.
    EXPECT_EQ (layOut (parent, { 0, 0, 200, 100 }), (std::vector<R> { { -50, 0, 300, 50 }, { -25, 50, 250, 50 } }));
}

TEST (LayoutSection, CollapsedChildGetsNoSpacerInFront)
{
    Section row ("row");
    row.arrangeHorizontally (10, BasicArranger::inBetween);
    auto* a = row.addChildNamed ("a");
    auto* b = row.addChildNamed ("b");
    row.addChildNamed ("c");
    b->setVisibility (Visibility::collapsed);
    // One spacer remains, so a and c share 210 - 10 = 200. The collapsed b sits directly at the
    // end of a, at x = 100, and the spacer comes after it, which puts c at 110.
    EXPECT_EQ (layOut (row, { 0, 0, 210, 10 }), (std::vector<R> { { 0, 0, 100, 10 }, { 100, 5, 0, 0 }, { 110, 0, 100, 10 } }));

    // A collapsed first child is still followed by a spacer.
    b->setVisibility (Visibility::visible);
    a->setVisibility (Visibility::collapsed);
    // Two spacers remain here, so b and c share 210 - 20 = 190 as 95 each. The first spacer moves
    // b to x = 10, and c starts at 10 + 95 + 10 = 115.
    EXPECT_EQ (layOut (row, { 0, 0, 210, 10 }), (std::vector<R> { { 0, 5, 0, 0 }, { 10, 0, 95, 10 }, { 115, 0, 95, 10 } }));
}

TEST (LayoutSection, PathsFindSectionsAndMissesAreReported)
{
    // The names b and x occur twice at different depths, so the searches below show which of the
    // matches wins.
    Section root ("root");
    auto* a = root.addChildNamed ("a");
    auto* b1 = a->addChildNamed ("b");
    auto* c = a->addChildNamed ("c");
    auto* b2 = c->addChildNamed ("b");
    auto* x = c->addChildNamed ("x");
    auto* d = root.addChildNamed ("d");
    auto* dx = d->addChildNamed ("x");
    // A name may contain a slash, but paths are split at slashes, so the same text used as a path
    // searches for a section called "odd" and does not reach this one.
    auto* slashName = root.addChildNamed ("*/odd");

    struct Case
    {
        Section* from;
        const char* path;
        Section* expected;
    };

    // An empty path or a lone slash yields the starting section, and a trailing slash changes
    // nothing. A leading "*" searches the tree depth-first for the next name, then the names after
    // it must match direct children step by step. The search does not go back to try a later
    // match, and going up from the root finds nothing.
    const Case cases[] = {
        { &root, "", &root },
        { &root, "/", &root },
        { c, "..", a },
        { c, "../b", b1 },
        { &root, "a/c/b", b2 },
        { &root, "/a/c/b/", b2 },
        { &root, "*/b", b1 },         // first match depth-first
        { &root, "*/x", x },
        { &root, "*/c/x", x },
        { &root, "*/a/x", nullptr },  // the first "a" has no child "x" below it
        { &root, "*/d/x", dx },
        { c, "*/c", c },              // "*" and the own name
        { &root, "a//c", nullptr },   // an empty name between two slashes
        { &root, "*/odd", nullptr },
        { &root, "nothing", nullptr },
        { &root, "../a", nullptr },
    };

    for (const auto& t : cases)
        EXPECT_EQ (t.from->findSection (t.path), t.expected) << t.path;

    juce::ignoreUnused (slashName);
    // The path leaves out the root's own name, so the root itself has an empty path.
    EXPECT_EQ (c->getPath(), "a/c");
    EXPECT_EQ (root.getPath(), "");

    // Unlike findSection, getSection reports a miss. The starting point is added to the message
    // only when the search began below the root, and the successful lookup adds no line.
    const auto lines = velorin::test::captureDebugLines ([&]
    {
        EXPECT_EQ (root.getSection ("a/zz"), nullptr);
        EXPECT_EQ (c->getSection ("zz"), nullptr);
        EXPECT_EQ (c->getSection ("x"), x);
    });
    EXPECT_EQ (lines, (std::vector<std::string> {
                          "quelmar::Layout::Section: path 'a/zz' could not be found!",
                          "quelmar::Layout::Section: path 'zz' could not be found, starting from 'a/c'!" }));
}

TEST (LayoutSection, ComponentsJoinTheRootComponentBehindTheirChildren)
{
    juce::Component host;
    Section root ("root", host);
    auto* panelSection = root.addChildNamed ("panel");
    auto* inner = panelSection->addChildNamed ("inner");

    // The inner widget is attached before the panel around it on purpose: simple adding in call
    // order would put the panel on top and cover the widget.
    auto* widget = inner->setComponent (std::make_unique<juce::Component> ("widget"));
    juce::WeakReference<juce::Component> widgetAlive (widget);
    auto* panel = panelSection->setComponent (std::make_unique<juce::Component> ("panel"));

    EXPECT_EQ (widget->getParentComponent(), &host);
    EXPECT_EQ (panel->getParentComponent(), &host);
    // In JUCE a lower child index is drawn further back, so the panel has to come before the
    // widget even though it was attached later.
    EXPECT_LT (host.getIndexOfChildComponent (panel), host.getIndexOfChildComponent (widget));
    EXPECT_EQ (root.findSectionForComponent (widget), inner);

    // A section follows its component when something else resizes it.
    inner->setMargin (2);
    inner->setComponentBorder (3);
    widget->setBounds (10, 10, 40, 30);
    // The section surrounds its component by margin plus border, 2 + 3 = 5 on each side: 10 - 5 =
    // 5 for the position, 40 + 10 = 50 and 30 + 10 = 40 for the size.
    EXPECT_EQ (inner->getBounds(), R (5, 5, 50, 40));

    // removeChild takes only the child's own component away.
    root.removeChild (panelSection, true, false);
    EXPECT_EQ (panel->getParentComponent(), nullptr);
    EXPECT_EQ (widget->getParentComponent(), &host);
    EXPECT_EQ (panelSection->getParent(), nullptr);
    // The removed section was handed back undeleted, so the test owns it now. Deleting it also
    // deletes the inner section and the widget that section owns, which is why the host ends up
    // empty.
    delete panelSection;
    EXPECT_EQ (widgetAlive.get(), nullptr);
    EXPECT_EQ (host.getNumChildComponents(), 0);

    // A component deleted elsewhere is forgotten.
    auto* s = root.addChildNamed ("s");
    auto external = std::make_unique<juce::Component>();
    // A raw pointer is attached without passing ownership, so the test can delete the component
    // itself and the section has to notice.
    s->setComponent (external.get());
    external.reset();
    EXPECT_EQ (s->getComponent(), nullptr);
}

TEST (LayoutSection, ReleasedComponentIsTheCallersAndReplacedOwnedOneDies)
{
    juce::Component host;
    Section root ("root", host);
    auto* s = root.addChildNamed ("s");

    juce::WeakReference<juce::Component> first = s->setComponent (std::make_unique<juce::Component>());
    // Replacing an owned component deletes the previous one, which the weak reference shows by
    // turning null.
    s->setComponent (std::make_unique<juce::Component>());
    EXPECT_EQ (first.get(), nullptr);

    // Releasing detaches the component from its parent and passes ownership to the caller, hence
    // the unique pointer. A second release has nothing to give and returns null.
    std::unique_ptr<juce::Component> released (s->releaseComponent());
    ASSERT_NE (released, nullptr);
    EXPECT_EQ (released->getParentComponent(), nullptr);
    EXPECT_EQ (s->getComponent(), nullptr);
    EXPECT_EQ (s->releaseComponent(), nullptr);
}

TEST (LayoutSection, CallbacksRunAfterChildrenInIdOrderOverASnapshot)
{
    Section parent ("parent");
    auto* child = parent.addChildNamed ("child");
    std::vector<std::string> order;

    child->addLayoutCallback ([&] (Section&) { order.push_back ("child"); });
    int third = 0;
    // The callback captures the third id by reference, because that id is known only after the
    // later registration. It must therefore not run before the registrations are complete.
    const int first = parent.addLayoutCallback ([&] (Section& s)
    {
        order.push_back ("1");
        // Removing a callback during the pass takes effect at once, so "3" is missing from the
        // order, while the one added here is not part of the running pass and does not appear
        // either.
        s.removeLayoutCallback (third);
        s.addLayoutCallback ([&] (Section&) { order.push_back ("added"); });
    });
    const int second = parent.addLayoutCallback ([&] (Section&) { order.push_back ("2"); });
    third = parent.addLayoutCallback ([&] (Section&) { order.push_back ("3"); });

    EXPECT_EQ (std::vector<int> ({ first, second, third }), std::vector<int> ({ 1, 2, 3 }));
    parent.setBounds ({ 0, 0, 10, 10 });
    EXPECT_EQ (order, (std::vector<std::string> { "child", "1", "2" }));
}

TEST (LayoutSection, AddChildRefusesCyclesAndMovesFromAFormerParent)
{
    Section a ("a"), other ("other");
    auto* b = a.addChildNamed ("b");
    // The refused call still returns the section it was given, so the return value does not tell
    // success from failure; the child counts do.
    EXPECT_EQ (b->addChild (&a), &a);
    EXPECT_EQ (a.getNumChildren(), 1);
    EXPECT_EQ (b->getNumChildren(), 0);

    // Adding a section that already has a parent moves it, so it never stands in two lists and has
    // a single owner.
    other.addChild (b);
    EXPECT_EQ (a.getNumChildren(), 0);
    EXPECT_EQ (b->getParent(), &other);

    // A pass starts only on a section that has a size.
    int passes = 0;
    other.addLayoutCallback ([&] (Section&) { ++passes; });
    other.addChildNamed ("c");
    EXPECT_EQ (passes, 0);
    // This pass and the one started by adding "d" make the two expected runs; adding "c" earlier
    // ran none.
    other.setBounds ({ 0, 0, 10, 10 });
    other.addChildNamed ("d");
    EXPECT_EQ (passes, 2);
}

TEST (LayoutSection, PaddingMarginAndContentSize)
{
    Section outer ("outer");
    auto* box = outer.addChildNamed ("box");
    // The border is given as top, left, bottom, right, so the margin adds 2 + 4 = 6 to the width
    // and 1 + 3 = 4 to the height. The padding adds 5 on every side, 10 each way.
    box->setMargin (juce::BorderSize<int> (1, 2, 3, 4));
    box->setPadding (5);
    box->addChildNamed ("leaf")->setSize (30, 20);

    const auto limits = box->getSizeLimits();
    EXPECT_EQ (limits.minWidth, 30 + 10 + 6);
    EXPECT_EQ (limits.maxHeight, 20 + 10 + 4);

    outer.setBounds ({ 0, 0, 200, 200 });
    // The box is 46 wide and centred at (200 - 46) / 2 = 77. The leaf lies inside margin and
    // padding at 77 + 2 + 5 = 84 and 0 + 1 + 5 = 6, so child bounds use the coordinates of the
    // outermost section.
    EXPECT_EQ (box->getBounds(), R (77, 0, 46, 34));
    EXPECT_EQ (box->getChildren()[0]->getBounds(), R (84, 6, 30, 20));
    // These are the box's outer bounds seen from the corner of its content area: 77 - 84 = -7 and
    // 0 - 6 = -6.
    EXPECT_EQ (box->getCurrentBounds(), R (-7, -6, 46, 34));
}

TEST (LayoutSection, PixelSharingMatchesAStepByStepReference)
{
    // The arranger keeps the largest size up to date instead of searching for it; this
    // reference searches at every step, as the sharing rule is written.
    auto reference = [] (std::vector<int> floor, std::vector<int> ceiling, int target)
    {
        const size_t n = floor.size();
        std::vector<int> size = floor;
        std::vector<bool> candidate (n, true);
        long long sum = 0;
        for (auto f : floor)
            sum += f;
        // The cursor is advanced before it is used, so starting at n makes index 1 the first to
        // receive a pixel, or index 0 when there is a single child.
        size_t numCandidates = n, cursor = n;
        while (sum < target && numCandidates > 0)
        {
            cursor = (cursor + 1) % n;
            if (! candidate[cursor])
                continue;
            bool strictlyLargest = true;
            for (size_t j = 0; j < n; ++j)
                if (j != cursor && size[j] >= size[cursor])
                    strictlyLargest = false;
            // A child still at its nonzero minimum waits while it is strictly the largest, letting
            // the smaller ones catch up. With minimums 50 and 10 and a target of 80, all 20 spare
            // pixels go to the second, giving 50 and 30. The rule needs a second candidate, since
            // a sole one would otherwise be skipped forever.
            if (floor[cursor] > 0 && size[cursor] <= floor[cursor] && numCandidates >= 2 && strictlyLargest)
                continue;
            if (size[cursor] < ceiling[cursor])
                ++size[cursor], ++sum;
            else
                candidate[cursor] = false, --numCandidates;
        }
        return size;
    };

    // The fixed seed makes the generator produce the same rounds on each run, so a reported round
    // number can be reproduced.
    std::mt19937 rng (1234);
    for (int round = 0; round < 300; ++round)
    {
        const int n = 1 + (int) (rng() % 6);
        Section column ("column");
        std::vector<int> floor, ceiling;
        long long minSum = 0, maxSum = 0;
        for (int i = 0; i < n; ++i)
        {
            auto* child = column.addChildNamed (juce::String (i));
            const int lo = (rng() % 3 == 0) ? 0 : (int) (rng() % 60);
            // The maximum is never below the minimum, because setting a lower one would pull the
            // minimum down and the lists kept here would no longer match the section. A span of 0
            // occurs too and gives a fixed height.
            const int hi = (rng() % 4 == 0) ? 999999 : lo + (int) (rng() % 80);
            child->setMinimumHeight (lo);
            child->setMaximumHeight (hi);
            floor.push_back (lo);
            ceiling.push_back (hi);
            minSum += lo;
            // The sum is capped at the layout's upper limit, so several unlimited children do not
            // add up to more than one section may have.
            maxSum = std::min (maxSum + hi, 999999LL);
        }
        const int height = (int) (rng() % 400);
        // Too little height still gives the children their minimums: 40 and 50 in a height of 70
        // make a target of 90. Too much stops at the maximums: a sum of 120 in a height of 300
        // makes 120, and the rest stays empty.
        const int target = height < minSum ? (int) minSum : (int) std::min ((long long) height, maxSum);
        EXPECT_EQ (heights (layOut (column, { 0, 0, 50, height })), reference (floor, ceiling, target)) << "round " << round;
    }
}
