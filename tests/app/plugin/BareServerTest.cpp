// The plug-in's editor on an X server without a window manager. Kept out of the unity build: the
// X headers' macros (None, Bool, Status) must not reach the other tests.

#include "tests/app/plugin/PluginTestSupport.h"

#include "tests/common/TestSupport.h"

#include <X11/Xlib.h>

namespace velorin::test
{
// Run only in a child process of the next test, on an X server of its own without a window
// manager, whose atoms nobody has made.
TEST (PluginEditorOnABareServer, DISABLED_OpensItsWindow)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    ASSERT_EQ (XInternAtom (display, "WM_PROTOCOLS", True), (Atom) None) << "the server is not bare";

    auto processor = std::make_unique<VelorinPluginProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    pumpMessagesFor (200);
    XSync (display, False);
    EXPECT_NE (XInternAtom (display, "WM_PROTOCOLS", True), (Atom) None);

    editor.reset();
    processor.reset();
    pumpMessagesFor (50);
    XCloseDisplay (display);
}

TEST (PluginEditorOnABareServer, OpensWithoutAnXErrorEndingTheHost)
{
    // An X error in a plug-in ends its host: the framework installs no handler there.
    runInChildProcess ({ "env", "VELORIN_TEST_BARE_X_SERVER=1", "xvfb-run", "-a", "-s", "-screen 0 1920x1080x24 -nolisten tcp" },
                       "PluginEditorOnABareServer.DISABLED_OpensItsWindow");
}
} // namespace velorin::test
