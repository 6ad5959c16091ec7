/*
 * Lays out and paints the top strip and switches its account controls with the sign-in state. The
 * login controller drives that switch: "Logout" merely calls it, and the controls disappear when
 * loggedOut() arrives. The help and options buttons share showMenu(), which builds a popup and
 * gives it to the enclosing main component. The menu actions run later, so they hold no plain
 * pointer to the header.
 */
#include "downloader/app/ui/Header.h"

#include "downloader/app/App.h"
#include "downloader/app/ui/AboutOverlay.h"
#include "downloader/app/ui/DesktopSeams.h"
#include "downloader/app/ui/LicenseAgreementOverlay.h"
#include "downloader/app/ui/LoginView.h"
#include "downloader/app/ui/MainWindow.h"

#include <DownloaderResources.h>

namespace
{
constexpr juce::uint32 gearColour = 0xff90977d;
constexpr juce::uint32 logoutColour = 0xffff5c00;
constexpr float separatorWidth = 3.0f, helpWidth = 30.0f, optionsWidth = 20.0f, optionsMargin = 8.0f;
constexpr int logoInset = 2;
constexpr float dividerWidth = 1.5f;

std::unique_ptr<juce::Drawable> makeLogo()
{
    // A resource that does not parse as XML gives a null logo, which paint() leaves out.
    const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (DownloaderResources::logo_svg, DownloaderResources::logo_svgSize));
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}

std::unique_ptr<juce::Drawable> makeGear()
{
    auto path = juce::Drawable::parseSVGPath (
        juce::String::fromUTF8 (DownloaderResources::gear_path_txt, DownloaderResources::gear_path_txtSize).trim());
    path.setUsingNonZeroWinding (false); // the hole stays open whichever way it was drawn
    auto gear = std::make_unique<juce::DrawablePath>();
    gear->setPath (path);
    gear->setFill (juce::Colour (gearColour));
    return gear;
}

} // namespace

Header::Header (App& newApp) : app (newApp)
{
    titleLabel.setText ("Orvane Downloader", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    logoutButton.setColour (juce::TextButton::textColourOffId, juce::Colour (logoutColour));
    logoutButton.onClick = [this] { app.getLoginController().logout(); };
    helpButton.onClick = [this] { showHelpMenu(); };
    // The button takes copies of the images, so the temporary gear may be destroyed at the end of
    // this statement.
    optionsButton.setImages (makeGear().get());
    optionsButton.onClick = [this] { showOptionsMenu(); };

    logo = makeLogo();
    userLabel.setJustificationType (juce::Justification::verticallyCentred);

    // Plain pointers to members, which stay valid because the header cannot be copied. A new
    // account control belongs in this list as well as in resized(), or it is neither added as a
    // child nor switched.
    signedInComponents = { &userLabel, &logoutButton, &helpButton, &optionsButton,
                           &separators[0], &separators[1], &separators[2], &separators[3] };
    for (auto* component : signedInComponents)
        addChildComponent (component);

    // Registered last, when the list that both callbacks walk is filled.
    app.getLoginController().addListener (this);
}

Header::~Header()
{
    app.getLoginController().removeListener (this);
}

void Header::loggedIn()
{
    userLabel.setText (app.getModel().userName, juce::dontSendNotification);
    for (auto* component : signedInComponents)
        component->setVisible (true);
    // The strip's own size has not changed, so JUCE would not lay it out again by itself; the new
    // name needs another label width. The text must be set before this call.
    resized();
}

void Header::loggedOut()
{
    for (auto* component : signedInComponents)
        component->setVisible (false);
    resized();
}

void Header::paint (juce::Graphics& g)
{
    const auto h = getHeight();
    g.fillAll (juce::Colour (DownloaderColours::panel));

    // The logo is fitted into a square with its proportions kept: in a strip 30 high, 26 × 26 at
    // (2, 2). The divider follows at x = 30.
    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<int> (logoInset, logoInset, h - 2 * logoInset, h - 2 * logoInset).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);

    g.setColour (juce::Colour (DownloaderColours::backdrop));
    g.fillRect (juce::Rectangle<float> ((float) h, (float) logoInset, dividerWidth, (float) (h - 2 * logoInset)));
}

void Header::resized()
{
    using Item = juce::FlexItem;
    // The row is split into three, with an empty left third balancing the controls so the title
    // stands in the middle: 900 wide gives 300 each.
    const auto third = (float) getWidth() / 3.0f;
    const auto logoutWidth = OrvaneDownloaderLookAndFeel::fittingButtonWidth (logoutButton, getHeight());
    // As wide as the texts need in the legible font they are drawn in, inside the labels' margins.
    const auto userWidth = userLabel.getFittingWidth();

    // The row's item refers to this box rather than copying it, so it must live until
    // performLayout() below.
    juce::FlexBox controls;
    controls.flexDirection = juce::FlexBox::Direction::row;
    controls.alignItems = juce::FlexBox::AlignItems::stretch;
    // Takes up the spare width, which pushes the controls to the right edge.
    controls.items.add (Item().withFlex (1.0f));
    controls.items.add (Item (separators[0]).withWidth (separatorWidth));
    controls.items.add (Item (userLabel).withWidth (userWidth));
    controls.items.add (Item (separators[1]).withWidth (separatorWidth));
    controls.items.add (Item (helpButton).withWidth (helpWidth));
    controls.items.add (Item (separators[2]).withWidth (separatorWidth));
    controls.items.add (Item (optionsButton).withWidth (optionsWidth).withMargin (optionsMargin));
    controls.items.add (Item (separators[3]).withWidth (separatorWidth));
    controls.items.add (Item (logoutButton).withWidth (logoutWidth));

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.alignItems = juce::FlexBox::AlignItems::stretch;
    row.items.add (Item().withWidth (third));
    row.items.add (Item (titleLabel).withWidth (third).withMinWidth (titleLabel.getFittingWidth()));
    // The controls keep their widths: in a narrow window the row's least width holds them all.
    const auto controlsWidth = userWidth + 4.0f * separatorWidth + helpWidth + optionsWidth + 2.0f * optionsMargin + logoutWidth;
    // The fixed parts add up to 78 (four separators of 3, 30 for help, 20 for the gear and its two
    // margins of 8). With a name 90 wide and a logout button of 60 the least width is 228, which
    // counts once the window is narrower than 684. A control added above must be added to this sum
    // too.
    row.items.add (Item (controls).withWidth (third).withMinWidth (controlsWidth));
    row.performLayout (getLocalBounds());
}

void Header::showMenu (int width, juce::Component& anchor, const juce::String& first, std::function<void()> firstAction,
                       const juce::String& second, std::function<void()> secondAction)
{
    // A header outside a main component has nowhere to show a popup, so nothing happens.
    auto* main = findParentComponentOfClass<MainWindow::MainComponent>();
    if (main == nullptr)
        return;

    auto popup = std::make_unique<PopupWindow>();
    // The elements of an initializer list are const, so each button gets its own copy of the
    // action.
    for (auto& [text, action] : { std::pair (first, firstAction), std::pair (second, secondAction) })
    {
        auto button = std::make_unique<juce::TextButton> (text);
        button->onClick = action;
        popup->addButton (std::move (button));
    }
    const auto height = PopupWindow::heightForButtons (popup->getNumButtons());
    // Measured into locals before the popup is moved: the order in which call arguments are
    // evaluated is not fixed, and the pointer could already be empty.
    const auto fittingWidth = popup->widthFor (width);
    main->showPopup (std::move (popup), fittingWidth, height, &anchor);
}

void Header::showOptionsMenu()
{
    // The popup belongs to the main component, so an item's action must not rely on the header
    // still being there. The safe pointer turns null when the header is deleted, and the click
    // then does nothing.
    const juce::Component::SafePointer<Header> safe (this);
    const auto showOverlay = [safe] (std::unique_ptr<OverlayContainer::Content> content)
    {
        if (safe != nullptr)
            if (auto* main = safe->findParentComponentOfClass<MainWindow::MainComponent>())
                main->showOverlay (std::move (content));
    };

    // Each overlay is built when its item is clicked, not when the menu opens. The null callback
    // puts the agreement in its view mode.
    showMenu (
        optionsMenuWidth, optionsButton, "Show License Agreement",
        [showOverlay] { showOverlay (std::make_unique<LicenseAgreementOverlay> (nullptr)); }, "About Orvane Downloader",
        [showOverlay] { showOverlay (std::make_unique<AboutOverlay>()); });
}

void Header::showHelpMenu()
{
    // These actions capture nothing, so they work whether or not the header still exists.
    showMenu (
        helpMenuWidth, helpButton, "Video Tutorials", [] { DesktopSeams::openWebPage (tutorialsPage()); }, "FAQ",
        [] { DesktopSeams::openWebPage (faqPage()); });
}

juce::URL Header::tutorialsPage() { return publisherPage ("/tutorials"); }
juce::URL Header::faqPage() { return publisherPage ("/faq"); }
