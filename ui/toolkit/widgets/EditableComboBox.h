#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelmar
{
class EditablePopupMenu;

/**
    A combo box whose popup is the toolkit's own list window (EditablePopupMenu) rather than the
    framework's menu: it opens just below the box, as wide as the box, and its height follows
    setPopupHeight. Listeners hear when the popup is about to show. Message thread only.
*/
class EditableComboBox : public juce::ComboBox
{
public:
    /** The drawing operations of the popup's parts; a look-and-feel implements them. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;

        /** The first button of an editable row: blue when on, grey when off. */
        virtual void drawPopupButtonA (juce::Graphics& g, juce::Button& button);

        /** The second button of an editable row: red when on, grey when off. */
        virtual void drawPopupButtonB (juce::Graphics& g, juce::Button& button);

        /** The background of a row of the popup. */
        virtual void drawPopupComponent (juce::Graphics& g, juce::Component& component);
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the message thread just before the popup is created. */
        virtual void popupAboutToShow (EditableComboBox*) {}
    };

    explicit EditableComboBox (const juce::String& name = {});
    ~EditableComboBox() override;

    /** The popup's total height including the box (the popup gets this minus the box's height);
        a negative value fits the popup to its items. 100 by default. */
    void setPopupHeight (int newHeight) { popupHeight = newHeight; }
    int getPopupHeight() const noexcept { return popupHeight; }

    /** The item ids whose rows may be edited. */
    void setEditableItemIds (const juce::Array<int>& ids) { editableItemIds = ids; }
    const juce::Array<int>& getEditableItemIds() const noexcept { return editableItemIds; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Opens the popup from a posted message; nothing while one is open. */
    void showPopup() override;

    /** The open popup, or null. */
    EditablePopupMenu* getPopup() const noexcept { return popup.get(); }

    /** The popup's height for the current items and setting (never negative). */
    int computePopupHeight (const EditablePopupMenu& menu) const;

private:
    void openPopup();
    void popupClosed (int result);

    int popupHeight = 100;
    juce::Array<int> editableItemIds;
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<EditablePopupMenu> popup;
    bool openPending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditableComboBox)
};

/**
    The popup list of an EditableComboBox: one row per item, drawn with the look-and-feel's
    EditableComboBox::LookAndFeelMethods. A click on a row ends its modal state with that item's
    index; a click elsewhere or Escape ends it with -1. Named "menu", like the framework's menu
    windows, so that look-and-feels see it as the box's open popup.
*/
class EditablePopupMenu : public juce::Component
{
public:
    EditablePopupMenu (EditableComboBox& box, juce::ListenerList<EditableComboBox::Listener>& listeners);
    ~EditablePopupMenu() override;

    /** The height of one row. */
    int getRowHeight() const;

    /** The height the popup adds to its rows (its top and bottom margins). */
    int getExtraHeight() const noexcept { return 2 * margin; }

    int getNumRows() const noexcept { return rows.size(); }
    /** The row of the item index, or null. */
    juce::Component* getRow (int index) const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    class Row;

    static constexpr int margin = 2;

    EditableComboBox& box;
    juce::ListenerList<EditableComboBox::Listener>& listeners;
    juce::OwnedArray<Row> rows;
};
} // namespace quelmar
