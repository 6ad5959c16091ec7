#pragma once

#include "gui/main/VelorinLookAndFeel.h"
#include "ui/toolkit/dialogs/DialogBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The licence viewer's look: the player's, with a dark scroll bar whose thumb sits inset by a
    tenth of the bar's thickness. */
class LicenseAgreementLookAndFeel : public VelorinLookAndFeel
{
public:
    static constexpr juce::uint32 scrollBarBackground = 0xFF191919;
    static constexpr juce::uint32 scrollBarThumb = 0xFF353838;

    LicenseAgreementLookAndFeel();

    /** Fills the bar, then the thumb shrunk by trunc (0.1 x min (width, height)) on every side. */
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
};

/**
    Shows the licence agreement of the player and its sound banks: a headline, the text in a
    read-only (but selectable and copyable) editor, and the buttons "SAVE AS PDF" and "OK", plus
    "CANCEL" in agreement mode. OK ends the modal state of the enclosing toolkit dialog with 1,
    CANCEL with 0; "SAVE AS PDF" asks for a folder and writes the agreement's PDF there.
    Message thread only.
*/
class LicenseAgreementComponent : public quelmar::DialogBase, public juce::Button::Listener
{
public:
    static constexpr juce::uint32 backgroundColour = 0xFF353838;

    /** In agreement mode (true) CANCEL shows beside OK; in viewer mode only SAVE AS PDF and OK. */
    explicit LicenseAgreementComponent (bool agreementMode);
    ~LicenseAgreementComponent() override;

    /** Shows the headline in upper case and the text, without notifications. */
    void setAgreementText (const juce::String& headline, const juce::String& text);

    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;

    juce::TextEditor& getEditor() noexcept { return *editor; }
    juce::Label& getHeadline() noexcept { return *headline; }
    juce::TextButton& getSaveButton() noexcept { return *saveButton; }
    juce::TextButton& getOkButton() noexcept { return *okButton; }
    juce::TextButton& getCancelButton() noexcept { return *cancelButton; }

    /** The title of the folder chooser SAVE AS PDF opens. */
    static constexpr const char* saveChooserTitle = "Please select where to save the file...";

private:
    void savePdf();

    std::unique_ptr<LicenseAgreementLookAndFeel> lookAndFeel;
    std::unique_ptr<quelmar::Layout::LayoutRoot> layout;
    std::unique_ptr<juce::TextEditor> editor;
    std::unique_ptr<juce::TextButton> saveButton, okButton, cancelButton;
    std::unique_ptr<juce::Label> headline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LicenseAgreementComponent)
};
