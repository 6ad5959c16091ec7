/*
 * Drives the information panel and the dialogs it opens through button clicks, while a recorder
 * stands in for opening addresses and files. A test installs the recorder, builds a Host whose
 * look and feel carries the product's addresses, and puts the panel in it. runPanel then queues
 * the clicks and enters the modal loop, where they are delivered; its result tells whether the
 * panel closed by itself or had to be stopped. The copy test uses the panel's asynchronous show()
 * instead and pumps messages itself.
 */
#include "tests/common/TestHostProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/ui/toolkit/ModalWatchdog.h"
#include "ui/toolkit/dialogs/InformationsPanel.h"
#include "ui/toolkit/lookandfeel/KvoxLookAndFeel.h"

#include <gtest/gtest.h>

using quelmar::Dialog;
using quelmar::InformationsPanel;
using velorin::test::pumpMessagesUntil;

namespace
{
/** Records what the panel would open; nothing starts. */
struct RecordingLauncher
{
    // The launcher is shared by all panels. The old one is copied into saved before the body
    // replaces it, and the destructor puts it back. The new functions capture this, so the
    // recorder has to stay in place, at one address, while a panel can launch something.
    explicit RecordingLauncher (bool succeed) : saved (InformationsPanel::launcher())
    {
        InformationsPanel::launcher() = { [this, succeed] (const juce::URL& url) {
                                             // Passing false leaves GET parameters out of the
                                             // recorded text.
                                             urls.add (url.toString (false));
                                             return succeed;
                                         },
                                          [this, succeed] (const juce::File& file) {
                                              files.add (file.getFullPathName());
                                              return succeed;
                                          } };
    }
    ~RecordingLauncher() { InformationsPanel::launcher() = saved; }

    InformationsPanel::Launcher saved;
    juce::StringArray urls, files;
};

/** A window-sized parent with the toolkit's look and the product's addresses. */
struct Host : juce::Component
{
    explicit Host (const quelmar::kvoxLookAndFeel::ProductInformation& information)
    {
        look.setProductInformation (information);
        setLookAndFeel (&look);
        setSize (800, 600);
    }
    ~Host() override
    {
        // Deletes what a test left open. Deleting one child can take others with it, such as its
        // shadow, so the index is checked again before use. Children named "Shadow" are skipped
        // because they belong to the effect of another component.
        for (int i = getNumChildComponents(); --i >= 0;)
            if (i < getNumChildComponents() && getChildComponent (i)->getName() != "Shadow")
                delete getChildComponent (i);
        // look is a member and is destroyed before the Component base, so the component has to let
        // go of it first.
        setLookAndFeel (nullptr);
    }
    quelmar::kvoxLookAndFeel look;
};

// Differs from the 0 the tests expect, so a panel that never closes fails the comparison instead
// of blocking the run.
constexpr int timedOut = -99;

/** Shows the panel in the host and runs its modal loop; `inside` is delivered in the loop. */
int runPanel (InformationsPanel& panel, std::function<void()> inside)
{
    // Queued before the loop starts, because runModal does not return until the panel closes; the
    // message is handled once the loop is running.
    juce::MessageManager::callAsync (std::move (inside));
    // A named local, so that it lives until runModal has returned.
    const velorin::test::ModalWatchdog watchdog (panel, timedOut);
    return panel.runModal ({});
}

// Looks at direct children only. Null means that no dialog is open, and tests use that to wait for
// one to appear as well as to disappear.
Dialog* dialogIn (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* d = dynamic_cast<Dialog*> (child))
            return d;
    return nullptr;
}
} // namespace

TEST (InformationsPanel, FourButtonsInTheirRows)
{
    InformationsPanel panel ({ "Velorin", "3.0.0" });
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 300, 300));
    // In the order of texts and rowsAt300; the three are read with the same index.
    juce::TextButton* column[] = { &panel.getOpenUserGuideButton(), &panel.getVisitWebsiteButton(),
                                   &panel.getCopySystemInfoButton(), &panel.getCloseButton() };
    const juce::StringArray texts { "Open user guide", "Visit quelmar online", "Copy system info to clipboard", "Close" };

    // 300 high: 90 px of rows, three of 22 and the last of 24, each button centred in its row.
    const int rowsAt300[] = { 110, 132, 154, 177 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (column[i]->getButtonText(), texts[i]);
        EXPECT_EQ (column[i]->getBounds(), juce::Rectangle<int> (30, rowsAt300[i], 240, 21)) << i;
        EXPECT_EQ (column[i]->findColour (juce::TextButton::textColourOffId), juce::Colour (0xFFCDCDCD));
    }
    EXPECT_EQ (panel.getBackground().getBounds(), panel.getLocalBounds());

    // At these heights the rows no longer spread the buttons: all four share the top of 100 and
    // keep their height. The width still follows the panel: 200 - 2 * 30 = 140.
    for (int height : { 210, 150 })
    {
        panel.setSize (200, height);
        for (auto* button : column)
            EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (30, 100, 140, 21)) << height;
    }
}

TEST (InformationsPanel, WebsiteButtonOpensTheProductsAddressOrTheDefault)
{
    // An empty address selects the default one; any other is opened as given.
    for (const auto& [address, expected] : { std::pair<juce::String, juce::String> { "", InformationsPanel::getDefaultWebsiteAddress() },
                                              std::pair<juce::String, juce::String> { "https://example.org/velorin", "https://example.org/velorin" } })
    {
        RecordingLauncher launches (true);
        Host host ({ {}, {}, address, {}, {} });
        InformationsPanel panel ({ "Velorin", "3.0.0", &host });
        auto* button = &panel.getVisitWebsiteButton();
        // No click on Close is queued, so a result of 0 shows that a successful launch closes the
        // panel.
        EXPECT_EQ (runPanel (panel, [button] { button->triggerClick(); }), 0);
        EXPECT_EQ (launches.urls, juce::StringArray (expected));
        EXPECT_TRUE (launches.files.isEmpty());
    }

    // A launch that fails leaves the panel open.
    RecordingLauncher failing (false);
    Host host ({});
    InformationsPanel panel ({ "Velorin", "3.0.0", &host });
    auto* visit = &panel.getVisitWebsiteButton();
    auto* close = &panel.getCloseButton();
    EXPECT_EQ (runPanel (panel, [visit, close, &failing] {
                   visit->triggerClick();
                   // triggerClick only posts its click. A second message, queued after it, runs
                   // when the launch has been tried, and can check the count and close the panel.
                   juce::MessageManager::callAsync ([close, &failing] {
                       EXPECT_EQ (failing.urls.size(), 1);
                       close->triggerClick();
                   });
               }),
               0);
}

TEST (InformationsPanel, UserGuideOpensTheFileOrOffersTheWebsite)
{
    const auto guide = velorin::test::testHomeFolder().getChildFile ("guide.pdf");
    // The file has to exist, since a missing one leads to the dialog tested further down.
    ASSERT_TRUE (guide.replaceWithText ("manual"));

    {
        RecordingLauncher launches (true);
        Host host ({ {}, {}, {}, guide.getFullPathName(), "https://example.org/manual" });
        InformationsPanel panel ({ "Velorin", "3.0.0", &host });
        auto* button = &panel.getOpenUserGuideButton();
        EXPECT_EQ (runPanel (panel, [button] { button->triggerClick(); }), 0);
        EXPECT_EQ (launches.files, juce::StringArray (guide.getFullPathName()));
        EXPECT_TRUE (launches.urls.isEmpty());
    }

    // No file: the "Open user manual" dialog; "Open website" opens the manual's address.
    RecordingLauncher launches (true);
    Host host ({ {}, {}, {}, guide.getSiblingFile ("missing.pdf").getFullPathName(), "https://example.org/manual" });
    InformationsPanel panel ({ "Velorin", "3.0.0", &host });
    auto* button = &panel.getOpenUserGuideButton();
    juce::String title, message;
    juce::StringArray buttons;
    EXPECT_EQ (runPanel (panel,
                         [&] {
                             button->triggerClick();
                             juce::MessageManager::callAsync ([&] {
                                 auto* dialog = dialogIn (panel);
                                 // A failure here leaves only the lambda. No button is clicked
                                 // then, and the watchdog has to end the loop, so the result
                                 // differs from 0 too.
                                 ASSERT_NE (dialog, nullptr);
                                 title = dialog->getTitle().getText();
                                 message = dialog->getMessage().getText();
                                 EXPECT_EQ (dialog->getKind(), 2);
                                 // Text and component ID are joined so that one comparison covers
                                 // the order, the wording and the number used by findButton.
                                 for (int i = 0; i < dialog->getNumButtons(); ++i)
                                     buttons.add (dialog->getButton (i)->getButtonText() + "=" + dialog->getButton (i)->getComponentID());
                                 dialog->findButton (1)->triggerClick();
                             });
                         }),
               0);
    EXPECT_EQ (title, "Open user manual");
    // The message quotes the default website address, while the button opens the manual's address
    // from the host.
    EXPECT_EQ (message, "Could not open user manual.\nPlease download the manual from our website\n"
                            + InformationsPanel::getDefaultWebsiteAddress() + ".");
    EXPECT_EQ (buttons, juce::StringArray ({ "Open website=1", "Cancel=0" }));
    EXPECT_EQ (launches.urls, juce::StringArray ("https://example.org/manual"));
    EXPECT_TRUE (launches.files.isEmpty());
}

TEST (InformationsPanel, CopyReportsSuccessOnlyWithAProcessor)
{
    velorin::test::TestHostProcessor processor;
    struct Case
    {
        bool withProcessor;
        int kind;
        const char* message;
    };
    for (const auto& c : { Case { false, 2, "System information could not be copied to clipboard." },
                           Case { true, 0, "System information was copied to clipboard." } })
    {
        Host host ({});
        InformationsPanel::Options options { "Velorin", "3.0.0", &host };
        // Without a processor the callback stays empty, and the panel must report that nothing was
        // copied.
        if (c.withProcessor)
            options.getProcessor = [&processor] { return &processor; };

        // Turns null when the panel is deleted, which the last wait of this loop relies on.
        juce::Component::SafePointer<InformationsPanel> created;
        // Has to be set before show(), which hands out the new panel through it.
        options.onCreated = [&created] (InformationsPanel* p) { created = p; };
        InformationsPanel::show (options, {});
        ASSERT_NE (created.getComponent(), nullptr);
        EXPECT_TRUE (created->isCurrentlyModal());

        created->getCopySystemInfoButton().triggerClick();
        // The click is only posted, so the dialog appears after messages have been pumped.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogIn (*created) != nullptr; }));
        auto* message = dialogIn (*created);
        EXPECT_EQ (message->getTitle().getText(), "Copy system information");
        EXPECT_EQ (message->getMessage().getText(), c.message);
        EXPECT_EQ (message->getKind(), c.kind);

        // Closing the message and then the panel: the modal manager deletes both.
        message->findButton (1)->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialogIn (*created) == nullptr; }));
        created->getCloseButton().triggerClick();
        // Waits for the deletion because host goes at the end of each pass, and the next pass
        // expects to start with no panel open.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return created == nullptr; }));
    }
}
