/*
 * Places, shows, drags and closes floating panels, and builds a dialog of text and result buttons
 * on top of them. show picks a position, attaches the panel to its parent or the desktop, starts
 * watching an anchor and then enters the modal state if asked. Keys, double clicks and result
 * buttons end that state through exitModalState, while a lost anchor or a dismissing outside click
 * goes through closeItself. The keepAfterDismiss flag decides who deletes the panel, so runModal
 * sets it before show reads it. Dialog keeps each result in its button's component ID and works
 * out its height anew at every layout.
 */
#include "ui/toolkit/dialogs/Panel.h"

#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"
#include "ui/toolkit/dialogs/PanelPainting.h"

namespace quelmar
{
Panel::Panel (juce::Rectangle<int> bounds, juce::ModalComponentManager::Callback* callback, bool dismissOnClickOutside,
              bool isModal, juce::Component* parent)
    : juce::Component ("Panel"),
      parentComponent (parent),
      shadow (juce::DropShadow (juce::Colour (shadowColour), shadowRadius, {})),
      modalCallback (callback),
      dismissOnOutsideClick (dismissOnClickOutside),
      modal (isModal),
      panelBounds (bounds)
{
    setBounds (bounds);
    setOpaque (false);
    shadow.setOwner (this);

    // A panel on the desktop has no parent component to inherit a look-and-feel from, so the given
    // parent's is set directly.
    if (parent != nullptr)
        setLookAndFeel (&parent->getLookAndFeel());
}

Panel::~Panel()
{
    // The anchor holds a plain listener pointer to this panel, so it must be removed before the
    // panel goes.
    stopWatchingAnchor();
    // From here on broughtToFront and mouseDrag do nothing, even if the teardown below triggers
    // them.
    closing = 1;
    setLookAndFeel (nullptr);
    shadow.setOwner (nullptr);

    // A callback never handed to the modal manager is still ours.
    delete modalCallback;
}

std::unique_ptr<Panel> Panel::create (juce::Rectangle<int> bounds, juce::ModalComponentManager::Callback* callback,
                                      bool dismissOnClickOutside, bool isModal, juce::Component* parent)
{
    return std::make_unique<Panel> (bounds, callback, dismissOnClickOutside, isModal, parent);
}

// The first match wins: area, parent, anchor, then the display under the mouse. With an area or a
// parent the size comes from the constructor's bounds; the other two keep the current size and
// move only the centre.
void Panel::show (juce::Rectangle<int> area)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    anchorComponent = getAnchorComponent();
    const int w = panelBounds.getWidth(), h = panelBounds.getHeight();
    auto* parent = parentComponent.get();

    if (! area.isEmpty())
    {
        // For a 300 x 300 panel over the area (100, 100, 400, 200), x is 100 + 200 - 150 = 150 and
        // y is 100 + 100 - 150 = 50.
        setBounds (area.getX() + area.getWidth() / 2 - w / 2, area.getY() + area.getHeight() / 2 - h / 2, w, h);
    }
    else if (parent != nullptr)
    {
        setBounds (parent->getWidth() / 2 - w / 2, parent->getHeight() / 2 - h / 2, w, h);
    }
    else if (auto* anchor = anchorComponent.get())
    {
        const auto anchorArea = anchor->getScreenBounds();
        setBounds (getBounds().withCentre (anchorArea.getCentre()));
    }
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (
                 juce::Desktop::getMousePosition()))
    {
        setBounds (getBounds().withCentre (display->userArea.getCentre()));
    }

    // setBounds lays out only when the size changes, so a mere move would leave the layout
    // untouched.
    resized();

    if (parent != nullptr)
    {
        setVisible (true);
        parent->addChildComponent (this);
        setAlwaysOnTop (true);
    }
    else
    {
        addToDesktop (0);
    }

    // This fallback comes after placement: the first desktop component is watched, but the panel
    // is not centred on it.
    if (anchorComponent.get() == nullptr)
        anchorComponent = juce::Desktop::getInstance().getComponent (0);

    // The first desktop component may be this very panel, which must not watch itself; then
    // nothing is watched.
    if (auto* anchor = anchorComponent.get(); anchor != nullptr && anchor != this)
        anchor->addComponentListener (this);
    else
        anchorComponent = nullptr;

    if (modal)
    {
        // The pointer is cleared as it is handed over, so the destructor does not delete a
        // callback the modal manager owns. enterModalState also makes the panel visible, which the
        // other branch does by hand.
        auto* callback = std::exchange (modalCallback, nullptr);
        enterModalState (true, callback, ! keepAfterDismiss);
        toFront (true);
    }
    else
    {
        toFront (true);
        setVisible (true);
    }

    // Inside a plug-in the host's windows belong to someone else and could cover the panel.
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        setAlwaysOnTop (true);
}

void Panel::showOnMessageThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        show ({});
        return;
    }

    // Waiting here for the message thread would deadlock whenever that thread waits for us.
    juce::Component::SafePointer<Panel> panel (this);
    juce::MessageManager::callAsync ([panel] {
        // If the panel was deleted before the message arrives, nothing is shown.
        if (auto* p = panel.getComponent())
            p->show ({});
    });
}

int Panel::runModal (juce::Rectangle<int> area)
{
    // Must come before show, which passes the inverse to the modal manager as its permission to
    // delete. Otherwise both the manager and the caller would delete the panel.
    keepAfterDismiss = true;
    show (area);
    runModalLoop();
    // The stored result is returned, not the loop's own value, so a button has to store its result
    // before it ends the modal state. Escape leaves it at 0.
    return getResult();
}

void Panel::dismissModalComponent (juce::Component* component)
{
    if (component != nullptr)
        component->exitModalState (0);
}

void Panel::mouseDown (const juce::MouseEvent& e)
{
    // The grab point is kept in panel coordinates, so the same spot stays under the mouse during
    // the drag.
    dragStartPosition = e.getEventRelativeTo (this).position.roundToInt();
}

void Panel::mouseDrag (const juce::MouseEvent& e)
{
    if (closing != 0)
        return;

    // The parent is used as the limit only while the panel really is its child; otherwise the drag
    // works in screen coordinates.
    if (auto* parent = parentComponent.get(); parent != nullptr && parent == getParentComponent())
    {
        const auto p = e.getEventRelativeTo (parent).position.roundToInt();
        const int w = getWidth(), h = getHeight();
        // With a parent 800 wide, a panel 300 wide, a grab at 50 and the mouse at 700, x would be
        // 650 and is limited to 500. A panel larger than its parent goes to 0 and shrinks to the
        // parent's size.
        setBounds (juce::jlimit (0, juce::jmax (parent->getWidth() - w, 0), p.x - dragStartPosition.x),
                   juce::jlimit (0, juce::jmax (parent->getHeight() - h, 0), p.y - dragStartPosition.y),
                   juce::jmin (w, parent->getWidth()), juce::jmin (h, parent->getHeight()));
    }
    else
    {
        setTopLeftPosition (e.getScreenPosition() - dragStartPosition);
    }
}

void Panel::mouseDoubleClick (const juce::MouseEvent&)
{
    if (closeOnDoubleClick)
        exitModalState (0);
}

void Panel::paint (juce::Graphics& g)
{
    paintPanelBackground (g, *this);
}

bool Panel::keyPressed (const juce::KeyPress& key)
{
    // A panel that is not modal ignores Escape but still consumes it.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && modal)
        exitModalState (0);

    // Nothing reaches the components behind the panel.
    return true;
}

void Panel::broughtToFront()
{
    if (closing == 0)
        resized();
}

void Panel::inputAttemptWhenModal()
{
    if (dismissOnOutsideClick)
    {
        closeItself();
        return;
    }

    // Only the topmost modal component comes forward; a panel with a dialog open above it must not
    // cover that dialog.
    if (juce::ModalComponentManager::getInstance()->getModalComponent (0) == this)
        toFront (true);
}

void Panel::componentVisibilityChanged (juce::Component& c)
{
    if (&c != anchorComponent.get())
        return;

    const auto* parent = c.getParentComponent();
    const auto* peer = c.getPeer();

    // The anchor counts as gone when it is hidden, when its parent is not showing or when its
    // window is minimised.
    if (! c.isVisible() || (parent != nullptr && ! parent->isShowing()) || (peer != nullptr && peer->isMinimised()))
        closeItself();
}

void Panel::componentBeingDeleted (juce::Component& c)
{
    if (&c == anchorComponent.get())
        closeItself();
}

// Can be called repeatedly: the weak reference is null after the first call or once the anchor has
// been deleted, and the removal is then skipped.
void Panel::stopWatchingAnchor()
{
    if (auto* anchor = anchorComponent.get())
        anchor->removeComponentListener (this);

    anchorComponent = nullptr;
}

void Panel::closeItself()
{
    // Done first, so that further events from the anchor cannot lead back here.
    stopWatchingAnchor();

    if (closing != 0)
        return;

    // A panel run by runModal belongs to its caller: it only ends its modal state.
    if (keepAfterDismiss)
    {
        exitModalState (0);
        return;
    }

    // Set before the deletion is posted, so a second outside click in the meantime does not post
    // another.
    closing = 1;
    deleteComponentAsync (this);
}

//==============================================================================
namespace
{
const juce::String fontName ("Roboto");
constexpr float titleFontHeight = 18.0f, messageFontHeight = 15.0f;
constexpr int marginX = 20, marginY = 10, defaultWidth = 200, buttonRowHeight = 21, minButtonWidth = 60, buttonPadding = 10;
constexpr float unlimitedHeight = 10000000.0f, preferredMaxWidth = 1000.0f;

juce::Font lightFont (float height)
{
    return juce::Font (fontName, "Light", height);
}
} // namespace

// Starts at 200 x 100, modal and not dismissed by outside clicks. Setting the preferred bounds at
// the end triggers the first layout, which then fits the height to the text.
Dialog::Dialog (const juce::String& titleText, const juce::String& messageText, int dialogKind, juce::Component* parent)
    : Panel ({ 0, 0, 200, 100 }, nullptr, false, true, parent), kind (dialogKind)
{
    setName ("Dialog");
    title.setJustification (juce::Justification::centredTop);
    title.append (titleText, lightFont (titleFontHeight), juce::Colour (titleColour));

    if (messageText.isNotEmpty())
    {
        message.setJustification (juce::Justification::centred);
        message.append (messageText, lightFont (messageFontHeight), juce::Colour (messageColour));
    }

    setBounds (getPreferredBounds());
}

Dialog::~Dialog()
{
    // The buttons are destroyed after this body, so they must let go of the listener first.
    for (auto* b : buttons)
        b->removeListener (this);
}

juce::TextButton* Dialog::addButton (const juce::String& text, int resultValue)
{
    auto* button = buttons.add (new juce::TextButton (text));
    // The ID is the only place the result is kept; findButton, getLowestResult and buttonClicked
    // read it back as a number.
    button->setComponentID (juce::String (resultValue));
    button->addListener (this);
    button->setColour (juce::TextButton::textColourOffId, juce::Colour (buttonTextColour));
    addAndMakeVisible (button);
    // Each new button changes how the row is divided, so all of them are placed again.
    resized();
    return button;
}

void Dialog::setContent (juce::Component* component)
{
    content.reset (component);

    if (component == nullptr)
        return;

    // The size must be settled before getPreferredBounds reads it. In a dialog 240 wide, content
    // without a width gets 120.
    component->setSize (component->getWidth() > 0 ? component->getWidth() : getWidth() / 2,
                        component->getHeight() > 0 ? component->getHeight() : getHeight() / 2);
    component->setVisible (true);
    addChildComponent (component);
    setBounds (getPreferredBounds());
}

// Short text gives the minimum width of 200, so a dialog 100 high yields 240 x 120 at (-20, -10).
// That position lasts only until show places the dialog.
juce::Rectangle<int> Dialog::getPreferredBounds()
{
    int width = 0, height = 0;

    if (content != nullptr)
    {
        width = juce::jmax (getWidth(), content->getWidth());
        height = juce::jmax (getHeight(), content->getHeight());
    }
    else
    {
        juce::AttributedString text;
        // The message is measured in the larger title font too, which leaves some slack in the
        // width. Lines wrap at 1000.
        text.append (title.getText() + "\n" + message.getText(), lightFont (titleFontHeight));
        juce::TextLayout layout;
        layout.createLayout (text, preferredMaxWidth, unlimitedHeight);

        juce::Rectangle<float> lines;
        for (int i = 0; i < layout.getNumLines(); ++i)
            lines = i == 0 ? layout.getLine (i).getLineBounds() : lines.getUnion (layout.getLine (i).getLineBounds());

        width = juce::jmax (defaultWidth, (int) lines.getWidth());
        height = getHeight();
    }

    return { -marginX, -marginY, width + 2 * marginX, height + 2 * marginY };
}

juce::TextButton* Dialog::findButton (int resultValue)
{
    for (auto* b : buttons)
        if (b->getComponentID().getIntValue() == resultValue)
            return b;
    return nullptr;
}

int Dialog::getLowestResult()
{
    if (buttons.isEmpty())
        return -1;

    int lowest = std::numeric_limits<int>::max();
    for (auto* b : buttons)
        lowest = juce::jmin (lowest, b->getComponentID().getIntValue());
    return lowest;
}

// The value goes two ways: into the field for the caller of runModal, and to the modal manager for
// its callbacks.
void Dialog::setResultAndClose (int value)
{
    result = value;
    exitModalState (value);
}

void Dialog::buttonClicked (juce::Button* button)
{
    result = button->getComponentID().getIntValue();
    exitModalState (result);
}

void Dialog::showMessage (const juce::String& titleText, const juce::String& messageText, int dialogKind,
                          juce::Component* parent)
{
    // The texts are captured by value, because a posted call runs after the caller's strings may
    // be gone.
    const auto make = [=] (juce::Component* parentToUse) {
        // No owner is kept here: the dialog is modal and not run by runModal, so the modal manager
        // deletes it on dismissal.
        auto* dialog = new Dialog (titleText, messageText, dialogKind, parentToUse);

        // Kinds 0 and 2 (information, error) get a button; others close by Escape only.
        if (dialogKind == 0 || dialogKind == 2)
            dialog->addButton ("OK", 1);

        dialog->showOnMessageThread();
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        make (parent);
        return;
    }

    // Components are made on the message thread only; the parent may be gone by then.
    juce::Component::SafePointer<juce::Component> safeParent (parent);
    // Tells "no parent was given", which still shows the dialog on the desktop, from "the parent
    // was deleted meanwhile", which drops it.
    const bool hadParent = parent != nullptr;
    juce::MessageManager::callAsync ([make, safeParent, hadParent] {
        if (hadParent && safeParent == nullptr)
            return;
        make (safeParent.getComponent());
    });
}

void Dialog::parentHierarchyChanged()
{
    // The button with the lowest result is brought forward and asks for the focus: with "Open
    // website" (1) and "Cancel" (0) that is "Cancel".
    const auto id = juce::String (getLowestResult());

    for (auto* child : getChildren())
    {
        if (child->getComponentID() == id)
        {
            child->toFront (true);
            // toFront reorders the very list being iterated, so the loop must end here.
            break;
        }
    }
}

// Runs in a fixed order: the button row is cut off the bottom, the texts are laid out in the width
// that is left, the content is placed, and the height is then derived from all of them.
void Dialog::resized()
{
    const int w = getWidth(), h = getHeight();
    auto inner = juce::Rectangle<int> (marginX, marginY, juce::jmax (w - 2 * marginX, 0), juce::jmax (h - 2 * marginY, 0));
    const int rowHeight = juce::jmin (buttonRowHeight, inner.getHeight());
    const auto row = inner.removeFromBottom (rowHeight);

    if (! buttons.isEmpty())
    {
        int widest = minButtonWidth;
        // All buttons share the width of the widest one.
        for (auto* b : buttons)
            widest = juce::jmax (widest, getLookAndFeel().getTextButtonWidthToFitText (*b, rowHeight));
        const int buttonWidth = widest - buttonPadding;

        // Two buttons in a row 200 wide at x 20 get slices of 100. At the minimum width each
        // button is 60 - 10 = 50 wide, and they start at 45 and 145.
        const int sliceWidth = juce::roundToInt ((double) row.getWidth() / buttons.size());
        for (int i = 0; i < buttons.size(); ++i)
        {
            const int sliceX = row.getX() + i * sliceWidth;
            // Rounding can overshoot: three slices of 67 make 201 in a row of 200, so the last is
            // cut to 66.
            const int slice = juce::jmax (0, juce::jmin (sliceWidth, row.getRight() - sliceX));
            buttons[i]->setBounds (sliceX + (slice - (buttonWidth + buttonPadding)) / 2 + buttonPadding / 2, row.getY(),
                                   buttonWidth, rowHeight);
        }
    }

    textArea = inner;
    messageLayout.createLayout (message, (float) inner.getWidth(), unlimitedHeight);
    repaint();

    const int iconWidth = dialogIconWidth (*this);
    titleLayout.createLayout (title, (float) juce::jmax (w - 2 * marginX - iconWidth / 2 - 3, 0), unlimitedHeight);

    int contentHeight = 0;
    if (content != nullptr)
    {
        contentHeight = content->getHeight();
        // Leaves 10 pixels above the button row: in a text area 100 high, content 50 high starts
        // at 10 + (100 - 60) = 50 and ends at 100, with the area ending at 110. Content that does
        // not fit starts at the top margin.
        content->setBounds (marginX, marginY + (textArea.getHeight() - juce::jmin (textArea.getHeight(), contentHeight + 10)),
                            content->getWidth(), contentHeight);
    }

    const int fitHeight = (int) titleLayout.getHeight() + (int) messageLayout.getHeight() + 30 + contentHeight;

    // A title of 20 and a message of 40 give 90, so the dialog becomes 130 high, limited by the
    // display. A changed size calls resized again from inside setBounds; this settles once the
    // size comes out the same. Without a display the bounds stay as they are.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (getPosition()))
        setBounds (getX(), getY(), juce::jmin (w, display->userArea.getWidth()),
                   juce::jmin (fitHeight + 40, display->userArea.getHeight()));
}

void Dialog::paint (juce::Graphics& g)
{
    paintPanelBackground (g, *this);
    const auto titleArea = paintDialogHeader (g, *this, title);

    if (buttons.isEmpty())
        return;

    // The message is drawn between the header and the top of the button row; the height is kept
    // from going negative when the header reaches into the row.
    const float top = titleArea.getBottom();
    messageLayout.draw (g, { 0.0f, top, (float) getWidth(), juce::jmax ((float) buttons[0]->getY() - top, 0.0f) });
}
} // namespace quelmar
