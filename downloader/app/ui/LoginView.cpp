/*
 * Builds the sign-in form and the waiting view shown with a progress bar, together with the
 * buttons and links they draw themselves. The form collects e-mail, password and the "Stay logged
 * in" tick and passes them to the login controller from the button or the Return key. Both views
 * share one backdrop and one panel area. Layout is by nested flex boxes whose widths come from the
 * drawn texts, so the measuring functions must use the same fonts and indents as the painting
 * ones.
 */
#include "downloader/app/ui/LoginView.h"

#include "downloader/app/App.h"
#include "downloader/app/ui/OrvaneDownloaderLookAndFeel.h"
#include "settings/LegibleText.h"

#include <cmath>

#ifndef VELORIN_PUBLISHER_SITE_URL
 #error "VELORIN_PUBLISHER_SITE_URL must name the publisher's https web site"
#endif

namespace
{
// Shared by the account hint, its link and the checkbox, so their texts match in size.
constexpr float hintFontHeight = 14.0f;
/** The form's own size: the fields, links and buttons sit in a block of this width. */
constexpr float formWidth = 400.0f, formMinimumHeight = 150.0f;
constexpr float rowHeight = 30.0f, labelWidth = 100.0f;

// Painting and both layouts use this one area, which keeps the children on the painted panel.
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

// An empty item that takes a share of the free space in proportion to its number.
juce::FlexItem spacer (float grow) { return juce::FlexItem().withFlex (grow); }
juce::FlexItem fixed (float width, float height) { return juce::FlexItem (width, height); }

/** A label and its field side by side; the field 20 high in the middle of the row. */
juce::FlexBox fieldRow (juce::Label& label, juce::TextEditor& editor)
{
    constexpr float editorHeight = 20.0f;
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.items.add (juce::FlexItem (label).withWidth (labelWidth));
    // In a row 30 high the field has 5 pixels free above and below.
    row.items.add (juce::FlexItem (editor).withFlex (1.0f).withHeight (editorHeight).withAlignSelf (juce::FlexItem::AlignSelf::center));
    return row;
}
} // namespace

// The path is appended as it stands, so it has to bring its own leading slash, as "/en/login"
// does.
juce::URL publisherPage (const juce::String& path)
{
    return juce::URL (juce::String (VELORIN_PUBLISHER_SITE_URL) + path);
}

//==============================================================================
juce::Font LoginButton::fontFor (int height)
{
    // Half the button's height, passed through the legible-height rule. Both measuring and
    // painting take the font from here.
    return juce::Font (OrvaneDownloaderLookAndFeel::legibleHeight ((float) height * 0.5f));
}

namespace
{
// At a font height of 15 the text keeps 9 pixels free on either side.
int sideIndentFor (const juce::Font& font) { return juce::roundToInt (font.getHeight() * 0.6f); }
} // namespace

int LoginButton::getFittingWidth (int height) const
{
    const auto font = fontFor (height);
    // The reverse of paintButton(): text width rounded up, one spare pixel, and the indent at both
    // ends. A text 40.2 wide at font height 15 gives 41 + 1 + 18 = 60. Changing the indent or font
    // in one place alone would squeeze the text.
    return (int) std::ceil (font.getStringWidthFloat (getButtonText())) + 1 + 2 * sideIndentFor (font);
}

// The hover and pressed states are ignored, so the button looks the same in each.
void LoginButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (DownloaderColours::accent));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, (float) h * 0.25f);

    const auto font = fontFor (h);
    g.setFont (font);
    g.setColour (juce::Colours::white);

    constexpr int maxVerticalIndent = 4;
    // Small buttons get a smaller indent so that some height is left for text: 10 high gives 3,
    // while from 12 up the limit of 4 holds. At 30 high the text has 22.
    const auto verticalIndent = juce::jmin (maxVerticalIndent, juce::roundToInt ((float) h * 0.3f));
    const auto sideIndent = sideIndentFor (font);

    // A button narrower than its two indents shows its background alone, since the text area would
    // have no width.
    if (w - 2 * sideIndent > 0)
        drawFittedTextLines (g, getButtonText(), { sideIndent, verticalIndent, w - 2 * sideIndent, h - 2 * verticalIndent },
                                juce::Justification::centred, 2);
}

juce::Font CheckboxButton::font()
{
    return juce::Font (OrvaneDownloaderLookAndFeel::legibleHeight (hintFontHeight));
}

float CheckboxButton::getLineWidth() const
{
    // Measured with the "x" whether ticked or not, because paintButton() lays the "x" out in both
    // states.
    return font().getStringWidthFloat ("[x] " + getButtonText());
}

void CheckboxButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto font = CheckboxButton::font();
    const auto textColour = findColour (juce::TextButton::textColourOnId);
    // An unticked box draws its "x" fully transparent instead of leaving it out, so the closing
    // bracket and the text do not shift when the state changes.
    const auto tickColour = getToggleState() ? juce::Colour (DownloaderColours::accent) : juce::Colour (0x00000000);

    juce::AttributedString line;
    line.append ("[", font, textColour);
    line.append ("x", font, tickColour);
    line.append ("] " + getButtonText(), font, textColour);
    line.setJustification (juce::Justification::centredLeft);
    line.setWordWrap (juce::AttributedString::byWord);

    // The text sits a little above the middle, level with the Login button's text.
    const auto bottomGap = (int) ((float) getHeight() * 0.15f);
    // At 30 high the gap is 4 (4.5 cut off), so the text is centred in 26 pixels and sits 2 above
    // the true middle.
    drawAttributedText (g, line, juce::Rectangle<int> (0, 0, getWidth(), getHeight() - bottomGap).toFloat(), 1);
}

LinkButton::LinkButton (const juce::String& linkText, const juce::URL& address, const juce::Font& linkFont)
    : juce::HyperlinkButton (linkText, address), font (linkFont)
{
    // The false stops the base class from scaling the font to the button's height. The font is
    // also kept in a member, which paintButton() draws with and LoginView::resized() measures
    // with.
    setFont (font, false, juce::Justification::centred);
}

void LinkButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto colour = findColour (textColourId);
    if (! isEnabled())
        g.setColour (colour.withMultipliedAlpha (0.4f));
    else
        g.setColour (highlighted ? colour.darker (down ? 1.3f : 0.4f) : colour);
    g.setFont (font);
    // One pixel stays free at each end, so a link must be given 2 more than its text's width.
    drawTextLine (g, getButtonText(), getLocalBounds().reduced (1, 0).toFloat(), juce::Justification::centred, true);
}

//==============================================================================
LoginView::LoginView (App& newApp)
    : stayLoggedInButton (std::make_unique<CheckboxButton> ("Stay logged in")),
      loginButton (std::make_unique<LoginButton> ("Login")),
      // 0.8 of the field labels' 15 and the hint's 14, each raised to legible capitals.
      forgotPasswordLink ("Forgot password?", publisherPage ("/en/forgotpw"), juce::Font (OrvaneDownloaderLookAndFeel::legibleHeight (15.0f * 0.8f))),
      createAccountLink ("here", publisherPage ("/en/login"),
                         juce::Font (OrvaneDownloaderLookAndFeel::legibleHeight (hintFontHeight), juce::Font::underlined)),
      app (newApp)
{
    for (auto* label : { &titleLabel, &emailLabel, &passwordLabel })
        label->setJustificationType (juce::Justification::centred);

    // The fields' text in legible capitals; the line of that font fits the 20-pixel field below
    // a top indent of 1, so both fields have the e-mail's indents.
    for (auto* editor : { &emailEditor, &passwordEditor })
    {
        editor->setFont (juce::Font (OrvaneDownloaderLookAndFeel::legibleFontHeight()));
        editor->setIndents (2, 1);
    }
    // Read once, when the view is built; the false suppresses the change message for this
    // prefilled text.
    emailEditor.setText (app.getModel().lastLoginName, false);

    // Without this a click would not flip the toggle state, which performLogin() reads and the
    // tick is drawn from.
    stayLoggedInButton->setClickingTogglesState (true);

    // The hint's pieces are as wide as their texts: no border inside them.
    accountHintLabel.setFont (juce::Font (hintFontHeight, juce::Font::plain));
    accountHintLabel.setJustificationType (juce::Justification::centredRight);
    accountHintLabel.setBorderSize (juce::BorderSize<int> (0));
    accountHintEndLabel.setFont (juce::Font (hintFontHeight, juce::Font::plain));
    // With no horizontal flag the text starts at the left, right after the link, while the first
    // piece is right-aligned towards it.
    accountHintEndLabel.setJustificationType (juce::Justification::verticallyCentred);
    accountHintEndLabel.setBorderSize (juce::BorderSize<int> (0));

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &emailLabel, &passwordLabel, &emailEditor, &passwordEditor,
                                                                 stayLoggedInButton.get(), loginButton.get(), &forgotPasswordLink,
                                                                 &accountHintLabel, &accountHintEndLabel, &createAccountLink })
        addAndMakeVisible (child);

    passwordEditor.onReturnKey = [this] { performLogin(); };
    emailEditor.onReturnKey = [this] { performLogin(); };
    loginButton->onClick = [this] { performLogin(); };
}

LoginView::~LoginView() = default;

// The single way into a login: the fields and the tick are read at the moment of the click or
// Return.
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
    // Flex items refer to nested boxes instead of copying them, so every row and column here is a
    // named local that lives until the final performLayout().
    juce::FlexBox emailRow = fieldRow (emailLabel, emailEditor);
    juce::FlexBox passwordRow = fieldRow (passwordLabel, passwordEditor);

    // "Stay logged in" as wide as its line in legible capitals (more than the 115 a 14-pixel line
    // took), and the form wider than its 400 where the button row needs it.
    constexpr float buttonWidth = 100.0f, buttonGap = 10.0f, minimumCheckboxWidth = 115.0f, textRoom = 2.0f;
    const auto checkboxWidth = juce::jmax (minimumCheckboxWidth, std::ceil (stayLoggedInButton->getLineWidth() + textRoom));
    const auto width = juce::jmax (formWidth, labelWidth + buttonWidth + buttonGap + checkboxWidth);
    juce::FlexBox buttonRow;
    buttonRow.flexDirection = juce::FlexBox::Direction::row;
    // An empty piece as wide as the field labels, so the Login button starts at the fields' left
    // edge.
    buttonRow.items.add (fixed (labelWidth, rowHeight));
    buttonRow.items.add (juce::FlexItem (*loginButton).withWidth (buttonWidth));
    buttonRow.items.add (fixed (buttonGap, rowHeight));
    buttonRow.items.add (juce::FlexItem (*stayLoggedInButton).withWidth (checkboxWidth));

    // The link's line is as high as its legible text needs (20 instead of 15), taken from the gap
    // below it, so the form keeps its 150; it is as wide as its text, at least the label's 100.
    constexpr float fieldGap = 15.0f, linkHeight = 20.0f, gapBelowLink = 25.0f, minimumLinkWidth = 100.0f;
    const auto linkWidth = juce::jmax (minimumLinkWidth, std::ceil (forgotPasswordLink.font.getStringWidthFloat (forgotPasswordLink.getButtonText()) + textRoom));
    juce::FlexBox form;
    form.flexDirection = juce::FlexBox::Direction::column;
    // The fixed rows add up to 30 + 15 + 30 + 20 + 25 + 30 = 150, exactly formMinimumHeight.
    // Changing a row means changing that constant as well, or the rows no longer fit. The two
    // spacers share whatever height goes beyond it.
    form.items.add (spacer (1.0f));
    form.items.add (juce::FlexItem (emailRow).withHeight (rowHeight));
    form.items.add (juce::FlexItem().withHeight (fieldGap));
    form.items.add (juce::FlexItem (passwordRow).withHeight (rowHeight));
    form.items.add (juce::FlexItem (forgotPasswordLink).withHeight (linkHeight).withWidth (linkWidth));
    form.items.add (juce::FlexItem().withHeight (gapBelowLink));
    form.items.add (juce::FlexItem (buttonRow).withHeight (rowHeight));
    form.items.add (spacer (1.0f));

    // The three pieces read as one line: each as wide as its text in the font it is drawn in, a
    // space apart (a label draws its text without the spaces at its ends).
    const auto hintFont = getLookAndFeel().getLabelFont (accountHintLabel);
    // A text 50.3 wide gives 51 + 2 = 53. For the link those 2 pixels are the ones its painting
    // keeps free at the ends.
    const auto drawnWidth = [] (const juce::Font& font, const juce::String& text) { return std::ceil (font.getStringWidthFloat (text.trim())) + 2.0f; };
    const auto space = hintFont.getStringWidthFloat (" ") - 1.0f; // the link keeps 1 pixel free at either end
    juce::FlexBox accountLine;
    accountLine.flexDirection = juce::FlexBox::Direction::row;
    accountLine.items.add (spacer (1.0f));
    // The margin is given as top, right, bottom, left, so the space goes to the right of the
    // piece. With a space 4 wide the margin is 3, and the link's own free pixel makes up the
    // fourth.
    accountLine.items.add (juce::FlexItem (accountHintLabel).withWidth (drawnWidth (hintFont, accountHintLabel.getText())).withMargin ({ 0, space, 0, 0 }));
    accountLine.items.add (juce::FlexItem (createAccountLink).withWidth (drawnWidth (createAccountLink.font, createAccountLink.getButtonText()))
                               .withMargin ({ 0, space, 0, 0 }));
    accountLine.items.add (juce::FlexItem (accountHintEndLabel).withWidth (drawnWidth (getLookAndFeel().getLabelFont (accountHintEndLabel), accountHintEndLabel.getText())));
    // Matches the spacer at the front, so the sentence stays centred however wide its texts are.
    accountLine.items.add (spacer (1.0f));

    constexpr float titleHeight = 30.0f;
    juce::FlexBox outer;
    outer.flexDirection = juce::FlexBox::Direction::column;
    outer.items.add (juce::FlexItem (titleLabel).withHeight (titleHeight));
    // The height left beside the title and the form is shared 1.5 : 1 : 1 : 1. Of 90 spare pixels
    // 30 go above the form and 20 each to the gap below it, the account line and the bottom, so
    // the form sits above the middle of that space.
    outer.items.add (spacer (1.5f));
    outer.items.add (juce::FlexItem (form).withMinHeight (formMinimumHeight).withWidth (width)
                         .withAlignSelf (juce::FlexItem::AlignSelf::center));
    outer.items.add (spacer (1.0f));
    outer.items.add (juce::FlexItem (accountLine).withFlex (1.0f));
    outer.items.add (spacer (1.0f));

    // Lays out the nested boxes in the same pass, within the panel and not the whole view.
    outer.performLayout (panelBounds (*this));
}

//==============================================================================
LoginLoadingView::LoginLoadingView()
{
    // Sets the alignment alone; no action is attached here, as this view takes no input.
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
    // With its margin of 10 the bar takes 40 of the height. In a panel 300 high the title, text
    // and bar use 100, and the equal spacers put 100 above the text and 100 below the bar.
    box.items.add (juce::FlexItem (progressBar).withWidth (barWidth).withHeight (barHeight).withMargin (barMargin)
                       .withAlignSelf (juce::FlexItem::AlignSelf::center));
    box.items.add (spacer (1.0f));
    box.performLayout (panelBounds (*this));
}
