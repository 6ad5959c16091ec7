/*
 * Drives panels and the message dialogs derived from them through real JUCE components, without a
 * user: events are made by hand or passed straight to the handlers. Two lifetimes are exercised. A
 * panel run through runModally stays with its caller and can be run again, while one that is shown
 * after a bare new deletes itself later from the message loop. The tests for the second kind
 * therefore hold a SafePointer and pump messages until it turns null. Layout checks use fixed
 * sizes, so the expected rectangles can be worked out by hand.
 */
#include "tests/common/TestSupport.h"
#include "tests/ui/toolkit/ModalWatchdog.h"
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/toolkit/dialogs/Panel.h"

#include <gtest/gtest.h>

#include <thread>

using quelmar::Dialog;
using quelmar::Panel;
using velorin::test::pumpMessagesUntil;

namespace
{
// Handed to the watchdog as its result. It equals none of the results the tests expect (0, 3 and
// 7), so a modal loop that ended with it would fail the comparison instead of passing by chance.
constexpr int timedOut = -99;

// Runs the panel's modal loop on the calling thread and returns its result. The given function has
// to close the panel, because runModal does not return before that.
int runModally (Panel& panel, std::function<void()> inside)
{
    // Queued before the loop starts and delivered by it. Posted after runModal, the function would
    // come too late to close anything.
    juce::MessageManager::callAsync (std::move (inside));
    // Needs a name: an unnamed temporary would be destroyed at the end of this line, before the
    // loop begins.
    const velorin::test::ModalWatchdog watchdog (panel, timedOut);
    return panel.runModal ({});
}

// Builds a single click without modifiers. The same point serves as current position and as
// mouse-down position, so a drag has to be made of two events: one for mouseDown and another, at a
// different point, for mouseDrag.
juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> position)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time(), position, juce::Time(), 1, false);
}

// A 100 x 60 panel without a parent that names another component as its anchor. It holds a plain
// reference and does not own the anchor, which lets a test hide or delete the anchor while the
// panel is open.
struct AnchoredPanel : Panel
{
    AnchoredPanel (juce::Component& a, bool dismiss, bool isModal)
        : Panel ({ 0, 0, 100, 60 }, nullptr, dismiss, isModal, nullptr), anchor (a) {}
    juce::Component* getAnchorComponent() override { return &anchor; }
    juce::Component& anchor;
};

// Looks through the direct children and returns the first dialog, or null when there is none. The
// tests need it because they get no pointer back from showMessage.
Dialog* findDialogIn (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* d = dynamic_cast<Dialog*> (child))
            return d;
    return nullptr;
}
} // namespace

// Goes through the places a panel can be centred on, from the most specific to the least: the area
// passed to show, the parent, the anchor, and last the display under the mouse.
TEST (Panel, ShowCentresOnAreaParentAnchorOrDisplay)
{
    juce::Component parent;
    parent.setSize (400, 300);

    // The odd size pins down the rounding: half of 101 counts as 50 and half of 51 as 25.
    auto panel = Panel::create ({ 0, 0, 101, 51 }, nullptr, false, false, &parent);
    EXPECT_EQ (panel->getName(), "Panel");
    EXPECT_FALSE (panel->isOpaque());
    panel->show ({ 10, 20, 200, 100 });
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (60, 45, 101, 51)); // 10 + 100 - 50, 20 + 50 - 25
    EXPECT_EQ (panel->getParentComponent(), &parent);
    EXPECT_TRUE (panel->isAlwaysOnTop());
    EXPECT_TRUE (panel->isVisible());

    panel->show ({ 10, 20, 0, 100 }); // an empty area counts as none
    // Centred on the 400 x 300 parent instead: 200 - 50 = 150 and 150 - 25 = 125.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (150, 125, 101, 51));

    // The shadow sits behind the panel in the same parent.
    auto* shadow = panel->getShadow().getShadowComponent();
    ASSERT_NE (shadow, nullptr);
    EXPECT_EQ (shadow->getParentComponent(), &parent);
    // Forty pixels more on each side: (110, 85) with a size of 181 x 131.
    EXPECT_EQ (shadow->getBounds(), panel->getBounds().expanded (40));

    juce::Component anchor;
    anchor.setBounds (300, 200, 80, 40);
    anchor.addToDesktop (0);
    anchor.setVisible (true);
    {
        // The inner scope destroys the panel while its anchor is still on the desktop. The centres
        // are compared in screen coordinates because the two are separate desktop windows without
        // a common parent.
        AnchoredPanel anchored (anchor, false, false);
        anchored.show ({});
        EXPECT_TRUE (anchored.isOnDesktop());
        EXPECT_EQ (anchored.getScreenBounds().getCentre(), anchor.getScreenBounds().getCentre());
    }
    anchor.removeFromDesktop();

    // With no area, parent or anchor, the user area of the display that holds the mouse pointer is
    // what remains to centre on.
    auto free = Panel::create ({ 0, 0, 100, 60 }, nullptr, false, false, nullptr);
    free->show ({});
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (juce::Desktop::getMousePosition());
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (free->getBounds().getCentre(), display->userArea.getCentre());
}

TEST (Panel, DragStaysInsideASmallerParent)
{
    juce::Component parent;
    parent.setSize (100, 80);
    // The panel is larger than its parent in both directions, so no position could keep it inside
    // at its own size. After the drag it has to cover exactly the parent's 100 x 80.
    auto panel = Panel::create ({ 0, 0, 200, 150 }, nullptr, false, false, &parent);
    panel->show ({});
    panel->mouseDown (mouseEventOn (*panel, { 50.0f, 40.0f }));
    panel->mouseDrag (mouseEventOn (*panel, { 120.0f, 90.0f }));
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 100, 80));

    juce::Component wide;
    wide.setSize (500, 400);
    auto inWide = Panel::create ({ 0, 0, 100, 50 }, nullptr, false, false, &wide);
    inWide->show ({});
    inWide->mouseDown (mouseEventOn (*inWide, { 10.0f, 10.0f }));
    inWide->mouseDrag (mouseEventOn (*inWide, { 30.0f, -5.0f }));
    // The panel starts centred at (200, 175). The pointer moves by (30 - 10, -5 - 10) = (20, -15),
    // which gives (220, 160).
    EXPECT_EQ (inWide->getBounds(), juce::Rectangle<int> (220, 160, 100, 50));
    inWide->mouseDrag (mouseEventOn (*inWide, { 900.0f, 900.0f }));
    // Far beyond the corner the panel stops at the last position that fits: 500 - 100 = 400 and
    // 400 - 50 = 350.
    EXPECT_EQ (inWide->getBounds(), juce::Rectangle<int> (400, 350, 100, 50));
}

TEST (Panel, KeysAreConsumedAndEscapeClosesOnlyModalPanels)
{
    juce::Component parent;
    parent.setSize (300, 200);
    auto plain = Panel::create ({ 0, 0, 100, 50 }, nullptr, false, false, &parent);
    plain->show ({});
    // A key counts as handled even when the panel does nothing with it, so it does not travel on
    // to the parent. Visibility is checked below to show that Escape left this non-modal panel
    // open.
    EXPECT_TRUE (plain->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (plain->keyPressed (juce::KeyPress ('x')));
    EXPECT_TRUE (plain->isVisible());

    auto modal = Panel::create ({ 0, 0, 100, 50 }, nullptr, false, true, &parent);
    // The lambdas run while the caller still owns the panel, so a raw pointer is enough for them.
    auto* raw = modal.get();
    EXPECT_EQ (runModally (*modal, [raw] { raw->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }), 0);
    EXPECT_FALSE (modal->isCurrentlyModal());

    // The second run uses the same panel, which shows that ending a modal loop leaves it intact
    // and ready to be shown again.
    modal->setCloseOnDoubleClick (true);
    EXPECT_EQ (runModally (*modal, [raw] { raw->mouseDoubleClick (mouseEventOn (*raw, {})); }), 0);
}

// Three ways to end a shown panel: hiding its anchor, deleting its anchor and clicking outside. In
// each case the panel must survive the triggering call and go away once messages are pumped.
TEST (Panel, DeletesItselfLaterWhenItsAnchorGoesOrOnAnOutsideClick)
{
    juce::Component anchor;
    anchor.setBounds (100, 100, 50, 50);
    anchor.addToDesktop (0);
    anchor.setVisible (true);

    // Nothing else owns this panel, so it has to delete itself. The SafePointer turns null when
    // that happens, which makes the deletion observable.
    juce::Component::SafePointer<Panel> panel (new AnchoredPanel (anchor, false, false));
    panel->show ({});
    anchor.setVisible (false);
    ASSERT_NE (panel.getComponent(), nullptr); // not from inside the anchor's callback
    // The closing state is set at once, although the deletion itself waits for the message loop.
    EXPECT_TRUE (panel->isClosing());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return panel == nullptr; }));

    anchor.setVisible (true);
    auto anchorOwned = std::make_unique<juce::Component>();
    anchorOwned->addToDesktop (0);
    anchorOwned->setVisible (true);
    panel = new AnchoredPanel (*anchorOwned, false, false);
    panel->show ({});
    anchorOwned.reset();
    // The panel outlives even the destructor of its anchor; deleting it in the middle of that
    // destructor would pull a listener out from under the running callback.
    ASSERT_NE (panel.getComponent(), nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return panel == nullptr; }));

    juce::Component parent;
    parent.setSize (300, 200);
    panel = new Panel ({ 0, 0, 100, 50 }, nullptr, true, true, &parent);
    panel->show ({});
    ASSERT_TRUE (panel->isCurrentlyModal());
    // JUCE makes this call on a modal component when the user clicks something it blocks. Calling
    // it directly stands for the outside click.
    panel->inputAttemptWhenModal();
    ASSERT_NE (panel.getComponent(), nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return panel == nullptr; }));
    anchor.removeFromDesktop();
}

// The same outside click as in the test before, but the panel belongs to a caller that waits in
// runModal. The click may end the loop with 0 and must not start the self-deletion, or the panel
// would be deleted twice.
TEST (Panel, RunModalPanelOnlyEndsOnAnOutsideClick)
{
    juce::Component parent;
    parent.setSize (300, 200);
    auto panel = Panel::create ({ 0, 0, 100, 50 }, nullptr, true, true, &parent);
    auto* raw = panel.get();
    EXPECT_EQ (runModally (*panel, [raw] { raw->inputAttemptWhenModal(); }), 0);
    // Gives a deletion that was wrongly posted the chance to run before the check.
    velorin::test::pumpMessagesFor (20);
    EXPECT_FALSE (panel->isClosing()); // still the caller's
}

TEST (Panel, ShowMessageFromAThreadTheMessageThreadJoinsDoesNotDeadlock)
{
    juce::Component parent;
    parent.setSize (600, 400);

    // The message thread waits for the caller: a show that waited for the message thread would hang here.
    std::thread caller ([&parent] { Dialog::showMessage ("Copy system information", "Done.", 0, &parent); });
    // Blocks the message thread without pumping, so whatever the other thread posted cannot have
    // run yet. That is why no dialog is found on the next line.
    caller.join();
    EXPECT_EQ (findDialogIn (parent), nullptr);

    // Pumping delivers the posted request, and the dialog is created here on the message thread.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findDialogIn (parent) != nullptr; }));
    juce::Component::SafePointer<Dialog> dialog (findDialogIn (parent));
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (dialog->getNumButtons(), 1);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "OK");

    // triggerClick posts the click instead of carrying it out, so closing and deletion both happen
    // in the pump below.
    dialog->getButton (0)->triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog == nullptr; })); // the modal manager deletes it
}

TEST (Dialog, ShowMessageAddsOkForInformationAndErrorOnly)
{
    // Each pair is a dialog kind and its expected number of buttons. Kinds 0 and 2 get an OK
    // button; 1 and the unlisted 7 get none.
    for (const auto& [kind, buttons] : { std::pair { 0, 1 }, std::pair { 1, 0 }, std::pair { 2, 1 }, std::pair { 7, 0 } })
    {
        // A fresh parent in each round, so findDialogIn cannot meet a dialog from the round
        // before.
        juce::Component parent;
        parent.setSize (600, 400);
        Dialog::showMessage ("Title", "Message", kind, &parent); // on the message thread: shown at once
        juce::Component::SafePointer<Dialog> dialog (findDialogIn (parent));
        ASSERT_NE (dialog.getComponent(), nullptr);
        EXPECT_EQ (dialog->getKind(), kind);
        EXPECT_EQ (dialog->getNumButtons(), buttons) << kind;
        // The OK button has the result 1, which makes it the lowest. Without buttons the answer is
        // -1.
        EXPECT_EQ (dialog->getLowestResult(), buttons == 1 ? 1 : -1);
        // Escape has to work for the kinds without a button too, as they offer nothing to click.
        dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog == nullptr; }));
    }
}

TEST (Dialog, PreferredBoundsAndButtonRow)
{
    Dialog dialog ("Delete", "Really?", 0, nullptr);
    EXPECT_EQ (dialog.getName(), "Dialog");
    EXPECT_EQ (dialog.getX(), -20);
    EXPECT_EQ (dialog.getY(), -10);
    // The minimum of 200 plus 20 on each side, which also explains the x of -20 above.
    EXPECT_EQ (dialog.getWidth(), 240); // short texts: the 200 px minimum
    EXPECT_EQ (dialog.getTitle().getText(), "Delete");
    EXPECT_EQ (dialog.getTitle().getJustification().getFlags(), juce::Justification::centredTop);
    EXPECT_EQ (dialog.getMessage().getJustification().getFlags(), juce::Justification::centred);
    EXPECT_EQ (dialog.getMessage().getAttribute (0).colour, juce::Colour (0xFFCDCDCD));
    EXPECT_EQ (dialog.getPreferredBounds(), juce::Rectangle<int> (-20, -10, 240, dialog.getHeight() + 20));

    // Forty wide letters need more than the minimum, so the title alone can widen a dialog whose
    // message is empty.
    Dialog wide (juce::String::repeatedString ("W", 40), {}, 1, nullptr);
    EXPECT_GT (wide.getWidth(), 240);
    EXPECT_EQ (wide.getMessage().getText(), "");

    auto* ok = dialog.addButton ("OK", 1);
    auto* cancel = dialog.addButton ("Cancel", 0);
    EXPECT_EQ (ok->getComponentID(), "1");
    EXPECT_EQ (ok->findColour (juce::TextButton::textColourOffId), juce::Colour (0xFFF1F1F1));
    // Fixes the size, so that the button positions below do not depend on how tall the texts are
    // in the current font.
    dialog.setSize (240, 120);
    // Inner row 200 wide in two 100-px slices; buttons max(60, fit) - 10 = 50 wide, centred in them.
    const int rowY = dialog.getHeight() - 10 - 21;
    // The row begins at x = 20, so the first button sits at 20 + (100 - 50) / 2 = 45 and the
    // second at 120 + 25 = 145. Its y is 120 - 10 - 21 = 89.
    EXPECT_EQ (ok->getBounds(), juce::Rectangle<int> (45, rowY, 50, 21));
    EXPECT_EQ (cancel->getBounds(), juce::Rectangle<int> (145, rowY, 50, 21));
    EXPECT_EQ (dialog.findButton (0), cancel);
    EXPECT_EQ (dialog.findButton (5), nullptr);
    EXPECT_EQ (dialog.getLowestResult(), 0);

    // A button with a longer text widens every button; a tiny dialog gets a low row.
    auto* longer = dialog.addButton ("A much longer button text", 2);
    dialog.setSize (240, 120);
    EXPECT_EQ (ok->getWidth(), longer->getWidth());
    EXPECT_GT (ok->getWidth(), 50);
}

TEST (Dialog, WithoutButtonsTheMessageIsNotDrawn)
{
    // Pixels other than the panel's grey in the band between title and button row.
    const auto inkBetweenTitleAndButtons = [] (Dialog& d) {
        const auto image = velorin::test::snapshotOf (d);
        // Samples the background three pixels above the bottom edge, below the button row, which
        // ends ten pixels above that edge.
        const auto grey = image.getPixelAt (d.getWidth() / 2, d.getHeight() - 3);
        int ink = 0;
        // For a height of 150 the band covers y from 40 to 109. The button row begins at 150 - 10
        // - 21 = 119, so a button cannot be counted as ink.
        for (int y = 40; y < d.getHeight() - 40; ++y)
            for (int x = 10; x < d.getWidth() - 10; ++x)
                ink += image.getPixelAt (x, y) != grey ? 1 : 0;
        return ink;
    };

    Dialog dialog ("Title", "A message that would show\nover two lines", 5, nullptr);
    dialog.setBounds (0, 0, 300, 150);
    EXPECT_EQ (inkBetweenTitleAndButtons (dialog), 0);

    dialog.addButton ("OK", 1);
    // The same bounds as before, so both counts cover the same band and the button is the one
    // difference between them.
    dialog.setBounds (0, 0, 300, 150);
    EXPECT_GT (inkBetweenTitleAndButtons (dialog), 0);
}

TEST (Dialog, ContentAndResults)
{
    juce::Component parent;
    parent.setSize (800, 600);
    auto dialog = std::make_unique<Dialog> ("Title", "", 0, &parent);
    auto* content = new juce::Component();
    dialog->setContent (content);
    EXPECT_EQ (content->getParentComponent(), dialog.get());
    // The content was created without a size, so the dialog must have given it one.
    EXPECT_TRUE (content->getWidth() > 0 && content->getHeight() > 0);
    EXPECT_TRUE (content->isVisible());

    dialog->addButton ("Yes", 7);
    auto* raw = dialog.get();
    // The result is the number passed to addButton. The click is posted from inside the modal loop
    // and handled by that loop.
    EXPECT_EQ (runModally (*dialog, [raw] { raw->findButton (7)->triggerClick(); }), 7);
    // Any value can end the loop, even one that no button has.
    EXPECT_EQ (runModally (*dialog, [raw] { raw->setResultAndClose (3); }), 3);
    EXPECT_EQ (dialog->getResult(), 3);
}
