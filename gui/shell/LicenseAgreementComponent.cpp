/*
 * Builds a licence dialog from a markup layout whose sections show widgets that the component
 * itself owns. The constructor styles the widgets, places them by section path and, outside
 * agreement mode, collapses the cancel section with its separator. setAgreementText fills the
 * headline and the editor afterwards. buttonClicked turns OK and CANCEL into the dialog's result
 * and sends the save button to savePdf, which leaves the dialog open.
 */
#include "gui/shell/LicenseAgreementComponent.h"

#include "gui/shell/DesktopHooks.h"
#include "settings/VelorinDocuments.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/layout/Section.h"
#include "ui/toolkit/widgets/ColoredBox.h"

#include <cmath>

namespace
{
constexpr juce::uint32 frameColour = 0xFF292A2B;
constexpr juce::uint32 textColour = 0xFFBFBBB0;
constexpr float headlineFontHeight = 17.2f;
constexpr float textFontHeight = 15.3f;
/** The thumb's inset as a share of the bar's thickness. */
constexpr double thumbInsetShare = 0.1;

// The constructor finds these sections by path. If a name changes here but not there, place()
// finds no section and the widget is left out of the layout.
const char* const contentMarkup =
    "TOP arrange=horizontal relativeHeight=0.07 { SPACER, CONTENT relativeSize=[0.995 0.9] },"
    "MID arrange=horizontal { SPACER, CONTENT relativeWidth=0.99 justification=right },"
    "SPACER relativeHeight=0.005,"
    "BOTTOM arrange=vertical relativeHeight=0.1 {"
    "  UPPERSPACE,"
    "  LOWERSPACE arrange=horizontal relativeHeight=0.4 {"
    "    SAVEASPDF relativeWidth=0.25 arrange=horizontal { CONTENT relativeHeight=.7 },"
    "    SPACE,"
    "    SEPARATOR1 width=2,"
    "    OK relativeWidth=0.1 arrange=horizontal { CONTENT relativeHeight=.7 },"
    "    SEPARATOR2 width=2,"
    "    CANCEL relativeWidth=0.15 arrange=horizontal { CONTENT relativeHeight=.7 }"
    "  }"
    "}";

// A colour set on the bar itself wins; otherwise the look-and-feel that is drawing supplies its
// own.
juce::Colour colourOf (juce::ScrollBar& bar, juce::LookAndFeel& lookAndFeel, int colourId)
{
    return bar.isColourSpecified (colourId) ? bar.findColour (colourId) : lookAndFeel.findColour (colourId);
}
} // namespace

LicenseAgreementLookAndFeel::LicenseAgreementLookAndFeel()
{
    // These are the fallbacks colourOf uses for a bar without colours of its own.
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (scrollBarBackground));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (scrollBarThumb));
}

void LicenseAgreementLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour (colourOf (bar, *this, juce::ScrollBar::backgroundColourId));
    g.fillRect (x, y, width, height);

    // Start and size of the thumb run along the bar's long axis; across it the thumb takes the
    // bar's full extent until the inset is applied.
    auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                     : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    // A bar 18 pixels thick gives trunc (1.8) = 1, and one thinner than 10 pixels gives 0, so its
    // thumb fills the whole thickness.
    const int inset = (int) std::trunc (thumbInsetShare * juce::jmin (width, height));
    // The inset comes off both sides, so an inset of 1 shortens each dimension by 2. The clamp
    // keeps a thumb smaller than twice the inset from getting a negative size.
    thumb = { thumb.getX() + inset, thumb.getY() + inset, juce::jmax (0, thumb.getWidth() - 2 * inset),
              juce::jmax (0, thumb.getHeight() - 2 * inset) };

    g.setColour (colourOf (bar, *this, juce::ScrollBar::thumbColourId));
    g.fillRect (thumb);
}

//==============================================================================
LicenseAgreementComponent::LicenseAgreementComponent (bool agreementMode)
    : quelmar::DialogBase (false),
      lookAndFeel (std::make_unique<LicenseAgreementLookAndFeel>()),
      layout (std::make_unique<quelmar::Layout::LayoutRoot> (this)),
      editor (std::make_unique<juce::TextEditor> ("license")),
      saveButton (std::make_unique<juce::TextButton> ("SAVE AS PDF")),
      okButton (std::make_unique<juce::TextButton> ("OK")),
      cancelButton (std::make_unique<juce::TextButton> ("CANCEL")),
      headline (std::make_unique<juce::Label> ("headline", "Headline"))
{
    // Child components without a look-and-feel of their own take their parent's, which is how the
    // editor's scroll bar reaches drawScrollbar.
    setLookAndFeel (lookAndFeel.get());

    headline->setFont (getMediumFont2 (headlineFontHeight));
    headline->setJustificationType (juce::Justification::centredLeft);
    headline->setEditable (false, false, false);
    headline->setBorderSize (juce::BorderSize<int> (0));
    // A headline too long for one line wraps onto the second its row holds rather than squeezing.
    headline->setMinimumHorizontalScale (1.0f);
    headline->setColour (juce::Label::textColourId, juce::Colour (textColour));

    editor->setMultiLine (true, true);
    editor->setReturnKeyStartsNewLine (false);
    editor->setReadOnly (true); // no caret shows, but the text can still be selected and copied
    editor->setCaretVisible (true);
    editor->setScrollbarsShown (true);
    editor->setPopupMenuEnabled (true);
    editor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (backgroundColour));
    editor->setText ({}, false);
    // This also becomes the font for text inserted later, so setAgreementText does not have to set
    // it again.
    editor->applyFontToAllText (getMediumFont2 (legibleHeight (textFontHeight)));

    for (auto* button : { saveButton.get(), okButton.get(), cancelButton.get() })
    {
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (textColour));
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        button->addListener (this);
    }

    auto& content = *layout->getContentRoot();
    // The thin SPACER row between MID and BOTTOM gets no box of its own, so this frame colour
    // shows through there as a dividing line.
    content.setComponent (new quelmar::ColoredBox (juce::Colour (frameColour)), true);
    content.applyMarkup (contentMarkup, {});

    // Owned components arrive as raw pointers. When no section matches the path nobody else would
    // free them, so they are deleted here; members are passed with owned set to false and stay
    // with their unique_ptr.
    const auto place = [&content] (const char* path, juce::Component* component, bool owned) {
        if (auto* section = content.getSection (path))
            section->setComponent (component, owned);
        else if (owned)
            delete component;
    };

    for (auto* path : { "*/TOP", "*/MID", "*/BOTTOM" })
        place (path, new quelmar::ColoredBox (juce::Colour (backgroundColour)), true);

    for (auto* path : { "*/BOTTOM/*/SEPARATOR1", "*/BOTTOM/*/SEPARATOR2" })
        place (path, new quelmar::ColoredBox (juce::Colour (frameColour)), true);

    place ("*/TOP/CONTENT", headline.get(), false);
    place ("*/MID/CONTENT", editor.get(), false);
    place ("*/BOTTOM/*/SAVEASPDF/CONTENT", saveButton.get(), false);
    place ("*/BOTTOM/*/OK/CONTENT", okButton.get(), false);
    place ("*/BOTTOM/*/CANCEL/CONTENT", cancelButton.get(), false);

    if (! agreementMode)
    {
        // The separator goes with CANCEL so that no line is left standing after OK. The cancel
        // button itself still exists in viewer mode, so getCancelButton() and the listener code
        // need no special case.
        for (auto* path : { "*/LOWERSPACE/SEPARATOR2", "*/LOWERSPACE/CANCEL" })
            if (auto* section = content.getSection (path))
                section->setVisibility (quelmar::Layout::Visibility::collapsed);

        // Runs once, after both sections have been changed.
        content.updateComponentVisibility();
    }
}

LicenseAgreementComponent::~LicenseAgreementComponent()
{
    for (auto* button : { saveButton.get(), okButton.get(), cancelButton.get() })
        button->removeListener (this);

    // The sections place the members without owning them: the layout goes while they still exist.
    headline.reset();
    saveButton.reset();
    okButton.reset();
    cancelButton.reset();
    editor.reset();
    layout.reset();
    // Must come before the look-and-feel is freed: JUCE asserts when one is destroyed while a
    // component still uses it.
    setLookAndFeel (nullptr);
    lookAndFeel.reset();
}

void LicenseAgreementComponent::setAgreementText (const juce::String& newHeadline, const juce::String& text)
{
    // The conversion happens before the text is stored, so getHeadline() returns the upper-case
    // text and not what the caller passed.
    headline->setText (newHeadline.toUpperCase(), juce::dontSendNotification);
    editor->setText (text, false);
}

void LicenseAgreementComponent::buttonClicked (juce::Button* button)
{
    // Buttons are told apart by address, so their captions can change freely. A button that is
    // none of the three is ignored.
    if (button == okButton.get())
        quelmar::DialogBase::closeDialogOf (this, 1);
    else if (button == cancelButton.get())
        quelmar::DialogBase::closeDialogOf (this, 0);
    else if (button == saveButton.get())
        savePdf();
}

void LicenseAgreementComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void LicenseAgreementComponent::savePdf()
{
    const auto folder = DesktopHooks::chooseFolder (saveChooserTitle);

    // An empty file means the user cancelled, which ends the save without a log entry.
    if (folder == juce::File())
        return;

    // Written through a temporary file renamed over the target, so a failed write leaves no
    // partial document; the viewer itself reports nothing.
    const auto result = saveLicenseAgreementPdf (folder);

    // The dialog stays open after success and failure alike, so the user can try again with
    // another folder.
    if (result.failed())
        juce::Logger::writeToLog ("The licence agreement could not be saved: " + result.getErrorMessage());
}
