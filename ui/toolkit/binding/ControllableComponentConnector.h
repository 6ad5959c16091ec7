#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class FileChooserTextEditor;

namespace kvoxControllableToolbox
{
class ParameterWidgetListener;
class TextEditorDesktopOverlay;

/** Binds widgets to parameters by component name: the names of the enclosing named
    components, each followed by ".", then the widget's own name form the parameter path;
    "name[i]" binds entry i of the parameter's value list (sliders and toggle buttons only).
    Each connection is one row that the connector can undo.

    Message thread only. Rows hold their components by juce::Component::SafePointer: a
    widget deleted before its row is removed is skipped (its listeners are still
    unregistered from the parameter and deleted). */
class ControllableComponentConnector : public virtual juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ControllableComponentConnector>;

    ControllableComponentConnector();
    ~ControllableComponentConnector() override;

    /** Connects every descendant of the component (not the component itself). */
    void connectComponentTree (kvoxControllableAPI::Controllable* controllable, juce::Component* component,
                               const juce::String& prefix = {});

    /** Connects one component by its name under the prefix. */
    void connectByName (kvoxControllableAPI::Controllable* controllable, juce::Component* component,
                        const juce::String& prefix = {});

    /** Asked first for every component (also without a parameter); true means the subclass
        handled it and no default binding is made. */
    virtual bool connectCustom (kvoxControllableAPI::Controllable* controllable, juce::Component* component,
                                juce::String prefix, kvoxControllableAPI::Parameter* parameter);

    /** Binds the parameter to the component by its widget type; nothing for a null parameter
        or an unsupported type. */
    void connect (kvoxControllableAPI::Parameter* parameter, juce::Component* component, int elementIndex);

    void connectSlider (kvoxControllableAPI::Parameter*, juce::Slider*, int elementIndex);
    void connectToggleButton (kvoxControllableAPI::Parameter*, juce::ToggleButton*, int elementIndex);
    void connectButton (kvoxControllableAPI::Parameter*, juce::Button*);
    void connectComboBox (kvoxControllableAPI::Parameter*, juce::ComboBox*);
    void connectLabel (kvoxControllableAPI::Parameter*, juce::Label*);
    void connectTextEditor (kvoxControllableAPI::Parameter*, juce::TextEditor*);

    /** Records a binding made by the caller (registers nothing); takes a reference to the parameter. */
    void addConnection (juce::Component* component, ParameterWidgetListener* widgetListener,
                        kvoxControllableAPI::Parameter* parameter,
                        kvoxControllableAPI::ParameterChangeListener* parameterListener,
                        bool ownsParameterListener, juce::MouseListener* mouseListener);

    /** Undoes one row; removeRow also takes it out of the list. */
    void removeConnection (int row, bool removeRow);

    /** Undoes and removes the first row of the component. */
    void disconnectComponent (juce::Component* component);

    /** Undoes every row and empties the list. Overlays stay. */
    void disconnectAll();

    int getNumConnections() const noexcept { return (int) rows.size(); }

    /** Gives every text editor below the root a desktop overlay (only when enabled). */
    void attachToTextEditors (juce::Component* root, bool enabled);

    /** Gives the text editor a desktop overlay, unless it is an overlay editor itself. */
    void attachTextEditorOverlay (juce::TextEditor* editor);

    int getNumOverlays() const noexcept { return overlays.size(); }
    TextEditorDesktopOverlay* getOverlay (int index) const noexcept { return overlays[index]; }

private:
    struct Row
    {
        juce::Component::SafePointer<juce::Component> component;
        ParameterWidgetListener* widgetListener = nullptr;
        kvoxControllableAPI::ParameterPtr parameter;
        kvoxControllableAPI::ParameterChangeListener* parameterListener = nullptr;
        juce::MouseListener* mouseListener = nullptr;
        bool ownsParameterListener = false;
    };

    void bindTextEditor (kvoxControllableAPI::Parameter*, juce::TextEditor*, juce::Component* recorded);
    void finish (kvoxControllableAPI::Parameter*, juce::Component*, ParameterWidgetListener*,
                 kvoxControllableAPI::ParameterChangeListener*, bool owns, juce::MouseListener*);

    std::vector<Row> rows;
    juce::OwnedArray<TextEditorDesktopOverlay> overlays;

    JUCE_DECLARE_NON_COPYABLE (ControllableComponentConnector)
};
} // namespace kvoxControllableToolbox
