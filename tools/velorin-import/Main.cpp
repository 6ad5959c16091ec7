// velorin-import ARCHIVE...: adds sound-bank archives to the default library database without
// a window. Prints "<id>\t<title>" per archive, or the error; exits with 1 when any failed.

#include "library/frontend/VelorinLibraryDatabase.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: velorin-import ARCHIVE..." << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    HeadlessTaskRunner runner;
    const ScopedTaskRunner scopedRunner (runner);

    VelorinLibraryDatabase library;
    library.reloadSoundbanks();

    int exitCode = 0;

    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (argument).getFullPathName();
        const auto result = library.addSoundbankWithProgress (path);

        if (const auto* id = std::get_if<juce::int64> (&result))
        {
            auto* bank = library.getSoundbankById (*id);
            std::cout << *id << "\t" << (bank != nullptr ? bank->getTitle() : juce::String()).toStdString() << std::endl;
        }
        else
        {
            std::cerr << argument.toStdString() << ": " << std::get<juce::String> (result).toStdString() << std::endl;
            exitCode = 1;
        }
    }

    return exitCode;
}
