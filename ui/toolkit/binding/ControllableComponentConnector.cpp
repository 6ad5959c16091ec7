/*
 * Ties widgets to parameters in both directions and undoes those ties again. connectComponentTree
 * builds dotted paths from component names, connectByName looks each path up, and connect picks
 * the binding by widget type. The bindings end in finish, which records the listeners in rows;
 * removeConnection later uses that record to unregister and delete them. Separately,
 * attachToTextEditors gives the text editors below a component overlays, which this object keeps
 * until its destructor runs.
 */
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include "ui/toolkit/binding/FileChooserTextEditor.h"
#include "ui/toolkit/binding/ParameterListeners.h"
#include "ui/toolkit/binding/TextEditorDesktopOverlay.h"

namespace kvoxControllableToolbox
{
namespace
{
// Marks the editors that belong to overlays, so that attachTextEditorOverlay does not give an
// overlay one of its own.
const juce::String overlaySuffix ("_TextEditorDesktopOverlay");

// A missing list and an empty one both count as no choices. The parameter itself must not be null.
bool hasChoices (kvoxControllableAPI::Parameter* parameter)
{
    auto* choices = parameter->getChoices();
    return choices != nullptr && choices->size() > 0;
}

/** The element index in "name[i]": digits after optional blanks and one sign; none gives 0. */
int readIndex (const juce::String& text)
{
    auto t = text.trimStart();
    bool negative = false;
    if (t.startsWithChar ('-') || t.startsWithChar ('+'))
    {
        negative = t[0] == '-';
        t = t.substring (1);
    }

    long long value = 0;
    // Reading stops at the first non-digit, so " -3x" gives -3. Clamping at every step keeps long
    // runs of digits from overflowing: "99999999999" gives 2147483647.
    for (int i = 0; i < t.length() && juce::CharacterFunctions::isDigit (t[i]); ++i)
        value = std::min (value * 10 + (t[i] - '0'), (long long) std::numeric_limits<int>::max());

    return (int) (negative ? -value : value);
}
} // namespace

ControllableComponentConnector::ControllableComponentConnector() = default;

ControllableComponentConnector::~ControllableComponentConnector()
{
    disconnectAll();
    for (int i = overlays.size(); --i >= 0;)
        overlays.remove (i, true);
}

// Handles the components below the given one, deepest first; the given component itself is not
// connected and its name does not enter the path. With an empty prefix, "gain" inside "mixer" is
// looked up as "mixer.gain".
void ControllableComponentConnector::connectComponentTree (kvoxControllableAPI::Controllable* controllable,
                                                           juce::Component* component, const juce::String& prefix)
{
    if (component == nullptr)
        return;

    for (int i = 0; i < component->getNumChildComponents(); ++i)
    {
        auto* child = component->getChildComponent (i);
        // A child without a name adds no level, so plain layout containers do not change the paths
        // of what they hold. A container's name is used whole, brackets included: "osc[2]" gives
        // the prefix "osc[2].".
        const auto childPrefix = child->getName().isEmpty() ? prefix : prefix + child->getName() + ".";
        connectComponentTree (controllable, child, childPrefix);
        // Takes the prefix without the child's own name, because connectByName appends that
        // itself.
        connectByName (controllable, child, prefix);
    }
}

void ControllableComponentConnector::connectByName (kvoxControllableAPI::Controllable* controllable,
                                                    juce::Component* component, const juce::String& prefix)
{
    if (component == nullptr)
        return;

    const auto name = component->getName();
    // -1 stands for a name without an index.
    int elementIndex = -1;
    auto path = prefix + name;

    // With the prefix "seq.", "steps[3]" gives the path "seq.steps" and index 3. The index comes
    // from the last opening bracket but the path ends at the first, so "a[1][2]" gives "a" and 2.
    // Empty brackets give 0.
    if (name.containsChar ('[') && name.containsChar (']'))
    {
        const int open = name.lastIndexOfChar ('[');
        const int close = name.indexOfChar (open + 1, ']');
        elementIndex = readIndex (close >= 0 ? name.substring (open + 1, close) : name.substring (open + 1));
        path = prefix + name.substring (0, name.indexOfChar ('['));
    }

    kvoxControllableAPI::ParameterPtr parameter (controllable != nullptr ? controllable->getParameter (path) : nullptr);

    // Called even when no parameter was found, so custom handling also sees components that have
    // no parameter of their own. Returning true keeps the standard binding from being added on
    // top.
    const bool handled = connectCustom (controllable, component, prefix, parameter.get());
    if (parameter != nullptr && ! handled)
        connect (parameter.get(), component, elementIndex);
}

// Claims nothing, so connectByName goes on to the standard binding.
bool ControllableComponentConnector::connectCustom (kvoxControllableAPI::Controllable*, juce::Component*, juce::String,
                                                    kvoxControllableAPI::Parameter*)
{
    return false;
}

// Tries the widget types in turn and does nothing for a type not listed. The element index reaches
// sliders and toggle buttons only; the other bindings use -1. For a FileChooserTextEditor the row
// records the inner text editor, so that is the component disconnectComponent must be given.
void ControllableComponentConnector::connect (kvoxControllableAPI::Parameter* parameter, juce::Component* component,
                                              int elementIndex)
{
    if (parameter == nullptr || component == nullptr)
        return;

    // ToggleButton has to be tested before Button, its base class; otherwise toggle buttons would
    // get the plain button binding and lose their element index.
    if (auto* editor = dynamic_cast<juce::TextEditor*> (component))
        connectTextEditor (parameter, editor);
    else if (auto* slider = dynamic_cast<juce::Slider*> (component))
        connectSlider (parameter, slider, elementIndex);
    else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (component))
        connectToggleButton (parameter, toggle, elementIndex);
    else if (auto* button = dynamic_cast<juce::Button*> (component))
        connectButton (parameter, button);
    else if (auto* comboBox = dynamic_cast<juce::ComboBox*> (component))
        connectComboBox (parameter, comboBox);
    else if (auto* field = dynamic_cast<FileChooserTextEditor*> (component))
        bindTextEditor (parameter, &field->getTextEditor(), &field->getTextEditor());
    else if (auto* label = dynamic_cast<juce::Label*> (component))
        connectLabel (parameter, label);
}

// The common last step of the bindings. The caller has already registered the widget listener and
// the mouse listener on the widget; here the parameter listener is registered and everything is
// recorded for removal.
void ControllableComponentConnector::finish (kvoxControllableAPI::Parameter* parameter, juce::Component* component,
                                             ParameterWidgetListener* widgetListener,
                                             kvoxControllableAPI::ParameterChangeListener* parameterListener, bool owns,
                                             juce::MouseListener* mouseListener)
{
    if (parameterListener != nullptr)
        parameter->addListener (parameterListener, false);
    addConnection (component, widgetListener, parameter, parameterListener, owns, mouseListener);
    // Comes after addListener so that the new listener is among those informed and the widget need
    // not wait for the next change.
    parameter->informListeners (0, false);
}

void ControllableComponentConnector::connectSlider (kvoxControllableAPI::Parameter* parameter, juce::Slider* slider,
                                                    int elementIndex)
{
    if (parameter == nullptr || slider == nullptr)
        return;

    ParameterWidgetListener* widgetListener;
    kvoxControllableAPI::ParameterChangeListener* parameterListener;

    // A parameter with choices gets a different pair of listeners. Both listeners must come from
    // the same branch, as they are two halves of one binding.
    if (hasChoices (parameter))
    {
        auto* l = new ParameteChoiceSliderListener (parameter, elementIndex);
        slider->addListener (l);
        widgetListener = l;
        parameterListener = new ChoiceSliderChangeListener (parameter, elementIndex, slider);
    }
    else
    {
        auto* l = new ParameterSliderListener (parameter, elementIndex);
        slider->addListener (l);
        widgetListener = l;
        parameterListener = new SliderChangeListener (parameter, elementIndex, slider);
    }

    // Belongs to the row and is deleted with it. The false on the next line leaves out mouse
    // events from components nested in the slider.
    auto* reset = new SliderResetMouseListener (parameter);
    slider->addMouseListener (reset, false);
    finish (parameter, slider, widgetListener, parameterListener, true, reset);
}

void ControllableComponentConnector::connectToggleButton (kvoxControllableAPI::Parameter* parameter,
                                                          juce::ToggleButton* button, int elementIndex)
{
    if (parameter == nullptr || button == nullptr)
        return;

    auto* l = new ParameterToggleButtonListener (parameter, elementIndex);
    button->addListener (l);
    finish (parameter, button, l, new ToggleButtonChangeListener (parameter, elementIndex, button), true, nullptr);
}

// Bool is tested first, so a bool parameter that also lists choices is bound as a bool.
void ControllableComponentConnector::connectButton (kvoxControllableAPI::Parameter* parameter, juce::Button* button)
{
    if (parameter == nullptr || button == nullptr)
        return;

    // Both stay null for a parameter that is neither bool nor has choices. finish still records a
    // row then, and removeConnection skips the null listeners.
    ParameterWidgetListener* widgetListener = nullptr;
    kvoxControllableAPI::ParameterChangeListener* parameterListener = nullptr;

    if (parameter->getType()->isBool())
    {
        auto* l = new ParameterButtonListener (parameter, -1);
        button->addListener (l);
        widgetListener = l;
        parameterListener = new ButtonChangeListener (parameter, -1, button);
    }
    else if (hasChoices (parameter))
    {
        auto* l = new ParameterChoiceButtonListener (parameter, -1);
        button->addListener (l);
        widgetListener = l;
        parameterListener = new ChoiceButtonChangeListener (parameter, -1, button);
    }

    finish (parameter, button, widgetListener, parameterListener, true, nullptr);
}

void ControllableComponentConnector::connectComboBox (kvoxControllableAPI::Parameter* parameter, juce::ComboBox* comboBox)
{
    if (parameter == nullptr || comboBox == nullptr)
        return;

    auto* l = new ParameterComboBoxListener (parameter, -1);
    comboBox->addListener (l);
    finish (parameter, comboBox, l, new ComboBoxChangeListener (parameter, -1, comboBox), true, nullptr);
}

void ControllableComponentConnector::connectLabel (kvoxControllableAPI::Parameter* parameter, juce::Label* label)
{
    if (parameter == nullptr || label == nullptr)
        return;

    auto* l = new ParameterLabelListener (parameter, -1);
    label->addListener (l);
    finish (parameter, label, l, new LabelChangeListener (parameter, -1, label), true, nullptr);
}

void ControllableComponentConnector::connectTextEditor (kvoxControllableAPI::Parameter* parameter, juce::TextEditor* editor)
{
    bindTextEditor (parameter, editor, editor);
}

// One object listens to both the editor and the parameter, so finish is told that the parameter
// listener is not owned separately; removeConnection deletes the object once, as the widget
// listener. recorded is the component the row is filed under and later unregistered from.
void ControllableComponentConnector::bindTextEditor (kvoxControllableAPI::Parameter* parameter, juce::TextEditor* editor,
                                                     juce::Component* recorded)
{
    if (parameter == nullptr || editor == nullptr)
        return;

    auto* l = new CombinedTextEditorListener (parameter, -1, editor);
    editor->addListener (l);
    finish (parameter, recorded, l, l, false, nullptr);
}

// Only stores the row and registers nothing. The row takes over the widget listener and the mouse
// listener, but the parameter listener only if ownsParameterListener is set.
void ControllableComponentConnector::addConnection (juce::Component* component, ParameterWidgetListener* widgetListener,
                                                    kvoxControllableAPI::Parameter* parameter,
                                                    kvoxControllableAPI::ParameterChangeListener* parameterListener,
                                                    bool ownsParameterListener, juce::MouseListener* mouseListener)
{
    Row row;
    row.component = component;
    row.widgetListener = widgetListener;
    row.parameter = parameter;
    row.parameterListener = parameterListener;
    row.mouseListener = mouseListener;
    row.ownsParameterListener = ownsParameterListener;
    rows.push_back (std::move (row));
}

// Unregisters each listener before deleting it, so neither the parameter nor a living widget is
// left with a dangling pointer. An index out of range is ignored. With removeRow false the emptied
// row stays in place and the other indexes keep their meaning.
void ControllableComponentConnector::removeConnection (int index, bool removeRow)
{
    if (index < 0 || index >= (int) rows.size())
        return;

    auto& row = rows[(size_t) index];
    // Null once the widget has been deleted; the parameter side must still be cleaned up in that
    // case.
    auto* component = row.component.getComponent();

    if (row.parameterListener != nullptr && row.parameter != nullptr)
        row.parameter->removeListener (row.parameterListener, false);

    if (row.widgetListener != nullptr)
    {
        // A widget that died first took its listener list with it: the listener is only ours
        // to delete. A living widget of a type this connector does not bind may still call
        // a listener a subclass recorded, so that one is left alone.
        bool unregistered = component == nullptr;
        auto* wl = row.widgetListener;

        // The branches mirror the types that connect binds. Toggle buttons need none of their own,
        // because their listeners are registered through Button. A new widget type in connect
        // needs a branch here too, or its listener is neither unregistered nor deleted.
        if (component == nullptr) {}
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (component))
            editor->removeListener (dynamic_cast<juce::TextEditor::Listener*> (wl)), unregistered = true;
        else if (auto* slider = dynamic_cast<juce::Slider*> (component))
            slider->removeListener (dynamic_cast<juce::Slider::Listener*> (wl)), unregistered = true;
        else if (auto* button = dynamic_cast<juce::Button*> (component))
            button->removeListener (dynamic_cast<juce::Button::Listener*> (wl)), unregistered = true;
        else if (auto* comboBox = dynamic_cast<juce::ComboBox*> (component))
            comboBox->removeListener (dynamic_cast<juce::ComboBox::Listener*> (wl)), unregistered = true;
        else if (auto* field = dynamic_cast<FileChooserTextEditor*> (component))
            field->getTextEditor().removeListener (dynamic_cast<juce::TextEditor::Listener*> (wl)), unregistered = true;
        else if (auto* label = dynamic_cast<juce::Label*> (component))
            label->removeListener (dynamic_cast<juce::Label::Listener*> (wl)), unregistered = true;

        if (unregistered)
        {
            // The combined text-editor listener is both listeners: deleted once, here.
            if (row.parameterListener == dynamic_cast<kvoxControllableAPI::ParameterChangeListener*> (wl))
                row.parameterListener = nullptr;
            delete wl;
        }
        // Cleared even if the listener was left alone, so a second call on the same row does not
        // touch it again.
        row.widgetListener = nullptr;
    }

    // A widget that is gone has dropped its mouse listener list, so only a living one has to be
    // told; the listener is deleted below in both cases.
    if (row.mouseListener != nullptr && component != nullptr)
        component->removeMouseListener (row.mouseListener);

    if (row.ownsParameterListener && row.parameterListener != nullptr)
        delete row.parameterListener;
    row.parameterListener = nullptr;

    delete row.mouseListener;
    row.mouseListener = nullptr;

    // Has to be last, since row refers into the vector and erasing makes that reference invalid.
    if (removeRow)
        rows.erase (rows.begin() + index);
}

// Removes the first matching row only, so a component bound more than once needs one call per
// binding. Null matches the first row whose widget no longer exists.
void ControllableComponentConnector::disconnectComponent (juce::Component* component)
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].component.getComponent() == component)
        {
            removeConnection ((int) i, true);
            // Returning at once also avoids going on with an index that the erase has shifted.
            return;
        }
    }
}

void ControllableComponentConnector::disconnectAll()
{
    // Rows are emptied first and dropped together afterwards. Erasing inside this loop would move
    // row 1 to index 0 while i goes on to 1, leaving it connected.
    for (size_t i = 0; i < rows.size(); ++i)
        removeConnection ((int) i, false);

    rows.clear();
    rows.shrink_to_fit();
}

// Searches the whole tree below root; root itself gets no overlay even if it is a text editor.
void ControllableComponentConnector::attachToTextEditors (juce::Component* root, bool enabled)
{
    if (root == nullptr)
        return;

    // The child list can grow during the loop, because an overlay's editor is added to the same
    // parent. The count is read anew each round, so that editor is visited too and is passed over
    // by its name suffix.
    for (int i = 0; i < root->getNumChildComponents(); ++i)
    {
        auto* child = root->getChildComponent (i);
        if (enabled)
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                attachTextEditorOverlay (editor);
        attachToTextEditors (child, enabled);
    }
}

void ControllableComponentConnector::attachTextEditorOverlay (juce::TextEditor* editor)
{
    if (editor == nullptr || editor->getName().endsWith (overlaySuffix))
        return;

    auto* overlay = new TextEditorDesktopOverlay (editor->getName() + overlaySuffix, *editor);
    // addChildComponent does not make the overlay's editor visible. Without a parent the overlay
    // is still created and kept, but its editor is not placed anywhere.
    if (auto* parent = editor->getParentComponent())
        parent->addChildComponent (overlay->getOverlayEditor());
    // From here on the list owns the overlay, and the destructor deletes it.
    overlays.add (overlay);
}
} // namespace kvoxControllableToolbox
