/*
 * Starts a jackd child process on the dummy driver, points JACK_DEFAULT_SERVER at it and opens
 * trial clients until one succeeds. The pid field carries the child's state: above zero there is a
 * process still to be ended and reaped, at -1 there is none. A start that never answers goes
 * through the same stop() as destruction and shutDown().
 */
#include "tests/common/ScopedDummyJackServer.h"

#include <jack/jack.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velorin::test
{
namespace
{
// The process id separates test binaries running side by side, the counter separates servers
// within one: the second server of process 4711 is velorin-test-4711-2.
std::string makeUniqueServerName()
{
    static std::atomic<int> counter { 0 };
    return "velorin-test-" + std::to_string (::getpid()) + "-" + std::to_string (++counter);
}

void ignoreJackMessage (const char*) {}
void printJackMessage (const char* message) { std::fprintf (stderr, "%s\n", message); }

// WNOHANG makes this a poll, but a successful one also reaps the child. After true the pid must
// not be signalled or waited for again, as the system may reuse it. ECHILD means there is no such
// child left to wait for, which counts as exited.
bool hasExited (pid_t pid)
{
    int status = 0;
    const auto result = ::waitpid (pid, &status, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
}
} // namespace

ScopedDummyJackServer::ScopedDummyJackServer (int sampleRate, int blockSize)
    : serverName (makeUniqueServerName()), rate (sampleRate), block (blockSize)
{
    const auto rateText = std::to_string (rate);
    const auto blockText = std::to_string (block);
    // Options before -d belong to the server, those after it to the driver, so the first -r turns
    // realtime scheduling off and the second sets the rate. argv points into these strings, so the
    // vector must stay unchanged and alive until the spawn.
    std::vector<std::string> args { "jackd", "-r", "-n", serverName, "-d", "dummy", "-r", rateText, "-p", blockText };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    // The server's chatter and its xrun lines would drown the test output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto spawned = ::posix_spawnp (&pid, "jackd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
    {
        // The pid is unspecified after a failed spawn; -1 keeps stop() from signalling some other
        // process.
        pid = -1;
        return;
    }

    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const auto* previous = std::getenv ("JACK_DEFAULT_SERVER"))
    {
        hadPreviousDefault = true;
        previousDefault = previous;
    }
    ::setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);

    running = waitUntilAnswering();
    if (! running)
        stop();
}

ScopedDummyJackServer::~ScopedDummyJackServer()
{
    stop();
}

bool ScopedDummyJackServer::waitUntilAnswering()
{
    // A server is ready when a client can open on it; until then the client call fails at once
    // (JackNoStartServer), so this asks again shortly, for a few seconds at most.
    // Each refused attempt makes the client library complain; those lines say nothing here.
    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);
    // The destructor runs on every return path below, so later JACK messages are printed again
    // however the wait ends.
    struct RestoreMessages
    {
        ~RestoreMessages()
        {
            jack_set_error_function (printJackMessage);
            jack_set_info_function (printJackMessage);
        }
    } restoreMessages;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (std::chrono::steady_clock::now() < deadline)
    {
        // Checked before each attempt, so a jackd that quits during startup ends the wait at once
        // instead of after ten seconds. The child is already reaped here, hence the -1.
        if (hasExited (pid))
        {
            pid = -1;
            return false;
        }

        jack_status_t status {};
        const auto options = static_cast<jack_options_t> (JackNoStartServer | JackServerName);
        if (auto* client = jack_client_open ("velorin-test-probe", options, &status, serverName.c_str()))
        {
            jack_client_close (client);
            return true;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return false;
}

void ScopedDummyJackServer::stop()
{
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! hasExited (pid))
        {
            // SIGKILL cannot be caught or ignored, so the blocking waitpid that follows it will
            // end, and it leaves no zombie.
            if (std::chrono::steady_clock::now() >= deadline)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        pid = -1;
    }

    if (hadPreviousDefault)
        ::setenv ("JACK_DEFAULT_SERVER", previousDefault.c_str(), 1);
    else
        ::unsetenv ("JACK_DEFAULT_SERVER");
    hadPreviousDefault = false;
    running = false;
}
} // namespace velorin::test
