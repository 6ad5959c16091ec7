/*
 * Checks the job queue's progress bar and the export drag area by their pictures, texts and
 * effects on the engine. The bar is fed once by the real preparation thread, held busy by a
 * blocking job, and once by writing the progress parameter under a clock set by the test. The drag
 * area is pressed directly or through the window's peer, and the task runner's titles tell how
 * many bounces took place. Its fixture extends the first one and reuses the sample loading and
 * picture helpers.
 */
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationThread.h"
#include "gui/main/ExportDragSource.h"
#include "gui/main/JobQueueProgressBar.h"
#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/GuiTestFixture.h"

using velorin::test::GuiTest;
using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;
using velorin::test::TestBank;

namespace
{
using Mods = juce::ModifierKeys;
const juce::Colour done (0xffff5c00), remaining (0xffb64100);

/** A bar whose clock the test sets. */
struct ClockedBar : JobQueueProgressBar
{
    // The bar takes its time from here, so the one-second hold can be tested by setting a number,
    // without sleeping.
    juce::uint32 getMillisecondCounter() const override { return now; }
    juce::uint32 now = 100000;
};

/** A job that holds the preparation thread until it is released. */
struct HoldingJob : SamplePreparationJob
{
    HoldingJob() : SamplePreparationJob (nullptr) {}

    int work (SamplePoolManager*) override
    {
        // Tells the test that the thread is now inside this job, then blocks it. The limit of 30
        // seconds frees the thread even if the test ends without a release.
        started.signal();
        release.wait (30000);
        return 0;
    }

    int getWeight() override { return 100; }
    juce::WaitableEvent started, release;
};

/** Where the bar's orange part ends in its picture: the first column that is not done. */
int splitOf (const juce::Image& image)
{
    int x = 0;

    // Walks along the middle row and compares exactly. A full bar returns the image width, an
    // empty one 0.
    while (x < image.getWidth() && image.getPixelAt (x, image.getHeight() / 2) == done)
        ++x;

    return x;
}

// Looks at alpha alone: a single pixel that is not fully transparent makes the picture count as
// drawn.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}
} // namespace

class MainScreenParts : public GuiTest
{
protected:
    // The parameter carries both the value and the maximum that the bar turns into a fraction.
    kvoxControllableAPI::Parameter& progress() { return *preparation().getJobQueueProgressParameter(); }

    /** Loads the sample into the slot and waits for it. */
    void give (int slot, const juce::String& address)
    {
        parameter ("loop" + juce::String (slot) + ".fileName").getValue()->setString (address);
        ASSERT_TRUE (awaitLoopReady (slot));
    }
    SamplePreparationThread& preparation() { return *engine().getSampleManager()->getPreparationThread(); }

    static juce::Image picture (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }
};

//==============================================================================
TEST_F (MainScreenParts, TheProgressBarDrawsTheQueueOfTheRealPreparationThread)
{
    JobQueueProgressBar bar;
    bar.setSize (200, 8);
    bar.connectToEngine (*player);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return preparation().getNumQueuedJobs() == 0; }));
    EXPECT_TRUE (isBlank (picture (bar))) << "idle";

    // The test holds its own reference, so the job and its events outlive the queue's use of them.
    juce::ReferenceCountedObjectPtr<HoldingJob> holding (new HoldingJob());
    preparation().addJob (holding.get(), false);
    // Only once the job is running is it certain that the next one has to wait behind it.
    ASSERT_TRUE (holding->started.wait (10000));
    parameter ("loop0.fileName").getValue()->setString (TestBank::url (0)); // queued behind the holding job
    ASSERT_TRUE (pumpMessagesUntil ([&] { return preparation().getNumQueuedJobs() >= 2; }));

    const int value = progress().getValue()->getInt();
    const int maximum = progress().getMaximum()->getInt();
    // With value and maximum equal there would be no remaining part to look at.
    ASSERT_LT (value, maximum);
    const auto image = picture (bar);
    // The split is cut to whole pixels: 1 of 3 on 200 pixels would give 66.
    EXPECT_EQ (splitOf (image), (int) (200.0f * (float) value / (float) maximum));
    EXPECT_EQ (image.getPixelAt (199, 4), remaining);

    holding->release.signal();
    ASSERT_TRUE (awaitLoopReady (0));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return preparation().getNumQueuedJobs() == 0; }));
    EXPECT_TRUE (isBlank (picture (bar)));
}

TEST_F (MainScreenParts, TheProgressBarHoldsAFractionForASecondAndSurvivesATornRead)
{
    // The queue must be idle first, so that the preparation thread does not write the progress
    // while the test sets it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return preparation().getNumQueuedJobs() == 0; }));
    ClockedBar bar;
    bar.setSize (200, 8);
    bar.connectToEngine (*player);

    const auto show = [&] (int value, int maximum, juce::uint32 at) {
        // The value first, under a roomy maximum: so a value above the new maximum stays.
        progress().getMaximum()->setInt (1000);
        progress().getValue()->setInt (value);
        progress().getMaximum()->setInt (maximum);
        bar.now = at;
        return splitOf (picture (bar));
    };

    // The steps share one bar and depend on their order. 2 of 10 fills 40 pixels at 100000; 1 of
    // 10 would be 20 and 3 of 20 would be 30, but both come within a second and stay at 40. At
    // 101100 the second has passed and 30 is shown. A value of 0 does not wait.
    const struct
    {
        int value, maximum;
        juce::uint32 at;
        int split;
        const char* why;
    } steps[] = {
        { 2, 10, 100000, 40, "a fifth" },
        { 1, 10, 100500, 40, "no step back within a second" },
        { 3, 20, 100900, 40, "a larger queue: still held" },
        { 3, 20, 101100, 30, "after a second it follows" },
        { 0, 20, 101200, 0, "a restart at 0 at once" },
        { 12, 10, 101300, 200, "a value above its maximum fills the bar only" },
    };

    for (const auto& step : steps)
        EXPECT_EQ (show (step.value, step.maximum, step.at), step.split) << step.why;

    // 12 of 10 is limited to 1, not kept as 1.2.
    EXPECT_FLOAT_EQ (bar.getShownFraction(), 1.0f);

    progress().getMaximum()->setInt (0);
    progress().getValue()->setInt (3);
    EXPECT_TRUE (isBlank (picture (bar))) << "a maximum of 0 draws nothing";

    // 1 of 1 draws nothing either, unlike the full bar for 12 of 10 above.
    progress().getMaximum()->setInt (1);
    progress().getValue()->setInt (1);
    EXPECT_TRUE (isBlank (picture (bar)));
}

//==============================================================================
class ExportDragSourceTest : public MainScreenParts
{
protected:
    ExportDragSourceTest()
    {
        host().setSize (300, 200);
        host().addAndMakeVisible (source);
        // In the host's coordinates the area covers x 20 to 140 and y 20 to 60; the pointer
        // positions of the drag test rely on it.
        source.setBounds (20, 20, 120, 40);
        source.setEngine (engine());
    }

    ~ExportDragSourceTest() override { host().removeChildComponent (&source); }

    velorin::test::TestMainComponent& host() { return player->getTestMainComponent(); }

    void press()
    {
        // Calls the handler directly and sends no release, since pressing alone starts a bounce.
        const auto now = juce::Time::getCurrentTime();
        source.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                            Mods (Mods::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &source, &source, now,
                                            { 5.0f, 5.0f }, now, 1, false));
    }

    int countBounces()
    {
        int n = 0;

        // Other tasks may run through the same runner, so only titles of the export task are
        // counted.
        for (const auto& title : runner.getTitles())
            n += title == ExportTask::title ? 1 : 0;

        return n;
    }

    ExportDragSource source;
};

TEST_F (ExportDragSourceTest, AClickBouncesTheEditLoopOnceAndADragTakesItOut)
{
    ASSERT_NE (source.getTask(), nullptr);
    auto& task = *source.getTask();
    EXPECT_EQ (source.getText(), "click to bounce");

    press();
    EXPECT_EQ (countBounces(), 0) << "an empty edit loop gives nothing to bounce";
    EXPECT_FALSE (task.isBounced());

    give (0, TestBank::url (4));
    parameter ("editLoopIndex").getValue()->setInt (0);
    press();
    ASSERT_EQ (countBounces(), 1);
    // No messages are pumped after the press: the bounce is finished and its file written when the
    // handler returns.
    EXPECT_TRUE (task.isBounced());
    EXPECT_EQ (source.getText(), "drag to export");
    EXPECT_TRUE (juce::File (task.getBouncedFile()).existsAsFile());
    EXPECT_TRUE (juce::File (task.getBouncedFile()).isAChildOf (getExportFolder()));

    press();
    EXPECT_EQ (countBounces(), 1) << "bounced already";

    // A drag with the real pointer, through the window.
    host().addToDesktop (0);
    host().setVisible (true);
    auto* peer = host().getPeer();
    ASSERT_NE (peer, nullptr);
    const auto pointer = [peer] (juce::Point<float> at, int mods) {
        // The current modifiers are global state in JUCE. Setting them with the event keeps code
        // that asks for the held buttons in agreement with it.
        Mods::currentModifiers = Mods (mods);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, Mods (mods), juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    const int left = Mods::leftButtonModifier;
    // The first two points lie inside the area, ten pixels apart; the third, at y 100, is below
    // its lower edge at 60.
    pointer ({ 40.0f, 30.0f }, left);
    pointer ({ 50.0f, 30.0f }, left);
    pointer ({ 80.0f, 100.0f }, left);
    ASSERT_TRUE (host().isDragAndDropActive());
    EXPECT_EQ (host().getCurrentDragDescription().toString(), ExportDragSource::dragDescription);
    pointer ({ 80.0f, 100.0f }, 0);
    // Cleared again so that no later test sees a button held down.
    Mods::currentModifiers = Mods();
    pumpMessagesFor (50);
    EXPECT_FALSE (task.isBounced()) << "the next click bounces again";
    EXPECT_EQ (source.getText(), "click to bounce");

    press();
    // Two bounces in total also show that the press which began the drag did not bounce again.
    EXPECT_EQ (countBounces(), 2);
    EXPECT_TRUE (task.isBounced());
}

TEST_F (ExportDragSourceTest, ABounceThatWritesNoFileKeepsAskingForABounce)
{
    give (0, TestBank::url (4));
    parameter ("editLoopIndex").getValue()->setInt (0);

    // The export folder's place is taken by a file: nothing can be written there.
    const juce::TemporaryFile blocker;
    ASSERT_TRUE (blocker.getFile().replaceWithText ("not a folder"));
    getPreferencesFile()->setValue ("exportFolder", blocker.getFile().getFullPathName());

    press();
    // The preference is taken back before the checks, so it does not stay behind for other tests.
    getPreferencesFile()->removeValue ("exportFolder");
    // The task did run and is counted, but without a file it must not pass as bounced, and the
    // text keeps inviting a click.
    EXPECT_EQ (countBounces(), 1);
    EXPECT_EQ (source.getTask()->getBouncedFile(), "");
    EXPECT_FALSE (source.getTask()->isBounced());
    EXPECT_EQ (source.getText(), "click to bounce");
}

TEST_F (ExportDragSourceTest, TheAreaShowsItsTextInOrangeWithinItsOutline)
{
    const auto image = picture (source);
    const juce::Colour orange (ExportDragSource::colour);
    int outline = 0, text = 0;

    for (int y = 0; y < 40; ++y)
    {
        for (int x = 0; x < 120; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            // Alpha is set aside so that smoothed edges compare by colour. The image stores
            // channels multiplied by alpha: at 64 a channel has steps of about 4 in 255, within
            // the tolerance of 12.
            const auto opaque = pixel.withAlpha ((juce::uint8) 255);
            const auto close = [] (int a, int b) { return std::abs (a - b) <= 12; };

            if (pixel.getAlpha() > 0 && close (opaque.getRed(), orange.getRed()) && close (opaque.getGreen(), orange.getGreen())
                && close (opaque.getBlue(), orange.getBlue()))
                (y < 3 ? outline : text) += 1;
            else if (pixel.getAlpha() >= 64) // fainter edge pixels carry too little colour to compare
                ADD_FAILURE() << "only orange at " << x << "," << y;
        }
    }

    // The top three rows hold the upper edge, 120 pixels wide at most. Matching pixels below them,
    // from the text and the other edges, go to the second count.
    EXPECT_GT (outline, 80) << "the outline's top edge";
    EXPECT_GT (text, 100) << "the text and the other edges";
}
