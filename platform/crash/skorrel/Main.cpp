// Skorrel, the crash reporter. A crashed program starts it as
//
//     Skorrel --dir="<crash folder>" --annotation=<key>="<value>" ...
//
// (the quotes are part of the arguments). It sends nothing anywhere: it records what it was
// given in "<crash folder>/Reports/<local time>.txt": every argument on a line of its own, in
// the order given (the program path first), then an empty line, then the names of the dump
// files in "<crash folder>/Pending", sorted. The record appears whole (written to a temporary
// file and linked into place) and never replaces another one.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::string dirOption = "--dir=";

/** The folder of the --dir argument, its surrounding quotes removed; empty when missing. */
std::string findCrashFolder (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string argument (argv[i]);

        if (argument.compare (0, dirOption.size(), dirOption) != 0)
            continue;

        auto folder = argument.substr (dirOption.size());

        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
            folder = folder.substr (1, folder.size() - 2);

        return folder;
    }

    return {};
}

std::vector<std::string> pendingDumpNames (const fs::path& crashFolder)
{
    std::vector<std::string> names;
    std::error_code error;

    for (const auto& entry : fs::directory_iterator (crashFolder / "Pending", error))
    {
        std::error_code entryError;

        if (entry.is_regular_file (entryError) && entry.path().extension() == ".dmp")
            names.push_back (entry.path().filename().string());
    }

    std::sort (names.begin(), names.end());
    return names;
}

/** "YYYY-MM-DD_hh-mm-ss.mmm" in local time: sorts by time and is a legal file name anywhere. */
std::string localTimeStamp()
{
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::system_clock::to_time_t (now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds> (now.time_since_epoch()).count() % 1000;

    std::tm local {};
    localtime_r (&seconds, &local);

    char text[64];
    std::snprintf (text, sizeof (text), "%04d-%02d-%02d_%02d-%02d-%02d.%03d", local.tm_year + 1900,
                   local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, (int) milliseconds);
    return text;
}
} // namespace

int main (int argc, char** argv)
{
    const auto folder = findCrashFolder (argc, argv);

    if (folder.empty())
    {
        std::fprintf (stderr, "usage: Skorrel --dir=\"<crash folder>\" [--annotation=<key>=\"<value>\"]...\n");
        return 2;
    }

    const fs::path crashFolder (folder);
    const auto reports = crashFolder / "Reports";
    std::error_code error;
    fs::create_directories (reports, error);

    const auto stamp = localTimeStamp();
    const auto temporary = reports / (stamp + "." + std::to_string (getpid()) + ".tmp");

    {
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);

        for (int i = 0; i < argc; ++i)
            out << argv[i] << '\n';

        out << '\n';

        for (const auto& name : pendingDumpNames (crashFolder))
            out << name << '\n';

        out.close();

        if (! out)
        {
            std::fprintf (stderr, "Skorrel: cannot write %s\n", temporary.c_str());
            fs::remove (temporary, error);
            return 1;
        }
    }

    // link fails where a record of that name exists, so none is ever replaced.
    for (int attempt = 1; attempt < 1000; ++attempt)
    {
        const auto name = attempt == 1 ? stamp + ".txt" : stamp + "-" + std::to_string (attempt) + ".txt";

        if (::link (temporary.c_str(), (reports / name).c_str()) == 0)
        {
            fs::remove (temporary, error);
            return 0;
        }

        if (errno != EEXIST)
            break;
    }

    std::fprintf (stderr, "Skorrel: cannot record the report in %s\n", reports.c_str());
    fs::remove (temporary, error);
    return 1;
}
