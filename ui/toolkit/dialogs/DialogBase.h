#pragma once

#include "ui/toolkit/layout/LayoutRoot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelmar
{
/** The base of the toolkit's modal dialogs: Escape (when asked) and Ctrl+Q end the modal
    state with 0; Ctrl+Q also quits a running application. Callers enter the modal state
    themselves and read the result. Message thread only. */
class DialogBase : public juce::Component
{
public:
    explicit DialogBase (bool escapeCloses);

    /** Escape with escapeCloses: modal result 0. Ctrl+Q: modal result 0, then the dispatch
        loop is asked to stop when an application object exists (a plug-in or a test only
        closes). Other keys are not used. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The DialogBase among c and its parents that is the top-most active modal component,
        or null when none is. */
    static juce::Component* findActiveModalDialog (juce::Component* c);

    /** Ends the modal state of findActiveModalDialog (c), or else of c, with the result. */
    static void closeDialogOf (juce::Component* c, int result);

    bool getEscapeCloses() const noexcept { return escapeCloses; }

private:
    bool escapeCloses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogBase)
};

/** A question or message box: an upper-case headline, a message of one or more lines and a
    row of result buttons, laid out by markup over the whole dialog (its content block sits in
    the middle, 40 % of the width and at least 200 px wide). Each result button ends the modal
    state with its result, Escape with 0. The widgets are owned by the layout. Message thread
    only. */
class ChoiceDialog : public DialogBase, public juce::Button::Listener
{
public:
    ChoiceDialog (const juce::String& headline, const juce::String& message);
    ~ChoiceDialog() override;

    /** Adds a button showing the text whose click ends the dialog with the result; buttons
        sit side by side in the order they were added, 2 px apart. */
    void addResultButton (const juce::String& text, int result);

    /** addResultButton on a choice dialog; returns the component unchanged (and adds nothing)
        when it is no choice dialog, so calls can be chained. */
    static juce::Component* addButton (juce::Component* dialog, const juce::String& text, int result);

    /** A dialog with one button "OK" (result 1). */
    static std::unique_ptr<juce::Component> createMessageDialog (const juce::String& title, const juce::String& message);

    /** A dialog with two buttons: the first gives 1, the second 2. */
    static std::unique_ptr<juce::Component> createTwoButtonDialog (const juce::String& title, const juce::String& message,
                                                                   const juce::String& firstButton,
                                                                   const juce::String& secondButton);

    /** Ends the top-most modal dialog of the button's chain with the button's result (its
        component ID as a number; 0 when the ID is no number). */
    void buttonClicked (juce::Button* button) override;

    /** The layout's content root ("Content" with "Title", "Text" and "Buttons" below it). */
    Layout::Section* getContentRoot() { return layoutRoot.getContentRoot(); }

    static constexpr juce::uint32 backgroundColour = 0xFF292A2B;
    static constexpr juce::uint32 headlineColour = 0xFFDFDFDF;
    static constexpr juce::uint32 messageColour = 0xFFB9B9A4;
    static constexpr float headlineFontHeight = 18.0f;
    static constexpr float messageFontHeight = 16.0f;

private:
    Layout::LayoutRoot layoutRoot { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceDialog)
};

/** A new choice dialog without buttons, owned by the caller. */
std::unique_ptr<juce::Component> makeChoiceDialog (const juce::String& headline, const juce::String& message);

/** Ends the modal state of the window it watches (or of the top-most modal dialog around it)
    with 0 when its button is clicked. Holds the window weakly. */
class ExitModulStateButtonListener : public juce::Button::Listener
{
public:
    explicit ExitModulStateButtonListener (juce::Component& windowToClose) : window (&windowToClose) {}
    void buttonClicked (juce::Button*) override;

private:
    juce::WeakReference<juce::Component> window;
};

/** A titled modal window: a dark background, a header with the title and a close button
    (result 0), and a content section below. Message thread only. */
class DialogWindow : public DialogBase
{
public:
    static constexpr juce::uint32 backgroundColour = 0xFF292A2B;
    static constexpr juce::uint32 titleColour = 0xFFBFBBB0;

    DialogWindow (const juce::String& title, bool escapeCloses);
    ~DialogWindow() override;

    /** Puts the component into the content section (deleted with the window when owned). */
    void setContent (juce::Component* component, bool owned);

    Layout::Section* getContentRoot() { return layoutRoot.getContentRoot(); }

private:
    Layout::LayoutRoot layoutRoot { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogWindow)
};
} // namespace quelmar
