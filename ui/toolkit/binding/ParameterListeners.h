#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The listener pairs that bind one widget to one parameter: the widget side turns gestures
    into writes (or, for a parameter a plug-in host automates, into host messages); the
    parameter side shows every change of the parameter in the widget without notifying the
    widget's listeners. Created, registered, owned and deleted by the connector.

    Message thread only. Widgets are held by juce::Component::SafePointer: a widget deleted
    before its connection is removed is skipped. */
namespace kvoxControllableToolbox
{
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterValue;
using kvoxControllableAPI::ParameterValueList;
using kvoxControllableAPI::ValuePtr;

/** The address of a bound value: the parameter's current value, or one entry of its value list. */
class ParameterValueProvider
{
public:
    ParameterValueProvider (Parameter* p, int valueIndex)
        : parameter (p), useCurrentValue (valueIndex < 0), index (valueIndex) {}
    virtual ~ParameterValueProvider() = default;

    /** The bound value, held while the caller uses it; null for an entry past the list's end. */
    ValuePtr getValue() const;

    Parameter* parameter;
    bool useCurrentValue;
    int index;
};

//==============================================================================
/** Base of the parameter-side listeners: re-applies choices, range and value on every change. */
class ParameterToolboxListener : public kvoxControllableAPI::ParameterChangeListener
{
public:
    ParameterToolboxListener (Parameter* p, int index) : provider (p, index) {}

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    virtual void valueChanged (ParameterValue* value) = 0;
    virtual void rangeChanged (ParameterValue* minimum, ParameterValue* maximum);
    virtual void choicesChanged (ParameterValueList* choices);

protected:
    ParameterValueProvider provider;
};

//==============================================================================
/** Common base of every widget-side listener, so that the connector can own them. */
class ParameterWidgetListener
{
public:
    virtual ~ParameterWidgetListener() = default;
};

/** Base of the widget-side listeners for a value type T (bool, int as a choice index,
    double, juce::String). */
template <typename T>
class ParameterComponentListener : public ParameterWidgetListener
{
public:
    ParameterComponentListener (Parameter* p, int index) : valueProvider (p, index) {}

    virtual kvoxControllableAPI::AutomationHandle* getAutomationHandle() { return valueProvider.parameter->getAutomationHandle(); }
    virtual bool isAutomated() { return getAutomationHandle() != nullptr; }
    virtual ValuePtr getParameterValue() { return valueProvider.getValue(); }
    virtual Parameter* getParameter() { return valueProvider.parameter; }
    virtual T getTypedValue() = 0;
    virtual void setTypedValue (T value) = 0;

    /** Writes the value when the bound value is null-valued or differs from it. */
    void setIfChanged (T value);

protected:
    ParameterValueProvider valueProvider;
};

//==============================================================================
class ParameterSliderListener : public juce::Slider::Listener, public ParameterComponentListener<double>
{
public:
    using ParameterComponentListener::ParameterComponentListener;
    double getTypedValue() override;
    void setTypedValue (double) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
};

/** A slider that selects one of the parameter's choices by its index. */
class ParameteChoiceSliderListener : public juce::Slider::Listener, public ParameterComponentListener<int>
{
public:
    using ParameterComponentListener::ParameterComponentListener;
    int getTypedValue() override;
    void setTypedValue (int) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
};

/** A button that inverts a bool parameter. */
class ParameterButtonListener : public juce::Button::Listener, public ParameterComponentListener<bool>
{
public:
    using ParameterComponentListener::ParameterComponentListener;
    bool getTypedValue() override;
    void setTypedValue (bool) override;
    void buttonClicked (juce::Button*) override;

protected:
    virtual bool valueOfClick (juce::Button&, ParameterValue& bound) { return ! bound.getBool(); }
};

/** A toggle button whose state is the bool parameter. */
class ParameterToggleButtonListener : public ParameterButtonListener
{
public:
    using ParameterButtonListener::ParameterButtonListener;

protected:
    bool valueOfClick (juce::Button& button, ParameterValue&) override { return button.getToggleState(); }
};

/** A button that steps through the parameter's choices. */
class ParameterChoiceButtonListener : public juce::Button::Listener, public ParameterComponentListener<juce::String>
{
public:
    using ParameterComponentListener::ParameterComponentListener;
    juce::String getTypedValue() override;
    void setTypedValue (juce::String) override;
    void buttonClicked (juce::Button*) override;
};

class ParameterComboBoxListener : public juce::ComboBox::Listener, public ParameterComponentListener<int>
{
public:
    using ParameterComponentListener::ParameterComponentListener;
    int getTypedValue() override;
    void setTypedValue (int) override;
    void comboBoxChanged (juce::ComboBox*) override;
};

class ParameterLabelListener : public juce::Label::Listener, public ParameterComponentListener<juce::String>
{
public:
    using ParameterComponentListener::ParameterComponentListener;
    juce::String getTypedValue() override;
    void setTypedValue (juce::String) override;
    void labelTextChanged (juce::Label*) override;
};

/** Both sides of a text editor: writes only on Return or loss of focus, completes typed text
    to the one choice it starts, and restores the parameter's text on Escape. */
class CombinedTextEditorListener : public juce::TextEditor::Listener,
                                   public ParameterComponentListener<juce::String>,
                                   public ParameterToolboxListener
{
public:
    CombinedTextEditorListener (Parameter* p, int index, juce::TextEditor* editor);

    juce::String getTypedValue() override;
    void setTypedValue (juce::String) override;
    void valueChanged (ParameterValue*) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    using ParameterComponentListener<juce::String>::getParameter;

private:
    juce::String previousText;
    juce::Component::SafePointer<juce::TextEditor> editor;
};

//==============================================================================
class SliderChangeListener : public ParameterToolboxListener
{
public:
    SliderChangeListener (Parameter* p, int index, juce::Slider* s) : ParameterToolboxListener (p, index), slider (s) {}
    void valueChanged (ParameterValue*) override;
    void rangeChanged (ParameterValue*, ParameterValue*) override;

private:
    juce::Component::SafePointer<juce::Slider> slider;
};

class ChoiceSliderChangeListener : public ParameterToolboxListener
{
public:
    ChoiceSliderChangeListener (Parameter* p, int index, juce::Slider* s) : ParameterToolboxListener (p, index), slider (s) {}
    void valueChanged (ParameterValue*) override;
    void choicesChanged (ParameterValueList*) override;

private:
    juce::Component::SafePointer<juce::Slider> slider;
};

class ToggleButtonChangeListener : public ParameterToolboxListener
{
public:
    ToggleButtonChangeListener (Parameter* p, int index, juce::Button* b) : ParameterToolboxListener (p, index), button (b) {}
    void valueChanged (ParameterValue*) override;

protected:
    juce::Component::SafePointer<juce::Button> button;
};

/** Shows a bool parameter as the toggle state; other kinds are not shown. */
class ButtonChangeListener : public ToggleButtonChangeListener
{
public:
    using ToggleButtonChangeListener::ToggleButtonChangeListener;
    void valueChanged (ParameterValue*) override;
};

class ChoiceButtonChangeListener : public ParameterToolboxListener
{
public:
    ChoiceButtonChangeListener (Parameter* p, int index, juce::Button* b) : ParameterToolboxListener (p, index), button (b) {}
    void valueChanged (ParameterValue*) override;

private:
    juce::Component::SafePointer<juce::Button> button;
};

/** Fills the combo box with the choices (item id = choice index + 1) and selects the value. */
class ComboBoxChangeListener : public ParameterToolboxListener
{
public:
    ComboBoxChangeListener (Parameter* p, int index, juce::ComboBox* c) : ParameterToolboxListener (p, index), comboBox (c) {}
    void valueChanged (ParameterValue*) override;
    void choicesChanged (ParameterValueList*) override;

private:
    juce::Component::SafePointer<juce::ComboBox> comboBox;
};

class LabelChangeListener : public ParameterToolboxListener
{
public:
    LabelChangeListener (Parameter* p, int index, juce::Label* l) : ParameterToolboxListener (p, index), label (l) {}
    void valueChanged (ParameterValue*) override;

private:
    juce::Component::SafePointer<juce::Label> label;
};

//==============================================================================
/** Ctrl-click (without dragging) resets the parameter's current value to its default. */
class SliderResetMouseListener : public juce::MouseListener
{
public:
    explicit SliderResetMouseListener (Parameter* p) : parameter (p) {}
    void mouseUp (const juce::MouseEvent&) override;

private:
    Parameter* parameter;
};
} // namespace kvoxControllableToolbox
