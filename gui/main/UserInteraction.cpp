/*
 * Sends warning boxes, popup menus and file reveals through one replaceable object: callers take
 * getCurrent() and call its virtual methods, whose bodies here go straight to JUCE. The shared
 * static pointer is null until a ScopedUserInteraction stores its object there, and null stands
 * for the built-in instance. Scopes nest like a stack, so they must end in the reverse order of
 * their creation.
 */
#include "gui/main/UserInteraction.h"

std::atomic<UserInteraction*> UserInteraction::current { nullptr };

void UserInteraction::showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message, "OK");
}

int UserInteraction::showMenu (const juce::PopupMenu& menu)
{
    auto shown = menu; // show is not const
    return shown.show();
}

int UserInteraction::showMenuWithOptions (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    auto shown = menu;
    return shown.showMenu (options);
}

void UserInteraction::showMenuAsync (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                     std::function<void (int)> callback)
{
    auto shown = menu;
    shown.showMenuAsync (options, std::move (callback));
}

void UserInteraction::performMenuItem (const juce::PopupMenu& menu, int itemId)
{
    if (itemId == 0)
        return;

    // The true makes the iterator descend into sub-menus, so a nested item is found as well.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();

        // An entry that opens a sub-menu is not runnable itself, even if its id matches.
        if (item.itemID != itemId || item.subMenu != nullptr)
            continue;

        if (item.commandManager != nullptr)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (itemId);
            info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
            // False invokes synchronously: the command has run before this returns.
            item.commandManager->invoke (info, false);
        }
        else if (item.action != nullptr)
        {
            item.action();
        }

        return;
    }
}

void UserInteraction::revealFile (const juce::File& file)
{
    file.revealToUser();
}

UserInteraction& UserInteraction::getCurrent()
{
    static UserInteraction framework;
    auto* replaced = current.load();
    return replaced != nullptr ? *replaced : framework;
}

ScopedUserInteraction::ScopedUserInteraction (UserInteraction& interaction)
    : previous (UserInteraction::current.exchange (&interaction))
{
}

ScopedUserInteraction::~ScopedUserInteraction()
{
    UserInteraction::current = previous;
}
