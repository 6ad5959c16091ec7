/*
 * Drives the sign-in form of the real application against the local account service, from typed
 * fields to the request body, the stored keys and the product list that follows. The fixture
 * starts the application on a folder of the test's own. A test first tells the service what to
 * serve, then shows a form, signs in, and pumps messages until the recorder has the event it waits
 * for. Since the recorder keeps earlier events, a test that waits for the same kind of event again
 * clears it first. The layout tests also read component bounds, rendered pixels and recorded
 * texts, some of them on views that stand in no window.
 */
#include "downloader/app/ui/LoginView.h"
#include "downloader/app/ui/MainWindow.h"
#include "downloader/service/PackageDownload.h"
#include "settings/LegibleText.h"
#include "tests/downloader/app/AppWithService.h"
#include "tests/downloader/common/TestPackages.h"

#include <cmath>
#include <set>

using namespace velorin::test;

namespace
{
const juce::String email ("test@example.com");
// Holds a space, "+", "&" and "=", which would change the meaning of a form body if sent raw. It
// is expected on the wire as p@ss%20w%2Brd%26%3D, with "@" left as it is.
const juce::String password ("p@ss w+rd&=");

/** The application with its window open, talking to the local service. */
struct SignInWindow : AppWithService
{
    // The base class is constructed before this member, so its work folder can be used here.
    juce::File soundbanks = work.getChildFile ("Soundbanks");

    SignInWindow()
    {
        openApp().initialise ({});
        setSoundbankFolder (soundbanks);
    }

    // A test may end with downloads running or waiting: the first one leaves package 401 stalled
    // at the service and 501 and 101 behind it. The queue is therefore emptied before the
    // shutdown.
    ~SignInWindow() override
    {
        if (app != nullptr)
        {
            app->getDownloadController().clearQueue();
            app->shutdown();
        }
        // The desktop is one object for the whole process, so a scale factor left on it would
        // reach the tests that run after this one.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    // Each call builds a new form and hands its ownership to the window. Don't use a reference
    // from an earlier call after the next one, or after a sign-in that may change the view. The
    // check is an EXPECT because ASSERT macros need a function that returns void.
    LoginView& showLoginView()
    {
        app->getMainWindow()->showView (std::make_unique<LoginView> (*app));
        auto* view = dynamic_cast<LoginView*> (app->getMainWindow()->getView());
        EXPECT_NE (view, nullptr);
        return *view;
    }

    /** A press and release of the right button on the middle of the component, through the
        window's peer; returns the popup menu's window it opens, or null. The menu closes by
        itself on its timer where this process is not the one in front: look at it at once. */
    juce::Component::SafePointer<juce::Component> rightClickForMenu (juce::Component& component)
    {
        auto* peer = app->getMainWindow()->getPeer();
        if (peer == nullptr)
            return nullptr;
        auto& desktop = juce::Desktop::getInstance();
        // The menu opens as a desktop window of its own, so it is recognised as the visible window
        // that was not there before the click.
        std::set<juce::Component*> before;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            before.insert (desktop.getComponent (i));

        // The peer takes positions relative to its own component, so the middle of the clicked
        // component is converted to that space first.
        const auto position = peer->getComponent().getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, time);
        // The release is the same event without the button modifier, stamped 10 ms after the
        // press.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(), 0.0f, 0.0f, time + 10);
        juce::Component* menu = nullptr;
        // The menu may appear only once messages are handled, so the search repeats for up to 5
        // seconds. With no new window, null is returned.
        pumpMessagesUntil ([&]
        {
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = desktop.getComponent (i); before.count (window) == 0 && window->isVisible())
                    menu = window;
            return menu != nullptr;
        }, 5000);
        return menu;
    }

    juce::String lastSignInFields()
    {
        const auto signIns = requestsTo ("/rest/vendrix/v1/tokens");
        if (signIns.empty())
            return "<none>";
        return juce::String (signIns.back().at ("body").as_string()).fromFirstOccurrenceOf ("&email=", true, false);
    }
};

juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    // Whatever the component leaves unpainted shows the panel colour instead of transparent
    // pixels.
    g.fillAll (juce::Colour (DownloaderColours::panel));
    component.paintEntireComponent (g, false);
    return image;
}

juce::String package (int id, const char* name) { return "{\"id\": " + juce::String (id) + ", \"name\": \"" + name + "\", \"size_mb\": 1}"; }

// One product as the service lists it. The packages and titles go in as raw JSON, so titles bring
// their own quotes and an empty string gives an empty array. The numbers follow from the id:
// product 4 gets the date 996 and the serial 400, which is why its package is requested under
// /download/400/401. A higher id means an earlier date.
juce::String product (int id, const char* name, const juce::String& packages, const juce::String& titles, const juce::String& imageUrl)
{
    return "{ \"product_id\": " + juce::String (id) + ", \"product_name\": \"" + name + "\", \"registration_date\": " + juce::String (1000 - id)
           + ", \"serial_registration_id\": " + juce::String (id * 100) + ", \"product_image_url\": \"" + imageUrl
           + "\", \"soundbanks\": [" + packages + "], \"soundbank_properties\": [" + titles + "] }";
}
} // namespace

TEST_F (SignInWindow, SigningInThroughTheFormFindsTheListPicturesKeysAndStatuses)
{
    // Prepared on disk before the run: two banks downloaded (one of them installed in the
    // library), the first of a two-title product downloaded and its second package half-loaded.
    for (const auto* title : { "Inst", "Down", "Down Two", "Part A" })
        writeSoundbankArchive (soundbanks.getChildFile (juce::String (title) + ".velorin"), title);
    // Of the four archives, this one alone goes into the library; the others are just files in the
    // folder.
    ASSERT_EQ (app->getSoundbankDatabase()->importSoundbank (soundbanks.getChildFile ("Inst.velorin").getFullPathName()).status, 0);
    // The archives were written after the fixture had set the folder, so the controller has to
    // look at it again.
    app->getDownloadController().rescanSoundbankFolder();
    // The id, name and size are those of package 302 in the list served below. The first file gets
    // the four bytes "half", the second the number 8: a download stopped half-way.
    const auto partial = getPackageTemporaryFiles ({ 302, "PartB", 1 }, soundbanks.getFullPathName());
    partial.first.getParentDirectory().createDirectory();
    partial.first.replaceWithText ("half");
    partial.second.replaceWithText ("8");

    writePicture (work.getChildFile ("cover.png"), juce::Colours::green);
    auto files = web::json::value::object();
    files["cover.png"] = web::json::value::string (work.getChildFile ("cover.png").getFullPathName().toStdString());
    const auto bank = writeSoundbankArchive (work.getChildFile ("banks/Run.velorin"), "Run");
    writePackage (work.getChildFile ("run.zip"), { { bank.getFileName(), {}, PackageEntry::Kind::file, bank } });
    auto packages = web::json::value::object();
    packages["401"] = web::json::value::parse (R"({"file": ")" + work.getChildFile ("run.zip").getFullPathName().toStdString() + R"("})");
    const auto cover = picturesUrl ("cover.png");
    serve ("[" + product (1, "Installed", package (101, "Inst"), "\"Inst\"", cover) + ","
           + product (2, "Downloaded", package (201, "Down"), "\"Down\", \"Down Two\"", cover) + ","
           + product (3, "Partial", package (301, "PartA") + "," + package (302, "PartB"), "\"Part A\", \"Part B\"", cover) + ","
           + product (4, "Running", package (401, "Run"), "\"Run\"", cover) + ","
           + product (5, "Waiting", package (501, "Wait"), "\"Wait\"", cover) + ","
           + product (6, "Nothing", package (601, "None"), "\"None\"", cover) + ","
           + product (7, "Untitled", package (701, "Untitled"), "", cover) + "]",
           files, packages);
    // Set before the download starts. Holding back the response keeps package 401 in the
    // downloading state for as long as the statuses are being compared.
    service.addHook (web::json::value::parse (R"({"path": "/rest/downloader/1.0/download/400/401", "stallBeforeHeaders": true})"));

    // The user fills the form, ticks "Stay logged in" and clicks Login.
    auto& view = showLoginView();
    view.emailEditor.setText (email);
    view.passwordEditor.setText (password);
    view.stayLoggedInButton->triggerClick();
    pumpMessagesFor (50);
    EXPECT_TRUE (view.stayLoggedInButton->getToggleState());
    view.loginButton->triggerClick();
    ASSERT_TRUE (waitFor ("changed"));

    // The list with its pictures in the model and the cache, the keys in the keyring.
    ASSERT_EQ (app->getModel().products.size(), 7u);
    for (const auto& p : app->getModel().products)
    {
        EXPECT_EQ (p.image.getPixelAt (0, 0), juce::Colours::green) << p.productName;
        EXPECT_TRUE (home.applicationData().getChildFile ("images/product" + juce::String (p.productId)).existsAsFile());
    }
    // All seven products share one picture address, yet each fetches it for itself.
    EXPECT_EQ (requestsTo ("/files/").size(), 7u);
    EXPECT_EQ (stored ("apiKey"), "key-1");
    EXPECT_EQ (stored ("apiToken"), "token-1");
    EXPECT_EQ (app->getModel().userName, email);

    // One download stalls at the service; two more wait behind it (one of an installed product).
    auto& downloads = app->getDownloadController();
    downloads.download ({ 401 });
    // Waits for the product's status event as well as the package state, so that the download has
    // been reported before the others are queued.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return downloads.getPackageState (401) == PackageState::downloading && recorder.has ("status 4"); },
                                    serviceTimeoutMs));
    downloads.download ({ 501 });
    downloads.download ({ 101 });
    ASSERT_EQ (downloads.getPackageState (501), PackageState::queued);

    auto& controller = app->getProductController();
    // The sound-bank view's rows asked for every status when the list arrived, before these
    // downloads were queued behind the product controller's back: computed anew here.
    controller.statusCache.clear();
    // Where several conditions meet, the table shows which one wins. Product 1 is installed
    // although package 101 waits in the queue; product 3 is paused although one of its two titles
    // is complete on disk.
    const std::pair<int64_t, ProductStatus> statuses[] = {
        { 1, ProductStatus::installed }, // even with its package queued
        { 2, ProductStatus::notImported },
        { 3, ProductStatus::paused },     // one title there, the other package partly loaded
        { 4, ProductStatus::downloading },
        { 5, ProductStatus::queued },
        { 6, ProductStatus::missing },
        { 7, ProductStatus::missing },    // no titles
        { 999, ProductStatus::missing },  // not in the model
    };
    for (const auto& [id, status] : statuses)
        EXPECT_EQ (controller.getProductStatus (id), status) << id;

    // An import that runs shows as importing until its end is told; with one of the two banks
    // installed then, the product is still not imported.
    app->getImportController().startImport (soundbanks.getChildFile ("Down Two.velorin").getFullPathName());
    // The loop above has already asked for this status, so it is computed again now that the
    // import has begun.
    controller.refreshProductStatus (2);
    EXPECT_EQ (controller.getProductStatus (2), ProductStatus::importing);
    // Events from before this point could end the wait at once; after clearing, "status 2" has to
    // come from the import's end.
    recorder.events.clear();
    ASSERT_TRUE (waitFor ("status 2"));
    // "Down" is still only a file in the folder, so one imported title out of two does not make
    // the product installed.
    EXPECT_EQ (controller.getProductStatus (2), ProductStatus::notImported);
    ASSERT_NE (app->getSoundbankDatabase()->findSoundbankByTitle ("Down Two"), nullptr);
}

TEST_F (SignInWindow, TheReturnKeyInEitherFieldSignsInWithTheFieldsAsTheyAre)
{
    serve ("[]");
    const std::tuple<const char*, juce::String, juce::String, juce::String> cases[] = {
        { "email", email, "", "&email=test@example.com&origin=velorin-downloader&password=" },
        { "password", "", "x y", "&email=&origin=velorin-downloader&password=x%20y" },
        { "email", " spaced@example.com ", password, "&email=%20spaced@example.com%20&origin=velorin-downloader&password=p@ss%20w%2Brd%26%3D" },
    };

    for (const auto& [field, typedEmail, typedPassword, sent] : cases)
    {
        SCOPED_TRACE (typedEmail + " / " + typedPassword);
        auto& view = showLoginView();
        view.emailEditor.setText (typedEmail);
        view.passwordEditor.setText (typedPassword);
        auto& editor = juce::String (field) == "email" ? view.emailEditor : view.passwordEditor;
        recorder.events.clear();
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        // Either outcome will do, because this test is about what was sent and not about whether
        // the service accepts it.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.has ("loggedOut") || recorder.has ("changed"); }, serviceTimeoutMs));
        EXPECT_EQ (lastSignInFields(), sent);
    }
}

TEST_F (SignInWindow, ANewFormShowsTheLastSuccessfulLoginName)
{
    serve ("[]");
    EXPECT_EQ (showLoginView().emailEditor.getText(), "");

    auto& view = showLoginView();
    view.emailEditor.setText (email);
    view.passwordEditor.setText (password);
    view.performLogin();
    ASSERT_TRUE (waitFor ("changed"));

    auto& failing = showLoginView();
    EXPECT_EQ (failing.emailEditor.getText(), email);
    EXPECT_EQ (failing.passwordEditor.getText(), "");
    EXPECT_FALSE (failing.stayLoggedInButton->getToggleState());
    // Another name with an empty password is refused, and the form opened after it must still
    // offer the name that last succeeded.
    failing.emailEditor.setText ("someone@example.com");
    failing.performLogin();
    ASSERT_TRUE (waitFor ("loggedOut"));

    EXPECT_EQ (showLoginView().emailEditor.getText(), email);
}

TEST_F (SignInWindow, TheFormStays400WideAtLeast150HighAndCentred)
{
    auto& view = showLoginView();
    // Wider than 400 only as far as "Stay logged in" beside Login needs in legible capitals.
    const auto checkboxWidth = (int) std::ceil (view.stayLoggedInButton->getLineWidth() + 2.0f);
    // Beside the checkbox the row needs 210, the first 100 being the offset at which Login starts.
    // A checkbox 180 wide needs 390, so the form stays at 400; one 200 wide makes it 410.
    const auto formWidth = juce::jmax (400, 100 + 100 + 10 + checkboxWidth);
    for (const auto& size : { juce::Point<int> (1067, 550), juce::Point<int> (700, 330), juce::Point<int> (1500, 900) })
    {
        view.setSize (size.x, size.y);
        const auto panel = view.getLocalBounds().reduced (LoginView::panelMargin);
        const auto formLeft = view.emailLabel.getX();
        EXPECT_EQ (view.emailEditor.getRight() - formLeft, formWidth) << size.toString();
        // An odd remainder can't be halved in whole pixels: 501 left over splits into 250 and 251,
        // hence the tolerance of 1.
        EXPECT_NEAR (formLeft - panel.getX(), panel.getRight() - (formLeft + formWidth), 1) << size.toString();
        EXPECT_EQ (view.loginButton->getBottom() - view.emailLabel.getY(), 150 - 0) << size.toString();
        EXPECT_EQ (view.loginButton->getX(), formLeft + 100);
        // Setting x to 0 leaves the horizontal position out of the comparison; the next line
        // bounds the right edge instead.
        EXPECT_EQ (view.stayLoggedInButton->getBounds().withX (0), juce::Rectangle<int> (0, view.loginButton->getY(), checkboxWidth, 30));
        EXPECT_LE (view.stayLoggedInButton->getRight(), formLeft + formWidth);
        EXPECT_EQ (view.emailEditor.getHeight(), 20);
        EXPECT_EQ (view.emailEditor.getY(), view.emailLabel.getY() + 5);
        // Under the password label, as wide as its text (at least 100) and 20 high.
        const auto link = view.forgotPasswordLink.getBounds();
        // The width is left out here because it follows the link's text; its minimum is checked
        // separately.
        EXPECT_EQ (link.withWidth (0), juce::Rectangle<int> (formLeft, view.passwordLabel.getBottom(), 0, 20));
        EXPECT_GE (link.getWidth(), 100);
        // The account line is centred in the panel.
        EXPECT_NEAR (view.accountHintLabel.getX() - panel.getX(), panel.getRight() - view.accountHintEndLabel.getRight(), 2) << size.toString();
    }

    EXPECT_EQ (view.forgotPasswordLink.getURL().toString (false), juce::String (VELORIN_TEST_PUBLISHER_SITE_URL) + "/en/forgotpw");
    EXPECT_EQ (view.createAccountLink.getURL().toString (false), juce::String (VELORIN_TEST_PUBLISHER_SITE_URL) + "/en/login");
    EXPECT_EQ (view.forgotPasswordLink.getURL().getScheme(), "https");

    // Backdrop and panel.
    view.setSize (400, 300);
    const auto image = render (view);
    // The image starts out in the panel colour, so this pixel shows that the view paints the
    // backdrop itself.
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), DownloaderColours::backdrop);
    EXPECT_EQ (image.getPixelAt (75, 150).getARGB(), DownloaderColours::panel);
}

TEST_F (SignInWindow, EveryTextOfTheSignInFitsEmptyTypedRefusedAndLoading)
{
    serve ("[]");
    // Sends each character as a key press, so the text passes through the field's own key
    // handling, which setText would bypass.
    const auto type = [] (juce::TextEditor& field, const juce::String& text) {
        for (const auto c : text)
            EXPECT_TRUE (field.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c)));
    };

    // The design size, at which every resized window is laid out, and a first window on a
    // display smaller than that.
    for (const auto& size : { juce::Point<int> (1067, 600), juce::Point<int> (800, 500) })
    {
        main().setSize (size.x, size.y);
        const auto at = " at " + size.toString();
        auto& view = showLoginView();
        expectTextsFit (main(), "empty" + at);

        type (view.emailEditor, "someone.with.a.long.name@example.com");
        type (view.passwordEditor, password);
        view.stayLoggedInButton->triggerClick();
        pumpMessagesFor (20);
        ASSERT_EQ (view.passwordEditor.getText(), password);
        expectTextsFit (main(), "typed" + at);

        // A right click on the field being typed in opens its menu of editing commands, in
        // legible items that fit (the menu stays while a component of the program has the focus).
        view.emailEditor.grabKeyboardFocus();
        const auto menu = rightClickForMenu (view.emailEditor);
        ASSERT_NE (menu, nullptr) << at;
        juce::StringArray items;
        // The recorder refers to the local list, so it is removed again as soon as the snapshot
        // has made the menu draw itself.
        setDrawnTextRecorder ([&items] (const DrawnText& text) { items.add (text.text); });
        menu->createComponentSnapshot (menu->getLocalBounds());
        setDrawnTextRecorder ({});
        // A text may be drawn more than once in a snapshot; the first of each is kept, so the
        // order stays that of the menu.
        items.removeDuplicates (false);
        items.removeEmptyStrings(); // the separators
        EXPECT_EQ (items.joinIntoString (", "), "Cut, Copy, Paste, Delete, Select All, Undo, Redo") << at;
        expectTextsFit (*menu, "field menu" + at);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (50);

        recorder.events.clear();
        click (*view.loginButton);
        ASSERT_TRUE (waitFor ("loggedOut"));
        pumpMessagesFor (50);
        ASSERT_EQ (message(), "Failed to login | Email or password is incorrect!");
        expectTextsFit (main(), "refused" + at);
        // Takes the message away, so that the next check of the whole window meets the loading
        // view without it.
        app->getMainWindow()->showOverlay (nullptr);

        // Put up directly, with no sign-in running, so the view stays and its progress can be set
        // by hand.
        app->getMainWindow()->showView (std::make_unique<LoginLoadingView>());
        auto* loading = dynamic_cast<LoginLoadingView*> (app->getMainWindow()->getView());
        ASSERT_NE (loading, nullptr);
        loading->progress = 0.55;
        pumpMessagesFor (100); // the bar takes its value on its timer
        expectTextsFit (main(), "loading" + at);
    }
}

TEST_F (SignInWindow, TheCheckboxShowsAnOrangeXOnlyWhenOn)
{
    CheckboxButton box ("Stay logged in");
    box.setClickingTogglesState (true);
    box.setSize (115, 30);
    const auto off = render (box);
    // triggerClick() acts through a posted message, so the state changes only once messages are
    // pumped.
    box.triggerClick();
    pumpMessagesFor (20);
    ASSERT_TRUE (box.getToggleState());
    const auto on = render (box);

    // Only the "x" differs, and it is drawn in the accent colour.
    const juce::Colour accent (DownloaderColours::accent);
    int changed = 0, fullAccent = 0;
    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
            if (on.getPixelAt (x, y) != off.getPixelAt (x, y))
            {
                ++changed;
                // The brackets end before x 30; a difference beyond that would mean the label's
                // text had changed too.
                EXPECT_LT (x, 30) << "beyond the brackets";
                // The smoothed edges of the "x" are blends with the background, so one pixel of
                // the pure accent colour is enough.
                fullAccent += on.getPixelAt (x, y) == accent ? 1 : 0;
            }
    EXPECT_GT (changed, 0);
    EXPECT_GT (fullAccent, 0);

    box.triggerClick();
    pumpMessagesFor (20);
    // Switched off again, the box must match its first picture pixel for pixel, with nothing of
    // the "x" left behind.
    const auto offAgain = render (box);
    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
            ASSERT_EQ (offAgain.getPixelAt (x, y), off.getPixelAt (x, y));
}

TEST_F (SignInWindow, TheLoadingViewShowsItsProgress)
{
    LoginLoadingView loading;
    loading.setSize (1067, 550);
    EXPECT_EQ (loading.progress, 0.0);
    // Centred in whole pixels: (1067 - 400) / 2 is 333, the half being dropped.
    EXPECT_EQ (loading.progressBar.getBounds(), juce::Rectangle<int> ((1067 - 400) / 2, loading.textLabel.getBottom() + 10, 400, 20));
    // 71 from the left and the top, and 71 short of the right edge: 1067 - 142 leaves 925.
    EXPECT_EQ (loading.titleLabel.getBounds(), juce::Rectangle<int> (71, 71, 1067 - 142, 30));
    EXPECT_EQ (loading.textLabel.getText(), "Loading");
}
