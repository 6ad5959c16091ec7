#pragma once

#include "downloader/app/ui/LoginView.h"

class App;

/** The orange "Set Folder" button of the first-run view; drawn as the sign-in button is, the
    same in every state. */
class SetBoundbankFolderButton : public LoginButton
{
public:
    using LoginButton::LoginButton;
};

/**
    The first-run view: asks the user to choose the sound-bank folder before anything else. Its
    button hands over to ViewController::chooseInitialSoundbankFolder, which replaces the view by
    the sign-in view once a folder is chosen. Message thread only.
*/
class WelcomeView : public juce::Component
{
public:
    explicit WelcomeView (App& app);
    ~WelcomeView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The dark margin around the panel on every side. */
    static constexpr int panelMargin = 71;

    juce::Label titleLabel { {}, "Select soundbank folder" };
    juce::Label textLabel { {},
                            "Please choose your soundbank folder by clicking the button below.\n\n"
                            "The Downloader will save all soundbanks in the selected folder.\n\n"
                            "You can change the folder any time later." };
    std::unique_ptr<SetBoundbankFolderButton> button;

private:
    App& app;
};
