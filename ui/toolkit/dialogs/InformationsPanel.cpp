/*
 * Turns clicks on four buttons into opening a page or a file, copying text or ending the panel's
 * modal state. Launches go through the shared launcher(), and its returned success decides whether
 * the panel closes or stays open. Addresses are read from the look-and-feel at the moment of the
 * click, with a shared default website as fallback. A panel made by the static show belongs to the
 * modal manager, so it is closed with exitModalState and not with delete.
 */
#include "ui/toolkit/dialogs/InformationsPanel.h"

#include "ui/toolkit/lookandfeel/KvoxLookAndFeel.h"
#include "ui/toolkit/support/SystemInformation.h"

namespace quelmar
{
namespace
{
constexpr int panelSize = 300, columnX = 30, buttonHeight = 21, firstRowY = 110, headerSpace = 200;

juce::String& defaultWebsite()
{
    static juce::String address ("https://www.quelmar.com/products");
    return address;
}

kvoxLookAndFeel::ProductInformation productInformationOf (juce::Component& c)
{
    // The lookup runs again for each call, so a changed look-and-feel takes effect at once;
    // another kind of look-and-feel yields a value-initialised result.
    if (auto* kvox = dynamic_cast<kvoxLookAndFeel*> (&c.getLookAndFeel()))
        return kvox->getProductInformation();
    return {};
}
} // namespace

// The base reads the callback before panelOptions is moved from. The background takes the name
// from the member options, which must therefore stay declared before it.
InformationsPanel::InformationsPanel (Options panelOptions)
    : Panel ({ 0, 0, panelSize, panelSize }, panelOptions.modalCallback, true, true, panelOptions.parent),
      options (std::move (panelOptions)),
      background (createTwoPartTitleLayout ("About", options.productName))
{
    // The modal manager owns the callback from now on (through the panel).
    options.modalCallback = nullptr;
    setCloseOnDoubleClick (true);

    for (auto* button : { &openUserGuideButton, &visitWebsiteButton, &copySystemInfoButton, &closeButton })
    {
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (buttonTextColour));
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // The base constructor set the size before this class existed, so its resized could not reach
    // the buttons.
    resized();
}

InformationsPanel::~InformationsPanel()
{
    for (auto* button : { &openUserGuideButton, &visitWebsiteButton, &copySystemInfoButton, &closeButton })
        button->removeListener (this);
}

void InformationsPanel::show (Options panelOptions, juce::Rectangle<int> area)
{
    // Copied first, because the options are moved into the panel on the next line.
    auto onCreated = panelOptions.onCreated;
    auto* panel = new InformationsPanel (std::move (panelOptions));

    if (onCreated != nullptr)
        onCreated (panel);

    panel->Panel::show (area);
}

InformationsPanel::Launcher& InformationsPanel::launcher()
{
    // Returned by reference, so assigning a new function here affects every panel from then on.
    static Launcher current { [] (const juce::URL& url) { return url.launchInDefaultBrowser(); },
                              [] (const juce::File& file) { return file.startAsProcess(); } };
    return current;
}

juce::String InformationsPanel::getDefaultWebsiteAddress()
{
    return defaultWebsite();
}

void InformationsPanel::setDefaultWebsiteAddress (const juce::String& address)
{
    defaultWebsite() = address;
}

// At 300 high the room is 290 - 200 = 90 and a quarter is 22 (22.5 cut off), so rows start at 110,
// 132, 154 and 176. The last row gets the remaining 24, which puts its button at 176 + 3 / 2 =
// 177.
void InformationsPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    background.setBounds (0, 0, w, h);

    // Four rows below the header: three of a quarter of the room each, the last takes the rest.
    const int room = juce::jmax (juce::jmax (h - 10, 0) - headerSpace, 0);
    const int quarter = (int) ((float) room * 0.25f);
    int top = firstRowY, left = room;
    juce::TextButton* column[] = { &openUserGuideButton, &visitWebsiteButton, &copySystemInfoButton, &closeButton };

    for (int i = 0; i < 4; ++i)
    {
        const int rowHeight = i < 3 ? juce::jmin (quarter, left) : left;
        column[i]->setBounds (columnX, top + (rowHeight - buttonHeight) / 2, juce::jmax (w - 2 * columnX, 0), buttonHeight);
        top += rowHeight;
        left -= rowHeight;
    }
}

void InformationsPanel::paint (juce::Graphics& g)
{
    Panel::paint (g);

    if (auto* kvox = dynamic_cast<kvoxLookAndFeel*> (&getLookAndFeel()))
        kvox->drawUnityBackground (g, background, true);
}

void InformationsPanel::buttonClicked (juce::Button* button)
{
    if (button == &visitWebsiteButton)
    {
        auto address = productInformationOf (*this).websiteAddress;

        if (address.isEmpty())
            address = getDefaultWebsiteAddress();

        // A failed launch leaves the panel open, so the user can try again.
        if (launcher().openUrl (juce::URL (address)))
            exitModalState (0);
    }
    else if (button == &openUserGuideButton)
    {
        openUserGuide();
    }
    else if (button == &copySystemInfoButton)
    {
        copySystemInformation();
    }
    else if (button == &closeButton)
    {
        exitModalState (0);
    }
}

void InformationsPanel::openUserGuide()
{
    // Held by value, so the manual's address stays readable after the modal loop below, even if
    // the panel is gone.
    const auto information = productInformationOf (*this);
    Dialog dialog ("Open user manual",
                   "Could not open user manual.\nPlease download the manual from our website\n" + getDefaultWebsiteAddress()
                       + ".",
                   2, this);
    dialog.addButton ("Open website", 1);
    dialog.addButton ("Cancel", 0);

    // A relative path names no file we could open.
    if (juce::File::isAbsolutePath (information.userGuidePath))
    {
        const juce::File guide (information.userGuidePath);

        if (guide.existsAsFile() && launcher().openFile (guide))
        {
            exitModalState (0);
            return;
        }
    }

    // The nested loop dispatches other messages, which may delete this panel; self is tested
    // before any member is touched again.
    juce::Component::SafePointer<InformationsPanel> self (this);

    if (dialog.runModal ({}) == 1 && self != nullptr && launcher().openUrl (juce::URL (information.manualAddress)))
        exitModalState (0);
}

void InformationsPanel::copySystemInformation()
{
    bool copied = false;

    // Without a processor source nothing is copied, and the error message is shown.
    if (options.getProcessor != nullptr)
        copied = SystemInformation::copyToClipboard ({ options.productName, options.productVersion }, options.getProcessor());

    if (copied)
        Dialog::showMessage ("Copy system information", "System information was copied to clipboard.", 0, this);
    else
        Dialog::showMessage ("Copy system information", "System information could not be copied to clipboard.", 2, this);
}
} // namespace quelmar
