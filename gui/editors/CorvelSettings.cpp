/*
 * Builds a column of titled sliders from a small table and ties each to one parameter of the edit
 * loop. The constructor puts the widgets into named layout sections, and later code finds them
 * again by section path, so the names in the table, the markup and the lookups must agree. A
 * slider has no parameter to show or reset until connectParameters has run. Rows whose lookup
 * gives null are skipped.
 */
#include "gui/editors/CorvelSettings.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/ContinuousIncrementalSlider.h"
#include "gui/editors/MultiSelectionListeners.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"
#include "ui/toolkit/layout/Arranger.h"

namespace CorvelComponents
{
namespace
{
constexpr std::uint32_t titleColour = 0xffbfbbb0, valueColour = 0xffffffff;
/** Row spacing, label height (twice, plus one) and slider width as shares of the panel. */
constexpr float rowSpacing = 0.05f, halfLabelHeight = 0.035f, sliderWidth = 0.87f;

std::unique_ptr<juce::Label> makeLabel (const juce::String& text, std::uint32_t colour)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (colour));
    // A juce::Label has a border by default, which would take room from the text in rows this low.
    label->setBorderSize (juce::BorderSize<int> (0));
    return label;
}
} // namespace

// The position in this table is the row index that the getters take, so a new order changes what
// an index means to callers.
Settings::Settings()
    : rows { { "Sensitivity", "SENSITIVITY", "editLoop.corvel.sensitivityFactor" },
             { "Transients", "TRANSIENTS", "editLoop.corvel.transientFactor" },
             { "Smoothing", "SMOOTHING", "editLoop.corvel.smoothingFactor" },
             { "PitchCorrect", "PITCH CORRECT", "editLoop.corvel.pitchCorrectFactor" },
             { "DryWet", "DRY/WET", "editLoop.corvel.dryWetFactor" } }
{
    auto* content = layout.getContentRoot();

    for (const auto& row : rows)
    {
        auto* section = content->addChildNamed (row.sectionName);
        // Two sections are called Label: the title at "Label", and the value text at "Value/Label"
        // beside the slider.
        section->applyMarkup ("Label, Value arrange=horizontal { Slider, Label }", {});

        if (auto* title = section->getSection ("Label"))
            title->setComponent (makeLabel (row.labelText, titleColour));

        if (auto* slider = section->getSection ("Value/Slider"))
            slider->setComponent (std::make_unique<ContinuousIncrementalSlider> (false));

        if (auto* value = section->getSection ("Value/Label"))
            value->setComponent (makeLabel ({}, valueColour));
    }
}

Settings::~Settings() = default;

juce::Label* Settings::getTitleLabel (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return nullptr;

    // Row 3 is looked up as "PitchCorrect/Label". The range check has to come first, because a
    // negative row cast to size_t would index far outside the table.
    auto* section = layout.getContentRoot()->findSection (rows[(size_t) row].sectionName + "/Label");
    return section != nullptr ? dynamic_cast<juce::Label*> (section->getComponent()) : nullptr;
}

juce::Label* Settings::getValueLabel (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return nullptr;

    auto* section = layout.getContentRoot()->findSection (rows[(size_t) row].sectionName + "/Value/Label");
    return section != nullptr ? dynamic_cast<juce::Label*> (section->getComponent()) : nullptr;
}

ContinuousIncrementalSlider* Settings::getSlider (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return nullptr;

    auto* section = layout.getContentRoot()->findSection (rows[(size_t) row].sectionName + "/Value/Slider");
    return section != nullptr ? dynamic_cast<ContinuousIncrementalSlider*> (section->getComponent()) : nullptr;
}

void Settings::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    auto* editor = linkedLoopsEditor != nullptr ? linkedLoopsEditor : findParentComponentOfClass<WavelensComponent>();
    auto* controllable = player.getEngine().getControllable();

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        auto* parameter = controllable->getParameter (rows[(size_t) i].parameterPath);
        auto* slider = getSlider (i);

        if (parameter == nullptr || slider == nullptr)
            continue;

        connector.connect (parameter, getValueLabel (i), -1);

        auto listener = std::make_unique<MultiSelectionSliderListener> (editor);
        // The slider and the array take the raw pointer before std::move empties the unique_ptr;
        // after it, get() would return null.
        slider->addListener (listener.get());
        // The array holds weak references, so an entry turns null when its listener is deleted,
        // and readers must check for that.
        sliderListeners.add (listener.get());
        quelmar::ComponentOwnedObjectDeleteHelper<MultiSelectionSliderListener>::attach (*slider, std::move (listener), true);

        slider->setParameter (parameter);
        // Comes last so that the label and the slider are already bound when the parameter informs
        // its listeners.
        parameter->informListeners (0, false);
    }
}

// Reaches each parameter through its slider, so before connectParameters has run this changes
// nothing. A parameter without a default keeps its value.
void Settings::resetParametersToDefaults()
{
    for (int i = 0; i < (int) rows.size(); ++i)
        if (auto* slider = getSlider (i))
            if (const auto parameter = slider->getParameter())
                if (auto* defaultValue = parameter->getDefaultValue())
                    parameter->getValue()->setFromValue (defaultValue);
}

void Settings::resized()
{
    const int w = getWidth(), h = getHeight();
    // Doubling the truncated half and adding one keeps the height odd: a panel 500 high gives
    // 17.5, cut to 17, so 35.
    const int labelHeight = 2 * (int) ((float) h * halfLabelHeight) + 1;

    auto* content = layout.getContentRoot();
    content->arrangeVertically ((int) ((float) h * rowSpacing), quelmar::Layout::BasicArranger::inBetween);

    for (const auto& row : rows)
    {
        auto* section = content->findSection (row.sectionName);
        if (section == nullptr)
            continue;

        for (auto* path : { "Label", "Value/Label" })
            if (auto* label = section->findSection (path))
                label->setHeight (labelHeight);

        if (auto* slider = section->findSection ("Value/Slider"))
        {
            // The share stays below 1 because the value text sits beside the slider: at a width of
            // 300 the slider takes 261.
            slider->setWidth ((int) ((float) w * sliderWidth));
            slider->setSizeFromContent (true);
        }
    }
}
} // namespace CorvelComponents
