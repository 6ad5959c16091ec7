#pragma once

#include "downloader/app/controllers/LoginController.h"
#include "downloader/app/ui/MainWindowParts.h"

class App;

/**
    The strip at the top of the main window: the logo and the program's name always; while
    someone is signed in also the account name, a "?" button with the help menu, a gear button
    with the options menu and "Logout". Menus open as the main window's popup panel. Message
    thread only.
*/
class Header : public juce::Component,
               public LoginController::Listener
{
public:
    /** Builds everything (only the title visible) and listens to the login controller. */
    explicit Header (App& app);
    ~Header() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the user name and the four controls. */
    void loggedIn() override;
    /** Hides them again (the name stays in the label until the next sign-in). */
    void loggedOut() override;

    /** The gear's menu, 210 × 75 at the gear: "Show License Agreement", "About Orvane Downloader". */
    void showOptionsMenu();
    /** The "?" menu, 150 × 75 at the button: "Video Tutorials", "FAQ". */
    void showHelpMenu();

    /** The publisher's pages the help menu opens. */
    static juce::URL tutorialsPage();
    static juce::URL faqPage();

    CustomLabel titleLabel;
    CustomLabel userLabel;
    juce::TextButton logoutButton { "Logout" };
    std::unique_ptr<juce::Drawable> logo;
    juce::TextButton helpButton { "?" };
    juce::DrawableButton optionsButton { "Options Button", juce::DrawableButton::ImageOnButtonBackground };
    ColouredBox separators[4] { ColouredBox (DownloaderColours::backdrop), ColouredBox (DownloaderColours::backdrop),
                                ColouredBox (DownloaderColours::backdrop), ColouredBox (DownloaderColours::backdrop) };
    /** Shown only while someone is signed in: the user name, "Logout", "?", the gear and the separators. */
    std::vector<juce::Component*> signedInComponents;

    static constexpr int optionsMenuWidth = 210;
    static constexpr int helpMenuWidth = 150;

private:
    /** Hands a two-button popup to the main component, anchored at the button. */
    void showMenu (int width, juce::Component& anchor, const juce::String& first, std::function<void()> firstAction,
                   const juce::String& second, std::function<void()> secondAction);

    App& app;

    JUCE_DECLARE_NON_COPYABLE (Header)
};
