#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class App;

/** An address on the publisher's web site (https, a build setting) with the path, e.g. "/en/login". */
juce::URL publisherPage (const juce::String& path);

/** The orange sign-in button: a rounded accent block with white text. Hover and press look the same. */
class LoginButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** The font the text is drawn in at that height: half of it, raised to legible capitals. */
    static juce::Font fontFor (int height);
    /** The width at which the text fits on one line between the side indents at that height. */
    int getFittingWidth (int height) const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** A toggle drawn as text: "[x] label", the "x" in the accent colour while on and invisible while
    off, so the brackets and the label never move. */
class CheckboxButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** The font of the line: the hint's 14, raised to legible capitals. */
    static juce::Font font();
    /** The width the whole line "[x] " + text takes in that font. */
    float getLineWidth() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

/** A web link drawn in its own font, whatever the component's height, centred on one line;
    otherwise a juce::HyperlinkButton (its address as tooltip, opened in the web browser). */
class LinkButton : public juce::HyperlinkButton
{
public:
    LinkButton (const juce::String& linkText, const juce::URL& address, const juce::Font& linkFont);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const juce::Font font;
};

/**
    The sign-in form: e-mail, password, "Stay logged in", the Login button, a "Forgot password?"
    link and a line with a link to create an account. The return key in either field and the
    button sign in with the fields exactly as they are; what follows is up to the sign-in's
    listeners. The e-mail starts as the last login name. Message thread only.
*/
class LoginView : public juce::Component
{
public:
    explicit LoginView (App& app);
    ~LoginView() override;

    /** Signs in with the two texts and the toggle as they are. */
    void performLogin();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The dark margin around the panel on every side. */
    static constexpr int panelMargin = 71;

    juce::Label titleLabel { {}, "Login" };
    juce::Label emailLabel { {}, "Email" };
    juce::Label passwordLabel { {}, "Password" };
    juce::TextEditor emailEditor;
    juce::TextEditor passwordEditor { {}, '*' };
    std::unique_ptr<CheckboxButton> stayLoggedInButton;
    std::unique_ptr<LoginButton> loginButton;
    LinkButton forgotPasswordLink;
    juce::Label accountHintLabel { {}, "If you don't have an account yet, please click " };
    juce::Label accountHintEndLabel { {}, " to create one." };
    LinkButton createAccountLink;

private:
    App& app;
};

/** Shown while a sign-in runs and the product list loads: a title, "Loading" and a progress bar. */
class LoginLoadingView : public juce::Component
{
public:
    LoginLoadingView();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** 0 to 1; the bar shows it. Message thread. */
    double progress = 0.0;

    juce::Label titleLabel { {}, "Login" };
    juce::Label textLabel { {}, "Loading" };
    juce::ProgressBar progressBar { progress };
};
