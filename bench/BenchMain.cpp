// Shared main of the benchmark programs: like the tests, a run gets a private home folder, so
// that nothing a benchmark sets (preferences, render cache, library) reaches the user's own.
// Built with VELORIN_BENCH_GUI (GUI_MAIN), the runs happen inside the GUI framework, and the
// program's fixtures are released before it shuts down.

#if VELORIN_BENCH_GUI
 #include "bench/BenchMain.h"

 #include <juce_events/juce_events.h>
#endif

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main (int argc, char** argv)
{
    std::string home = (std::filesystem::temp_directory_path() / "velorin-bench-home-XXXXXX").string();

    if (mkdtemp (home.data()) == nullptr)
        return 1;

    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);

    int result = 0;
    {
#if VELORIN_BENCH_GUI
        juce::ScopedJuceInitialiser_GUI gui;
#endif
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        benchmark::Shutdown();
#if VELORIN_BENCH_GUI
        releaseBenchmarkFixtures();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // what the engines let go of
#endif
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
