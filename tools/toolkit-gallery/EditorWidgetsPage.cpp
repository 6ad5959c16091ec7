// Gallery page "editor widgets": the loop editor's slider (centred, rastered, plain), its combo
// boxes with an open popup, the time page's buttons on and off, and the combo box whose text box
// takes only digits and points.

#include "GalleryPages.h"

#include "gui/editors/ContinuousIncrementalSlider.h"
#include "gui/editors/EditorLookAndFeels.h"
#include "params/ParameterHandles.h"

namespace
{
constexpr int pageWidth = 460, pageHeight = 330;
constexpr int captionWidth = 150, left = 10, widgetLeft = captionWidth + 20, widgetWidth = 260;

/** A tempo factor as the time page has one: 1/4 … 4 around the default 1, nine choices. */
void setUpFactor (kvoxControllableHandle::FloatParamDefHandle& factor, double value)
{
    factor.minimum.set (0.25);
    factor.maximum.set (4.0);
    factor.defaultValue.set (1.0);

    for (double choice : { 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0 })
        factor.choices.add (choice);

    factor.value.set (value);
}

class EditorWidgetsPage : public juce::Component
{
public:
    EditorWidgetsPage()
    {
        setUpFactor (centredParameter, 2.5);
        setUpFactor (rasteredParameter, 1.5);
        plainParameter.minimum.set (0.0);
        plainParameter.maximum.set (300.0);
        plainParameter.defaultValue.set (46.0);
        plainParameter.value.set (46.0);

        const std::pair<ContinuousIncrementalSlider*, kvoxControllableAPI::Parameter*> sliders[] = {
            { &centred, centredParameter.def }, { &rastered, rasteredParameter.def }, { &plain, plainParameter.def }
        };

        int y = 10;
        for (auto [slider, parameter] : sliders)
        {
            addAndMakeVisible (*slider);
            slider->setBounds (widgetLeft, y, widgetWidth, 22);
            slider->setParameter (parameter);
            y += 34;
        }

        // The handles where the parameters' first notifications would put them.
        centred.setProportion (0.75f, false); // 2.5
        rastered.setRastered (true);          // 1.5, the sixth of nine choices
        plain.setProportion (46.0f / 300.0f, false);

        setLookAndFeel (&timeLook);

        for (auto* item : { "Low Pass", "High Pass", "Band Pass", "Notch" })
            typeBox.addItem (item, typeBox.getNumItems() + 1);

        typeBox.setSelectedItemIndex (0, juce::dontSendNotification);
        typeBox.setLookAndFeel (upperCaseLook.get());
        addAndMakeVisible (typeBox);
        typeBox.setBounds (widgetLeft, 112, 120, 24);

        for (auto* item : { "Sliced", "Looped", "Vari Speed" })
            effectBox.addItem (item, effectBox.getNumItems() + 1);

        effectBox.setSelectedItemIndex (1, juce::dontSendNotification);
        addAndMakeVisible (effectBox);
        effectBox.setBounds (widgetLeft + 130, 112, 130, 24);

        on.setToggleState (true, juce::dontSendNotification);
        for (auto* button : { &on, &off })
            addAndMakeVisible (*button);

        on.setBounds (widgetLeft, 250, 80, 22);
        off.setBounds (widgetLeft + 90, 250, 80, 22);

        restricted.setEditableText (true);
        restricted.setText ("1.5", juce::dontSendNotification);
        addAndMakeVisible (restricted);
        restricted.setBounds (widgetLeft, 290, 120, 24);
    }

    ~EditorWidgetsPage() override
    {
        typeBox.setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff191919));

        const char* captions[] = { "slider, centred", "slider, rastered", "slider, plain", "combo boxes", "open popup",
                                   "", "", "buttons on / off", "restricted box" };
        const int rows[] = { 10, 44, 78, 112, 146, 0, 0, 250, 290 };

        for (int i = 0; i < (int) std::size (captions); ++i)
            if (*captions[i] != 0)
                drawCaption (g, captions[i], { left, rows[i], captionWidth, 24 });

        // The effect box's popup as it opens below the box, its second item under the mouse.
        const juce::Rectangle<int> popup (widgetLeft + 130, 146, 130, 3 * 30);
        g.setColour (timeLook.findColour (juce::PopupMenu::backgroundColourId));
        g.fillRect (popup);

        for (int i = 0; i < effectBox.getNumItems(); ++i)
        {
            juce::Graphics::ScopedSaveState state (g);
            const juce::Rectangle<int> item (popup.getX(), popup.getY() + 30 * i, popup.getWidth(), 30);
            g.setOrigin (item.getPosition());
            timeLook.drawPopupMenuItem (g, item.withZeroOrigin(), false, true, i == 1, i == 1, false, effectBox.getItemText (i), {},
                                        nullptr, nullptr);
        }
    }

private:
    kvoxControllableHandle::FloatParamDefHandle centredParameter { "centred" }, rasteredParameter { "rastered" }, plainParameter { "plain" };

    TimeXYEditorLookAndFeel timeLook;
    std::unique_ptr<ComboBoxLookAndFeel> upperCaseLook = makeUpperCaseComboBoxLookAndFeel();

    ContinuousIncrementalSlider centred { true }, rastered { true }, plain { false };
    juce::ComboBox typeBox, effectBox, restricted;
    juce::TextButton on { "sync" }, off { "free" };
};

juce::Image paintEditorWidgetsPage (float scale)
{
    EditorWidgetsPage page;
    page.setSize (pageWidth, pageHeight);

    juce::Image image (juce::Image::ARGB, juce::roundToInt (pageWidth * scale), juce::roundToInt (pageHeight * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        page.paintEntireComponent (g, true);
    }
    return image;
}

GalleryPageRegistration editorWidgetsPage { "editor widgets", std::function<juce::Image (float)> (paintEditorWidgetsPage) };
} // namespace
