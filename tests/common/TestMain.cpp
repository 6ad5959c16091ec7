// Shared main of the test executables: gives the run a private home folder and a
// message thread (this thread), then runs GoogleTest.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Nothing a test writes may reach the real user's folders.
    const auto home = juce::File::createTempFile ("velorin-test-home");
    home.createDirectory();
    const auto homePath = home.getFullPathName().toStdString();
    setenv ("HOME", homePath.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (homePath + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (homePath + "/.local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (homePath + "/.cache").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (homePath + "/Documents").c_str(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI messageThread;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
