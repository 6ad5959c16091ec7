// Gallery pages of the toolkit's look-and-feels and toggle painters: every widget in its normal,
// hovered, on and disabled state (hovering is shown through the drawing calls' highlighted flag,
// or, for the painters, through the colours they use under the pointer).

#include "GalleryPages.h"

#include "ui/toolkit/lookandfeel/KvoxLookAndFeel.h"
#include "ui/toolkit/lookandfeel/SliderLookAndFeels.h"
#include "ui/toolkit/lookandfeel/TogglePainters.h"
#include "ui/toolkit/lookandfeel/WidgetLookAndFeels.h"
#include "ui/toolkit/widgets/EditableComboBox.h"
#include "ui/toolkit/widgets/TextEditorWithUnit.h"

namespace
{
// The first row starts at y = 90 (margin 30 plus 60 for title and captions), and rows follow at a
// fixed 70 whatever the widget's size. A widget therefore has to fit 200 x 70; the largest cells
// here, 190 x 60, leave a gap of 10 both ways.
constexpr int margin = 30, columnWidth = 200, rowHeight = 70, labelWidth = 230;
const juce::Colour pageColour (0xFF363636), captionColour (0xFF9C9C9C), titleColour (0xFFF1F1F1);

// The order counts: the dialog header row casts a state to int and uses it as the header kind, 0
// for normal up to 3 for disabled.
enum class State
{
    normal,
    hovered,
    on,
    disabled
};

// Both arrays are indexed by column and must stay in step. A fifth state would also need the two
// loops to 4 and the image width of four columns changed.
constexpr State states[] = { State::normal, State::hovered, State::on, State::disabled };
constexpr const char* stateNames[] = { "normal", "hovered", "on", "disabled" };

/** A page laid out as a table: one row per widget, one column per state. */
class TablePage
{
public:
    // The height is fixed here, so rows must cover the later row() calls; a row beyond it would be
    // drawn outside the image. Seven rows give 1090 x 610: 60 + 230 + 800 across, 60 + 60 + 490
    // down.
    TablePage (const juce::String& title, int rows)
        : image (juce::Image::ARGB, margin * 2 + labelWidth + columnWidth * 4, margin * 2 + 60 + rows * rowHeight, true),
          g (image)
    {
        g.fillAll (pageColour);
        g.setColour (titleColour);
        g.setFont (juce::Font ("Roboto", "Medium", 22.0f));
        // The y of drawSingleLineText is the baseline, so the title sits on 50 and the captions
        // below it on 80, just above the first row at 90.
        g.drawSingleLineText (title, margin, margin + 20);

        g.setFont (juce::Font ("Roboto", "Light", 14.0f));
        g.setColour (captionColour);
        for (int c = 0; c < 4; ++c)
            g.drawSingleLineText (stateNames[c], margin + labelWidth + c * columnWidth, margin + 50);
    }

    /** Draws one row: the painter gets the cell's graphics (origin at the widget's top-left). */
    void row (const juce::String& name, juce::Point<int> widgetSize, const std::function<void (juce::Graphics&, State)>& paint)
    {
        // The index moves on with each call, so rows appear in call order: y is 90, then 160, then
        // 230.
        const auto y = margin + 60 + rowIndex++ * rowHeight;
        g.setColour (captionColour);
        g.setFont (juce::Font ("Roboto", "Light", 14.0f));
        // Half the widget's height plus 5 puts the baseline a little below its middle: 109 for a
        // widget 28 high in the first row.
        g.drawSingleLineText (name, margin, y + widgetSize.y / 2 + 5);

        for (int c = 0; c < 4; ++c)
        {
            // setOrigin is relative to the current origin, so without this restore the columns
            // would drift further right each time. It also undoes origins, fonts and colours that
            // a painter sets in its cell.
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (margin + labelWidth + c * columnWidth, y);
            // The clip comes after the origin because its rectangle is in the widget's
            // coordinates. Whatever a painter draws beyond widgetSize is cut off.
            g.reduceClipRegion (0, 0, widgetSize.x, widgetSize.y);
            paint (g, states[c]);
        }
    }

    /** Draws a component's snapshot in each state cell, set up per state by the caller. */
    void componentRow (const juce::String& name, juce::Component& component, const std::function<void (State)>& prepare)
    {
        // The size is read once, before prepare runs, so the component must have its final size by
        // now. One component serves all four columns and keeps what the last one set, so prepare
        // has to set everything it varies for every state.
        row (name, { component.getWidth(), component.getHeight() }, [&] (juce::Graphics& cell, State s) {
            prepare (s);
            cell.drawImageAt (component.createComponentSnapshot (component.getLocalBounds()), 0, 0);
        });
    }

    juce::Image image;

private:
    // Declared after image on purpose: members are built in declaration order, and the graphics
    // context needs an existing image to draw into.
    juce::Graphics g;
    int rowIndex = 0;
};

// A state differs from normal in one respect: "on" is neither hovered nor disabled, and "disabled"
// is off. Combinations such as hovered while on are not pictured.
bool isHovered (State s) { return s == State::hovered; }
bool isOn (State s) { return s == State::on; }
bool isEnabled (State s) { return s != State::disabled; }

// A stack of a single configuration, shared by the pages that need one. What is not set here keeps
// the Configuration's defaults, and the disabled outline is the same grey whether plain,
// highlighted or on.
quelmar::DrawHelpers::ConfigurationStack galleryStack()
{
    quelmar::DrawHelpers::Configuration configuration;
    configuration.enabled.fillColour = juce::Colour (0xFF2A2A2A);
    configuration.disabled.fillColour = juce::Colour (0xFF2A2A2A);
    configuration.disabled.outlineColour = configuration.disabled.highlightedOutlineColour
        = configuration.disabled.onOutlineColour = juce::Colour (0xFF444444);
    return quelmar::DrawHelpers::ConfigurationStack (configuration);
}

juce::Image paintBasePage()
{
    quelmar::kvoxLookAndFeel look;
    TablePage page ("Toolkit base look-and-feel", 6);

    juce::TextButton button ("Button");
    button.setSize (160, 28);
    page.row ("button background", { 160, 28 }, [&] (juce::Graphics& g, State s) {
        // The button itself never changes; "on" is passed as the button-down flag. The disabled
        // column gets the same arguments as the normal one.
        look.drawButtonBackground (g, button, {}, isHovered (s), isOn (s));
    });

    juce::TextEditor editor;
    editor.setSize (160, 28);
    page.row ("text editor background", { 160, 28 }, [&] (juce::Graphics& g, State) { look.fillTextEditorBackground (g, 160, 28, editor); });

    page.row ("popup menu", { 160, 60 }, [&] (juce::Graphics& g, State s) {
        look.setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFA5A5A5));
        look.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFFF1F1F1));
        look.drawPopupMenuBackground (g, 160, 60);
        g.setFont (juce::Font ("Roboto", "Regular", 14.0f));
        // The first item carries the state as its active, highlighted and ticked flags. The second
        // is a constant plain item for comparison, starting at 30 where the first ends (2 + 28).
        look.drawPopupMenuItem (g, { 0, 2, 160, 28 }, false, isEnabled (s), isHovered (s), isOn (s), false, "First item", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 30, 160, 28 }, false, true, false, false, false, "Second item", {}, nullptr, nullptr);
    });

    juce::Component dialog;
    dialog.setSize (190, 60);
    page.row ("dialog header (kinds 0, 1, 2, none)", { 190, 60 }, [&] (juce::Graphics& g, State s) {
        juce::AttributedString header;
        header.append ("Header text", juce::Font ("Roboto", "Medium", 15.0f), juce::Colour (0xFFF1F1F1));
        // The columns here are header kinds, not widget states: the cast passes 0, 1, 2 and 3, the
        // last being the "none" of the row's name.
        look.drawDialogHeader (g, dialog, (int) s, header);
    });

    page.row ("panel", { 160, 50 }, [&] (juce::Graphics& g, State) { quelmar::drawPanel (g, button); });

    page.row ("two-part title", { 190, 30 }, [&] (juce::Graphics& g, State) {
        quelmar::createTwoPartTitleLayout ("Velorin", "proPlayer").draw (g, { 0.0f, 0.0f, 190.0f, 30.0f });
    });

    return page.image;
}

juce::Image paintInformationPage()
{
    quelmar::kvoxLookAndFeel look;
    juce::AttributedString headerText;
    headerText.append ("Information", juce::Font ("Roboto", "Medium", 20.0f), juce::Colour (0xFFF1F1F1));
    // The layout is finished, wrapped at 400, before the background component receives it, and
    // being declared first it also outlives that component.
    juce::TextLayout header;
    header.createLayout (headerText, 400.0f);

    quelmar::UnityBackgroundComponent background (header);
    background.setSize (480, 320);
    juce::Image image (juce::Image::ARGB, 480, 320, true);
    juce::Graphics g (image);
    g.fillAll (look.findColour (quelmar::kvoxLookAndFeel::pageBackgroundColourId));
    look.drawUnityBackground (g, background, true);
    return image;
}

juce::Image paintWidgetLookAndFeelsPage()
{
    const auto stack = galleryStack();
    TablePage page ("Combo-box, text-editor and button look-and-feels", 7);

    juce::ComboBox combo;
    // The look takes the combo's address, so the combo has to be declared first. The look is then
    // destroyed first as well, which is why the combo must let go of it at the end of the
    // function.
    quelmar::ComboBoxLookAndFeel comboLook (stack, &combo, 0, { 0, 6, 0, 0 });
    combo.setLookAndFeel (&comboLook);
    combo.addItemList ({ "Quarter", "Eighth" }, 1);
    // Item ids start at 1 because 0 means no selection in a JUCE combo box; this selects
    // "Quarter", so the items must have been added before.
    combo.setSelectedId (1);
    combo.setSize (160, 24);
    combo.setColour (juce::Label::textColourId, juce::Colour (0xFFA5D2FF));
    page.row ("combo box", { 160, 24 }, [&] (juce::Graphics& g, State s) {
        combo.setEnabled (isEnabled (s));
        g.drawImageAt (combo.createComponentSnapshot (combo.getLocalBounds()), 0, 0);

        // Hovered and open outlines drawn over the box (the pointer cannot hover a snapshot).
        if (isHovered (s) || isOn (s))
        {
            const auto& configurations = comboLook.getConfigurationStack();
            // The "on" column stands for the open box, whose outline path is built with the
            // connectedBottom flag; the hovered one uses no flag. The path's 160 x 24 has to match
            // the combo's size.
            const auto edges = isOn (s) ? quelmar::DrawHelpers::connectedBottom : 0;
            configurations.strokeOutline (g, configurations.createBoxPath ({ 0.0f, 0.0f, 160.0f, 24.0f }, edges, true), false, true, true);
        }
    });

    quelmar::TextEditorWithUnitLookAndFeel unitLook (stack);
    quelmar::TextEditorWithUnit withUnit (40);
    withUnit.setLookAndFeel (&unitLook);
    withUnit.getUnitSelector().addItem ("ms");
    withUnit.getTextEditor().setText ("120");
    withUnit.setSize (160, 24);
    // Only enablement varies, so the first three columns look alike and the fourth shows the
    // difference.
    page.componentRow ("text editor with unit", withUnit, [&] (State s) { withUnit.setEnabled (isEnabled (s)); });

    quelmar::TextEditorLookAndFeel captionLook (stack, "caption");
    juce::TextEditor captioned;
    captioned.setColour (juce::TextEditor::textColourId, juce::Colour (0xFF9C9C9C));
    captioned.setLookAndFeel (&captionLook);
    captioned.setSize (160, 28);
    page.row ("text editor with caption", { 160, 28 }, [&] (juce::Graphics& g, State) { captionLook.fillTextEditorBackground (g, 160, 28, captioned); });

    quelmar::ButtonLookAndFeel buttonLook (stack);
    juce::TextButton button ("Button");
    button.setSize (160, 28);
    page.row ("button", { 160, 28 }, [&] (juce::Graphics& g, State s) {
        // Unlike on the base page, "on" is the button's own toggle state here and the down flag
        // stays false. Setting both properties in each column keeps the "on" of the third from
        // leaking into the fourth.
        button.setToggleState (isOn (s), juce::dontSendNotification);
        button.setEnabled (isEnabled (s));
        buttonLook.drawButtonBackground (g, button, {}, isHovered (s), false);
    });

    quelmar::ProductInformationLookAndFeel infoLook (stack);
    juce::TextButton gear, help;
    gear.setSize (30, 28);
    help.setSize (30, 28);
    // The two buttons meet at x = 30, so gear is marked as joined on its right and help on its
    // left.
    gear.setConnectedEdges (juce::Button::ConnectedOnRight);
    help.setConnectedEdges (juce::Button::ConnectedOnLeft);
    page.row ("product information buttons", { 60, 28 }, [&] (juce::Graphics& g, State s) {
        for (auto* b : { &gear, &help })
        {
            b->setToggleState (isOn (s), juce::dontSendNotification);
            b->setEnabled (isEnabled (s));
        }
        infoLook.drawButtonBackground (g, gear, {}, isHovered (s), false);
        // Moves on by gear's width within the cell, so help fills 30 to 60; row() restores the
        // origin after the cell.
        g.setOrigin (30, 0);
        infoLook.drawButtonBackground (g, help, {}, isHovered (s), false);
    });

    quelmar::EditableComboBoxLookAndFeel editableLook (stack, &combo, 0, {});
    // The colours go on the combo, whose address the look was given, and not on the two buttons.
    // The combo keeps comboLook installed; editableLook's drawing methods are called directly.
    combo.setColour (quelmar::EditableComboBoxLookAndFeel::activeButtonAColourId, juce::Colour (0xFF3A7D44));
    combo.setColour (quelmar::EditableComboBoxLookAndFeel::activeButtonBColourId, juce::Colour (0xFF9B2C2C));
    juce::TextButton plus, minus;
    plus.setSize (24, 24);
    minus.setSize (24, 24);
    page.row ("editable popup buttons", { 60, 24 }, [&] (juce::Graphics& g, State s) {
        plus.setToggleState (isOn (s), juce::dontSendNotification);
        minus.setToggleState (isOn (s), juce::dontSendNotification);
        editableLook.drawPopupButtonA (g, plus);
        g.setOrigin (30, 0);
        editableLook.drawPopupButtonB (g, minus);
    });

    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF8C8C8C));
    page.row ("editable popup scroll bar", { 12, 60 }, [&] (juce::Graphics& g, State s) {
        // The geometry comes from the arguments, so the bar needs no size: a thumb starting at 10
        // and 30 long covers 10 to 40 of the 60 track.
        editableLook.drawScrollbar (g, bar, 0, 0, 12, 60, true, 10, 30, isHovered (s), false);
    });

    // A look must not be destroyed while a component still uses it. The combo depends on this
    // line, since comboLook goes before it; the other two are declared after their looks and would
    // go first anyway.
    combo.setLookAndFeel (nullptr);
    withUnit.setLookAndFeel (nullptr);
    captioned.setLookAndFeel (nullptr);
    return page.image;
}

juce::Image paintToggleAndSliderPage()
{
    const auto stack = galleryStack();
    TablePage page ("Toggle-button and slider look-and-feels", 3);

    quelmar::ToggleButtonLookAndFeel toggleLook (stack);
    juce::ToggleButton toggle;
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (0xFFF1F1F1));
    toggle.setSize (100, 28);
    page.row ("toggle button", { 100, 28 }, [&] (juce::Graphics& g, State s) {
        toggle.setToggleState (isOn (s), juce::dontSendNotification);
        toggle.setEnabled (isEnabled (s));
        toggleLook.drawToggleButton (g, toggle, isHovered (s), false);
    });

    quelmar::RotarySliderLookAndFeel rotaryLook (stack);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setLookAndFeel (&rotaryLook);
    knob.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF222222));
    knob.setColour (juce::Slider::trackColourId, juce::Colour (0xFFFFA500));
    knob.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFF1F1F1));
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFA5A5A5));
    knob.getProperties().set ("unit", "dB");
    knob.setRange (0.0, 10.0, 0.1);
    knob.setSize (60, 60);
    page.componentRow ("rotary slider", knob, [&] (State s) {
        knob.setEnabled (isEnabled (s));
        // Normal and disabled share the value 3.0, so those two columns differ by enablement
        // alone; "on" shows the knob at the top of its range.
        knob.setValue (isOn (s) ? 10.0 : isHovered (s) ? 6.5 : 3.0, juce::dontSendNotification);
    });

    quelmar::LinearSliderLookAndFeel::Settings settings ("Pan", true, 0.5f, true, 2);
    quelmar::LinearSliderLookAndFeel linearLook (stack, settings);
    juce::Slider bar (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    bar.setLookAndFeel (&linearLook);
    bar.setColour (juce::Slider::trackColourId, juce::Colour (0xFFFFA500));
    bar.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFF1F1F1));
    bar.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xFFF1F1F1));
    // Needed before any value is set: a slider clamps to its range, and JUCE's default of 0 to 10
    // would turn the negative values into 0.
    bar.setRange (-1.0, 1.0);
    bar.setSize (180, 24);
    page.componentRow ("linear slider", bar, [&] (State s) {
        bar.setEnabled (isEnabled (s));
        // The values fall on both sides of the centre: 0.8 lies at 90% of the track, -0.6 at 20%
        // and -0.2 at 40%.
        bar.setValue (isOn (s) ? 0.8 : isHovered (s) ? -0.6 : -0.2, juce::dontSendNotification);
    });

    knob.setLookAndFeel (nullptr);
    bar.setLookAndFeel (nullptr);
    return page.image;
}

juce::Image paintTogglePaintersPage()
{
    TablePage page ("Toggle-button painters", 3);

    // Takes over the button and destroys it on return; that is fine because componentRow draws all
    // four snapshots before it returns.
    const auto paintRow = [&] (const juce::String& name, std::unique_ptr<quelmar::Components::ToggleButton> button, int w, int h) {
        // Must come before componentRow, which takes the cell size from the component.
        button->setSize (w, h);
        auto& b = *button;
        page.componentRow (name, b, [&] (State s) {
            b.setToggleState (isOn (s), juce::dontSendNotification);
            b.setEnabled (isEnabled (s));
            // Under the pointer the push style's outline colours are the hover ones.
            const auto hovered = isHovered (s);
            // Set in every column, so the "on" column gets the plain colours back after the
            // hovered one. This applies to all three painters' buttons, replacing whatever colours
            // they were created with for these two ids.
            b.setColour (0x200102, juce::Colour (hovered ? 0xFFACACACu : 0xFFF1F1F1u));
            b.setColour (0x200107, juce::Colour (hovered ? 0xFF919191u : 0xFF666666u));
        });
    };

    paintRow ("vertical switch", quelmar::createSwitchToggleButton ("ON", "OFF"), 90, 40);
    paintRow ("push toggle", quelmar::createPushToggleButton ("ON", "OFF"), 90, 28);

    auto horizontal = std::make_unique<quelmar::Components::ToggleButton> (&quelmar::paintHorizontalSwitchToggle, "on", "off");
    quelmar::applySwitchToggleStyle (*horizontal);
    // Set after the style is applied, so this colour stands whatever the style chose for the id.
    horizontal->setColour (0x200000, juce::Colour (0xFFA5D2FF));
    paintRow ("horizontal switch", std::move (horizontal), 150, 28);
    return page.image;
}

/** The Roboto faces serve every page: the toolkit's look is the default while they paint. */
std::function<juce::Image()> withToolkitDefaults (juce::Image (*paint)())
{
    // Only the function pointer is captured, so registering a page creates no look; the look is
    // built anew each time the page is painted.
    return [paint] {
        quelmar::kvoxLookAndFeel defaults;
        juce::LookAndFeel::setDefaultLookAndFeel (&defaults);
        auto image = paint();
        // The default must be cleared before defaults goes out of scope, or later components would
        // find a destroyed look; null brings back JUCE's own. The finished image no longer needs
        // it.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        return image;
    };
}

// These are built during static initialisation, so their constructors should do no painting. The
// page functions take no scale: each picture is drawn at its own pixel size.
const GalleryPageRegistration basePage { "toolkit-base-lookandfeel", withToolkitDefaults (&paintBasePage) };
const GalleryPageRegistration informationPage { "toolkit-information-background", withToolkitDefaults (&paintInformationPage) };
const GalleryPageRegistration widgetsPage { "toolkit-widget-lookandfeels", withToolkitDefaults (&paintWidgetLookAndFeelsPage) };
const GalleryPageRegistration slidersPage { "toolkit-toggle-and-slider-lookandfeels", withToolkitDefaults (&paintToggleAndSliderPage) };
const GalleryPageRegistration paintersPage { "toolkit-toggle-painters", withToolkitDefaults (&paintTogglePaintersPage) };
} // namespace
