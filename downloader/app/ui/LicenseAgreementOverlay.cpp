/*
 * Shows the licence agreement in one of two modes, chosen by whether the constructor got a
 * callback. The constructor sets what is visible, while resized() and paint() ask isAsking()
 * again, so the callback has to stay as it was given. "Yes" and "No" go through finish(), which
 * posts the answer and then closes; "Close" closes without an answer. Saving as PDF is independent
 * of both and leaves the panel open.
 */
#include "downloader/app/ui/LicenseAgreementOverlay.h"

#include "downloader/app/ui/DesktopSeams.h"
#include "settings/VelorinDocuments.h"

namespace
{
constexpr int panelWidth = 600;
constexpr int unhostedHeight = 500;
constexpr int heightBelowContainer = 20;
constexpr float titleHeight = 30.0f, statementHeight = 30.0f, buttonRowHeight = 30.0f;
constexpr float gapAboveStatement = 15.0f, gapAboveButtons = 5.0f;
constexpr float editorSideMargin = 10.0f;
constexpr float buttonWidth = 120.0f, separatorWidth = 3.0f;
constexpr int bandHeight = 3;
} // namespace

LicenseAgreementOverlay::LicenseAgreementOverlay (std::function<void (bool accepted)> newCallback)
    : callback (std::move (newCallback))
{
    titleLabel.setText ("License agreement", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);

    agreementEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    agreementEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x33ffffff));
    agreementEditor.setReadOnly (true);
    agreementEditor.setMultiLine (true, true);
    agreementEditor.setFont (juce::Font (OrvaneDownloaderLookAndFeel::legibleFontHeight()));
    // The false keeps the editor from sending a change message for text the user did not type.
    agreementEditor.setText (getLicenseAgreementText().trim(), false);

    statementLabel.setText ("I have read the terms and conditions and I agree to it.", juce::dontSendNotification);
    statementLabel.setJustificationType (juce::Justification::centredRight);

    saveButton.onClick = [this] { saveAsPdf(); };
    closeButton.onClick = [this] { closeOverlay(); };
    yesButton.onClick = [this] { finish (true); };
    noButton.onClick = [this] { finish (false); };

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &agreementEditor, &saveButton, &yesButton, &noButton,
                                                                 &saveSeparator, &groupSeparator, &answerSeparator })
        addAndMakeVisible (child);
    // Added hidden, because these two depend on the mode: "Close" belongs to viewing, the
    // statement to asking.
    addChildComponent (closeButton);
    addChildComponent (statementLabel);
    closeButton.setVisible (! isAsking());
    statementLabel.setVisible (isAsking());
}

LicenseAgreementOverlay::~LicenseAgreementOverlay() = default;

juce::Rectangle<int> LicenseAgreementOverlay::getPreferredBounds()
{
    // Needs the parent to know its height: in a container 700 high the panel is 680 high.
    const auto* parent = getParentComponent();
    return { 0, 0, panelWidth, parent != nullptr ? parent->getHeight() - heightBelowContainer : unhostedHeight };
}

void LicenseAgreementOverlay::resized()
{
    using Item = juce::FlexItem;

    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::row;
    buttons.alignItems = juce::FlexBox::AlignItems::stretch;
    buttons.items.add (Item (saveButton).withWidth (buttonWidth));
    buttons.items.add (Item (saveSeparator).withWidth (separatorWidth));
    // Takes the spare width, so "Save as PDF" stays left and the answers right. Of 600 it gets 231
    // when asking (three buttons of 120, three separators of 3) and 354 when viewing.
    buttons.items.add (Item().withFlex (1.0f));
    buttons.items.add (Item (groupSeparator).withWidth (separatorWidth));
    if (isAsking())
    {
        buttons.items.add (Item (yesButton).withWidth (buttonWidth));
        buttons.items.add (Item (answerSeparator).withWidth (separatorWidth));
        buttons.items.add (Item (noButton).withWidth (buttonWidth));
    }
    else
        buttons.items.add (Item (closeButton).withWidth (buttonWidth));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.alignItems = juce::FlexBox::AlignItems::stretch;
    column.items.add (Item (titleLabel).withHeight (titleHeight));
    // The editor gets what the fixed rows leave: they take 30 + 15 + 30 + 5 + 30 = 110, so a panel
    // 680 high gives it 570.
    column.items.add (Item (agreementEditor).withFlex (1.0f).withMargin ({ 0.0f, editorSideMargin, 0.0f, editorSideMargin }));
    column.items.add (Item().withHeight (gapAboveStatement));
    // Keeps its 30 in the view mode too, where the label is hidden, so the editor is equally high
    // in both modes.
    column.items.add (Item (statementLabel).withHeight (statementHeight));
    column.items.add (Item().withHeight (gapAboveButtons));
    column.items.add (Item (buttons).withHeight (buttonRowHeight));
    column.performLayout (getLocalBounds());

    // What the current mode leaves out gets no area.
    if (isAsking())
        closeButton.setBounds ({});
    else
    {
        yesButton.setBounds ({});
        noButton.setBounds ({});
        answerSeparator.setBounds ({});
    }
}

void LicenseAgreementOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (DownloaderColours::panel));
    g.setColour (juce::Colour (DownloaderColours::backdrop));

    // Bands that close the button frames from above: over the right-hand group and over "Save as PDF".
    const auto& first = isAsking() ? yesButton : closeButton;
    // Starts 3 further left to cover the top of the group separator as well. At 600 wide "Yes"
    // begins at 357, so the band runs from 354 for 246 pixels; "Close" begins at 480, giving 477
    // and 123. The band lies in the gap of 5 above the buttons, and its 3 equals the separator
    // width, so the two should change together.
    g.fillRect (first.getX() - bandHeight, first.getY() - bandHeight, getWidth() - first.getX() + bandHeight, bandHeight);
    g.fillRect (saveButton.getX(), saveButton.getY() - bandHeight, saveButton.getWidth() + bandHeight, bandHeight);
}

// The posted function owns a copy of the callback and does not touch the panel, which may be gone
// by the time it runs. Posting comes before closing so that no member is read after
// closeOverlay().
void LicenseAgreementOverlay::finish (bool accepted)
{
    // The answer comes after the click has been handled and the panel closed, so the caller may
    // show an overlay of its own.
    juce::MessageManager::callAsync ([answer = callback, accepted]
    {
        // Covers a call in the view mode, where there is nobody to answer.
        if (answer != nullptr)
            answer (accepted);
    });
    closeOverlay();
}

void LicenseAgreementOverlay::saveAsPdf()
{
    const auto folder = DesktopSeams::chooseFolder ("Please select where to save the file...");
    // A default-constructed file is the chooser's sign for cancelled.
    if (folder == juce::File())
        return;

    // Nothing is shown either way; a failure only goes to the log.
    if (const auto saved = saveLicenseAgreementPdf (folder); saved.failed())
        juce::Logger::writeToLog ("[LicenseAgreementOverlay] Could not save the license agreement: " + saved.getErrorMessage());
}
