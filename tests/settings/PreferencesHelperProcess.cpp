// A second process sharing the preferences file with the test. "keep <n>" changes its keys n times,
// writing after each change, and deletes the preferences at the end; "exit <n>" does the same but
// leaves its last changes unwritten and ends the process without deleting anything.

#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"

#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;

    const juce::String role (argv[1]);
    const int count = juce::String (argv[2]).getIntValue();

    juce::ScopedJuceInitialiser_GUI messageThread;
    auto* settings = VelorinSettings::getInstance();
    auto* file = getPreferencesFile();

    for (int i = 0; i < count; ++i)
    {
        file->setValue (role + ".counter", i);
        file->setValue (role + ".key" + juce::String (i % 5), i);

        if (role == "keep")
        {
            settings->tooltipDelayMs = 100 + i;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        if (role != "exit" || i < count - 1)
            if (! file->save())
                return 1;
    }

    if (role == "exit")
    {
        // Neither delivered to the file nor written: the end of the process writes both.
        settings->showPadView = false;
        std::exit (0);
    }

    VelorinSettings::deleteInstance();
    return 0;
}
