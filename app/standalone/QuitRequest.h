#pragma once

#include <functional>

/**
    The one step by which the standalone program asks the framework to quit (the close button,
    the end of an import run, a second start). The program uses the framework's quit; a test puts
    its own in place with ScopedQuitRequest, since a real quit ends the test's message loop for
    good. Message thread only.
*/
void requestProgramQuit();

/** Replaces the quit step for its lifetime. */
class ScopedQuitRequest
{
public:
    explicit ScopedQuitRequest (std::function<void()> handler);
    ~ScopedQuitRequest();

    ScopedQuitRequest (const ScopedQuitRequest&) = delete;
    ScopedQuitRequest& operator= (const ScopedQuitRequest&) = delete;

private:
    std::function<void()> previous;
};
