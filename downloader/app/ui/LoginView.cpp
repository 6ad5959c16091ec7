#include "downloader/app/ui/LoginView.h"

#include "downloader/app/App.h"
#include "downloader/app/ui/OrvaneDownloaderLookAndFeel.h"

#ifndef VELORIN_PUBLISHER_SITE_URL
 #error "VELORIN_PUBLISHER_SITE_URL must name the publisher's https web site"
#endif

namespace
{
constexpr float hintFontHeight = 14.0f;
/** The joints of the account line overlap by this much, so the three pieces read as one line. */
constexpr float accountLineOverlap = 3.0f;
/** The form's own size: the fields, links and buttons sit in a block of this width. */
constexpr float formWidth = 400.0f, formMinimumHeight = 150.0f;
constexpr float rowHeight = 30.0f, labelWidth = 100.0f;

juce::Rectangle<int> panelBounds (const juce::Component& view)
{
    // Never below 0 wide or high: a small view keeps only its backdrop.
    return view.getLocalBounds().reduced (LoginView::panelMargin);
}

void paintBackdropAndPanel (juce::Graphics& g, const juce::Component& view)
{
    g.fillAll (juce::Colour (DownloaderColours::backdrop));
    g.setColour (juce::Colour (DownloaderColours::panel));
    g.fillRect (panelBounds (view));
}

juce::FlexItem spacer (float grow) { return juce::FlexItem().withFlex (grow); }
juce::FlexItem fixed (float width, float height) { return juce::FlexItem (width, height); }

/** A label and its field side by side; the field 20 high in the middle of the row. */
juce::FlexBox fieldRow (juce::Label& label, juce::TextEditor& editor)
{
    constexpr float editorHeight = 20.0f;
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.items.add (juce::FlexItem (label).withWidth (labelWidth));
    row.items.add (juce::FlexItem (editor).withFlex (1.0f).withHeight (editorHeight).withAlignSelf (juce::FlexItem::AlignSelf::center));
    return row;
}
} // namespace

juce::URL publisherPage (const juce::String& path)
{
    return juce::URL (juce::String (VELORIN_PUBLISHER_SITE_URL) + path);
}

//==============================================================================
void LoginButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (DownloaderColours::accent));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, (float) h * 0.25f);

    const juce::Font font ((float) h * 0.5f);
    g.setFont (font);
    g.setColour (juce::Colours::white);

    constexpr int maxVerticalIndent = 4;
    const auto verticalIndent = juce::jmin (maxVerticalIndent, juce::roundToInt ((float) h * 0.3f));
    const auto sideIndent = juce::roundToInt (font.getHeight() * 0.6f);

    if (w - 2 * sideIndent > 0)
        g.drawFittedText (getButtonText(), sideIndent, verticalIndent, w - 2 * sideIndent, h - 2 * verticalIndent,
                          juce::Justification::centred, 2);
}

void CheckboxButton::paintButton (juce::Graphics& g, bool, bool)
{
    const juce::Font font (hintFontHeight);
    const auto textColour = findColour (juce::TextButton::textColourOnId);
    const auto tickColour = getToggleState() ? juce::Colour (DownloaderColours::accent) : juce::Colour (0x00000000);

    juce::AttributedString line;
    line.append ("[", font, textColour);
    line.append ("x", font, tickColour);
    line.append ("] " + getButtonText(), font, textColour);
    line.setJustification (juce::Justification::centredLeft);
    line.setWordWrap (juce::AttributedString::byWord);

    // The text sits a little above the middle, level with the Login button's text.
    const auto bottomGap = (int) ((float) getHeight() * 0.15f);
    line.draw (g, juce::Rectangle<int> (0, 0, getWidth(), getHeight() - bottomGap).toFloat());
}

//==============================================================================
LoginView::LoginView (App& newApp)
    : stayLoggedInButton (std::make_unique<CheckboxButton> ("Stay logged in")),
      loginButton (std::make_unique<LoginButton> ("Login")),
      forgotPasswordLink ("Forgot password?", publisherPage ("/en/forgotpw")),
      createAccountLink ("here", publisherPage ("/en/login")),
      app (newApp)
{
    for (auto* label : { &titleLabel, &emailLabel, &passwordLabel })
        label->setJustificationType (juce::Justification::centred);

    emailEditor.setText (app.getModel().lastLoginName, false);
    emailEditor.setIndents (2, 1);

    stayLoggedInButton->setClickingTogglesState (true);

    forgotPasswordLink.setFont (passwordLabel.getFont().withHeight (passwordLabel.getFont().getHeight() * 0.8f).withStyle (juce::Font::plain),
                                false, juce::Justification::centred);

    accountHintLabel.setFont (juce::Font (hintFontHeight, juce::Font::plain));
    accountHintLabel.setJustificationType (juce::Justification::centredRight);
    accountHintEndLabel.setFont (juce::Font (hintFontHeight, juce::Font::plain));
    accountHintEndLabel.setJustificationType (juce::Justification::verticallyCentred);
    createAccountLink.setFont (juce::Font (hintFontHeight, juce::Font::underlined), false, juce::Justification::centred);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &emailLabel, &passwordLabel, &emailEditor, &passwordEditor,
                                                                 stayLoggedInButton.get(), loginButton.get(), &forgotPasswordLink,
                                                                 &accountHintLabel, &accountHintEndLabel, &createAccountLink })
        addAndMakeVisible (child);

    passwordEditor.onReturnKey = [this] { performLogin(); };
    emailEditor.onReturnKey = [this] { performLogin(); };
    loginButton->onClick = [this] { performLogin(); };
}

LoginView::~LoginView() = default;

void LoginView::performLogin()
{
    app.getLoginController().login (emailEditor.getText(), passwordEditor.getText(), stayLoggedInButton->getToggleState());
}

void LoginView::paint (juce::Graphics& g)
{
    paintBackdropAndPanel (g, *this);
}

void LoginView::resized()
{
    juce::FlexBox emailRow = fieldRow (emailLabel, emailEditor);
    juce::FlexBox passwordRow = fieldRow (passwordLabel, passwordEditor);

    constexpr float buttonWidth = 100.0f, buttonGap = 10.0f, checkboxWidth = 115.0f;
    juce::FlexBox buttonRow;
    buttonRow.flexDirection = juce::FlexBox::Direction::row;
    buttonRow.items.add (fixed (labelWidth, rowHeight));
    buttonRow.items.add (juce::FlexItem (*loginButton).withWidth (buttonWidth));
    buttonRow.items.add (fixed (buttonGap, rowHeight));
    buttonRow.items.add (juce::FlexItem (*stayLoggedInButton).withWidth (checkboxWidth));

    constexpr float fieldGap = 15.0f, linkHeight = 15.0f, linkWidth = 100.0f;
    juce::FlexBox form;
    form.flexDirection = juce::FlexBox::Direction::column;
    form.items.add (spacer (1.0f));
    form.items.add (juce::FlexItem (emailRow).withHeight (rowHeight));
    form.items.add (juce::FlexItem().withHeight (fieldGap));
    form.items.add (juce::FlexItem (passwordRow).withHeight (rowHeight));
    form.items.add (juce::FlexItem (forgotPasswordLink).withHeight (linkHeight).withWidth (linkWidth));
    form.items.add (juce::FlexItem().withHeight (rowHeight));
    form.items.add (juce::FlexItem (buttonRow).withHeight (rowHeight));
    form.items.add (spacer (1.0f));

    const auto hintFont = accountHintLabel.getFont();
    juce::FlexBox accountLine;
    accountLine.flexDirection = juce::FlexBox::Direction::row;
    accountLine.items.add (spacer (1.0f));
    accountLine.items.add (juce::FlexItem (accountHintLabel).withWidth (hintFont.getStringWidthFloat (accountHintLabel.getText()))
                               .withMargin ({ 0, -accountLineOverlap, 0, 0 }));
    accountLine.items.add (juce::FlexItem (createAccountLink).withWidth (hintFont.getStringWidthFloat ("here") + accountLineOverlap)
                               .withMargin ({ 0, -accountLineOverlap, 0, 0 }));
    accountLine.items.add (juce::FlexItem (accountHintEndLabel).withWidth (hintFont.getStringWidthFloat (accountHintEndLabel.getText())));
    accountLine.items.add (spacer (1.0f));

    constexpr float titleHeight = 30.0f;
    juce::FlexBox outer;
    outer.flexDirection = juce::FlexBox::Direction::column;
    outer.items.add (juce::FlexItem (titleLabel).withHeight (titleHeight));
    outer.items.add (spacer (1.5f));
    outer.items.add (juce::FlexItem (form).withMinHeight (formMinimumHeight).withWidth (formWidth)
                         .withAlignSelf (juce::FlexItem::AlignSelf::center));
    outer.items.add (spacer (1.0f));
    outer.items.add (juce::FlexItem (accountLine).withFlex (1.0f));
    outer.items.add (spacer (1.0f));

    outer.performLayout (panelBounds (*this));
}

//==============================================================================
LoginLoadingView::LoginLoadingView()
{
    titleLabel.setJustificationType (juce::Justification::centred);
    textLabel.setJustificationType (juce::Justification::centred);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &textLabel, &progressBar })
        addAndMakeVisible (child);
}

void LoginLoadingView::paint (juce::Graphics& g)
{
    paintBackdropAndPanel (g, *this);
}

void LoginLoadingView::resized()
{
    constexpr float labelHeight = 30.0f, barWidth = 400.0f, barHeight = 20.0f, barMargin = 10.0f;
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.items.add (juce::FlexItem (titleLabel).withHeight (labelHeight));
    box.items.add (spacer (1.0f));
    box.items.add (juce::FlexItem (textLabel).withHeight (labelHeight));
    box.items.add (juce::FlexItem (progressBar).withWidth (barWidth).withHeight (barHeight).withMargin (barMargin)
                       .withAlignSelf (juce::FlexItem::AlignSelf::center));
    box.items.add (spacer (1.0f));
    box.performLayout (panelBounds (*this));
}
