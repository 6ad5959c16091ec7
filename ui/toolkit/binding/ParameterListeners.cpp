#include "ui/toolkit/binding/ParameterListeners.h"

#include <cmath>

namespace kvoxControllableToolbox
{
namespace
{
bool differs (double a, double b) { return ! (a == b); } // a NaN always differs
bool differs (int a, int b) { return a != b; }
bool differs (bool a, bool b) { return a != b; }
bool differs (const juce::String& a, const juce::String& b) { return a != b; }

ValuePtr choiceOf (Parameter* parameter, int index)
{
    auto* choices = parameter->getChoices();
    return choices != nullptr ? choices->getValue (index) : ValuePtr();
}

int numChoices (Parameter* parameter)
{
    auto* choices = parameter->getChoices();
    return choices != nullptr ? choices->size() : 0;
}

/** Sends a choice to the host by the parameter's kind; text parameters send nothing. */
void sendChoice (kvoxControllableAPI::AutomationHandle& handle, Parameter& parameter, ParameterValue& choice, bool withBool)
{
    auto* type = parameter.getType();
    if (type->isFloat())
    {
        auto v = choice.getFloat();
        handle.sendFloat (v);
    }
    else if (type->isInt())
    {
        auto v = choice.getInt();
        handle.sendInt (v);
    }
    else if (withBool && type->isBool())
    {
        handle.sendBool (choice.getBool());
    }
}
} // namespace

ValuePtr ParameterValueProvider::getValue() const
{
    if (useCurrentValue)
        return ValuePtr (parameter->getValue());

    auto* list = parameter->getValueList();
    if (list == nullptr || index >= list->size())
        return {};
    return list->getValue (index);
}

//==============================================================================
void ParameterToolboxListener::parameterChanged (kvoxControllableAPI::ParameterPtr p)
{
    const auto value = provider.getValue();

    if (p.get() != provider.parameter)
        return;

    if (auto* choices = p->getChoices(); choices != nullptr && choices->size() > 0)
        choicesChanged (choices);

    auto* minimum = p->getMinimum();
    auto* maximum = p->getMaximum();
    if (minimum != nullptr && maximum != nullptr && ! minimum->isNull() && ! maximum->isNull())
        rangeChanged (minimum, maximum);

    if (value != nullptr && ! value->isNull())
        valueChanged (value.get());
}

void ParameterToolboxListener::rangeChanged (ParameterValue*, ParameterValue*) {}
void ParameterToolboxListener::choicesChanged (ParameterValueList*) {}

//==============================================================================
template <typename T>
void ParameterComponentListener<T>::setIfChanged (T value)
{
    const auto bound = getParameterValue();
    if (bound == nullptr)
        return;

    if (bound->isNull() || differs (value, getTypedValue()))
        setTypedValue (value);
}

template class ParameterComponentListener<bool>;
template class ParameterComponentListener<int>;
template class ParameterComponentListener<double>;
template class ParameterComponentListener<juce::String>;

//==============================================================================
double ParameterSliderListener::getTypedValue()
{
    const auto v = getParameterValue();
    return v != nullptr ? v->getFloat() : 0.0;
}

void ParameterSliderListener::setTypedValue (double x)
{
    if (const auto v = getParameterValue())
        v->setFloat (x);
}

void ParameterSliderListener::sliderValueChanged (juce::Slider* slider)
{
    if (slider == nullptr || getParameterValue() == nullptr)
        return;

    auto x = slider->getValue();
    if (auto* handle = getAutomationHandle())
    {
        handle->sendFloat (x);
        return;
    }

    setIfChanged (x);
    if (const auto v = getParameterValue())
        slider->setValue (v->getFloat(), juce::dontSendNotification);
}

void ParameterSliderListener::sliderDragStarted (juce::Slider*)
{
    if (auto* handle = getAutomationHandle(); handle != nullptr && getParameterValue() != nullptr)
        handle->beginChangeGesture();
}

void ParameterSliderListener::sliderDragEnded (juce::Slider*)
{
    if (auto* handle = getAutomationHandle(); handle != nullptr && getParameterValue() != nullptr)
        handle->endChangeGesture();
}

//==============================================================================
int ParameteChoiceSliderListener::getTypedValue()
{
    const auto v = getParameterValue();
    return v != nullptr ? v->getChoiceIndex() : -1;
}

void ParameteChoiceSliderListener::setTypedValue (int x)
{
    const auto v = getParameterValue();
    const auto choice = choiceOf (getParameter(), x);
    if (v != nullptr && choice != nullptr)
        v->setFromValue (choice.get());
}

void ParameteChoiceSliderListener::sliderValueChanged (juce::Slider* slider)
{
    if (slider == nullptr || getParameterValue() == nullptr)
        return;

    // Halves go to the even neighbour: 1.5 and 2.5 both select choice 2.
    const int x = (int) std::nearbyint (slider->getValue());

    if (auto* handle = getAutomationHandle())
    {
        if (const auto choice = choiceOf (getParameter(), x))
            sendChoice (*handle, *getParameter(), *choice, true);
        return;
    }

    setIfChanged (x);
    if (const auto v = getParameterValue())
        slider->setValue (v->getChoiceIndex(), juce::dontSendNotification);
}

void ParameteChoiceSliderListener::sliderDragStarted (juce::Slider*)
{
    if (auto* handle = getAutomationHandle(); handle != nullptr && getParameterValue() != nullptr)
        handle->beginChangeGesture();
}

void ParameteChoiceSliderListener::sliderDragEnded (juce::Slider*)
{
    if (auto* handle = getAutomationHandle(); handle != nullptr && getParameterValue() != nullptr)
        handle->endChangeGesture();
}

//==============================================================================
bool ParameterButtonListener::getTypedValue()
{
    const auto v = getParameterValue();
    return v != nullptr && v->getBool();
}

void ParameterButtonListener::setTypedValue (bool x)
{
    if (const auto v = getParameterValue())
        v->setBool (x);
}

void ParameterButtonListener::buttonClicked (juce::Button* button)
{
    const auto bound = getParameterValue();
    if (button == nullptr || bound == nullptr)
        return;

    const bool x = valueOfClick (*button, *bound);
    if (auto* handle = getAutomationHandle())
    {
        handle->sendBool (x);
        return;
    }

    setIfChanged (x);
    if (const auto v = getParameterValue())
        button->setToggleState (v->getBool(), juce::dontSendNotification);
}

//==============================================================================
juce::String ParameterChoiceButtonListener::getTypedValue()
{
    const auto v = getParameterValue();
    return v != nullptr ? v->getString() : juce::String();
}

void ParameterChoiceButtonListener::setTypedValue (juce::String x)
{
    if (const auto v = getParameterValue())
        v->setString (x);
}

void ParameterChoiceButtonListener::buttonClicked (juce::Button* button)
{
    const auto bound = getParameterValue();
    if (button == nullptr || bound == nullptr)
        return;

    const int i = bound->getChoiceIndex();
    const int x = i + 1 < numChoices (getParameter()) ? i + 1 : 0;
    const auto choice = choiceOf (getParameter(), x);
    if (choice == nullptr)
        return;

    if (auto* handle = getAutomationHandle())
    {
        sendChoice (*handle, *getParameter(), *choice, false);
        return;
    }

    setIfChanged (choice->getString());
}

//==============================================================================
int ParameterComboBoxListener::getTypedValue()
{
    const auto v = getParameterValue();
    return v != nullptr ? v->getChoiceIndex() : -1;
}

void ParameterComboBoxListener::setTypedValue (int x)
{
    const auto v = getParameterValue();
    const auto choice = choiceOf (getParameter(), x);
    if (v != nullptr && choice != nullptr)
        v->setFromValue (choice.get());
}

void ParameterComboBoxListener::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox == nullptr || getParameterValue() == nullptr)
        return;

    const int x = comboBox->getSelectedItemIndex();
    const bool isChoice = x >= 0 && x < numChoices (getParameter());

    if (auto* handle = getAutomationHandle())
    {
        // A selection that is no choice (nothing selected, typed text) sends nothing.
        auto* type = getParameter()->getType();
        if (isChoice && (type->isFloat() || type->isInt()))
        {
            const auto choice = choiceOf (getParameter(), x);
            handle->beginChangeGesture();
            sendChoice (*handle, *getParameter(), *choice, false);
            handle->endChangeGesture();
        }
        return;
    }

    if (isChoice)
    {
        setIfChanged (x);
        if (const auto v = getParameterValue())
            comboBox->setSelectedId (comboBox->getItemId (v->getChoiceIndex()), juce::dontSendNotification);
    }
    else
    {
        getParameter()->getValue()->setString (comboBox->getText());
    }
}

//==============================================================================
juce::String ParameterLabelListener::getTypedValue()
{
    const auto v = getParameterValue();
    return v != nullptr ? v->getString() : juce::String();
}

void ParameterLabelListener::setTypedValue (juce::String x)
{
    if (const auto v = getParameterValue())
        v->setString (x);
}

void ParameterLabelListener::labelTextChanged (juce::Label* label)
{
    if (label == nullptr || getParameterValue() == nullptr)
        return;

    setIfChanged (label->getText());
    if (const auto v = getParameterValue())
        label->setText (v->getString(), juce::dontSendNotification);
}

//==============================================================================
CombinedTextEditorListener::CombinedTextEditorListener (Parameter* p, int index, juce::TextEditor* textEditor)
    : ParameterComponentListener<juce::String> (p, index), ParameterToolboxListener (p, index), editor (textEditor)
{
}

juce::String CombinedTextEditorListener::getTypedValue()
{
    const auto v = getParameterValue();
    return v != nullptr ? v->getString() : juce::String();
}

void CombinedTextEditorListener::setTypedValue (juce::String x)
{
    if (const auto v = getParameterValue())
        v->setString (x);
}

void CombinedTextEditorListener::valueChanged (ParameterValue* value)
{
    if (editor == nullptr)
        return;

    const auto text = value->getString();
    if (editor->getText() != text)
        editor->setText (text, false);
}

void CombinedTextEditorListener::textEditorTextChanged (juce::TextEditor& e)
{
    auto* parameter = getParameter();
    if (numChoices (parameter) == 0)
        return;

    const auto typed = e.getText();
    const bool tryCompletion = typed.length() > previousText.length()
                            || (typed.length() == 1 && previousText.length() != 1);

    if (tryCompletion)
    {
        const auto lower = typed.toLowerCase();
        juce::StringArray matches;
        for (int i = 0; i < numChoices (parameter); ++i)
            if (const auto choice = choiceOf (parameter, i))
                if (const auto text = choice->getString(); text.toLowerCase().startsWith (lower))
                    matches.add (text);

        if (matches.size() == 1)
        {
            const auto& match = matches[0];
            e.setText (match, false);
            e.setHighlightedRegion ({ juce::jmin (typed.length(), match.length()), juce::jmax (typed.length(), match.length()) });
        }
    }

    previousText = typed;
}

void CombinedTextEditorListener::textEditorReturnKeyPressed (juce::TextEditor& e)
{
    const auto bound = getParameterValue();
    if (bound == nullptr || e.getText() == getTypedValue())
        return;

    setIfChanged (e.getText());

    if (auto* handle = getAutomationHandle())
    {
        auto* type = getParameter()->getType();
        handle->beginChangeGesture();
        if (type->isFloat())
        {
            auto v = bound->getFloat();
            handle->sendFloat (v);
        }
        else if (type->isInt())
        {
            auto v = bound->getInt();
            handle->sendInt (v);
        }
        else if (type->isBool())
        {
            handle->sendBool (bound->getBool());
        }
        handle->endChangeGesture();
    }

    e.setText (bound->getString(), false);
    e.setCaretPosition (e.getTotalNumChars());
}

void CombinedTextEditorListener::textEditorEscapeKeyPressed (juce::TextEditor& e)
{
    if (getParameterValue() != nullptr)
        e.setText (getTypedValue(), true);
}

void CombinedTextEditorListener::textEditorFocusLost (juce::TextEditor& e)
{
    e.setCaretPosition (e.getTotalNumChars());
    textEditorReturnKeyPressed (e);
}

//==============================================================================
void SliderChangeListener::valueChanged (ParameterValue* value)
{
    if (slider == nullptr)
        return;

    const auto d = value->getFloat();
    if (differs (d, slider->getValue()))
        slider->setValue (d, juce::dontSendNotification);
}

void SliderChangeListener::rangeChanged (ParameterValue*, ParameterValue*)
{
    if (slider == nullptr)
        return;

    auto* p = provider.parameter;
    const auto minimum = p->getMinimum()->getFloat();
    const auto maximum = p->getMaximum()->getFloat();

    // A 100000th of the range gives sliders of any size a smooth drag.
    constexpr double steps = 100000.0;
    const auto interval = p->getType()->isInt() ? 1.0 : (maximum - minimum) / steps;

    if (slider->getMinimum() == minimum && slider->getMaximum() == maximum)
        return;

    slider->setRange (minimum, maximum, interval);
    slider->repaint();
}

void ChoiceSliderChangeListener::valueChanged (ParameterValue* value)
{
    if (slider == nullptr)
        return;

    const auto i = value->getChoiceIndex();
    if (i != -1)
        slider->setValue (i, juce::dontSendNotification);
}

void ChoiceSliderChangeListener::choicesChanged (ParameterValueList* choices)
{
    if (slider != nullptr)
        slider->setRange (0.0, choices->size() - 1, 1.0);
}

void ToggleButtonChangeListener::valueChanged (ParameterValue* value)
{
    if (button == nullptr)
        return;

    const auto state = value->getBool();
    if (state != button->getToggleState())
        button->setToggleState (state, juce::dontSendNotification);
}

void ButtonChangeListener::valueChanged (ParameterValue* value)
{
    if (provider.parameter->getType()->isBool())
        ToggleButtonChangeListener::valueChanged (value);
}

void ChoiceButtonChangeListener::valueChanged (ParameterValue* value)
{
    if (button != nullptr)
        button->setButtonText (value->getString());
}

void ComboBoxChangeListener::valueChanged (ParameterValue* value)
{
    if (comboBox == nullptr)
        return;

    const auto i = value->getChoiceIndex();
    if (i >= 0)
        comboBox->setSelectedId (comboBox->getItemId (i), juce::dontSendNotification);
    else
        comboBox->setText (value->getString(), juce::dontSendNotification);
}

void ComboBoxChangeListener::choicesChanged (ParameterValueList* choices)
{
    if (comboBox == nullptr)
        return;

    comboBox->clear (juce::dontSendNotification);
    for (int k = 0; k < choices->size(); ++k)
        if (const auto entry = choices->getValue (k))
            if (const auto text = entry->getString(); text.isNotEmpty())
                comboBox->addItem (text, k + 1);
}

void LabelChangeListener::valueChanged (ParameterValue* value)
{
    if (label != nullptr)
        label->setText (value->getString(), juce::dontSendNotification);
}

//==============================================================================
void SliderResetMouseListener::mouseUp (const juce::MouseEvent& event)
{
    if (! event.mods.isCommandDown() || event.mouseWasDraggedSinceMouseDown())
        return;

    const ValuePtr defaultValue (parameter->getDefaultValue());
    if (defaultValue == nullptr || defaultValue->isNull())
        return;

    if (auto* handle = parameter->getAutomationHandle())
    {
        auto v = defaultValue->getFloat();
        handle->beginChangeGesture();
        handle->sendFloat (v);
        handle->endChangeGesture();
        return;
    }

    parameter->getValue()->setFromValue (defaultValue.get());
}
} // namespace kvoxControllableToolbox
