// Gallery page "application look-and-feel": the widgets the application look draws, in their
// normal, hovered, on and disabled states, an alert of each icon type and a window title bar.

#include "GalleryPages.h"

#include "gui/main/VelorinLookAndFeel.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"

namespace
{
// Paints all samples in one pass from top to bottom into a single image, with y as the running
// cursor that headings and sections move down. Real widgets are put into a state and drawn through
// a snapshot, while the scrollbar, menu, tooltip, table header, alerts and title bar come from
// calling the look's draw methods directly with fixed geometry. No message loop runs here and no
// mouse takes part, so hover and toggle states are set by hand.
constexpr int pageWidth = 1400, margin = 30;

// One column of widgets. The over flag reaches the text button alone, on sets both kinds of button
// and raises the slider, and enabled applies to all five widgets, so the combo box and label are
// set up alike in the first three columns.
struct States
{
    const char* name;
    bool over, on, enabled;
};

constexpr States states[] = {
    { "normal", false, false, true }, { "hovered", true, false, true }, { "on", false, true, true },
    { "disabled", false, false, false },
};

void caption (juce::Graphics& g, const juce::String& text, int x, int y)
{
    g.setColour (juce::Colour (VelorinColours::grey));
    g.setFont (getRegularFont2 (13.0f));
    g.drawSingleLineText (text, x, y);
}

// Moves the caller's y past the heading, so what follows is placed from the new value: a heading
// at 30 has its baseline at 52 and leaves y at 70.
void heading (juce::Graphics& g, const juce::String& text, int& y)
{
    g.setColour (juce::Colour (VelorinColours::orange));
    g.setFont (getBoldFont (22.0f));
    g.drawSingleLineText (text, margin, y + 22);
    y += 40;
}

// The snapshot needs neither a parent nor a window, but the component must have its size and state
// by now; an empty one gives no picture.
void drawComponent (juce::Graphics& g, juce::Component& component, int x, int y)
{
    g.drawImageAt (component.createComponentSnapshot (component.getLocalBounds()), x, y);
}

juce::Image paintLookAndFeelPage()
{
    // The looks are declared ahead of the widgets so that they outlive them; a component refers to
    // its look without owning it.
    VelorinLookAndFeel look;
    ToggleButtonLookAndFeel toggleLook (16.0f);
    ComboBoxLookAndFeel comboLook ("size", juce::Colour (VelorinColours::stone), new ComboBoxLookAndFeel::ToUpperCaseModifier(),
                                   { 2, 6, 2, 6 });
    SliderLookAndFeel sliderLook;

    // 1500 is a working height that is cut at the end. y finishes at 950, and content added below
    // 1500 would be lost without an error.
    juce::Image page (juce::Image::ARGB, pageWidth, 1500, true);
    juce::Graphics g (page);
    g.fillAll (juce::Colour (VelorinColours::charcoal));
    int y = margin;

    heading (g, "Text buttons, toggle buttons, combo boxes, labels and sliders", y);

    // The bound matches the entries of states. Columns start at 30, 350, 670 and 990; a fifth at
    // 1310 would push its 200 pixel widgets over the page's right edge.
    for (int column = 0; column < 4; ++column)
    {
        const auto& state = states[column];
        const int x = margin + column * 320;
        caption (g, state.name, x, y + 12);

        juce::TextButton button ("Apply");
        button.setLookAndFeel (&look);
        button.setSize (140, 30);
        button.setToggleState (state.on, juce::dontSendNotification);
        button.setEnabled (state.enabled);
        button.setState (state.over ? juce::Button::buttonOver : juce::Button::buttonNormal);
        drawComponent (g, button, x, y + 20);

        juce::ToggleButton toggle ("Sync on start");
        toggle.setLookAndFeel (&toggleLook);
        toggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
        toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (VelorinColours::stone));
        toggle.setSize (200, 24);
        toggle.setToggleState (state.on, juce::dontSendNotification);
        toggle.setEnabled (state.enabled);
        drawComponent (g, toggle, x, y + 60);

        juce::ComboBox combo;
        combo.setLookAndFeel (&comboLook);
        // Ids count up from 1, because JUCE keeps 0 for no selection, so id 2 below picks
        // "Medium".
        combo.addItemList ({ "Small", "Medium", "Large" }, 1);
        combo.setSelectedId (2, juce::dontSendNotification);
        combo.setSize (200, 26);
        combo.setEnabled (state.enabled);
        drawComponent (g, combo, x, y + 95);

        juce::Label label ({}, "Render cache");
        label.setLookAndFeel (&look);
        label.setSize (200, 24);
        label.setEnabled (state.enabled);
        drawComponent (g, label, x, y + 130);

        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&sliderLook);
        slider.setSize (200, 30);
        // No range is set, so JUCE's default of 0 to 10 applies and the thumb stands at 80 % or 40
        // %.
        slider.setValue (state.on ? 8.0 : 4.0);
        slider.setEnabled (state.enabled);
        drawComponent (g, slider, x, y + 160);
    }

    y += 210;
    heading (g, "Scrollbar, popup menu items (plain, highlighted, ticked, separator), tooltip, table header", y);
    {
        juce::ScrollBar bar (true);
        bar.setLookAndFeel (&look);
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (margin, y);
        look.drawScrollbar (g, bar, 0, 0, 10, 160, true, 40, 60, false, false);
    }

    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (margin + 40, y);
        g.reduceClipRegion (0, 0, 220, 100);
        look.drawPopupMenuBackground (g, 220, 100);
        // Rows are stacked by hand: items of 22 pixels at 2, 24 and 46, a separator of 8 at 68 and
        // the last item at 76, ending at 98 within the background's 100. The flags after the area
        // are separator, active, highlighted, ticked and sub-menu, so "Quit" is drawn inactive.
        look.drawPopupMenuItem (g, { 0, 2, 220, 22 }, false, true, false, false, false, "Load Userbank", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 24, 220, 22 }, false, true, true, false, false, "Save Userbank", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 46, 220, 22 }, false, true, false, true, false, "Medium", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 68, 220, 8 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 0, 76, 220, 22 }, false, false, false, false, false, "Quit", {}, nullptr, nullptr);
    }

    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (margin + 300, y);
        // Just the size is used from here on; the origin has already been moved to where the
        // tooltip goes.
        const auto bounds = look.getTooltipBounds ("Plays the loop in sync", { 0, 0 }, { 0, 0, 400, 400 });
        g.reduceClipRegion (0, 0, bounds.getWidth(), bounds.getHeight());
        look.drawTooltip (g, "Plays the loop in sync", bounds.getWidth(), bounds.getHeight());
    }

    {
        juce::TableHeaderComponent header;
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (margin + 300, y + 60);
        look.drawTableHeaderBackground (g, header);
        look.drawTableHeaderColumn (g, header, "title", 1, 160, 26, false, false, 0);
    }

    y += 190;
    heading (g, "Alerts: warning, information, question, none", y);
    const juce::MessageBoxIconType icons[] = { juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon,
                                               juce::MessageBoxIconType::QuestionIcon, juce::MessageBoxIconType::NoIcon };

    for (int i = 0; i < 4; ++i)
    {
        juce::AlertWindow alert ("Sound banks", "The sound bank was added to the library.", icons[i]);
        alert.setLookAndFeel (&look);
        alert.setSize (320, 130);
        juce::AttributedString text;
        text.append ("The sound bank was added to the library.", look.getAlertWindowMessageFont(), juce::Colours::white);
        juce::TextLayout layout;
        layout.createLayout (text, 220.0f);

        juce::Graphics::ScopedSaveState save (g);
        // Two alerts to a row: i = 3 lands 340 pixels right and 150 down. Both rows take 300
        // pixels, which the step of 310 after the loop covers.
        g.setOrigin (margin + (i % 2) * 340, y + (i / 2) * 150);
        g.reduceClipRegion (0, 0, 320, 130);
        look.drawAlertBox (g, alert, { 10, 20, 300, 90 }, layout);
        alert.setLookAndFeel (nullptr);
    }

    y += 310;
    heading (g, "Window title bar with its close button", y);
    {
        // No title bar buttons are requested, and the last argument keeps the window off the
        // desktop, since it merely supplies the title and state to draw.
        juce::DocumentWindow window ("Velorin Player", juce::Colour (VelorinColours::slate), 0, false);
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (margin, y);
        g.reduceClipRegion (0, 0, 600, 28);
        look.drawDocumentWindowTitleBar (window, g, 600, 28, 0, 600, nullptr, true);

        std::unique_ptr<juce::Button> close (look.createDocumentWindowButton (juce::DocumentWindow::closeButton));
        // This call gives the button its bounds, so it has to come before the snapshot and the
        // reading of its position.
        look.positionDocumentWindowButtons (window, 0, 0, 600, 28, nullptr, nullptr, close.get(), false);
        g.drawImageAt (close->createComponentSnapshot (close->getLocalBounds()), close->getX(), close->getY());
    }

    y += 50;
    return page.getClippedImage ({ 0, 0, pageWidth, y });
}

const GalleryPageRegistration lookAndFeelPage { "application look-and-feel", paintLookAndFeelPage };
} // namespace
