#include "ui/toolkit/dialogs/DialogBase.h"

#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"
#include "ui/toolkit/widgets/ColoredBox.h"

namespace quelmar
{
DialogBase::DialogBase (bool shouldEscapeClose) : escapeCloses (shouldEscapeClose) {}

bool DialogBase::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && escapeCloses)
    {
        exitModalState (0);
        return true;
    }

    // Letter keys arrive upper- or lower-case depending on the platform layer.
    const auto quitKey = juce::KeyPress::createFromDescription ("q").getKeyCode();

    if (key.getModifiers().isCommandDown()
        && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode())
               == juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) quitKey))
    {
        exitModalState (0);

        // Only a program of our own quits; inside a host (or a test) the dialog just closes.
        if (juce::JUCEApplicationBase::getInstance() != nullptr)
            juce::MessageManager::getInstance()->stopDispatchLoop();

        return true;
    }

    return false;
}

juce::Component* DialogBase::findActiveModalDialog (juce::Component* c)
{
    auto* top = juce::ModalComponentManager::getInstance()->getModalComponent (0);

    if (top == nullptr)
        return nullptr;

    for (auto* p = c; p != nullptr; p = p->getParentComponent())
        if (p == top && dynamic_cast<DialogBase*> (p) != nullptr)
            return p;

    return nullptr;
}

void DialogBase::closeDialogOf (juce::Component* c, int result)
{
    if (auto* dialog = findActiveModalDialog (c))
        dialog->exitModalState (result);
    else if (c != nullptr)
        c->exitModalState (result);
}

//==============================================================================
namespace
{
// The dialog's block: title, message and button row, centred in the dialog by the content
// root's column; the two heights come in as constants.
const char* const choiceDialogMarkup =
    "\n                               Content relativeWidth = 0.4 minWidth = 200 padding = 20 {"
    "\n                                   Title height = minHeadlineHeight,"
    "\n                                   Text height = minContentHeight,"
    "\n                                   Buttons arrange = horizontal height = 22 relativeWidth = 0.3 "
    "childSpacerSize = 2 childSpacerPlacement = inBetween,"
    "\n                               }";

// Spacers before and after the children take the free space: the block sits in the middle.
constexpr int spacersBeforeAndAfter = 6;

// Headline lines get 1.5 times the font height, message lines 2.5 times.
constexpr float headlineLineFactor = 1.5f, messageLineFactor = 2.5f;

std::unique_ptr<juce::Label> makeDialogLabel (const juce::String& text, juce::Justification justification,
                                              juce::Colour colour, const juce::Font& font)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setJustificationType (justification);
    label->setColour (juce::Label::textColourId, colour);
    label->setFont (font);
    setOwnedLookAndFeel (*label, std::make_unique<juce::LookAndFeel_V1>());
    return label;
}
} // namespace

ChoiceDialog::ChoiceDialog (const juce::String& headline, const juce::String& message) : DialogBase (true)
{
    const auto headlineFont = getRegularFont2 (legibleHeight (headlineFontHeight));
    const auto messageFont = getRegularFont2 (legibleHeight (messageFontHeight));
    const int lines = message.retainCharacters ("\n").length() + 1;

    const std::map<std::string, std::string> constants {
        { "minHeadlineHeight", juce::String::formatted ("%g", (double) (headlineFont.getHeight() * headlineLineFactor)).toStdString() },
        { "minContentHeight",
          juce::String::formatted ("%g", (double) ((float) lines * messageFont.getHeight() * messageLineFactor)).toStdString() },
    };

    auto* contentRoot = layoutRoot.getContentRoot();
    contentRoot->arrangeVerticallyWithPlacement (spacersBeforeAndAfter);
    contentRoot->applyMarkupText (choiceDialogMarkup, constants);

    if (auto* content = contentRoot->getSection ("Content"))
        content->setComponent (std::make_unique<ColoredBox> (juce::Colour (backgroundColour)));

    if (auto* title = contentRoot->getSection ("*/Title"))
        title->setComponent (makeDialogLabel (headline.toUpperCase(), juce::Justification (juce::Justification::centred),
                                              juce::Colour (headlineColour), headlineFont));

    if (auto* text = contentRoot->getSection ("*/Text"))
    {
        // A message too long for one line wraps onto the lines its height holds rather than squeezing.
        auto label = makeDialogLabel (message, juce::Justification (juce::Justification::centredLeft), juce::Colour (messageColour), messageFont);
        label->setMinimumHorizontalScale (1.0f);
        text->setComponent (std::move (label));
    }
}

ChoiceDialog::~ChoiceDialog() = default;

void ChoiceDialog::addResultButton (const juce::String& text, int result)
{
    auto* buttons = getContentRoot()->getSection ("*/Buttons");

    if (buttons == nullptr)
        return;

    auto button = std::make_unique<juce::TextButton> (text);
    button->setButtonText (text);
    button->setComponentID (juce::String (result));
    button->addListener (this);
    button->setTooltip ({});
    buttons->addChildNamed (text)->setComponent (std::move (button));
}

juce::Component* ChoiceDialog::addButton (juce::Component* dialog, const juce::String& text, int result)
{
    if (auto* choice = dynamic_cast<ChoiceDialog*> (dialog))
        choice->addResultButton (text, result);

    return dialog;
}

std::unique_ptr<juce::Component> ChoiceDialog::createMessageDialog (const juce::String& title, const juce::String& message)
{
    auto dialog = makeChoiceDialog (title, message);
    addButton (dialog.get(), "OK", 1);
    return dialog;
}

std::unique_ptr<juce::Component> ChoiceDialog::createTwoButtonDialog (const juce::String& title, const juce::String& message,
                                                                      const juce::String& firstButton,
                                                                      const juce::String& secondButton)
{
    auto dialog = makeChoiceDialog (title, message);
    addButton (addButton (dialog.get(), firstButton, 1), secondButton, 2);
    return dialog;
}

void ChoiceDialog::buttonClicked (juce::Button* button)
{
    closeDialogOf (this, button->getComponentID().getIntValue());
}

std::unique_ptr<juce::Component> makeChoiceDialog (const juce::String& headline, const juce::String& message)
{
    return std::make_unique<ChoiceDialog> (headline, message);
}

//==============================================================================
void ExitModulStateButtonListener::buttonClicked (juce::Button*)
{
    if (auto* w = window.get())
        DialogBase::closeDialogOf (w, 0);
}

namespace
{
const char* const dialogWindowMarkup =
    "WINDOWCONTENT arrange=vertical\n                               { HEADER arrange = horizontal relativeHeight = 0.029 "
    "{ TEXT relativeWidth = 0.8, CLOSE },\n                                 SPACER relativeHeight = 0.005,\n"
    "                                 CONTENT arrange = vertical }";

constexpr float titleFontHeight = 10.0f;
// Padding of the window's column as a share of the smaller side of the window.
constexpr float windowPaddingShare = 0.008f;
// The close button is about as wide as the header is high, 0.67 of it high, 0.11 of it from the right.
constexpr float closeVerticalInset = 0.165f, closeRightInset = 0.11f;
} // namespace

DialogWindow::DialogWindow (const juce::String& title, bool shouldEscapeClose) : DialogBase (shouldEscapeClose)
{
    auto* contentRoot = layoutRoot.getContentRoot();
    contentRoot->applyMarkupText (dialogWindowMarkup, {});
    contentRoot->setComponent (std::make_unique<ColoredBox> (juce::Colour (backgroundColour)));

    if (auto* text = contentRoot->getSection ("/WINDOWCONTENT/HEADER/TEXT"))
    {
        auto label = std::make_unique<juce::Label> ("Title", title);
        label->setFont (getBoldFont (titleFontHeight));
        label->setColour (juce::Label::textColourId, juce::Colour (titleColour));
        text->setComponent (std::move (label));
    }

    if (auto* close = contentRoot->getSection ("/WINDOWCONTENT/HEADER/CLOSE"))
    {
        auto* button = close->setComponent (createDialogCloseButton());
        auto listener = std::make_unique<ExitModulStateButtonListener> (*this);
        button->addListener (listener.get());
        ComponentOwnedObjectDeleteHelper<juce::Button::Listener>::attach (*button, std::move (listener), true);

        close->addLayoutCallback ([] (Layout::Section& section) {
            const auto area = section.getCurrentBounds().toFloat();
            const float w = area.getWidth(), h = area.getHeight();
            section.setComponentBorder (juce::BorderSize<int> ((int) (closeVerticalInset * h),
                                                               (int) (w - h - closeRightInset * h),
                                                               (int) (closeVerticalInset * h),
                                                               (int) (closeRightInset * h)));
        });
    }

    if (auto* column = contentRoot->getSection ("/WINDOWCONTENT"))
    {
        column->addLayoutCallback ([contentRoot] (Layout::Section& section) {
            const auto area = contentRoot->getCurrentBounds();
            section.setPadding ((int) (windowPaddingShare * (float) juce::jmin (area.getWidth(), area.getHeight())));
        });
    }
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::setContent (juce::Component* component, bool owned)
{
    if (auto* content = getContentRoot()->getSection ("*/WINDOWCONTENT/CONTENT"))
        content->setComponent (component, owned);
}
} // namespace quelmar
