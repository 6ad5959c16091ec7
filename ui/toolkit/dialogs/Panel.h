#pragma once

#include "ui/toolkit/widgets/DropShadowFX.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelmar
{
/** A floating panel of fixed size with a drop shadow: shown centred over an area, its parent,
    an anchor component or the display under the mouse, optionally modal; dragged by its
    background (inside its parent when it has one); closed by Escape (modal only), a double
    click (when asked) or a click outside (when asked). It swallows every key.

    A panel whose anchor disappears, or that is dismissed by an outside click, deletes itself
    through a posted message, never from inside the callback that noticed it; a panel run by
    runModal (owned by its caller) only ends its modal state instead. Message thread only,
    except showOnMessageThread. */
class Panel : public juce::Component, public juce::ComponentListener
{
public:
    static constexpr juce::uint32 shadowColour = 0x90000000;
    static constexpr int shadowRadius = 4;

    Panel (juce::Rectangle<int> bounds, juce::ModalComponentManager::Callback* modalCallback, bool dismissOnOutsideClick,
           bool modal, juce::Component* parent);
    ~Panel() override;

    /** A new panel owned by the caller. */
    static std::unique_ptr<Panel> create (juce::Rectangle<int> bounds, juce::ModalComponentManager::Callback* modalCallback,
                                          bool dismissOnOutsideClick, bool modal, juce::Component* parent);

    /** Places and shows the panel; an area of zero width or height counts as none. A modal
        panel not run by runModal is deleted by the modal manager when dismissed. */
    void show (juce::Rectangle<int> area);

    /** show with no area, from any thread: on the message thread at once; elsewhere the show is
        posted (the panel held weakly) and the call returns without waiting, so a message thread
        that waits for the caller cannot deadlock. */
    void showOnMessageThread();

    /** Shows the panel modally, runs its modal loop and returns its result; the caller owns
        and deletes the panel afterwards. */
    int runModal (juce::Rectangle<int> area);

    /** The component to centre on and watch when there is no parent and no area. */
    virtual juce::Component* getAnchorComponent() { return nullptr; }

    /** The value the panel was closed with (0 until one is set). */
    virtual int getResult() { return result; }

    /** Ends the component's modal state with 0. */
    static void dismissModalComponent (juce::Component* component);

    void setCloseOnDoubleClick (bool shouldClose) noexcept { closeOnDoubleClick = shouldClose; }
    bool isClosing() const noexcept { return closing != 0; }
    bool isModalPanel() const noexcept { return modal; }
    juce::Component* getParentForPanel() const noexcept { return parentComponent.get(); }
    DropShadowFX& getShadow() noexcept { return shadow; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void broughtToFront() override;
    bool canModalEventBeSentToComponent (const juce::Component*) override { return false; }
    void inputAttemptWhenModal() override;

    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

protected:
    int result = 0;

private:
    void stopWatchingAnchor();
    void closeItself();

    juce::WeakReference<juce::Component> parentComponent;
    DropShadowFX shadow;
    juce::ModalComponentManager::Callback* modalCallback = nullptr;
    bool dismissOnOutsideClick = false;
    bool modal = false;
    bool keepAfterDismiss = false;
    bool closeOnDoubleClick = false;
    juce::Point<int> dragStartPosition;
    juce::Rectangle<int> panelBounds;
    juce::WeakReference<juce::Component> anchorComponent;
    int closing = 0;

    JUCE_DECLARE_NON_COPYABLE (Panel)
};

/** A panel with a title, an optional message, an optional content component and a row of
    result buttons, sized to fit its text. Closed by a button (its result), Escape (0) or the
    modal manager. Message thread only, except showMessage. */
class Dialog : public Panel, public juce::Button::Listener
{
public:
    static constexpr juce::uint32 titleColour = 0xFFF1F1F1;
    static constexpr juce::uint32 messageColour = 0xFFCDCDCD;
    static constexpr juce::uint32 buttonTextColour = 0xFFF1F1F1;

    /** kind 0, 1, 2: information, warning, error icon; other values show none. */
    Dialog (const juce::String& title, const juce::String& message, int kind, juce::Component* parent);
    ~Dialog() override;

    /** Adds a result button (its result as component ID) at the end of the row. */
    juce::TextButton* addButton (const juce::String& text, int result);

    /** Takes the component over (replacing a previous one) and shows it above the buttons; a
        width or height of 0 or less becomes half the dialog's. */
    void setContent (juce::Component* component);
    juce::Component* getContent() const noexcept { return content.get(); }

    /** The bounds that fit the title and message (or the content), with the dialog's margins. */
    juce::Rectangle<int> getPreferredBounds();

    /** The first button with that result, or null. */
    juce::TextButton* findButton (int result);

    /** The smallest result among the buttons; -1 without buttons. */
    int getLowestResult();

    /** Stores the value and ends the modal state with it. */
    void setResultAndClose (int value);

    virtual juce::TextLayout& getMessageLayout() { return messageLayout; }

    int getKind() const noexcept { return kind; }
    const juce::AttributedString& getTitle() const noexcept { return title; }
    const juce::AttributedString& getMessage() const noexcept { return message; }
    int getNumButtons() const noexcept { return buttons.size(); }
    juce::TextButton* getButton (int index) const noexcept { return buttons[index]; }
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }

    /** A modal message box with "OK" (1) for kinds 0 and 2 (none for others), shown with
        showOnMessageThread and deleted when dismissed. From another thread the whole dialog is
        made and shown later on the message thread (the parent held weakly); the call returns
        at once. */
    static void showMessage (const juce::String& title, const juce::String& message, int kind, juce::Component* parent);

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    juce::AttributedString title, message;
    juce::TextLayout messageLayout, titleLayout;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::Rectangle<int> textArea;
    int kind;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE (Dialog)
};
} // namespace quelmar
