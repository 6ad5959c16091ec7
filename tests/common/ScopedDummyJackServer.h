#pragma once

#include <string>
#include <sys/types.h>

namespace velorin::test
{
/**
    A private JACK server on the dummy driver (no sound card), for tests that open real JACK
    devices: `jackd -r -n <unique> -d dummy -r <rate> -p <block>`. While it lives,
    JACK_DEFAULT_SERVER names it, so every JACK client of the process (the framework's device type
    included) talks to it and never to a server of the user's; the variable's earlier value comes
    back on destruction.

    The constructor returns once the server answers a client, or when it failed to start
    (isRunning() false: jackd missing or refusing). Tests skip or fail on that as they see fit.
*/
class ScopedDummyJackServer
{
public:
    explicit ScopedDummyJackServer (int sampleRate = 44100, int blockSize = 128);
    ~ScopedDummyJackServer();

    ScopedDummyJackServer (const ScopedDummyJackServer&) = delete;
    ScopedDummyJackServer& operator= (const ScopedDummyJackServer&) = delete;

    bool isRunning() const { return running; }
    const std::string& getServerName() const { return serverName; }

    /** Ends the server now, as a user quitting jackd would (SIGTERM, then SIGKILL after five
        seconds); JACK_DEFAULT_SERVER gets its earlier value back. */
    void shutDown() { stop(); }
    int getSampleRate() const { return rate; }
    int getBlockSize() const { return block; }

private:
    bool waitUntilAnswering();
    void stop();

    std::string serverName;
    int rate;
    int block;
    pid_t pid = -1;
    bool running = false;
    bool hadPreviousDefault = false;
    std::string previousDefault;
};
} // namespace velorin::test
