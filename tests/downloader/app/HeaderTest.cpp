#include "downloader/app/ui/AboutOverlay.h"
#include "downloader/app/ui/DesktopSeams.h"
#include "downloader/app/ui/LicenseAgreementOverlay.h"
#include "tests/downloader/app/AppWithService.h"

using namespace velorin::test;

namespace
{
/** The real application with its window open, signed out. */
struct HeaderStrip : AppWithService
{
    HeaderStrip()
    {
        openApp();
        openWindow();
    }

    Header& header() { return main().header; }

    std::vector<juce::Component*> visibleChildren()
    {
        std::vector<juce::Component*> shown;
        for (auto* child : header().getChildren())
            if (child->isVisible())
                shown.push_back (child);
        return shown;
    }

    /** The open popup's button with that text, or null. */
    juce::Button* menuEntry (const juce::String& text)
    {
        if (auto* popup = main().getPopup())
            for (auto* child : popup->getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                    return button;
        return nullptr;
    }

    /** A click on the popup's entry: the button's action, then the window closes the popup. */
    void choose (const juce::String& text)
    {
        auto* entry = menuEntry (text);
        ASSERT_NE (entry, nullptr) << text;
        entry->triggerClick();
        pumpMessagesFor (50);
        main().closePopup();
    }

    OverlayContainer::Content* overlayOnScreen()
    {
        auto* container = main().getOverlayContainer();
        return container != nullptr && container->getParentComponent() != nullptr ? container->getContent() : nullptr;
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, header().getWidth(), header().getHeight(), true);
        juce::Graphics g (image);
        header().paintEntireComponent (g, false);
        return image;
    }
};
} // namespace

TEST_F (HeaderStrip, TitleOnlyUntilSignedInThenTheAccountAndFourControls)
{
    ASSERT_EQ (header().getBounds(), juce::Rectangle<int> (0, 0, 1067, 35));
    EXPECT_EQ (visibleChildren(), std::vector<juce::Component*> { &header().titleLabel });
    EXPECT_EQ (header().titleLabel.getText(), "Orvane Downloader");

    // The logo fills (2, 2, 31, 31): its white dot at the centre; the divider is at x 35 from y 2 to 33.
    const auto picture = render();
    EXPECT_EQ (picture.getPixelAt (17, 17), juce::Colours::white);
    EXPECT_EQ (picture.getPixelAt (35, 2), juce::Colour (0xff191919));
    EXPECT_EQ (picture.getPixelAt (35, 32), juce::Colour (0xff191919));
    EXPECT_EQ (picture.getPixelAt (35, 34), juce::Colour (0xff292a2b));
    EXPECT_EQ (picture.getPixelAt (37, 17), juce::Colour (0xff292a2b));

    // Signed in with e-mail and password: the address, left of "?", and the four controls.
    serve ("[]");
    app->getLoginController().login ("test@example.com", "p@ss w+rd&=", false);
    ASSERT_TRUE (waitFor ("changed"));
    EXPECT_EQ (visibleChildren().size(), 1u + header().signedInComponents.size());
    EXPECT_EQ (header().userLabel.getText(), "test@example.com");
    EXPECT_EQ (header().logoutButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffff5c00));
    // At the design size and in the first window on a smaller display, every control at its width.
    for (const auto& size : { juce::Point<int> (1067, 600), juce::Point<int> (800, 500) })
    {
        main().setSize (size.x, size.y);
        const auto at = "signed in at " + size.toString();
        EXPECT_LT (header().userLabel.getRight(), header().helpButton.getX()) << at;
        EXPECT_EQ (header().helpButton.getWidth(), 30) << at;
        EXPECT_EQ (header().optionsButton.getWidth(), 20) << at;
        EXPECT_EQ (header().optionsButton.getHeight(), 19) << at;
        EXPECT_EQ (header().logoutButton.getRight(), size.x) << at;
        expectTextsFit (header(), at);
    }
    main().setSize (1067, 600);

    // "Logout" signs out; the name stays in the hidden label.
    header().logoutButton.triggerClick();
    ASSERT_TRUE (waitFor ("loggedOut"));
    EXPECT_EQ (visibleChildren(), std::vector<juce::Component*> { &header().titleLabel });
    EXPECT_EQ (header().userLabel.getText(), "test@example.com");
    EXPECT_EQ (stored ("apiKey"), "<none>");
}

TEST_F (HeaderStrip, MenusOpenThePanelsAndThePublishersPages)
{
    std::vector<juce::URL> opened;
    DesktopSeams::ScopedWebPageOpener browser ([&] (const juce::URL& page) { opened.push_back (page); });
    header().loggedIn();

    // Each menu opens at its button with a click, at least 210 (options) or 150 (help) wide and
    // 75 high, wider where its texts need it, inside the window at the design size and in the
    // first window on a smaller display; its entries' texts fit.
    for (const auto& size : { juce::Point<int> (1067, 600), juce::Point<int> (800, 500) })
    {
        main().setSize (size.x, size.y);
        const std::tuple<juce::Button*, int, const char*> menus[] = { { &header().optionsButton, 210, "options menu" },
                                                                      { &header().helpButton, 150, "help menu" } };
        for (const auto& [button, least, name] : menus)
        {
            const auto at = juce::String (name) + " at " + size.toString();
            clickOn (*button);
            auto* popup = main().getPopup();
            ASSERT_NE (popup, nullptr) << at;
            EXPECT_GE (popup->getWidth(), least) << at;
            EXPECT_EQ (popup->getHeight(), 75) << at;
            EXPECT_TRUE (main().getLocalBounds().contains (popup->getBounds())) << at << ": " << popup->getBounds().toString();
            expectTextsFit (main(), at);
            main().closePopup();
        }
    }
    main().setSize (1067, 600);

    // Options: the agreement in view mode, although it was never accepted.
    ASSERT_FALSE (app->getSettings().wasSoundbankLicenseAgreementAccepted());
    header().optionsButton.triggerClick();
    pumpMessagesFor (50);
    ASSERT_NE (main().getPopup(), nullptr);
    choose ("Show License Agreement");
    auto* agreement = dynamic_cast<LicenseAgreementOverlay*> (overlayOnScreen());
    ASSERT_NE (agreement, nullptr);
    EXPECT_FALSE (agreement->isAsking());

    header().optionsButton.triggerClick();
    pumpMessagesFor (50);
    choose ("About Orvane Downloader");
    EXPECT_NE (dynamic_cast<AboutOverlay*> (overlayOnScreen()), nullptr);

    // Help: opening it replaces an open options menu.
    header().optionsButton.triggerClick();
    pumpMessagesFor (50);
    header().helpButton.triggerClick();
    pumpMessagesFor (50);
    ASSERT_NE (main().getPopup(), nullptr);
    EXPECT_NE (menuEntry ("FAQ"), nullptr);
    EXPECT_EQ (menuEntry ("About Orvane Downloader"), nullptr);
    choose ("Video Tutorials");
    header().helpButton.triggerClick();
    pumpMessagesFor (50);
    choose ("FAQ");

    const juce::String site (VELORIN_TEST_PUBLISHER_SITE_URL);
    ASSERT_EQ (opened.size(), 2u);
    EXPECT_EQ (opened[0].toString (false), site + "/tutorials");
    EXPECT_EQ (opened[1].toString (false), site + "/faq");
    EXPECT_TRUE (site.startsWith ("https://"));
}
