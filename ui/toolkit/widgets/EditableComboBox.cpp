/*
 * Shows the combo box's items in a separate desktop window. showPopup only posts a message;
 * openPopup then tells the listeners, builds the list with one row per item, places it under the
 * box and makes it modal. Clicking a row, clicking elsewhere or pressing Escape ends the modal
 * state with an item index or -1. That number reaches popupClosed, which destroys the list and
 * selects the item.
 */
#include "ui/toolkit/widgets/EditableComboBox.h"

#include "settings/LegibleText.h"

namespace quelmar
{
namespace
{
EditableComboBox::LookAndFeelMethods& methodsOf (juce::Component& component)
{
    // Shared fallback for a look-and-feel that does not implement the interface, so callers get a
    // usable reference either way.
    static EditableComboBox::LookAndFeelMethods defaults;

    if (auto* methods = dynamic_cast<EditableComboBox::LookAndFeelMethods*> (&component.getLookAndFeel()))
        return *methods;

    return defaults;
}
} // namespace

void EditableComboBox::LookAndFeelMethods::drawPopupButtonA (juce::Graphics& g, juce::Button& button)
{
    g.fillAll (juce::Colour (button.getToggleState() ? 0xFF0000FF : 0xFF808080));
}

void EditableComboBox::LookAndFeelMethods::drawPopupButtonB (juce::Graphics& g, juce::Button& button)
{
    g.fillAll (juce::Colour (button.getToggleState() ? 0xFFFF0000 : 0xFF808080));
}

void EditableComboBox::LookAndFeelMethods::drawPopupComponent (juce::Graphics& g, juce::Component&)
{
    g.fillAll (juce::Colour (0xFFFF0000));
}

//==============================================================================
/** One item of the popup: its row background (while the pointer is over the list) and its text. */
class EditablePopupMenu::Row : public juce::Component
{
public:
    Row (EditablePopupMenu& owner, int index, const juce::String& text) : menu (owner), itemIndex (index), itemText (text)
    {
        // paint depends on the pointer's position, so the row must repaint when the pointer enters
        // or leaves.
        setRepaintsOnMouseActivity (true);
    }

    void paint (juce::Graphics& g) override
    {
        if (isMouseOver (true))
            methodsOf (*this).drawPopupComponent (g, *this);

        g.setColour (menu.box.findColour (juce::ComboBox::textColourId));
        // The text scales with the row: a 20 px row gets a 14 px font.
        g.setFont (juce::Font ((float) getHeight() * 0.7f));
        drawTextLine (g, itemText, getLocalBounds().reduced (4, 0), juce::Justification::centredLeft, true);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // The row pressed also receives the release, so dragging off it before letting go chooses
        // nothing and leaves the popup open.
        if (getLocalBounds().contains (e.getPosition()))
            menu.exitModalState (itemIndex);
    }

private:
    EditablePopupMenu& menu;
    const int itemIndex;
    const juce::String itemText;
};

//==============================================================================
EditablePopupMenu::EditablePopupMenu (EditableComboBox& comboBox, juce::ListenerList<EditableComboBox::Listener>& l)
    : box (comboBox), listeners (l)
{
    setName ("menu");

    // Rows copy the item texts once, so later changes to the box's items do not reach an open
    // popup.
    for (int i = 0; i < box.getNumItems(); ++i)
        addAndMakeVisible (rows.add (new Row (*this, i, box.getItemText (i))));
}

EditablePopupMenu::~EditablePopupMenu() = default;

juce::Component* EditablePopupMenu::getRow (int index) const noexcept
{
    return rows[index];
}

int EditablePopupMenu::getRowHeight() const
{
    return juce::jmax (16, box.getHeight());
}

void EditablePopupMenu::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void EditablePopupMenu::resized()
{
    const auto rowHeight = getRowHeight();

    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, margin + i * rowHeight, getWidth(), rowHeight);
}

void EditablePopupMenu::inputAttemptWhenModal()
{
    exitModalState (-1);
}

bool EditablePopupMenu::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        exitModalState (-1);
        return true;
    }

    return false;
}

//==============================================================================
EditableComboBox::EditableComboBox (const juce::String& name) : juce::ComboBox (name) {}

EditableComboBox::~EditableComboBox()
{
    popup.reset();
}

void EditableComboBox::showPopup()
{
    // openPending covers the time between posting and opening, when popup is still null and a
    // second call would post again.
    if (popup != nullptr || openPending)
        return;

    openPending = true;
    // The box may be deleted before the message runs; the weak reference then makes it do nothing.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<EditableComboBox> (this)] {
        if (auto* self = weak.get())
            self->openPopup();
    });
}

int EditableComboBox::computePopupHeight (const EditablePopupMenu& menu) const
{
    // The fitted height leaves a few pixels below the last row.
    constexpr int fittedSlack = 5;
    // Three items in a 20 px box need 3 * 20 + 4 + 5 = 69 px when fitted; a setting of 100 gives
    // 100 - 20 = 80 px whatever the item count.
    const auto h = popupHeight < 0 ? getNumItems() * menu.getRowHeight() + menu.getExtraHeight() + fittedSlack
                                   : popupHeight - getHeight();
    return juce::jmax (0, h);
}

void EditableComboBox::openPopup()
{
    // The list is built after the listeners return, so it includes items they add here.
    openPending = false;
    // g++ 12 takes the list's on-stack iterator bookkeeping for a dangling pointer.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([this] (Listener& l) { l.popupAboutToShow (this); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    popup = std::make_unique<EditablePopupMenu> (*this, listeners);
    auto& menu = *popup;
    auto& look = getLookAndFeel();
    menu.setWantsKeyboardFocus (false);
    menu.setMouseClickGrabsKeyboardFocus (false);
    menu.setAlwaysOnTop (true);
    menu.setLookAndFeel (&look);
    // An opaque component must fill its whole area, which paint does only with a background colour
    // of full alpha.
    menu.setOpaque (look.findColour (juce::PopupMenu::backgroundColourId).getAlpha() == 255);

    const auto screen = getScreenPosition();
    menu.setBounds (screen.x, screen.y + getHeight(), getWidth(), computePopupHeight (menu));
    menu.addToDesktop (look.getMenuWindowFlags() | juce::ComponentPeer::windowIsTemporary);
    menu.setVisible (true);
    // The last argument stays false because the popup member owns the menu and popupClosed deletes
    // it.
    menu.enterModalState (false, juce::ModalCallbackFunction::create ([weak = juce::WeakReference<EditableComboBox> (this)] (int result) {
                              if (auto* self = weak.get())
                                  self->popupClosed (result);
                          }),
                          false);
    menu.toFront (false);
    menu.toFront (true);
}

void EditableComboBox::popupClosed (int result)
{
    popup.reset();
    hidePopup();

    // Dismissal passes -1 and keeps the selection; otherwise the row index is turned into the
    // item's id.
    if (result >= 0)
        setSelectedId (getItemId (result), juce::sendNotificationAsync);
}
} // namespace quelmar
