#pragma once

#include "library/model/VelorinLibraryItem.h"
#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FolderContainer;
class LibraryItemListBoxModel;

/**
    Repaints a component whenever a parameter changes; heard on the message thread. Holds the
    component weakly, so it may outlive it.
*/
class ParameterChangedComponentRizuzavoTrigger : public kvoxControllableAPI::ParameterChangeListener
{
public:
    ParameterChangedComponentRizuzavoTrigger (juce::WeakReference<juce::Component> componentToRepaint,
                                              kvoxControllableAPI::ParameterPtr parameterToWatch);
    ~ParameterChangedComponentRizuzavoTrigger() override;

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

private:
    juce::WeakReference<juce::Component> component;
    kvoxControllableAPI::ParameterPtr parameter;
};

/**
    One row of a browser column: an Inspire tick box for a sound bank's top folder (while the
    Inspire selection is on), the row text (name or alias) and an icon: play, or pause with an arc
    following playback for the auditioned sample, a chevron for folders, a square for user banks,
    a dot for user-bank samples. Clicks pass through to the list except on the tick box.

    Message thread only. Its timer reads the audition position without taking a lock.
*/
class LibraryItemRowComponent : public juce::Component, private juce::Timer
{
public:
    LibraryItemRowComponent (LibraryItemListBoxModel& owner, FolderContainer& folderContainer);
    ~LibraryItemRowComponent() override;

    /** Shows the model's item of the row. */
    void update (int newRow, bool isSelected);

    /** The font of a row's text in a text part of that height: the whole glyph, descenders
        included, stays inside the row. The column widths are measured in it too. */
    static juce::Font getTextFont (float textHeight);

    /** The width of a row (without a tick box) that shows the text whole beside its icon, at the
        row height. */
    static int getWidthShowing (const juce::String& text, int rowHeight);

    /** The rectangle of a part: 0 the tick box, 1 the text, 2 the icon. */
    juce::Rectangle<int> getPartBounds (int part) const;

    bool isInspireSelectionOn() const;

    void paint (juce::Graphics& g) override;
    /** Only the tick box takes clicks, and only while the Inspire selection is on. */
    bool hitTest (int x, int y) override;
    /** Toggles the row's sound bank in the working Inspire pool. */
    void mouseDown (const juce::MouseEvent& e) override;

    VelorinLibraryItem::Ptr getItem() const { return item; }
    const juce::String& getText() const noexcept { return text; }
    float getProgress() const noexcept { return progress; }
    int getRow() const noexcept { return row; }
    bool isSelected() const noexcept { return selected; }

    /** Polls the audition position every this many milliseconds. */
    static constexpr int pollIntervalMs = 66;
    static constexpr juce::uint32 textColour = 0xffb9b9a4;
    static constexpr juce::uint32 selectedTextColour = 0xff191919;
    static constexpr juce::uint32 playingIconColour = 0xffff5c00;
    static constexpr juce::uint32 iconColour = 0xffffffff;

    /** Polls once, as the timer does. */
    void pollProgress() { timerCallback(); }

private:
    void timerCallback() override;
    juce::String getPrelistenUrl() const;

    LibraryItemListBoxModel* model;
    FolderContainer* container;
    VelorinLibraryItem::Ptr item;
    float progress = 0.0f;
    int row = -1;
    bool selected = false;
    bool isSoundbankRow = false;
    juce::String text;
    kvoxControllableAPI::ParameterPtr sampleUrl;
    std::unique_ptr<ParameterChangedComponentRizuzavoTrigger> trigger;

    JUCE_DECLARE_NON_COPYABLE (LibraryItemRowComponent)
};
