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
