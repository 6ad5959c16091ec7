#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/**
    The one step through which the main screen's code asks the user something or shows them
    something outside its own windows: warning boxes, popup menus and the file browser. The
    player uses the framework's synchronous forms; a test puts its own in place
    (ScopedUserInteraction) and answers as a user would, recording what was shown.
    Message thread only.
*/
class UserInteraction
{
public:
    virtual ~UserInteraction() = default;

    /** A modal box with the warning icon, the title, the message and one "OK" button. */
    virtual void showWarning (const juce::String& title, const juce::String& message);

    /** Shows the menu where the mouse is and returns the chosen item id (0 for none). */
    virtual int showMenu (const juce::PopupMenu& menu);

    /** Shows the menu modally as the options place it (attached to a button, or below an area of
        the screen) and returns the chosen item id (0 for none). The framework's menu runs the
        chosen item itself; a replacement answers and then runs it with performMenuItem. */
    virtual int showMenuWithOptions (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);

    /** Shows the menu as the options place it and returns at once; the callback gets the chosen
        item id (0 for none) later, on the message thread, after the menu has closed. The
        framework's menu runs the chosen item itself; a replacement answers and then runs it with
        performMenuItem before calling back. */
    virtual void showMenuAsync (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                std::function<void (int)> callback);

    /** Runs a chosen item the way the framework's menu does: its command through its command
        manager, else its action; nothing for 0 or an id not in the menu (sub-menus included). */
    static void performMenuItem (const juce::PopupMenu& menu, int itemId);

    /** Shows the file selected in the system's file browser. */
    virtual void revealFile (const juce::File& file);

    /** The step in use: the framework's unless a ScopedUserInteraction replaced it. */
    static UserInteraction& getCurrent();

private:
    friend class ScopedUserInteraction;
    static std::atomic<UserInteraction*> current;
};

/** Makes an interaction the current one for its lifetime. */
class ScopedUserInteraction
{
public:
    explicit ScopedUserInteraction (UserInteraction& interaction);
    ~ScopedUserInteraction();

private:
    UserInteraction* previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedUserInteraction)
};
