/*
 * Turns a finished change in a combo box, button or slider into writes to the same parameter
 * across the loop selection. Each callback reads the state of the widget or its parameter and
 * passes it to one of three file-local setters, for a number, a truth value or a choice. The
 * setters accept a null Wavelens component, in which case the change stays on the one parameter.
 * Where loops are marked adjusting, that comes after the values have been written.
 */
#include "gui/editors/MultiSelectionListeners.h"

#include "gui/editors/WavelensComponent.h"

namespace
{
/** The parameter and then each linked loop's parameter of the same name. */
void forParameterAndLinked (WavelensComponent* wavelens, kvoxControllableAPI::Parameter* parameter,
                            const std::function<void (kvoxControllableAPI::Parameter&)>& function)
{
    if (parameter == nullptr)
        return;

    // The widget's own parameter comes first and does not depend on the Wavelens component, so the
    // edit loop changes even when there is nothing to link to.
    function (*parameter);

    if (wavelens != nullptr)
        wavelens->forEachLinkedLoopParameter (parameter, function);
}

// Numbers and truth values go through the Wavelens component, which uses a parameter's
// automation handle when it has one; without a Wavelens component only the parameter changes.
void setNumber (WavelensComponent* wavelens, kvoxControllableAPI::Parameter* parameter, double value)
{
    if (wavelens != nullptr)
        wavelens->setLinkedLoopParameterValue (parameter, value);
    else if (parameter != nullptr)
        parameter->getValue()->setFloat (value);
}

void setTruthValue (WavelensComponent* wavelens, kvoxControllableAPI::Parameter* parameter, bool value)
{
    if (wavelens != nullptr)
        wavelens->setLinkedLoopParameterBool (parameter, value);
    else if (parameter != nullptr)
        parameter->getValue()->setBool (value);
}

void setChoice (WavelensComponent* wavelens, kvoxControllableAPI::Parameter* parameter, int index)
{
    forParameterAndLinked (wavelens, parameter, [index] (kvoxControllableAPI::Parameter& target) {
        // The index is looked up in each target's own choice list, not in the first parameter's,
        // so a target without choices is skipped while the others still get theirs.
        auto* choices = target.getChoices();
        const auto entry = choices != nullptr ? choices->getValue (index) : nullptr;

        // A missing entry would null the value: the loop keeps what it has.
        if (entry == nullptr)
            return;

        target.getValue()->setFromValue (entry.get());
        target.getValue()->updateChoiceIndex();
    });
}
} // namespace

//==============================================================================
MultiSelectionComboBoxListener::MultiSelectionComboBoxListener (WavelensComponent* newWavelens,
                                                                kvoxControllableAPI::Parameter* newParameter)
    : wavelens (newWavelens), parameter (newParameter)
{
}

bool MultiSelectionComboBoxListener::readTypedNumber (kvoxControllableAPI::Parameter& target, const juce::String& text,
                                                      double& value)
{
    auto rest = text.trimStart();

    if (rest.startsWithChar ('-') || rest.startsWithChar ('+'))
        rest = rest.substring (1);

    // "-.5" passes, since the point left after the sign is followed by a digit; "- 5" and "abc" do
    // not. An empty text or a lone point fails too, because juce::String yields 0 at its end.
    const bool leadingNumber = juce::CharacterFunctions::isDigit (rest[0])
                               || ((rest[0] == '.' || rest[0] == ',') && juce::CharacterFunctions::isDigit (rest[1]));

    if (! leadingNumber)
        return false;

    // Written only once the text is accepted: after a false return the caller's variable is as it
    // was.
    value = 0.0;

    if (auto* converter = target.getValueConverter())
        converter->stringToDouble (text, value);
    else
        value = text.getDoubleValue();

    return true;
}

void MultiSelectionComboBoxListener::comboBoxChanged (juce::ComboBox* box)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    if (box == nullptr || parameter == nullptr)
        return;

    // ComboBox gives -1 when its text matches no item, which is how typed text is told from a
    // choice.
    const int index = box->getSelectedItemIndex();

    if (index < 0)
    {
        double value = 0.0;

        // Rejected text is replaced without a notification, because one would call this method
        // again.
        if (readTypedNumber (*parameter, box->getText(), value))
            setNumber (wavelens, parameter, value);
        else
            box->setText (parameter->getValue()->getString(), juce::dontSendNotification);
    }
    else
    {
        setChoice (wavelens, parameter, index);
    }

    if (marksAdjusting && wavelens != nullptr)
        wavelens->markLinkedLoopsAdjusting();

    if (wavelens != nullptr)
        wavelens->repaint();
}

//==============================================================================
MultiSelectionButtonListener::MultiSelectionButtonListener (WavelensComponent* newWavelens,
                                                            kvoxControllableAPI::Parameter* newParameter)
    : parameter (newParameter), wavelens (newWavelens)
{
}

void MultiSelectionButtonListener::buttonClicked (juce::Button* button)
{
    if (button != nullptr)
        setTruthValue (wavelens, parameter, button->getToggleState());
}

//==============================================================================
MultiSelectionSliderListener::MultiSelectionSliderListener (WavelensComponent* newWavelens) : wavelens (newWavelens) {}

MultiSelectionSliderListener::~MultiSelectionSliderListener() = default;

void MultiSelectionSliderListener::sliderDragEnded (ContinuousIncrementalSlider* slider)
{
    if (slider == nullptr)
        return;

    // The parameter is taken from the slider that was released, so one listener can serve several
    // sliders.
    const auto bound = slider->getParameter();

    if (bound == nullptr)
        return;

    setNumber (wavelens, bound.get(), bound->getValue()->getFloat());

    if (marksAdjusting && wavelens != nullptr)
        wavelens->markLinkedLoopsAdjusting();
}
