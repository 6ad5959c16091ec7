/*
 * Tests the small widgets one by one: the cycling unit selector and the editor field that contains
 * it, toggle button, labels and drawables, and the combo box with its own popup. Clicks and popups
 * take effect through the message loop, so those tests pump messages until the expected state
 * appears, while layout and painting are checked directly. Several tests run a table of cases with
 * plain numbers. Listeners are local objects that are removed before they go out of scope.
 */
#include "tests/common/TestSupport.h"
#include "ui/toolkit/lookandfeel/WidgetLookAndFeels.h"
#include "ui/toolkit/widgets/ComponentsToggleButton.h"
#include "ui/toolkit/widgets/CyclingSelectorButton.h"
#include "ui/toolkit/widgets/DrawableComponent.h"
#include "ui/toolkit/widgets/EditableComboBox.h"
#include "ui/toolkit/widgets/Labels.h"
#include "ui/toolkit/widgets/TextEditorWithUnit.h"
#include "ui/toolkit/widgets/UnityBackgroundComponent.h"

#include <gtest/gtest.h>

using velorin::test::pumpMessagesUntil;

namespace
{
// Counts notifications, so a test can tell a selection that was reported from one that was
// silently ignored.
struct SelectionCounter : quelmar::CyclingSelectorButton::SelectedItemChangedListener
{
    void selectedItemChanged (quelmar::CyclingSelectorButton*) override { ++count; }
    int count = 0;
};
} // namespace

TEST (CyclingSelectorButton, ClicksCycleAndOneItemIgnoresThem)
{
    quelmar::CyclingSelectorButton button;
    SelectionCounter counter;
    // Registered before the first item is added, otherwise the selection made by that item would
    // go uncounted.
    button.addSelectionListener (&counter);
    EXPECT_EQ (button.getSelectedItem(), juce::String());

    button.addItem ("ms");
    EXPECT_EQ (counter.count, 1) << "the first item is selected as it comes";
    EXPECT_EQ (button.getButtonText(), "ms");

    button.triggerClick();
    // The condition never holds, so messages are pumped for the whole period. That gives the
    // posted click time to arrive before the count is shown to be unchanged.
    pumpMessagesUntil ([] { return false; }, 20);
    EXPECT_EQ (counter.count, 1) << "one item: a click selects index 0 again and is ignored";

    button.addItem ("s");
    button.addItem ("min");
    // Starting at index 0, three clicks go to 1, then 2, then wrap round to 0.
    const char* expected[] = { "s", "min", "ms" };
    for (auto* text : expected)
    {
        button.triggerClick();
        // The result of the wait is not used; if it runs out, the comparison below fails and names
        // the item.
        pumpMessagesUntil ([&] { return button.getSelectedItem() == text; }, 1000);
        EXPECT_EQ (button.getSelectedItem(), text);
        EXPECT_EQ (button.getButtonText(), text);
    }
    // One for the first item and one for each of the three clicks. Adding the second and third
    // item reported nothing.
    EXPECT_EQ (counter.count, 4);

    button.setSelectedItem ("MIN"); // case-sensitive: absent
    // An index outside the three items leaves the selection alone rather than being clamped or
    // wrapped.
    button.setSelectedIndex (7);
    button.setSelectedIndex (0); // already selected
    EXPECT_EQ (counter.count, 4);
    button.setSelectedItem ("min");
    EXPECT_EQ (button.getSelectedIndex(), 2);

    button.setSize (60, 20);
    const auto font = button.getLookAndFeel().getTextButtonFont (button, 20);
    // The widest of the three items, rounded up to whole pixels, plus 16 for the space around it.
    // The font is requested for the button's height of 20, since the look and feel may derive the
    // font size from it.
    EXPECT_EQ (button.getMaxItemWidth(), (int) std::ceil (font.getStringWidthFloat ("min")) + 16);
    // The counter is declared after the button and is destroyed first, so the button must not keep
    // a pointer to it.
    button.removeSelectionListener (&counter);
}

TEST (TextEditorWithUnit, SelectorTakesItsWidthAndShowsAloneWhenTooNarrow)
{
    struct Case
    {
        // The width of the whole field and the fixed width asked for the unit selector.
        int width, unitWidth;
        juce::Rectangle<int> editor, selector;
    };

    // With 120 the selector takes 40 on the right and leaves 80 to the editor. With 30, and also
    // with exactly 40, nothing is left: the editor shrinks to zero width and the selector fills
    // the field.
    const Case cases[] = {
        { 120, 40, { 0, 0, 80, 20 }, { 80, 0, 40, 20 } },
        { 30, 40, { 0, 0, 0, 20 }, { 0, 0, 30, 20 } },
        { 40, 40, { 0, 0, 0, 20 }, { 0, 0, 40, 20 } },
    };

    for (const auto& c : cases)
    {
        quelmar::TextEditorWithUnit field (c.unitWidth);
        field.getUnitSelector().addItem ("Hz");
        field.setSize (c.width, 20);
        // The width is streamed to tell which case failed.
        EXPECT_EQ (field.getTextEditor().getBounds(), c.editor) << c.width;
        EXPECT_EQ (field.getUnitSelector().getBounds(), c.selector) << c.width;
        EXPECT_TRUE (field.getUnitSelector().isVisible());
    }

    // Without a fixed width the selector is as wide as its widest item.
    quelmar::TextEditorWithUnit automatic;
    automatic.getUnitSelector().addItem ("Hz");
    automatic.getUnitSelector().addItem ("kHz");
    automatic.setSize (200, 20);
    EXPECT_EQ (automatic.getUnitSelector().getWidth(), automatic.getUnitSelector().getMaxItemWidth());
    // Takes effect at once, without another setSize: the selector moves to 200 - 50 = 150.
    automatic.setUnitWidth (50);
    EXPECT_EQ (automatic.getUnitSelector().getBounds(), juce::Rectangle<int> (150, 0, 50, 20));
}

TEST (SmallWidgets, ToggleButtonLabelsAndDrawableComponent)
{
    // Static, so the lambda can count without capturing anything.
    static int painted = 0;
    quelmar::Components::ToggleButton toggle ([] (juce::Graphics&, juce::Component&) { ++painted; }, "On", "Off");
    EXPECT_EQ (toggle.getName(), "On");
    // Both texts live in the component's property set, where drawing code can read them without
    // knowing the button's class.
    EXPECT_EQ (toggle.getProperties()["kvox::OffTextId"].toString(), "Off");
    toggle.setOnOffText ("Yes", "No");
    EXPECT_EQ (toggle.getProperties()["kvox::OnTextId"].toString(), "Yes");
    EXPECT_TRUE (toggle.getClickingTogglesState());
    toggle.setSize (10, 10);
    // Taking a snapshot makes the component paint once without a window.
    toggle.createComponentSnapshot (toggle.getLocalBounds());
    EXPECT_EQ (painted, 1);

    juce::Label label ({}, "Width");
    // In the order top, left, bottom, right. Left and right add up to the 8 that both widths below
    // include.
    label.setBorderSize ({ 1, 3, 1, 5 });
    label.setFont (juce::Font (14.0f));
    const auto textWidth = (int) std::ceil (label.getFont().getStringWidthFloat ("Width"));
    EXPECT_EQ (quelmar::getLabelTextWidth (label), 8 + textWidth);
    EXPECT_EQ (quelmar::getLabelTextWidth (label, juce::String()), 8);

    // Set to something other than the default, so the check for 1.0 below proves that setUpLabel
    // resets it. The border above serves the same purpose.
    label.setMinimumHorizontalScale (0.5f);
    quelmar::setUpLabel (label, juce::Font (20.0f), juce::Colours::red);
    EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int>());
    EXPECT_FLOAT_EQ (label.getMinimumHorizontalScale(), 1.0f);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 20.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::red);

    quelmar::LabelWithoutTextEditorPopup editable ("name", "text");
    editable.setEditable (true);
    editable.setSize (80, 20);
    // The inner editor exists only while the label is being edited, so it has to be opened before
    // its popup setting can be read.
    editable.showEditor();
    ASSERT_NE (editable.getCurrentTextEditor(), nullptr);
    EXPECT_FALSE (editable.getCurrentTextEditor()->isPopupMenuEnabled());
    editable.hideEditor (true);

    juce::Path square;
    // A 10 x 20 shape in a 100 x 40 component: the height limits the scale to 40 / 20 = 2, so the
    // result is 20 x 40 with its centre at x = 50.
    square.addRectangle (0.0f, 0.0f, 10.0f, 20.0f);
    auto path = std::make_unique<juce::DrawablePath>();
    path->setPath (square);
    quelmar::DrawableComponent component (std::move (path));
    component.setSize (100, 40);
    // The drawable's bounds are in its own coordinates; without its transform they would still be
    // the unscaled size.
    const auto fitted = component.getDrawable()->getDrawableBounds().transformedBy (component.getDrawable()->getTransform());
    EXPECT_NEAR (fitted.getHeight(), 40.0f, 0.01f);
    EXPECT_NEAR (fitted.getCentreX(), 50.0f, 0.01f) << "centred, keeping its proportions";
    EXPECT_TRUE (component.getDrawable()->isVisible());
}

TEST (SmallWidgets, LogoDrawableHasItsTwoFills)
{
    auto logo = quelmar::createLogoDrawable (juce::Colours::red, juce::Colours::blue);
    ASSERT_NE (logo, nullptr);

    // Returns the fill of the first shape at or below the component with this ID, or a transparent
    // colour when there is none.
    const auto fillOfFirstShapeIn = [&] (const juce::String& id) -> juce::Colour {
        // A std::function rather than a plain lambda, because it has to call itself by name.
        std::function<juce::Colour (juce::Component&, bool)> visit = [&] (juce::Component& c, bool inside) -> juce::Colour {
            // Passed on by value, so the mark reaches the descendants of the matching component
            // and not its siblings.
            inside = inside || c.getComponentID() == id;
            if (auto* shape = dynamic_cast<juce::DrawableShape*> (&c); shape != nullptr && inside)
                return shape->getFill().colour;
            for (auto* child : c.getChildren())
                if (auto colour = visit (*child, inside); ! colour.isTransparent())
                    return colour;
            return {};
        };
        return visit (*logo, false);
    };

    EXPECT_EQ (fillOfFirstShapeIn ("bubbles"), juce::Colours::red);
    EXPECT_EQ (fillOfFirstShapeIn ("quelmar"), juce::Colours::blue);
}

namespace
{
struct PopupListener : quelmar::EditableComboBox::Listener
{
    void popupAboutToShow (quelmar::EditableComboBox* box) override
    {
        ++shown;
        // Records whether the popup existed during the callback. The field starts as true, so the
        // test's check for false cannot pass unless the callback has run.
        hadPopup = box->getPopup() != nullptr;
    }
    int shown = 0;
    bool hadPopup = true;
};
} // namespace

TEST (EditableComboBox, PopupOpensBelowWithItsHeightRuleAndSelectsTheChosenRow)
{
    juce::Component window;
    // The box's bottom left corner is at (50 + 20, 50 + 30 + 22) = (70, 102) on the screen, which
    // is where the popup must begin.
    window.setBounds (50, 50, 300, 300);
    window.addToDesktop (0);
    window.setVisible (true);

    quelmar::EditableComboBox box;
    // The items get the IDs 10, 11 and 12.
    box.addItemList ({ "One", "Two", "Three" }, 10);
    box.setBounds (20, 30, 120, 22);
    window.addAndMakeVisible (box);
    PopupListener listener;
    box.addListener (&listener);

    struct Case
    {
        int setting, expected; // popup height setting; the popup's height (rows of 22 + 4 + 5)
    };

    // A setting of 100 includes the box itself, so 100 - 22 = 78 remain. With -1 the rows decide:
    // 3 * 22 + 4 + 5 = 75.
    for (const auto& c : { Case { 100, 78 }, Case { -1, 75 } })
    {
        box.setPopupHeight (c.setting);
        box.showPopup();
        box.showPopup(); // a second request while one is pending or open is ignored
        ASSERT_TRUE (pumpMessagesUntil ([&] { return box.getPopup() != nullptr && box.getPopup()->isShowing(); }));
        auto* popup = box.getPopup();

        EXPECT_FALSE (listener.hadPopup) << "listeners hear before the popup exists";
        EXPECT_EQ (popup->getName(), "menu");
        EXPECT_EQ (popup->getScreenBounds(), juce::Rectangle<int> (70, 102, 120, c.expected));
        EXPECT_TRUE (popup->isAlwaysOnTop());
        EXPECT_FALSE (popup->getWantsKeyboardFocus());
        EXPECT_EQ (popup->getNumRows(), 3);
        // False asks whether the popup is modal at all, not whether it is the foremost modal
        // component.
        EXPECT_TRUE (popup->isCurrentlyModal (false));

        popup->exitModalState (-1); // clicked outside: nothing chosen
        ASSERT_TRUE (pumpMessagesUntil ([&] { return box.getPopup() == nullptr; }));
        EXPECT_EQ (box.getSelectedId(), 0);
    }
    // Four requests in two rounds, but one notification for each popup that really opened.
    EXPECT_EQ (listener.shown, 2);

    // A setting below the box's own height gives no room at all.
    juce::ListenerList<quelmar::EditableComboBox::Listener> noListeners;
    // Built by hand and never shown, since the height calculation needs a menu to measure.
    quelmar::EditablePopupMenu menu (box, noListeners);
    box.setPopupHeight (10);
    EXPECT_EQ (box.computePopupHeight (menu), 0);

    box.showPopup();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.getPopup() != nullptr; }));
    // The modal result is the row number counted from zero, so 1 selects the ID 10 + 1 = 11.
    box.getPopup()->exitModalState (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.getPopup() == nullptr; }));
    EXPECT_EQ (box.getSelectedId(), 11) << "the second row's item";

    // Deleting the box while its popup is open closes the popup with it.
    auto doomed = std::make_unique<quelmar::EditableComboBox>();
    doomed->addItem ("Only", 1);
    doomed->setBounds (20, 80, 100, 20);
    window.addAndMakeVisible (*doomed);
    doomed->showPopup();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return doomed->getPopup() != nullptr; }));
    doomed.reset();
    // The box is gone and cannot be asked for its popup any more, so the test asks the modal
    // manager whether anything is still open.
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

    // As the listener was declared after the box, it is destroyed before it.
    box.removeListener (&listener);
}

TEST (EditableComboBox, DefaultPartsFillTheirComponent)
{
    quelmar::EditableComboBox::LookAndFeelMethods defaults;
    juce::TextButton button;
    button.setSize (4, 4);

    struct Case
    {
        // 0 is the first popup button, 1 the second and 2 the popup's component.
        int part;
        bool on;
        // Expected colour as ARGB: the first button turns blue when on and the second red, and
        // both are grey when off.
        juce::uint32 colour;
    };

    for (const auto& c : { Case { 0, true, 0xFF0000FF }, Case { 0, false, 0xFF808080 }, Case { 1, true, 0xFFFF0000 },
                           Case { 1, false, 0xFF808080 }, Case { 2, false, 0xFFFF0000 } })
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        // Cleared to transparent, so a method that paints nothing cannot match an opaque expected
        // colour.
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (image);
        if (c.part == 0)
            defaults.drawPopupButtonA (g, button);
        else if (c.part == 1)
            defaults.drawPopupButtonB (g, button);
        else
            defaults.drawPopupComponent (g, button);
        EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (c.colour));
    }
}
