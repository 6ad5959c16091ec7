// velorin-import ARCHIVE...: adds sound-bank archives to the default library database without
// a window. Prints "<id>\t<title>" per archive, or the error; exits with 1 when any failed.

#include "library/frontend/VelorinLibraryDatabase.h"

#include <iostream>

namespace
{
constexpr const char* usage =
    "usage: velorin-import [--] ARCHIVE...\n"
    "Adds sound-bank archives (.velorin) to the library database\n"
    "(<Documents>/VelorinPlayer/VelorinV3Library.db) and prints \"<id>\\t<title>\" for each.\n"
    "Exits with 1 when an archive could not be added, with 2 on a usage error.\n"
    "  -h, --help   print this text and do nothing else\n";
} // namespace

// Every argument is read before the framework starts, so help and usage errors return without
// opening the library. With "a.velorin --help" the loop returns 0 at the second argument and
// nothing is added.
int main (int argc, char** argv)
{
    juce::StringArray archives;
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);

        // The first "--" is dropped and ends the options, so in "-- -h" the second word is an
        // archive name. A lone "-" is an archive name too, since only longer arguments count as
        // options.
        if (! optionsEnded && argument == "--")
        {
            optionsEnded = true;
        }
        else if (! optionsEnded && (argument == "-h" || argument == "--help"))
        {
            std::cout << usage;
            return 0;
        }
        else if (! optionsEnded && argument.startsWithChar ('-') && argument.length() > 1)
        {
            std::cerr << "velorin-import: unknown option '" << argument.toStdString() << "'\n" << usage;
            return 2;
        }
        else
        {
            archives.add (argument);
        }
    }

    if (archives.isEmpty())
    {
        std::cerr << usage;
        return 2;
    }

    // Locals are destroyed in reverse order: the library first, then the scoped runner, the runner
    // and last the framework, so each outlives what was set up after it.
    const juce::ScopedJuceInitialiser_GUI framework;
    HeadlessTaskRunner runner;
    const ScopedTaskRunner scopedRunner (runner);

    VelorinLibraryDatabase library;

    if (library.getDatabaseError().isNotEmpty())
    {
        std::cerr << "velorin-import: " << library.getDatabaseError().toStdString() << std::endl;
        return 1;
    }

    library.reloadSoundbanks();

    int exitCode = 0;

    for (const auto& argument : archives)
    {
        // A relative name is resolved against the working directory; getChildFile keeps an
        // absolute path as it is.
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (argument).getFullPathName();
        const auto result = library.addSoundbankWithProgress (path);

        if (const auto* id = std::get_if<juce::int64> (&result))
        {
            // When the lookup finds no bank the title is empty, but the id and the tab are still
            // printed.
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
